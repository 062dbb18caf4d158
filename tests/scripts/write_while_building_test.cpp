// Scripts sent to their file while they are built (the command line's way):
// the same bytes as a kept script, and the same safety on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/faults.h"
#include "fixtures/file_doubles.h"
#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
#include "platform/platform.h"
#include "scripts/generators.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

using testing::ErrorOf;
using testing::FaultyFiles;
using testing::FileSizeLimit;
using testing::TempFolder;
using testing::TestEnvironment;

using testing::ReadBytes;
using testing::SortedEntries;

// A grid large enough that every script spans several of the pieces the
// lines are written in, with long texts so that pieces straddle them too.
constexpr char kLargeGrid[] =
    "[Big]\r\nXo=1650.5\r\nYo=-2550.25\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\nXn=70\r\nYn=66\r\n"
    "Xl=ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nYl=987654321\r\nDivK=1000\r\nDecK=3\r\nDivS=1000\r\nDecS=2\r\n"
    "KKLB=LB\r\nKKRT=RT\r\nRotH=90\r\nPrefixK=KONNEKTIONSLINJE-OCH-EN-MYCKET-LANG-TEXT-SOM-INTE-FAR-PLATS-I-EN-BIT\r\n"
    "LayS=AFR11\r\nLayT=AFR12-MED-ETT-LAGER-VARS-NAMN-AR-LANGRE-AN-SEXTIOFYRA-TECKEN-TILL-SLUT\r\n"
    "UCS=NE\r\nBlockStamp=S-STAMP-A3-NR\r\nDwgPrefix=R0-11-RITNINGAR-FOR-ETT-STORT-PROJEKT-MED-MANGA-BLAD-\r\n"
    "NrPrefix=BLAD-NUMMER-I-EN-LANG-SERIE-AV-RITNINGAR-\r\n";

class WriteWhileBuildingTest : public ::testing::Test {
 protected:
  std::string Input() const { return folder_.Write("in.ini", kLargeGrid); }

  TempFolder folder_;
};

TEST_F(WriteWhileBuildingTest, TheFileHoldsExactlyTheBytesOfTheKeptScript) {
  const std::string input = Input();
  const struct {
    const char* name;
    ScriptKind kind;
  } generators[] = {{"grid", ScriptKind::kGrid},
                    {"cross", ScriptKind::kCross},
                    {"save", ScriptKind::kSave},
                    {"plot", ScriptKind::kPlot}};
  for (const auto& g : generators) {
    SCOPED_TRACE(g.name);
    ScriptEnvironment env = TestEnvironment(input, "Big", folder_.File("") + "/");
    SectionSettings keptSettings, writtenSettings;
    std::optional<Script> kept = MakeScript(g.kind, keptSettings, env);
    ASSERT_TRUE(kept);
    ASSERT_GT(kept->lines.Bytes().size(), 1u << 20) << "more than the megabyte written at a time";

    std::optional<Script> written = MakeScript(g.kind, writtenSettings, env, FileLines{});
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->file != nullptr);
    EXPECT_EQ(written->Sink().Count(), kept->lines.Count());
    EXPECT_FALSE(std::filesystem::exists(written->fileName.Spelling())) << "named only when complete";
    OutputScript(*written, nullptr);
    ASSERT_EQ(written->fileName, kept->fileName);
    EXPECT_TRUE(ReadBytes(written->fileName.Spelling()) == kept->lines.Bytes()) << "the bytes differ";
    std::filesystem::remove(written->fileName.Spelling());
  }
}

TEST_F(WriteWhileBuildingTest, NoCrossSpacingWritesNothing) {
  const std::string input = folder_.Write("in.ini", "[Flat]\r\nXs=0\r\n");
  ScriptEnvironment env = TestEnvironment(input, "Flat", folder_.File("") + "/");
  SectionSettings s;
  EXPECT_FALSE(MakeScript(ScriptKind::kCross, s, env, FileLines{}));
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"in.ini"});
}

// Many lines, so that most of them have gone to the temporary file before the end.
void AddManyLines(LineSink& lines) {
  for (int i = 0; i < 200000; ++i) lines.Append("-text J BC ").AppendNumber(i * 0.5).Append(",2550 0.7 90 X").EndLine();
}

TEST_F(WriteWhileBuildingTest, AScriptLeftUnfinishedReplacesNothing) {
  const std::string path = folder_.Write("a.scr", "; old script\r\n");
  {
    ScriptFileLines lines(path);
    AddManyLines(lines);
    EXPECT_EQ(lines.Count(), 200000u);
    // An error of the generator ends the build here.
  }
  EXPECT_EQ(ReadBytes(path), "; old script\r\n");
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"a.scr"}) << "no temporary file left";
}

TEST_F(WriteWhileBuildingTest, FileErrorsComeAtTheEndAndKeepTheOldFile) {
  const std::string old = folder_.Write("a.scr", "; old script\r\n");
  const std::string missing = folder_.File("nosuchfolder/a.scr");
  std::string message;
  {
    ScriptFileLines lines(missing);
    AddManyLines(lines);  // raises nothing while building
    message = ErrorOf([&] { lines.Finish(); });
  }
  EXPECT_EQ(message,
            "Cannot create file " + missing + ": " + platform::ErrorText(platform::CommonError::kNoSuchFolder));

  {
    // A script never replaces a file: the old one is named, and kept.
    ScriptFileLines lines(old);
    AddManyLines(lines);
    message = ErrorOf([&] { lines.Finish(); });
  }
  EXPECT_EQ(message, "Cannot create file " + old + ": " + platform::ErrorText(platform::CommonError::kNameTaken));
  EXPECT_EQ(ReadBytes(old), "; old script\r\n");

  {
    // The disk fills up part-way through the build (the seam's full disk,
    // so every system runs it).
    FaultyFiles full(platform::SystemFiles());
    full.diskFullAfter = 1 << 20;
    ScriptFileLines lines(folder_.File("b.scr"), full);
    AddManyLines(lines);
    message = ErrorOf([&] { lines.Finish(); });
  }
  EXPECT_EQ(message, "Stream write error in file " + folder_.File("b.scr") + ": " +
                         platform::ErrorText(platform::CommonError::kDiskFull));
  EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"a.scr"}) << "nothing left of b.scr";
}

// A build shows how far it has come: every kind reports rising counts
// towards the lines it will have, which are the lines it has; a report that
// raises stops the build there, and a script written while built then
// leaves no file and no temporary file behind.
TEST_F(WriteWhileBuildingTest, ProgressCountsTowardsTheScriptsLinesAndMayStopIt) {
  const std::string input = folder_.Write(
      "in.ini", "[Big]\r\nXd=120\r\nYd=100\r\nXs=60\r\nYs=50\r\nXn=200\r\nYn=200\r\nBlockNeighbour=N\r\n");
  for (ScriptKind kind : {ScriptKind::kGrid, ScriptKind::kCross, ScriptKind::kSave, ScriptKind::kPlot}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ScriptEnvironment env = TestEnvironment(input, "Big", folder_.File("") + "/");
    std::vector<std::uint64_t> reported;
    std::uint64_t expected = 0;
    env.progress = [&](std::uint64_t lines, std::uint64_t total) {
      reported.push_back(lines);
      expected = total;
    };
    SectionSettings settings;
    std::optional<Script> script = MakeScript(kind, settings, env);
    ASSERT_TRUE(script);
    const std::size_t lines = script->lines.Count();
    ASSERT_GT(lines, 2 * kProgressLines) << "the fixture spans several reports";
    EXPECT_EQ(reported.size(), lines / kProgressLines);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // Exact but for the sheets' neighbour marks, counted four a sheet.
    EXPECT_GE(expected, lines);
    EXPECT_LE(expected - lines, lines / 100);

    env.progress = [](std::uint64_t lines, std::uint64_t) {
      if (lines >= 2 * kProgressLines) throw Error("Cancelled");
    };
    EXPECT_EQ(ErrorOf([&] { MakeScript(kind, settings, env, FileLines{}); }), "Cancelled");
    EXPECT_EQ(SortedEntries(folder_.File("")), std::vector<std::string>{"in.ini"});
  }
}

}  // namespace
}  // namespace tessarin
