#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "fixtures/faults.h"
#include "fixtures/file_doubles.h"
#include "fixtures/reasons.h"
#include "fixtures/temp_folder.h"
#include "platform/platform.h"
#include "platform/system_files.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "uLib/program_info.h"
#include "version.h"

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
  EXPECT_EQ(Utf8ToCp1252("a\xE2\x82\xAC"
                         "b"),
            "a\x80"
            "b");                                      // euro sign
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");        // a CJK character
  EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80!"), "?!");  // outside the BMP
  EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");                // cut short
  EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");           // overlong form
  EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "???");      // a surrogate
}

// Only A..Z fold: the bytes next to them in ASCII and the accented letters of
// the code page stay apart, as the section, layer and block lookups expect.
TEST(Cp1252, SameNameFoldsOnlyTheLettersAToZ) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } const cases[] = {
      {"Rutnat", "rUTNAT", true}, {"", "", true},         {"Mz", "mZ", true},     {"abc", "abcd", false},
      {"@", "`", false},          {"[", "{", false},      {"^_", "~\x7F", false}, {"\xC5sa", "\xE5sa", false},
      {"\xC5", "\xC5", true},     {"a b", "A  B", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(SameName(c.b, c.a), c.same) << c.b << " | " << c.a;
  }
}

// Every exception reaches the user as an Error's whole message: a NUL byte
// from a setting does not cut it short (as what() would), memory running out
// has its own words, and a library's text (UTF-8) becomes code page 1252.
TEST(Guarded, TurnsEveryStandardExceptionIntoAnErrorMessage) {
  struct Case {
    std::function<void()> raise;
    std::string message;
  } const cases[] = {
      {[] { throw Error(std::string("Value 'a\0b' invalid", 19)); }, std::string("Value 'a\0b' invalid", 19)},
      {[] { throw std::bad_alloc(); }, "Out of memory"},
      {[] { throw std::length_error("vector::reserve"); }, "vector::reserve"},
      {[] { throw std::runtime_error("k\xC3\xA4llare saknas"); }, "k\xE4llare saknas"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> shown;
    EXPECT_FALSE(Guarded(c.raise, [&](const Error& e) { shown = e.Message(); }));
    EXPECT_EQ(shown, c.message);
  }
  bool reported = false;
  int ran = 0;
  EXPECT_TRUE(Guarded([&] { ++ran; }, [&](const Error&) { reported = true; }));
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(reported);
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
      {"Tessarin.exe", "Tessarin"},
      {"Tessarin.v2.exe", "Tessarin"},
      {"a.b.c", "a"},
      {"prog.version2.exe", "proge"},
      {"ab.0123456789abc.exe", "abbc.exe"},
      {"Tessarin", "Tessarin"},
      {"tessarin-cli", "tessarin-cli"},
      {".hidden", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AppBaseNameOf(c.fileName), c.baseName) << c.fileName;
}

TEST(ProgramInfo, InitWorksOutFolderNameAndVersions) {
#ifdef _WIN32
  ProgramInfo info = InitProgramInfo("C:\\Tools\\Tessarin.exe");
  EXPECT_EQ(info.AppFolder, "C:\\Tools\\");
#else
  ProgramInfo info = InitProgramInfo("/opt/tools/Tessarin.exe");
  EXPECT_EQ(info.AppFolder, "/opt/tools/");
#endif
  // The input file's place is the front ends' to decide (LocateInputFile):
  // working out the version strings tries no folder.
  EXPECT_TRUE(info.Input.file.empty());
  EXPECT_EQ(info.AppBaseName, "Tessarin");
  EXPECT_EQ(info.AppInfo.LanguageCode, "041D");
  EXPECT_EQ(info.AppInfo.FileDescription, "Skapa autocad script f\xF6r rutn\xE4t");
  EXPECT_EQ(info.AppInfo.FileVersion, TESSARIN_FILE_VERSION);
  EXPECT_EQ(info.AppInfo.ProductName, "Tessarin");
  EXPECT_EQ(info.AppInfo.ProductVersion, TESSARIN_PRODUCT_VERSION);
  EXPECT_EQ(TAppInfo().LanguageCode, "0409");
  EXPECT_EQ(TAppInfo().FileVersion, "");

  // The running program is found.
  const std::string self = ProgramPath().Spelling();
#ifdef _WIN32
  EXPECT_EQ(self.substr(self.rfind('\\') + 1), "uLib_tests.exe");
#else
  EXPECT_EQ(self.substr(self.rfind('/') + 1), "uLib_tests");
#endif
  EXPECT_EQ(InitProgramInfo(self).AppInfo.FileName, self);
}

// Which folders count as absolute, and how a relative one is completed.
TEST(ProgramInfo, AppFolderIsAbsoluteWithoutTheLongPathPrefix) {
  std::string cwd = platform::CurrentFolder();
  if (cwd.back() != kPathDelimiter) cwd += kPathDelimiter;
  const struct {
    const char* programPath;
    std::string folder;
  } cases[] = {
#ifdef _WIN32
      {"C:\\Tools\\Tessarin.exe", "C:\\Tools\\"},
      {"c:/Tools\\Tessarin.exe", "c:/Tools\\"},
      {"\\\\server\\share\\Tessarin.exe", "\\\\server\\share\\"},
      {"\\\\?\\C:\\Tools\\Tessarin.exe", "C:\\Tools\\"},
      {"bin\\Tessarin.exe", cwd + "bin\\"},
      {"Tessarin.exe", cwd},
#else
      {"/opt/tools/Tessarin", "/opt/tools/"},
      {"/Tessarin", "/"},
      {"bin/Tessarin", cwd + "bin/"},
      {"Tessarin", cwd},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(AppFolderOf(c.programPath), c.folder) << c.programPath;
}

TEST(ProgramInfo, CurrentUserNameIsTheLoggedOnUser) {
  std::string name = CurrentUserName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 255u);
}

class TempFolder : public ::testing::Test {
 protected:
  void TearDown() override {
#ifdef _WIN32
    // Attributes the tests set would keep the files from being removed.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      SetFileAttributesW(entry.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
#else
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
#endif
  }
  std::string Read(const std::string& path) { return testing::ReadBytes(path); }
  std::size_t EntryCount() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  testing::TempFolder folder_;
  std::string dir_ = folder_.Path();
  const std::string& sep_ = testing::kDelimiter;
};

using FolderExistsTest = TempFolder;

TEST_F(FolderExistsTest, TellsFoldersFromFilesAndNothing) {
  std::ofstream(dir_ + sep_ + "plain") << "x";
  EXPECT_TRUE(FolderExists(dir_));
  EXPECT_TRUE(FolderExists(dir_ + sep_));
  EXPECT_FALSE(FolderExists(dir_ + sep_ + "plain"));
  EXPECT_FALSE(FolderExists(dir_ + sep_ + "missing"));
  EXPECT_FALSE(FolderExists(""));
  // Names as the system spells them, letters outside code page 1252 too.
  for (const char8_t* name : {u8"k\u00E4llare", u8"\u0141\u00F3d\u017A", u8"\u0420\u0430\u0431\u043E\u0442\u0430"}) {
    fs::create_directory(fs::path(dir_) / fs::path(name));
    EXPECT_TRUE(FolderExists(dir_ + sep_ + reinterpret_cast<const char*>(name)));
  }
  EXPECT_FALSE(FolderExists(dir_ + sep_ + "k\xE4llare")) << "a code page 1252 spelling is another name";
}

using TemporaryFolderTest = TempFolder;

// The user's temporary folder as the system names it, letters outside ASCII
// (and outside the ANSI code page) included, ending with the delimiter.
TEST_F(TemporaryFolderTest, IsTheUsersOwnFolderWhateverItsName) {
  const fs::path named = fs::path(dir_) / fs::path(u8"\u00C5sa \u03A9 temp");
  fs::create_directory(named);
  const std::u8string u8 = named.u8string();
  const std::string expected = std::string(u8.begin(), u8.end()) + sep_;
#ifdef _WIN32
  const char* names[] = {"TMP", "TEMP"};
  std::vector<std::wstring> before;
  for (const char* name : names) {
    const std::wstring wideName(name, name + std::strlen(name));
    wchar_t buf[32768];
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), buf, 32768);
    before.push_back(n > 0 ? std::wstring(buf, n) : std::wstring());
    SetEnvironmentVariableW(wideName.c_str(), named.wstring().c_str());
  }
  const std::string folder = platform::TemporaryFolder();
  for (std::size_t i = 0; i < 2; ++i) {
    const std::wstring wideName(names[i], names[i] + std::strlen(names[i]));
    SetEnvironmentVariableW(wideName.c_str(), before[i].empty() ? nullptr : before[i].c_str());
  }
#else
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before ? before : "";
  setenv("TMPDIR", std::string(u8.begin(), u8.end()).c_str(), 1);
  const std::string folder = platform::TemporaryFolder();
  if (before) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
#endif
  EXPECT_EQ(folder, expected);
  EXPECT_EQ(platform::KindOf(folder), platform::FileKind::kFolder);
}

using WriteFileTest = TempFolder;

// Also the traps of Windows: a rename over an existing file, and text mode
// (CR added before LF, a Ctrl-Z byte read as the end).
TEST_F(WriteFileTest, ReplacesTheContentWholeAndLeavesNoTemporaryFile) {
  std::string path = dir_ + sep_ + "a.scr";
  WriteFileAtomically(path, "first\r\n");
  EXPECT_EQ(Read(path), "first\r\n");
  const std::string second("second\r\n\0x\nlone LF\n\x1A after Ctrl-Z\r\n", 36);
  WriteFileAtomically(path, second);
  EXPECT_EQ(Read(path), second);
  EXPECT_EQ(ReadWholeFile(path), second);
  EXPECT_EQ(EntryCount(), 1u);
#ifndef _WIN32
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
#endif
}

#ifdef _WIN32
TEST_F(WriteFileTest, KeepsTheAttributesOfTheFileItReplaces) {
  std::string path = dir_ + sep_ + "hidden.ini";
  std::ofstream(path) << "old";
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  WriteFileAtomically(path, "new");
  EXPECT_EQ(Read(path), "new");
  DWORD attributes = GetFileAttributesA(path.c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
}
#else
TEST_F(WriteFileTest, WritesThroughASymbolicLinkAndKeepsTheMode) {
  std::string real = dir_ + sep_ + "real.ini";
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, dir_ + sep_ + "link.ini");
  WriteFileAtomically(dir_ + sep_ + "link.ini", "new");
  EXPECT_TRUE(fs::is_symlink(dir_ + sep_ + "link.ini"));
  EXPECT_EQ(Read(real), "new");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif

// The designed message first, then the file and the system's own reason.
TEST_F(WriteFileTest, AFolderThatCannotTakeTheFileIsReportedWithTheSystemsReason) {
#ifdef _WIN32
  const std::size_t kCannotCreateEntries = 1;  // "plain"
#else
  const std::size_t kCannotCreateEntries = 2;  // "plain" and the pipe, untouched
#endif
  std::ofstream(dir_ + sep_ + "plain") << "x";
  struct Case {
    std::string target;
    std::string reason;
  };
#ifdef _WIN32
  std::vector<Case> cases = {
      {dir_ + sep_ + "missing" + sep_ + "a.scr", platform::ErrorText(ERROR_PATH_NOT_FOUND)},
      {dir_, platform::ErrorText(ERROR_ACCESS_DENIED)},
      {"", platform::ErrorText(ERROR_INVALID_NAME)},
  };
  // Device names stand in every folder; writing to one would lose the data.
  for (const char* device : {"NUL", "nul.svg", "con", "CON", "COM1", "LPT1.txt", "\\\\.\\NUL"}) {
    cases.push_back({device, "the name is one Windows keeps for a device"});
    cases.push_back({dir_ + sep_ + device, "the name is one Windows keeps for a device"});
  }
#else
  // Nor is a device or pipe replaced by a plain file.
  ASSERT_EQ(mkfifo((dir_ + sep_ + "pipe.scr").c_str(), 0600), 0);
  const std::vector<Case> cases = {
      {dir_ + sep_ + "missing" + sep_ + "a.scr", "No such file or directory"},
      {dir_ + sep_ + "plain" + sep_ + "a.scr", "Not a directory"},
      {dir_, "Is a directory"},
      {"", "No such file or directory"},
      {dir_ + sep_ + "pipe.scr", "not an ordinary file"},
      {dir_ + sep_ + std::string(300, 'x') + ".scr", "File name too long"},
  };
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(testing::ErrorOf([&] { WriteFileAtomically(c.target, "data"); }),
              "Cannot create file " + c.target + ": " + c.reason);
  }
  EXPECT_EQ(EntryCount(), kCannotCreateEntries);
}

#ifndef _WIN32
TEST_F(WriteFileTest, AReadOnlyFolderIsReportedAsSuch) {
  const std::string folder = dir_ + sep_ + "locked";
  fs::create_directory(folder);
  const std::string target = folder + sep_ + "a.scr";
  // Root writes through a folder's rights, but not into an immutable folder.
  const bool root = geteuid() == 0;
  if (root && std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "root may write any folder, and chattr +i is refused here";
  }
  if (!root) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string message = testing::ErrorOf([&] { WriteFileAtomically(target, "data"); });
  if (root) {
    (void)std::system(("chattr -i '" + folder + "'").c_str());
  } else {
    fs::permissions(folder, fs::perms::owner_all);
  }
  EXPECT_EQ(message, "Cannot create file " + target + (root ? ": Operation not permitted" : ": Permission denied"));
}
#endif

TEST_F(WriteFileTest, AReadOnlyFileIsNotReplaced) {
#ifndef _WIN32
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
#endif
  std::string path = dir_ + sep_ + "locked.ini";
  std::ofstream(path) << "keep";
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_THROW(WriteFileAtomically(path, "lost"), Error);
  EXPECT_EQ(Read(path), "keep");
}

TEST_F(WriteFileTest, AWriteThatFailsPartWayKeepsTheOldFile) {
  if (!testing::kCanLimitFileSize) GTEST_SKIP() << "no way to fill the disk here";
  std::string path = dir_ + sep_ + "a.scr";
  std::ofstream(path) << "old content";
  std::string message;
  {
    testing::FileSizeLimit full(4096);
    message = testing::ErrorOf([&] { WriteFileAtomically(path, std::string(100000, 'x')); });
  }
  EXPECT_EQ(message, "Stream write error in file " + path + ": File too large");
  EXPECT_EQ(Read(path), "old content");
  EXPECT_EQ(EntryCount(), 1u);
}

// Every fault of the seam, on the system's own files: the old file is
// intact, no temporary file is left, and the message says why.
TEST_F(WriteFileTest, EveryFaultOfTheSeamKeepsTheOldFileAndSaysWhy) {
  const std::string path = dir_ + sep_ + "in.ini";
  const struct {
    const char* name;
    std::function<void(testing::FaultyFiles&)> fault;
    std::string message;
  } cases[] = {
      {"a full disk", [](testing::FaultyFiles& f) { f.diskFullAfter = 100; },
       "Stream write error in file " + path + ": " + testing::DiskFull()},
      {"a short write", [](testing::FaultyFiles& f) { f.shortWrite = true; },
       "Stream write error in file " + path + ": " + testing::DiskFull()},
      {"a failed sync", [](testing::FaultyFiles& f) { f.syncFails = true; },
       "Stream write error in file " + path + ": " + platform::ErrorText(platform::CommonError::kIoError)},
      {"a failed rename", [](testing::FaultyFiles& f) { f.renameFails = true; },
       "Cannot create file " + path + ": " + testing::AccessDenied()},
      {"a read-only folder", [this](testing::FaultyFiles& f) { f.readOnlyFolder = dir_; },
       "Cannot create file " + path + ": " + testing::AccessDenied()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileAtomically(path, "old content");
    testing::FaultyFiles files(platform::SystemFiles());
    c.fault(files);
    EXPECT_EQ(testing::ErrorOf([&] {
                WriteFileAtomically(path, std::string(1000, 'x'), Durability::kSynced, Existing::kReplace, files);
              }),
              c.message);
    EXPECT_EQ(Read(path), "old content");
    EXPECT_EQ(EntryCount(), 1u);
  }
}

// A file that must not be replaced: refused when it stands there at the
// start, and when another program makes it while the data is written.
TEST_F(WriteFileTest, AWriteThatMayNotReplaceRefusesATakenName) {
  const std::string path = dir_ + sep_ + "a.scr";
  WriteFileAtomically(path, "first");
  EXPECT_EQ(testing::ErrorOf([&] { WriteFileAtomically(path, "second", Durability::kUnsynced, Existing::kKeep); }),
            "Cannot create file " + path + ": " + testing::NameTaken());
  EXPECT_EQ(Read(path), "first");

  const std::string other = dir_ + sep_ + "b.scr";
  testing::FaultyFiles files(platform::SystemFiles());
  files.beforeCommit = [](const std::string& target) { WriteFileAtomically(target, "made meanwhile"); };
  for (const Durability durability : {Durability::kSynced, Durability::kUnsynced}) {
    std::filesystem::remove(other);
    EXPECT_EQ(testing::ErrorOf([&] { WriteFileAtomically(other, "mine", durability, Existing::kKeep, files); }),
              "Cannot create file " + other + ": " + testing::NameTaken());
    EXPECT_EQ(Read(other), "made meanwhile");
    EXPECT_EQ(EntryCount(), 2u) << "no temporary file left";
  }
  files.beforeCommit = nullptr;
  std::filesystem::remove(other);
  WriteFileAtomically(other, "mine", Durability::kUnsynced, Existing::kKeep, files);
  EXPECT_EQ(Read(other), "mine");
}

// What a killed run left behind goes at the next write into the folder: only
// this program's own temporary names, only files, only those an hour old.
TEST_F(WriteFileTest, TheNextWriteRemovesOnlyItsOwnStaleTemporaryFiles) {
  struct Case {
    const char* name;
    bool old;
    bool kept;
  };
  const Case cases[] = {
      {".tessarin-Ab12Cd", true, false},    // as POSIX names them
      {".tessarin-0badf00d", true, false},  // as Windows names them
      {".tessarin-Xy98Zw", false, true},    // perhaps still being written by another run
      {".tessarin-notes.txt", true, true},  // not names this program makes
      {".tessarin-Ab12C", true, true},      // too short
      {"tessarin-Ab12Cd", true, true},      // not hidden
      {"old.scr", true, true},
  };
  const auto hoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const Case& c : cases) {
    std::string path = dir_ + sep_ + c.name;
    std::ofstream(path) << "left";
    if (c.old) fs::last_write_time(path, hoursAgo);
  }
  fs::create_directory(dir_ + sep_ + ".tessarin-Qw12Er");  // a folder is never removed
#ifndef _WIN32
  fs::last_write_time(dir_ + sep_ + ".tessarin-Qw12Er", hoursAgo);  // (Windows sets no folder's time this way)
#endif

  WriteFileAtomically(dir_ + sep_ + "a.scr", "new");
  EXPECT_EQ(Read(dir_ + sep_ + "a.scr"), "new");
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ + sep_ + c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::is_directory(dir_ + sep_ + ".tessarin-Qw12Er"));
}

#ifndef _WIN32
// A run killed while it writes leaves the old file and no temporary one: the
// temporary file has no name until it is complete.
TEST_F(WriteFileTest, AProcessKilledWhileWritingLeavesTheOldFileAndNoTemporaryOne) {
  int probe = open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system has no unnamed files; the next write cleans up instead";
  close(probe);
  const std::string path = dir_ + sep_ + "big.scr";
  std::ofstream(path) << "old content";
  // Killed after the file is opened, part-way through the data, and with all
  // of it written but before Commit.
  for (int pieces : {0, 3, 64}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::SafeFileWrite file(path, true);
      if (file.Open() != platform::SafeFileWrite::Status::kOk) _exit(2);
      for (int i = 0; i < pieces; ++i) {
        if (!file.Write(std::string(1 << 20, 'x'))) _exit(3);
      }
      char byte = 'r';
      if (write(ready[1], &byte, 1) != 1) _exit(4);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer failed before it was killed";
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(testing::SortedEntries(dir_), std::vector<std::string>{"big.scr"}) << pieces << " MB written";
    EXPECT_EQ(Read(path), "old content");
  }
}
#endif

TEST_F(WriteFileTest, ReadWholeFileGivesTheBytesOrNothing) {
  std::string path = dir_ + sep_ + "in.ini";
  std::ofstream(path, std::ios::binary) << std::string(
      "a\r\n\xE4\0b\n\x1A"
      "c",
      9);
  EXPECT_EQ(ReadWholeFile(path), std::string("a\r\n\xE4\0b\n\x1A"
                                             "c",
                                             9));
  EXPECT_EQ(ReadWholeFile(dir_ + sep_ + "missing"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(dir_), std::nullopt);
  // Never waits for a writer or a device.
#ifdef _WIN32
  for (const char* device : {"NUL", "CON", "CONIN$", "COM1", "aux.ini", "\\\\.\\NUL"}) {
    EXPECT_EQ(ReadWholeFile(device), std::nullopt) << device;
    EXPECT_EQ(platform::KindOf(device), platform::FileKind::kOther) << device;
  }
#else
  ASSERT_EQ(mkfifo((dir_ + sep_ + "pipe.ini").c_str(), 0600), 0);
  EXPECT_EQ(ReadWholeFile(dir_ + sep_ + "pipe.ini"), std::nullopt);
  EXPECT_EQ(platform::KindOf(dir_ + sep_ + "pipe.ini"), platform::FileKind::kOther);
#endif
}

}  // namespace
}  // namespace tessarin
