// Where the input file lives: beside the program where it may be written,
// else the user's own settings folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>

#include <cwctype>
#endif

#include "fixtures/file_doubles.h"
#include "fixtures/temp_folder.h"
#include "platform/platform.h"
#include "platform/system_files.h"
#include "uLib/error.h"
#include "uLib/program_info.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::kDelimiter;
using testing::ReadBytes;

class InputLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // The user's folder is a temporary one; on Windows it is the (test)
    // profile's own, so the name below is one no program uses.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old != nullptr) oldConfig_ = old;
    hadConfig_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
#endif
    baseName_ = "TessarinTest" + std::to_string(std::random_device{}() % 1000000);
    userFile_ = platform::UserSettingsFolder() + kDelimiter + "Nordvinkel" + kDelimiter + baseName_ + ".ini";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove(userFile_, ignored);
#ifndef _WIN32
    if (hadConfig_) {
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
#endif
  }

  std::string AppFolder() const { return app_.Path() + kDelimiter; }
  std::string Beside() const { return AppFolder() + baseName_ + ".ini"; }

  // The system's files, with the program folder taken as read-only where a
  // case asks for it.
  testing::FaultyFiles files_{platform::SystemFiles()};
  testing::TempFolder app_;
  testing::TempFolder config_;
  std::string baseName_;
  std::string userFile_;
  std::string oldConfig_;
  bool hadConfig_ = false;
};

TEST_F(InputLocationTest, BesideTheProgramWhereWritableElseTheUsersOwnFile) {
  const struct {
    const char* name;
    bool installed;
    bool folderReadOnly;
    bool besideExists;
    bool userExists;
    bool expectBeside;
    bool expectFirstText;  // the file beside the program fills the first start
  } cases[] = {
      {"portable, first start", false, false, false, false, true, false},
      {"portable, file there", false, false, true, false, true, false},
      {"both files: beside wins while it may be written", false, false, true, true, true, false},
      {"program folder read-only, no file anywhere: the sample", false, true, false, false, false, false},
      {"program folder read-only, a template beside it", false, true, true, false, false, true},
      {"program folder read-only, the user's file made already", false, true, true, true, false, false},
      {"program folder read-only, only the user's file", false, true, false, true, false, false},
      // An installed copy that may write its folder (run as administrator,
      // or under wine) still keeps the input in the user's own file; a file
      // an earlier run left beside it is the first text.
      {"installed, writable folder, first start", true, false, false, false, false, false},
      {"installed, writable folder, a file beside it", true, false, true, false, false, true},
      {"installed, writable folder, both files", true, false, true, true, false, false},
      {"installed, read-only folder, a template beside it", true, true, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(Beside(), ignored);
    fs::remove(userFile_, ignored);
    if (c.besideExists) app_.Write(baseName_ + ".ini", "[Firm]\r\n");
    if (c.userExists) {
      fs::create_directories(fs::path(userFile_).parent_path());
      std::ofstream(userFile_, std::ios::binary) << "[Mine]\r\n";
    }
    files_.readOnlyFolder = c.folderReadOnly ? app_.Path() : "";

    const InputLocation where = LocateInputFile(AppFolder(), baseName_, c.installed, files_);
    EXPECT_EQ(where.beside, c.expectBeside);
    EXPECT_EQ(where.file, c.expectBeside ? Beside() : userFile_);
    EXPECT_EQ(where.firstText, c.expectFirstText ? Beside() : "");
  }
}

TEST_F(InputLocationTest, AnInstalledCopyWritesOnlyTheUsersFile) {
  const InputLocation where = LocateInputFile(AppFolder(), baseName_, true);
  ASSERT_TRUE(platform::MayWriteFolder(app_.Path()));
  WriteInputFile(where, "[A]\r\n");
  EXPECT_EQ(ReadBytes(userFile_), "[A]\r\n");
  EXPECT_TRUE(testing::SortedEntries(app_.Path()).empty());
}

TEST_F(InputLocationTest, OnlyTheInstalledFolderIsAnInstalledCopy) {
  // A temporary folder is no one's install folder: an unpacked zip.
  EXPECT_FALSE(IsInstalledCopy(AppFolder()));
  EXPECT_FALSE(IsInstalledCopy(""));
#ifdef _WIN32
  // The installer's record of its folder, as NSIS writes it (no trailing
  // delimiter, letters as typed), under a key of this test's own.
  const std::string key = "Nordvinkel\\" + baseName_ + " Install";
  const std::wstring subkey = L"Software\\" + std::wstring(key.begin(), key.end());
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                            &opened, nullptr),
            ERROR_SUCCESS);
  std::wstring recorded = fs::path(app_.Path()).wstring();
  for (wchar_t& c : recorded) c = static_cast<wchar_t>(std::towupper(c));
  RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(recorded.c_str()),
                 static_cast<DWORD>((recorded.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
  const std::vector<std::string> folders = platform::InstallerRecordedFolders(key);
  RegDeleteKeyW(HKEY_CURRENT_USER, subkey.c_str());
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(platform::SameFolder(folders[0], AppFolder()));
  EXPECT_FALSE(platform::SameFolder(folders[0], config_.Path()));
  EXPECT_TRUE(platform::InstallerRecordedFolders(key).empty());
#else
  // The Debian package's folder, whether or not it is installed here.
  EXPECT_TRUE(IsInstalledCopy("/usr/lib/tessarin/"));
  EXPECT_TRUE(platform::SameFolder(app_.Path(), AppFolder()));
  EXPECT_FALSE(platform::SameFolder(app_.Path(), config_.Path()));
  // One folder by two names (a link) is one folder.
  fs::create_directory_symlink(app_.Path(), config_.Path() + "/link");
  EXPECT_TRUE(platform::SameFolder(config_.Path() + "/link/", app_.Path()));
  EXPECT_FALSE(platform::SameFolder("/usr/lib/tessarin-2/", "/usr/lib/tessarin/"));
#endif
}

TEST_F(InputLocationTest, SavingMakesTheUsersFolderAndNeverTouchesTheProgramFolder) {
  app_.Write(baseName_ + ".ini", "[Firm]\r\n");
  files_.readOnlyFolder = app_.Path();
  const InputLocation where = LocateInputFile(AppFolder(), baseName_, files_);
  ASSERT_FALSE(where.beside);
  WriteInputFile(where, "[Firm]\r\nXn=2", files_);
  EXPECT_EQ(ReadBytes(userFile_), "[Firm]\r\nXn=2");
  EXPECT_EQ(ReadBytes(Beside()), "[Firm]\r\n");
  EXPECT_EQ(testing::SortedEntries(app_.Path()).size(), 1u) << "nothing else made in the program folder";
}

TEST_F(InputLocationTest, AReadOnlyFolderOfTheSeamKeepsEveryWriteOut) {
  files_.readOnlyFolder = app_.Path() + kDelimiter;  // a trailing delimiter does not matter
  EXPECT_FALSE(files_.MayWriteFolder(app_.Path()));
  app_.Write("a.ini", "x");
  EXPECT_FALSE(files_.MayWriteFile(app_.File("a.ini")));
  try {
    WriteInputFile({app_.File("a.ini"), true, {}}, "y", files_);
    ADD_FAILURE() << "written into a folder taken as read-only";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + app_.File("a.ini") + ": " +
                               platform::ErrorText(platform::CommonError::kAccessDenied));
  }
  EXPECT_EQ(ReadBytes(app_.File("a.ini")), "x");
  files_.readOnlyFolder.clear();
  EXPECT_TRUE(files_.MayWriteFolder(app_.Path()));
  EXPECT_TRUE(files_.MayWriteFile(app_.File("a.ini")));
}

#ifndef _WIN32
TEST_F(InputLocationTest, AUsersFolderThatCannotBeMadeGivesTheDesignedMessage) {
  // A plain file where the settings folder would go: no folder can be made
  // under it, for root too.
  const std::string blocker = config_.Write("not-a-folder", "");
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  files_.readOnlyFolder = app_.Path();
  const InputLocation where = LocateInputFile(AppFolder(), baseName_, files_);
  ASSERT_EQ(where.file, blocker + "/Nordvinkel/" + baseName_ + ".ini");
  try {
    WriteInputFile(where, "[A]\r\n", files_);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + where.file.Spelling() + ": Not a directory");
  }
  EXPECT_EQ(ReadBytes(blocker), "");
}

TEST_F(InputLocationTest, UserFolderFromXdgConfigHomeElseHomeConfig) {
  const char* oldHome = std::getenv("HOME");
  const std::string home = oldHome != nullptr ? oldHome : "";
  setenv("HOME", "/home/someone/", 1);
  const struct {
    const char* config;  // nullptr: unset
    const char* expected;
  } cases[] = {
      {"/srv/config", "/srv/config"},
      {nullptr, "/home/someone/.config"},
      {"", "/home/someone/.config"},
      {"relative/config", "/home/someone/.config"},  // only an absolute path counts
  };
  for (const auto& c : cases) {
    if (c.config != nullptr) {
      setenv("XDG_CONFIG_HOME", c.config, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(platform::UserSettingsFolder(), c.expected) << (c.config ? c.config : "(unset)");
  }
  setenv("HOME", home.c_str(), 1);
}

// The end-to-end form: the program folder really made unwritable, in a way
// root cannot write through either (an immutable folder).
TEST_F(InputLocationTest, AnImmutableProgramFolderSendsTheInputToTheUsersFile) {
  const std::string quoted = "'" + app_.Path() + "'";
  if (std::system(("chattr +i " + quoted + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is refused here (no CAP_LINUX_IMMUTABLE, or a file system without it)";
  }
  struct Undo {
    std::string quoted;
    ~Undo() { (void)std::system(("chattr -i " + quoted).c_str()); }
  } undo{quoted};
  EXPECT_FALSE(platform::MayWriteFolder(app_.Path()));
  const InputLocation where = LocateInputFile(AppFolder(), baseName_);
  EXPECT_FALSE(where.beside);
  EXPECT_EQ(where.file, userFile_);
  WriteInputFile(where, "[A]\r\n");
  EXPECT_EQ(ReadBytes(userFile_), "[A]\r\n");
  EXPECT_TRUE(testing::SortedEntries(app_.Path()).empty());
}
#endif

}  // namespace
}  // namespace tessarin
