// The frame every script shares: file name, header, size limit, output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/faults.h"
#include "fixtures/file_doubles.h"
#include "fixtures/reasons.h"
#include "fixtures/sample_input.h"
#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
#include "platform/platform.h"
#include "scripts/generators.h"
#include "scripts/script_frame.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

using testing::TempFolder;
using testing::TestEnvironment;

using testing::ReadBytes;
using testing::SortedEntries;

using testing::ErrorOf;
using testing::FileSizeLimit;

// The name is folder, section, tag and a stamp of two digits each for year, month, day, hour,
// minute and second, then ".scr". From the section, letters a to z in both cases, digits, "-" and
// "_" are kept. The year loses its century, so 2000 gives "00" and 2105 gives "05".
TEST(ScriptFileName, JoinsFolderFilteredSectionTagAndStamp) {
  const DateTime march{2024, 3, 5, 14, 7, 9};
  const struct {
    const char* folder;
    const char* section;
    const char* tag;
    DateTime when;
    const char* expected;
  } cases[] = {
      {"c:\\temp\\", "R-Test-1:200", "_Blad_", march, "c:\\temp\\R-Test-1200_Blad_240305140709.scr"},
      // Spaces, the slash and letters outside a-z/A-Z are dropped.
      {"c:\\temp\\", "K\xE4llare 2/A", "_Kryss_", march, "c:\\temp\\Kllare2A_Kryss_240305140709.scr"},
      {"c:\\temp\\", "", "_Blad_", march, "c:\\temp\\_Blad_240305140709.scr"},
      // The folder text is used as it stands, delimiter or not.
      {"c:\\temp", "R-Test-1:200", "_Blad_", march, "c:\\tempR-Test-1200_Blad_240305140709.scr"},
      {"", " a_b-C9 ", "_Save_", march, "a_b-C9_Save_240305140709.scr"},
      {"/tmp/", "S", "_Save_", {2000, 1, 2, 0, 0, 0}, "/tmp/S_Save_000102000000.scr"},
      {"/tmp/", "S", "_Blad_", {1999, 12, 31, 23, 59, 59}, "/tmp/S_Blad_991231235959.scr"},
      {"/tmp/", "S", "_Blad_", {2105, 7, 8, 9, 1, 2}, "/tmp/S_Blad_050708090102.scr"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScriptFileName(c.folder, c.section, c.tag, c.when), c.expected) << c.section;
  }
}

// A script never replaces a file: a taken name gets "-2", "-3" ... before
// ".scr", and the header's file line names the file the script goes to, for
// a script kept to be shown and one written while it is built alike.
TEST(FreeScriptName, ATakenNameGetsTheFirstFreeNumberAndTheHeaderNamesIt) {
  const std::string base = "/s/R-Test-1200_Blad_240305140709";
  const struct {
    const char* name;
    std::vector<std::string> taken;
    std::string expected;
  } cases[] = {
      {"free", {}, base + ".scr"},
      {"taken once", {base + ".scr"}, base + "-2.scr"},
      {"taken twice", {base + ".scr", base + "-2.scr"}, base + "-3.scr"},
      {"a gap is used", {base + ".scr", base + "-3.scr"}, base + "-2.scr"},
      {"only a later number taken", {base + "-2.scr"}, base + ".scr"},
  };
  // Both ways of making a script must choose the same name: one keeps the lines in memory until
  // OutputScript, the other is handed a FileLines and writes during the build.
  for (const bool whileBuilding : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (whileBuilding ? ", written while built" : ", kept"));
      // Nothing of it on the disk: the input, the folder and the scripts are in memory.
      testing::MemoryFiles files;
      files.AddFile("/in/sample.ini", ReadBytes(TESSARIN_SAMPLE_INPUT));
      files.AddFolder("/s");
      for (const std::string& t : c.taken) files.AddFile(t, "; taken\r\n");
      ScriptEnvironment env = TestEnvironment("/in/sample.ini", "R-Test-1:200", "/s/");
      // The environment holds a plain pointer to the files, so they are declared first and outlive
      // it.
      env.files = &files;
      SectionSettings settings;
      std::optional<Script> script = whileBuilding ? MakeScript(ScriptKind::kGrid, settings, env, FileLines{})
                                                   : MakeScript(ScriptKind::kGrid, settings, env);
      ASSERT_TRUE(script);
      EXPECT_EQ(script->fileName, c.expected);
      OutputScript(*script, nullptr);
      const std::optional<std::string> written = files.File(c.expected);
      // Asserted because the optional is dereferenced on the next line.
      ASSERT_TRUE(written);
      // The line break in front makes sure the name stands on a header line of its own, and the
      // one behind it that nothing follows the name.
      EXPECT_NE(written->find("\r\n; Skript sparat i filen: " + c.expected + "\r\n"), std::string::npos);
      for (const std::string& t : c.taken) EXPECT_EQ(files.File(t), "; taken\r\n") << t;
      // The input file and the new script are the two extra entries, so no temporary file may stay
      // behind.
      EXPECT_EQ(files.Files().size(), c.taken.size() + 2);
    }
  }
}

// Without ".scr" there is no place in front of an extension, so "-2" is simply appended.
TEST(FreeScriptName, ANameWithoutTheExtensionGetsItsNumberAtTheEnd) {
  testing::MemoryFiles files;
  files.AddFile("/s/a", "");
  EXPECT_EQ(FreeScriptName("/s/a", files), "/s/a-2");
}

// The header adds three lines to whatever list it is given and takes the file name as ready text.
TEST(ScriptHeader, ThreeCommentLinesFromVersionClockUserAndFileName) {
  ScriptEnvironment env = TestEnvironment("unused.ini", "R-Test-1:200");
  ScriptLines lines;
  ScriptHeader(lines, "c:\\temp\\R-Test-1200_Blad_240305140709.scr", env);
  ASSERT_EQ(lines.Count(), 3u);
  EXPECT_EQ(lines.Line(0), testing::TitleLine());
  EXPECT_EQ(lines.Line(1), "; 2024-03-05 14:07:09 / tester");
  EXPECT_EQ(lines.Line(2), "; Skript sparat i filen: c:\\temp\\R-Test-1200_Blad_240305140709.scr");
}

// At exactly midnight the time is left out and the date stands alone. Empty texts keep the fixed
// parts around them, so the title shrinks to ";  v" with both of its spaces.
TEST(ScriptHeader, EmptyVersionUserAndMidnight) {
  ScriptEnvironment env = TestEnvironment("unused.ini", "", "", {2024, 3, 6, 0, 0, 0});
  env.fileDescription.clear();
  env.fileVersion.clear();
  env.userName = [] { return std::string(); };
  ScriptLines lines;
  ScriptHeader(lines, "_Blad_240306000000.scr", env);
  ASSERT_EQ(lines.Count(), 3u);
  EXPECT_EQ(lines.Line(0), ";  v");
  EXPECT_EQ(lines.Line(1), "; 2024-03-06 / ");
  EXPECT_EQ(lines.Line(2), "; Skript sparat i filen: _Blad_240306000000.scr");
}

TEST(ScriptHeader, ReadsTheClockItself) {
  ScriptEnvironment env = TestEnvironment("unused.ini", "S");
  int readings = 0;
  env.clock = [&readings] {
    ++readings;
    return DateTime{2024, 3, 5, 14, 7, 10};
  };
  ScriptLines lines;
  ScriptHeader(lines, "x.scr", env);
  EXPECT_EQ(readings, 1);
  EXPECT_EQ(lines.Line(1), "; 2024-03-05 14:07:10 / tester");
}

// The limit itself is allowed: 50000000 passes and 50000001 is refused. The largest 64-bit value
// must be printed in full and not as a negative number.
TEST(CheckScriptSize, RefusesMoreThanFiftyMillionLinesNamingTheCount) {
  EXPECT_NO_THROW(CheckScriptSize(0));
  EXPECT_NO_THROW(CheckScriptSize(kMaxScriptLines));
  EXPECT_EQ(ErrorOf([] { CheckScriptSize(50'000'001); }), "Script too large: 50000001 lines, at most 50000000");
  EXPECT_EQ(ErrorOf([] { CheckScriptSize(~std::uint64_t{0}); }),
            "Script too large: 18446744073709551615 lines, at most 50000000");
}

// The space after the name stands even when the name is empty, which then gives two spaces in a
// row.
TEST(LayerLine, MakesTheLayerCurrentWithTrailingSpace) {
  EXPECT_EQ(LayerLine("AFR03"), "-layer M AFR03 ");
  EXPECT_EQ(LayerLine(""), "-layer M  ");
  EXPECT_EQ(LayerLine("0"), "-layer M 0 ");
}

// Run once on a fresh record and once on a loaded one: an empty section name must neither fill the
// first nor reset the second.
TEST(MakeScript, EmptySectionNameChangesNothing) {
  SectionSettings fresh;
  MakeScript(ScriptKind::kSave, fresh, TestEnvironment(TESSARIN_SAMPLE_INPUT, ""));
  EXPECT_EQ(fresh.Xn, 0);
  EXPECT_EQ(fresh.Yn, 0);
  EXPECT_EQ(SettingsListing(fresh), SettingsListing(SectionSettings{}));

  SectionSettings loaded;
  MakeScript(ScriptKind::kSave, loaded, TestEnvironment(TESSARIN_SAMPLE_INPUT, "R-Test-1:200"));
  const std::string before = SettingsListing(loaded);
  MakeScript(ScriptKind::kSave, loaded, TestEnvironment(TESSARIN_SAMPLE_INPUT, ""));
  EXPECT_EQ(SettingsListing(loaded), before);
}

// Supplies a script with known lines and a temporary folder, so a test can list the folder and see
// every file that was left in it.
class OutputScriptTest : public ::testing::Test {
 protected:
  // Inside the tests of this fixture this name hides the MakeScript that builds from settings, so
  // they get these fixed lines instead. The text includes a byte above 127 and trailing spaces,
  // which have to reach the file unchanged.
  Script MakeScript(const std::string& fileName) {
    Script script;
    script.fileName = fileName;
    script.lines.Add("; Rutbeteckningar h\xF6rn");
    script.lines.Add("-layer M  ");
    // Large enough that a small file-size limit cuts it short.
    for (int i = 0; i < 2000; ++i) script.lines.Append("line ").AppendNumber(i * 0.5).Append(",0 1,1 ").EndLine();
    script.lines.Add("-layer M 0 ");
    return script;
  }

  TempFolder folder_;
};

// OutputScript hands the lines to the callback first and writes the file afterwards. Then the same
// name is used again to show that a second script does not overwrite the first.
TEST_F(OutputScriptTest, ShowsTheLinesThenWritesExactlyThemWithCrLf) {
  Script script = MakeScript(folder_.File("R-Test-1200_Blad_240305140709.scr"));
  bool shown = false;
  OutputScript(script, [&](const ScriptLines& lines) {
    shown = true;
    // Compares addresses: the callback must be given the script's own lines and not a copy, which
    // matters for a script of millions of lines.
    EXPECT_EQ(&lines, &script.lines);
    EXPECT_FALSE(std::filesystem::exists(script.fileName.Spelling()))
        << "the pane is filled before the file is written";
  });
  EXPECT_TRUE(shown);

  std::string expected = "; Rutbeteckningar h\xF6rn\r\n-layer M  \r\n";
  for (int i = 0; i < 2000; ++i) expected += "line " + FormatNumber(i * 0.5, 255, 0) + ",0 1,1 \r\n";
  expected += "-layer M 0 \r\n";
  EXPECT_EQ(ReadBytes(script.fileName.Spelling()), expected);
  // The script is the one entry in the folder, so no temporary file was left beside it.
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"R-Test-1200_Blad_240305140709.scr"});

  // A script whose name was taken after it was chosen replaces nothing.
  Script again;
  // Sets the taken name directly, without a search for a free number, so the clash is met when the
  // file is created.
  again.fileName = script.fileName;
  again.lines.Add("-osnap off");
  EXPECT_EQ(ErrorOf([&] { OutputScript(again, nullptr); }), "Cannot create file " + script.fileName.Spelling() + ": " +
                                                                platform::ErrorText(platform::CommonError::kNameTaken));
  EXPECT_EQ(ReadBytes(script.fileName.Spelling()), expected);
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"R-Test-1200_Blad_240305140709.scr"});
}

// Three ways in which the file cannot be created: the folder is missing, a plain file stands where
// a folder is needed, or the name is that of a folder. The lines must have been shown in each
// case, so the user still has the script.
TEST_F(OutputScriptTest, UncreatableFileIsReportedAfterTheLinesAreShown) {
  const std::string plainFile = folder_.Write("plain", "x");
  const struct {
    std::string fileName;
    std::string reason;
  } cases[] = {
      {folder_.File("nosuchfolder/R-Test-1200_Blad_240305140709.scr"), testing::NoSuchFolder()},
      {plainFile + "/R-Test-1200_Blad_240305140709.scr", testing::FileAsFolder()},
      {folder_.File(""), testing::FolderAsFile()},  // names the folder itself
  };
  for (const auto& c : cases) {
    Script script = MakeScript(c.fileName);
    bool shown = false;
    EXPECT_EQ(ErrorOf([&] { OutputScript(script, [&](const ScriptLines&) { shown = true; }); }),
              "Cannot create file " + c.fileName + ": " + c.reason);
    EXPECT_TRUE(shown) << c.fileName;
  }
  // The failed attempts must not leave a new folder or file.
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"plain"});
}

TEST_F(OutputScriptTest, FailedWriteKeepsTheOldScriptAndLeavesNoTemporaryFile) {
  if (!testing::kCanLimitFileSize) GTEST_SKIP() << "no way to fill the disk here";
  const std::string old = folder_.Write("R-Test-1200_Blad_240305140709.scr", "; old script\r\n");
  const std::string path = folder_.File("R-Test-1200_Blad_240305140710.scr");
  Script script = MakeScript(path);
  // Makes sure the script is well over the 4096 bytes allowed below; a shorter one would be
  // written whole and the test would prove nothing.
  ASSERT_GT(script.lines.Bytes().size(), 8192u);

  bool shown = false;
  std::string message;
  {
    // The limit holds until the end of this block, so it is lifted again before the files are read
    // and compared.
    FileSizeLimit full(4096);
    message = ErrorOf([&] { OutputScript(script, [&](const ScriptLines&) { shown = true; }); });
  }

  EXPECT_EQ(message, "Stream write error in file " + path + ": File too large");
  EXPECT_TRUE(shown);
  EXPECT_EQ(ReadBytes(old), "; old script\r\n");
  // The older script is the sole entry: neither the cut-off new script nor a temporary file may
  // remain.
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"R-Test-1200_Blad_240305140709.scr"});
}

}  // namespace
}  // namespace tessarin
