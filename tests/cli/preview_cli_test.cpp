// The command line's preview: a section's scripts or a script file as an SVG picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/sample_input.h"
#include "fixtures/xml_check.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::ReadBytes;
using tessarin::testing::RunCli;
using tessarin::testing::TempFolder;
using tessarin::testing::XmlProblem;

// Runs the preview command and checks the exit status, the error text and the SVG file it leaves.
// Status 0 goes with a written picture, 1 with a script that cannot be read or opened, and 2 with
// arguments that do not fit together. The grid command is run as well, to supply a script for
// preview to draw. Each test works in a temporary folder of its own, so the tests share no files.
TEST(CliPreview, DrawsASectionAndAScriptFileTheSameWay) {
  TempFolder folder;
  std::string input = folder.Write("Tessarin.ini", ReadBytes(TESSARIN_SAMPLE_INPUT));
  CliRun section = RunCli(
      {"preview", "--section", "R-Test-1:200", "--input", input, "--kind", "grid", "--svg", folder.File("section.svg")},
      folder);
  ASSERT_EQ(section.status, 0) << section.err;
  std::string fromSection = ReadBytes(folder.File("section.svg"));
  EXPECT_EQ(XmlProblem(fromSection), "");
  EXPECT_NE(fromSection.find("<g id=\"layer-AFR03\""), std::string::npos);

  // The same grid written to a file, then drawn from the file.
  CliRun grid = RunCli({"grid", "--section", "R-Test-1:200", "--input", input, "--folder", folder.File("out")}, folder);
  // The grid command does not create its output folder: the first run has to fail with status 1,
  // and the same command succeeds once the folder exists.
  ASSERT_EQ(grid.status, 1) << "no such folder yet";
  std::filesystem::create_directory(folder.File("out"));
  grid = RunCli({"grid", "--section", "R-Test-1:200", "--input", input, "--folder", folder.File("out")}, folder);
  ASSERT_EQ(grid.status, 0) << grid.err;
  // Grid prints the path of the script it wrote; cutting at the line feed leaves a name that can
  // be passed as an argument.
  std::string scriptFile = grid.out.substr(0, grid.out.find('\n'));
  CliRun script = RunCli({"preview", "--script", scriptFile, "--svg", folder.File("script.svg")}, folder);
  ASSERT_EQ(script.status, 0) << script.err;
  std::string fromScript = ReadBytes(folder.File("script.svg"));
  EXPECT_EQ(XmlProblem(fromScript), "");
  // Only the titles differ.
  auto body = [](const std::string& svg) {
    // The second argument of substr is a length, hence the subtraction. Without a defs element
    // substr would throw; without a legend the cut would run to the end of the picture.
    return svg.substr(svg.find("<defs>"), svg.find("<g id=\"legend\"") - svg.find("<defs>"));
  };
  EXPECT_EQ(body(fromScript), body(fromSection));

  // With no --kind the crosses' layer, the sheets and the block symbols must stand in one picture.
  CliRun all =
      RunCli({"preview", "--section", "R-Test-1:200", "--input", input, "--svg", folder.File("all.svg")}, folder);
  ASSERT_EQ(all.status, 0) << all.err;
  std::string allSvg = ReadBytes(folder.File("all.svg"));
  EXPECT_EQ(XmlProblem(allSvg), "");
  for (const char* part : {"<g id=\"layer-AFR11\"", "<g id=\"sheets\"", "<symbol id=\"b0\""}) {
    EXPECT_NE(allSvg.find(part), std::string::npos) << part;
  }
}

TEST(CliPreview, AnUnknownCommandNamesTheLineAndLeavesTheOldPicture) {
  TempFolder folder;
  std::string bad = folder.Write("bad.scr", "; hand-made\r\nline 0,0 1,1 \r\nzoom e\r\n");
  std::string out = folder.Write("out.svg", "old picture");
  CliRun run = RunCli({"preview", "--script", bad, "--svg", out}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, bad + ":3: unknown command 'zoom'\n");
  EXPECT_EQ(ReadBytes(out), "old picture");

  CliRun missing = RunCli({"preview", "--script", folder.File("none.scr"), "--svg", out}, folder);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Cannot open file " + folder.File("none.scr") + ".\n");
}

TEST(CliPreview, ALargeGridsValuesAreLeftOutUnlessAllAreAskedFor) {
  // 21 x 21 cells of the sample's spacing: 13,230 crosses with two values
  // each, over the limit, and 7,938 border blocks that repeat them.
  TempFolder folder;
  // A cell holds 120/20 = 6 crosses across and 100/20 = 5 up, so 441 cells give 13,230. The notice
  // counts the values of crosses and border blocks together: (13,230 + 7,938) x 2 = 42,336.
  std::string input = folder.Write(
      "Tessarin.ini", "[Big]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\nXn=21\r\nYn=21\r\n");
  // Both runs write big.svg, so the second has to replace the first one's picture for its checks
  // to hold.
  for (bool all : {false, true}) {
    std::vector<std::string> args = {"preview", "--section", "Big", "--input", input, "--kind", "cross"};
    if (all) args.push_back("--all-values");
    args.insert(args.end(), {"--svg", folder.File("big.svg")});
    CliRun run = RunCli(args, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = ReadBytes(folder.File("big.svg"));
    // Comparing with the flag checks both directions: the value must be present with --all-values
    // and absent without it.
    EXPECT_EQ(svg.find(">X=1660</text>") != std::string::npos, all);
    EXPECT_EQ(svg.find(">42336 attribute values not drawn</text>") != std::string::npos, !all);
    // Leaving out the values must not drop the marks: the cross 10 in from the corner 1650,2550 is
    // drawn in both runs.
    EXPECT_NE(svg.find("points=\"1660,2560 "), std::string::npos);
  }
}

TEST(CliPreview, UsageErrors) {
  TempFolder folder;
  // Missing output, no source, two sources, an unknown kind, a kind for a script file, a value
  // given to a switch, and a preview switch on grid. The failure text prints args[2], so a case
  // needs at least three entries.
  const std::vector<std::vector<std::string>> cases = {
      {"preview", "--section", "A"},
      {"preview", "--svg", "x.svg"},
      {"preview", "--section", "A", "--script", "a.scr", "--svg", "x.svg"},
      {"preview", "--section", "A", "--kind", "lines", "--svg", "x.svg"},
      {"preview", "--script", "a.scr", "--kind", "grid", "--svg", "x.svg"},
      {"preview", "--section", "A", "--all-values=yes", "--svg", "x.svg"},
      {"grid", "--section", "A", "--all-values"},
  };
  for (const auto& args : cases) {
    CliRun run = RunCli(args, folder);
    EXPECT_EQ(run.status, 2) << args[1] << " " << args[2];
  }
}

}  // namespace
