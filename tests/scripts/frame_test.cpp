// The frame every script shares: file name, header, size limit, output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures/faults.h"
#include "fixtures/sample_input.h"
#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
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

TEST(ScriptHeader, ThreeCommentLinesFromVersionClockUserAndFileName) {
  ScriptEnvironment env = TestEnvironment("unused.ini", "R-Test-1:200");
  ScriptLines lines;
  ScriptHeader(lines, "c:\\temp\\R-Test-1200_Blad_240305140709.scr", env);
  ASSERT_EQ(lines.Count(), 3u);
  EXPECT_EQ(lines.Line(0), testing::TitleLine());
  EXPECT_EQ(lines.Line(1), "; 2024-03-05 14:07:09 / tester");
  EXPECT_EQ(lines.Line(2), "; Skript sparat i filen: c:\\temp\\R-Test-1200_Blad_240305140709.scr");
}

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

TEST(CheckScriptSize, RefusesMoreThanFiftyMillionLinesNamingTheCount) {
  EXPECT_NO_THROW(CheckScriptSize(0));
  EXPECT_NO_THROW(CheckScriptSize(kMaxScriptLines));
  EXPECT_EQ(ErrorOf([] { CheckScriptSize(50'000'001); }), "Script too large: 50000001 lines, at most 50000000");
  EXPECT_EQ(ErrorOf([] { CheckScriptSize(~std::uint64_t{0}); }),
            "Script too large: 18446744073709551615 lines, at most 50000000");
}

TEST(LayerLine, MakesTheLayerCurrentWithTrailingSpace) {
  EXPECT_EQ(LayerLine("AFR03"), "-layer M AFR03 ");
  EXPECT_EQ(LayerLine(""), "-layer M  ");
  EXPECT_EQ(LayerLine("0"), "-layer M 0 ");
}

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

class OutputScriptTest : public ::testing::Test {
 protected:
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

TEST_F(OutputScriptTest, ShowsTheLinesThenWritesExactlyThemWithCrLf) {
  Script script = MakeScript(folder_.File("R-Test-1200_Blad_240305140709.scr"));
  bool shown = false;
  OutputScript(script, [&](const ScriptLines& lines) {
    shown = true;
    EXPECT_EQ(&lines, &script.lines);
    EXPECT_FALSE(std::filesystem::exists(script.fileName.Spelling()))
        << "the pane is filled before the file is written";
  });
  EXPECT_TRUE(shown);

  std::string expected = "; Rutbeteckningar h\xF6rn\r\n-layer M  \r\n";
  for (int i = 0; i < 2000; ++i) expected += "line " + FormatNumber(i * 0.5, 255, 0) + ",0 1,1 \r\n";
  expected += "-layer M 0 \r\n";
  EXPECT_EQ(ReadBytes(script.fileName.Spelling()), expected);
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"R-Test-1200_Blad_240305140709.scr"});

  // The same name again (same script within the same second) is replaced.
  Script again;
  again.fileName = script.fileName;
  again.lines.Add("-osnap off");
  OutputScript(again, nullptr);
  EXPECT_EQ(ReadBytes(script.fileName.Spelling()), "-osnap off\r\n");
}

TEST_F(OutputScriptTest, UncreatableFileIsReportedAfterTheLinesAreShown) {
  const std::string plainFile = folder_.Write("plain", "x");
  const struct {
    std::string fileName;
  } cases[] = {
      {folder_.File("nosuchfolder/R-Test-1200_Blad_240305140709.scr")},
      {plainFile + "/R-Test-1200_Blad_240305140709.scr"},
      {folder_.File("")},  // names the folder itself
  };
  for (const auto& c : cases) {
    Script script = MakeScript(c.fileName);
    bool shown = false;
    EXPECT_EQ(ErrorOf([&] { OutputScript(script, [&](const ScriptLines&) { shown = true; }); }),
              "Cannot create file " + c.fileName);
    EXPECT_TRUE(shown) << c.fileName;
  }
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"plain"});
}

TEST_F(OutputScriptTest, FailedWriteKeepsTheOldScriptAndLeavesNoTemporaryFile) {
  if (!testing::kCanLimitFileSize) GTEST_SKIP() << "no way to fill the disk here";
  const std::string name = "R-Test-1200_Blad_240305140709.scr";
  const std::string path = folder_.Write(name, "; old script\r\n");
  Script script = MakeScript(path);
  ASSERT_GT(script.lines.Bytes().size(), 8192u);

  bool shown = false;
  std::string message;
  {
    FileSizeLimit full(4096);
    message = ErrorOf([&] { OutputScript(script, [&](const ScriptLines&) { shown = true; }); });
  }

  EXPECT_EQ(message, "Stream write error");
  EXPECT_TRUE(shown);
  EXPECT_EQ(ReadBytes(path), "; old script\r\n");
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{name});
}

}  // namespace
}  // namespace tessarin
