#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixtures/faults.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "uLib/program_info.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
  for (int b = 0; b < 256; ++b) {
    char16_t u = Cp1252ToUnicode(static_cast<unsigned char>(b));
    EXPECT_EQ(UnicodeToCp1252(u), b) << b;
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << b;
  }
  EXPECT_EQ(Cp1252ToUnicode(0x80), u'\u20AC');
  EXPECT_EQ(Cp1252ToUnicode(0xE4), u'\u00E4');
  EXPECT_EQ(Cp1252ToUnicode(0x81), u'\u0081');  // unassigned: kept as the C1 control
  EXPECT_EQ(Cp1252ToUtf8("rutn\xE4t"), "rutn\xC3\xA4t");
}

TEST(Cp1252, CharactersTheCodePageLacksBecomeTheReplacement) {
  EXPECT_EQ(UnicodeToCp1252(0x0100), -1);
  EXPECT_EQ(Utf8ToCp1252("a\xE2\x82\xAC" "b"), "a\x80" "b");     // euro sign
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");                   // a CJK character
  EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80!"), "?!");             // outside the BMP
  EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");                           // cut short
  EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");                      // overlong form
  EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "???");                 // a surrogate
}

TEST(ShownMessage, AddsAFullStopAfterCharactersSortingAfterThePoint) {
  EXPECT_EQ(ShownMessage("Cannot create file /tmp/x.scr"), "Cannot create file /tmp/x.scr.");
  EXPECT_EQ(ShownMessage("Invalid data type for 'WinLeft'"), "Invalid data type for 'WinLeft'");
  EXPECT_EQ(ShownMessage("Stream write error"), "Stream write error.");
  EXPECT_EQ(ShownMessage("Done."), "Done.");
  EXPECT_EQ(ShownMessage("a-"), "a-");
  EXPECT_EQ(ShownMessage("r\xE4"), "r\xE4.");
  EXPECT_EQ(ShownMessage(""), "");
}

TEST(ProgramInfo, BaseNameCutsTwelveCharactersFromTheFirstPoint) {
  const struct {
    const char* fileName;
    const char* baseName;
  } cases[] = {
      {"Tessarin.exe", "Tessarin"}, {"Tessarin.v2.exe", "Tessarin"},   {"a.b.c", "a"},
      {"prog.version2.exe", "proge"}, {"ab.0123456789abc.exe", "abbc.exe"}, {"Tessarin", "Tessarin"},
      {"tessarin-cli", "tessarin-cli"}, {".hidden", ""},                {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AppBaseNameOf(c.fileName), c.baseName) << c.fileName;
}

TEST(ProgramInfo, InitWorksOutFolderNameAndVersions) {
  ProgramInfo info = InitProgramInfo("/opt/tools/Tessarin.exe");
  EXPECT_EQ(info.AppFolder, "/opt/tools/");
  EXPECT_EQ(info.AppBaseName, "Tessarin");
  EXPECT_EQ(info.InputFile(), "/opt/tools/Tessarin.ini");
  EXPECT_EQ(info.AppInfo.LanguageCode, "041D");
  EXPECT_EQ(info.AppInfo.FileName, "/opt/tools/Tessarin.exe");
  EXPECT_EQ(info.AppInfo.FileDescription, "Skapa autocad script f\xF6r rutn\xE4t");
  EXPECT_EQ(info.AppInfo.FileVersion, "0.10.0.9");
  EXPECT_EQ(info.AppInfo.ProductName, "Tessarin");
  EXPECT_EQ(info.AppInfo.ProductVersion, "0.10");
  EXPECT_EQ(TAppInfo().LanguageCode, "0409");
  EXPECT_EQ(TAppInfo().FileVersion, "");

  // A relative path is made absolute.
  std::string cwd = fs::current_path().string();
  EXPECT_EQ(InitProgramInfo("bin/Tessarin").AppFolder, cwd + (cwd == "/" ? "" : "/") + "bin/");
  // The running program is found.
  EXPECT_EQ(ProgramPath().substr(ProgramPath().rfind('/') + 1), "uLib_tests");
}

TEST(ProgramInfo, CurrentUserNameIsTheLoggedOnUser) {
  std::string name = CurrentUserName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 255u);
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessarin-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t EntryCount() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  std::string dir_;
};

using FolderExistsTest = TempFolder;

TEST_F(FolderExistsTest, TellsFoldersFromFilesAndNothing) {
  std::ofstream(dir_ + "/plain") << "x";
  EXPECT_TRUE(FolderExists(dir_));
  EXPECT_TRUE(FolderExists(dir_ + "/"));
  EXPECT_FALSE(FolderExists(dir_ + "/plain"));
  EXPECT_FALSE(FolderExists(dir_ + "/missing"));
  EXPECT_FALSE(FolderExists(""));
  fs::create_directory(dir_ + "/k\xC3\xA4llare");   // a name with "ä" on disk (UTF-8)
  EXPECT_TRUE(FolderExists(dir_ + "/k\xE4llare"));  // asked for in code page 1252
}

using WriteFileTest = TempFolder;

TEST_F(WriteFileTest, ReplacesTheContentWholeAndLeavesNoTemporaryFile) {
  std::string path = dir_ + "/a.scr";
  WriteFileAtomically(path, "first\r\n");
  EXPECT_EQ(Read(path), "first\r\n");
  WriteFileAtomically(path, std::string("second\r\n\0x", 10));
  EXPECT_EQ(Read(path), std::string("second\r\n\0x", 10));
  EXPECT_EQ(EntryCount(), 1u);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(WriteFileTest, WritesThroughASymbolicLinkAndKeepsTheMode) {
  std::string real = dir_ + "/real.ini";
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, dir_ + "/link.ini");
  WriteFileAtomically(dir_ + "/link.ini", "new");
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link.ini"));
  EXPECT_EQ(Read(real), "new");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(WriteFileTest, AFolderThatCannotTakeTheFileIsReported) {
  std::ofstream(dir_ + "/plain") << "x";
  const std::string targets[] = {dir_ + "/missing/a.scr", dir_ + "/plain/a.scr", dir_, ""};
  for (const std::string& target : targets) {
    try {
      WriteFileAtomically(target, "data");
      ADD_FAILURE() << target;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + target);
    }
  }
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(WriteFileTest, AReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  std::string path = dir_ + "/locked.ini";
  std::ofstream(path) << "keep";
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_THROW(WriteFileAtomically(path, "lost"), Error);
  EXPECT_EQ(Read(path), "keep");
}

TEST_F(WriteFileTest, AWriteThatFailsPartWayKeepsTheOldFile) {
  std::string path = dir_ + "/a.scr";
  std::ofstream(path) << "old content";
  std::string message;
  {
    testing::FileSizeLimit full(4096);
    message = testing::ErrorOf([&] { WriteFileAtomically(path, std::string(100000, 'x')); });
  }
  EXPECT_EQ(message, "Stream write error");
  EXPECT_EQ(Read(path), "old content");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(WriteFileTest, ReadWholeFileGivesTheBytesOrNothing) {
  std::string path = dir_ + "/in.ini";
  std::ofstream(path, std::ios::binary) << std::string("a\r\n\xE4\0b", 6);
  EXPECT_EQ(ReadWholeFile(path), std::string("a\r\n\xE4\0b", 6));
  EXPECT_EQ(ReadWholeFile(dir_ + "/missing"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(dir_), std::nullopt);
  ASSERT_EQ(mkfifo((dir_ + "/pipe.ini").c_str(), 0600), 0);
  EXPECT_EQ(ReadWholeFile(dir_ + "/pipe.ini"), std::nullopt);  // and does not wait for a writer
}

}  // namespace
}  // namespace tessarin
