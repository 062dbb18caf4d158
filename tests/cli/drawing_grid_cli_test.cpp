// The commands on the user's drawing as a user runs them: the grid fitted
// round it, the sheets that hold content, written into the input file, and
// what the check, the index and the register say with the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/line_drawing.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::ReadBytes;
using tessarin::testing::RunCli;
using tessarin::testing::TempFolder;

using tessarin::testing::Drawing;
using tessarin::testing::kContent;
using tessarin::testing::kInput;
using tessarin::testing::Line;

// The bytes C3 A5 are the UTF-8 form of the letter å.
const char* const kSection = "R\xC3\xA5";  // as the command line gives it

// The command runs twice on the same file: without --apply it only prints the values, with it they
// are written. The second comparison covers the whole file, so comments, order and line ends
// outside the four values must survive.
TEST(DrawingGridCli, FitPrintsAndAppliesTheGridRoundTheContent) {
  TempFolder folder;
  const std::string input = folder.Write("in.ini", kInput);
  const std::string dxf = folder.Write("ritning.dxf", Drawing(kContent));
  CliRun run = RunCli({"fit", "--section", kSection, "--dxf", dxf, "--input", input}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Xo=100\nYo=200\nXn=4\nYn=3\n");
  EXPECT_EQ(ReadBytes(input), kInput);  // printed only

  run = RunCli({"fit", "--section", kSection, "--dxf", dxf, "--input", input, "--decimal-separator", ",", "--apply"},
               folder);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string expected = kInput;
  // The CR in the first two patterns ties them to a value of exactly 0, not one that merely begins
  // with 0. Each text must occur in kInput, since replace throws when find returns npos.
  for (auto [from, to] :
       {std::pair{"Xo=0\r", "Xo=100\r"}, {"Yo=0\r", "Yo=200\r"}, {"Xn=5", "Xn=4"}, {"Yn=5", "Yn=3"}}) {
    expected.replace(expected.find(from), std::string(from).size(), to);
  }
  EXPECT_EQ(ReadBytes(input), expected);
}

// Starts from the grid that fit proposes in the test above, 4 columns by 3 rows from 100,200. The
// names then give column before row: R13 is column 1, row 3.
TEST(DrawingGridCli, SheetsPrintsAndAppliesTheCellsThatHoldContent) {
  TempFolder folder;
  std::string fitted = kInput;
  // 22 is the length of the text searched for, CR and LF counted: three lines of 6 and the 4 of
  // Yn=5.
  fitted.replace(fitted.find("Xo=0\r\nYo=0\r\nXn=5\r\nYn=5"), 22, "Xo=100\r\nYo=200\r\nXn=4\r\nYn=3");
  const std::string input = folder.Write("in.ini", fitted);
  const std::string dxf = folder.Write("ritning.dxf", Drawing(kContent));
  // The line crosses six of the twelve cells, not the ten its box covers.
  CliRun run = RunCli({"sheets", "--section", kSection, "--dxf", dxf, "--input", input, "--apply"}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "NrUrval=R13,R22,R23,R32,R41,R42\n");
  std::string expected = fitted;
  // The 9 characters are NrUrval= and the CR behind it, so only an empty value matches. The CR is
  // put back, and the LF after it is not touched.
  expected.replace(expected.find("NrUrval=\r"), 9, "NrUrval=R13,R22,R23,R32,R41,R42\r");
  EXPECT_EQ(ReadBytes(input), expected);

  // Now the check has nothing to say about the drawing.
  run = RunCli({"check", "--section", kSection, "--dxf", dxf, "--input", input}, folder);
  // sheets and check must agree on which cells hold content. If they differed by a single cell,
  // the check would print a note or a warning for it.
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "");
}

// The selection is wrong on purpose in both ways: R11 is saved but empty, and cells the line
// crosses, such as R22, are not saved. Only R13 is both saved and filled.
TEST(DrawingGridCli, CheckIndexAndRegisterKnowTheDrawing) {
  TempFolder folder;
  std::string input = kInput;
  // The 32 characters replaced are the 22 of the grid, a line end and NrUrval=. The value is empty
  // in kInput, so the new names end up directly before its line end.
  input.replace(input.find("Xo=0\r\nYo=0\r\nXn=5\r\nYn=5\r\nNrUrval="), 32,
                "Xo=100\r\nYo=200\r\nXn=4\r\nYn=3\r\nNrUrval=R13,R11");
  const std::string file = folder.Write("in.ini", input);
  const std::string dxf = folder.Write("ritning.dxf", Drawing(kContent));
  CliRun run = RunCli({"check", "--section", kSection, "--dxf", dxf, "--input", file}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find(":12: note: sheet 'R11' (column 1, row 1), which the SAVE script saves, holds nothing"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(":12: warning: cell 'R22' (column 2, row 2) holds 1 entity of the drawing, but no sheet of "
                         "the SAVE script saves it"),
            std::string::npos)
      << run.out;
  // A section that does not load: the check says so, the drawing adds nothing.
  run = RunCli({"check", "--section", "T", "--dxf", dxf, "--input",
                folder.Write("t.ini", "[T]\r\nXd=100\r\nYd=100\r\nUCS-PS-Skala=1e999\r\n")},
               folder);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("would stop with the error"), std::string::npos) << run.out;
  // Both kinds of finding about the drawing contain the word "holds", so its absence shows that
  // none was made. The same word serves for the run without a drawing below.
  EXPECT_EQ(run.out.find("holds"), std::string::npos) << run.out;
  // Without the drawing the check says nothing of it.
  EXPECT_EQ(RunCli({"check", "--section", kSection, "--input", file}, folder).out.find("holds"), std::string::npos);

  run = RunCli({"index", "--section", kSection, "--dxf", dxf, "--input", file, "--geojson", folder.File("i.geojson")},
               folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string json = ReadBytes(folder.File("i.geojson"));
  // Pages follow the grid and not the order in NrUrval: R13 is named first there but is page 2,
  // after R11 in the bottom row.
  EXPECT_NE(json.find("\"name\":\"R13\",\"drawing\":\"R13\",\"number\":\"R13\",\"page\":2,\"row\":3,\"col\":1,"
                      "\"entities\":1"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"page\":1,\"row\":1,\"col\":1,\"entities\":0"), std::string::npos) << json;

  run =
      RunCli({"register", "--section", kSection, "--dxf", dxf, "--input", file, "--csv", folder.File("r.csv")}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string csv = ReadBytes(folder.File("r.csv"));
  // The number of entities is the last column, so the line end belongs to the text searched for.
  // The row ending in 1 is R13's, as R11 has 0.
  EXPECT_NE(csv.find(",west,entities\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",1\r\n"), std::string::npos) << csv;
}

// Checks the drawing's group by its place in the SVG and by its paths, one class for content that
// counts and one for what is left out.
TEST(DrawingGridCli, PreviewDrawsTheDrawingUnderTheGrid) {
  TempFolder folder;
  const std::string input = folder.Write("in.ini", kInput);
  const std::string dxf = folder.Write("ritning.dxf", Drawing(kContent));
  const CliRun run = RunCli({"preview", "--section", kSection, "--kind", "grid", "--dxf", dxf, "--input", input,
                             "--svg", folder.File("p.svg")},
                            folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = ReadBytes(folder.File("p.svg"));
  const std::size_t under = svg.find("<g id=\"user-drawing\"");
  // Has to stop the test, because taking a substring from npos below would throw.
  ASSERT_NE(under, std::string::npos) << svg.substr(0, 2000);
  // Under the grid's own layers; the counted line and the frame on RAM,
  // fainter; the frozen layer not at all.
  EXPECT_LT(under, svg.find("inkscape:groupmode=\"layer\""));
  // Cuts at the first closing tag, which works as long as the drawing's group contains no group of
  // its own.
  const std::string group = svg.substr(under, svg.find("</g>", under) - under);
  EXPECT_NE(group.find("<path class=\"counted\""), std::string::npos) << group;
  EXPECT_NE(group.find("<path class=\"left-out\""), std::string::npos) << group;
  // Each path starts with one M, so two of them mean two lines drawn; one from the frozen layer
  // would be the third. The count takes every capital M in the group, so none may appear in an
  // attribute or other text there.
  EXPECT_EQ(std::count(group.begin(), group.end(), 'M'), 2) << group;
  // The frame on RAM reaches far beyond the grid: the picture shows it whole.
  EXPECT_NE(svg.find("viewBox=\"-5"), std::string::npos) << svg.substr(0, 400);
}

// Most cases pass --apply, so a command that wrote before it had finished checking would change
// the file. In the last case x = 3601 at a width of 100 lies in column 37 of 40, past the labels,
// where a name no longer picks out one cell.
TEST(DrawingGridCli, WhatCannotBeProposedLeavesTheFileAsItIs) {
  TempFolder folder;
  const std::string input = folder.Write("in.ini", kInput);
  const std::string dxf = folder.Write("ritning.dxf", Drawing(kContent));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"no drawing given", {"fit", "--section", kSection, "--input", input}, 2, "fit needs --dxf FILE"},
      {"check of all sections with a drawing",
       {"check", "--dxf", dxf, "--input", input},
       2,
       "check --dxf needs --section NAME"},
      {"no drawing there",
       {"fit", "--section", kSection, "--dxf", folder.File("none.dxf"), "--input", input, "--apply"},
       1,
       ""},
      {"not a drawing", {"sheets", "--section", kSection, "--dxf", input, "--input", input, "--apply"}, 1, ""},
      {"nothing on the counted layers",
       {"fit", "--section", kSection, "--dxf", folder.Write("ram.dxf", Drawing({{"RAM", 0, 0, 1, 1}})), "--input",
        input, "--apply"},
       1,
       "no entity of the drawing lies on a layer that counts"},
      // Past the labels every column is "?": one name for all of them.
      {"names that do not tell the cells apart",
       {"sheets", "--section", "S", "--dxf", folder.Write("lang.dxf", Drawing({{"0", 3601, 1, 3602, 2}})), "--input",
        folder.Write("s.ini", "[S]\r\nXd=100\r\nYd=100\r\nXn=40\r\n"), "--apply"},
       1,
       "no NrUrval is proposed: the names do not tell the cells apart"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, folder);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
  }
  // Compared once after all the cases, so the file has to come through the whole series byte for
  // byte.
  EXPECT_EQ(ReadBytes(input), kInput);
}

}  // namespace
