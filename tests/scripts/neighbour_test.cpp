/*
 * Tests neighbour marks at two levels: as lines of a finished sheet script, and as data in the
 * sheet plan. The script tests write a small ini section, load it, build the script and reduce it
 * to its "-INSERT PIL" commands, so a failure points to a sheet and a mark. The plan tests fill
 * SectionSettings by hand and look at outlines, neighbours, selection and visiting order with no
 * file or script involved.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
#include "scripts/generators.h"
#include "scripts/sheet_plan.h"
#include "settings/section_settings.h"

namespace tessarin {
namespace {

using Lines = std::vector<std::string>;

// The save script of section [T] with these keys (and BlockNeighbour=PIL unless given).
Lines SaveScript(const std::string& keys, bool plot = false) {
  // Declared first so that it outlives the reading of in.ini, which lies in it.
  testing::TempFolder folder;
  // An empty "BlockNeighbour=" in keys also counts as given, so the default cannot override a test
  // that switches the marks off.
  const std::string block = keys.find("BlockNeighbour") == std::string::npos ? "BlockNeighbour=PIL\r\n" : "";
  const std::string input = folder.Write("in.ini", "[T]\r\n" + block + keys);
  const ScriptEnvironment env = testing::TestEnvironment(input, "T");
  SectionSettings settings;
  LoadScriptSettings(plot ? ScriptKind::kPlot : ScriptKind::kSave, settings, env);
  const Script script = BuildSheetScript(settings, env, plot);
  Lines lines;
  for (std::size_t i = 0; i < script.lines.Count(); ++i) lines.emplace_back(script.lines.Line(i));
  return lines;
}

// Each neighbour insertion as "SHEET: POINT SCALES ROTATION VALUE", after
// checking that it stands where it must: in model space after the pan,
// before the sheet goes to paper space, SAVEAS and UNDO Back.
Lines Insertions(const Lines& lines) {
  Lines found;
  std::string sheet;
  bool afterPan = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The name starts after the 8 characters of "; RUTA: " and holds until the next such line.
    if (lines[i].rfind("; RUTA: ", 0) == 0) sheet = lines[i].substr(8);
    if (lines[i].rfind("-PAN ", 0) == 0) afterPan = true;
    // From here an insertion fails the check until another pan has been seen.
    if (lines[i] == "PSPACE") afterPan = false;
    if (lines[i] != "-INSERT PIL") continue;
    EXPECT_TRUE(afterPan) << sheet;
    // This check does not stop the test, so the next line tests the bound again before reading the
    // point.
    EXPECT_LT(i + 1, lines.size());
    if (i + 1 < lines.size()) found.push_back(sheet + ": " + lines[i + 1]);
  }
  return found;
}

TEST(NeighbourMarks, OnePerSideWhoseNeighbourIsSavedToo) {
  struct Case {
    const char* what;
    std::string keys;
    Lines expected;
  };
  const std::string grid = "Xo=0\r\nYo=0\r\nXd=100\r\nYd=50\r\nXn=3\r\nYn=2\r\n";
  // Marks sit at the middle of the shared side, with rotation 0 for east, 90 north, 180 west and
  // 270 south. T11 of the grid spans 0 to 100 by 0 to 50, so its east mark is at 100,25 and its
  // north mark at 50,50. With Xd=-10 the second column lies west of the first, so T11 points 180
  // at x = -10.
  const Case cases[] = {
      {"3 x 2 whole: 7 shared sides, 14 marks",
       grid,
       {"T11: 100,25 1 1 0 T21", "T11: 50,50 1 1 90 T12", "T12: 100,75 1 1 0 T22", "T12: 50,50 1 1 270 T11",
        "T21: 200,25 1 1 0 T31", "T21: 150,50 1 1 90 T22", "T21: 100,25 1 1 180 T11", "T22: 200,75 1 1 0 T32",
        "T22: 100,75 1 1 180 T12", "T22: 150,50 1 1 270 T21", "T31: 250,50 1 1 90 T32", "T31: 200,25 1 1 180 T21",
        "T32: 200,75 1 1 180 T22", "T32: 250,50 1 1 270 T31"}},
      {"a gap: the left-out middle column parts the ends",
       grid + "NrUrval=T11,T31,T12\r\n",
       {"T11: 50,50 1 1 90 T12", "T12: 50,50 1 1 270 T11"}},
      {"no two selected cells touch", grid + "NrUrval=T11 T22 T31\r\n", {}},
      {"one cell", "Xn=1\r\nYn=1\r\nXd=10\r\nYd=10\r\n", {}},
      {"the stamp's text, negative and fractional origin, Labels YX",
       "Xo=-10.5\r\nYo=-20\r\nXd=4\r\nYd=6\r\nXn=2\r\nYn=1\r\nLabels=YX\r\nNrPrefix=N-\r\nNrFormat=[%s]\r\n",
       {"T11: -6.5,-17 1 1 0 N-[T12]", "T12: -6.5,-17 1 1 180 N-[T11]"}},
      {"a cell size below zero turns the columns the other way",
       "Xo=0\r\nYo=0\r\nXd=-10\r\nYd=10\r\nXn=2\r\nYn=1\r\n",
       {"T11: -10,5 1 1 180 T21", "T21: -10,5 1 1 0 T11"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Insertions(SaveScript(c.keys)), c.expected) << c.what;
}

TEST(NeighbourMarks, InThePlotScriptAndWithTheSectionsUcsToo) {
  const Lines lines =
      SaveScript("Xo=0\r\nYo=0\r\nXd=100\r\nYd=50\r\nXn=2\r\nYn=1\r\nUCS=Ritning\r\nUCS-PS=Papper\r\n", true);
  // The pan goes to the middle of T11, 50,25, and the mark comes between it and PSPACE.
  const Lines expected = {
      ";",           "; RUTA: T11",      "UNDO Mark", "MSPACE",      "UCS R Ritning", "-PAN 50,25 (getvar \"viewctr\")",
      "-INSERT PIL", "100,25 1 1 0 T21", "PSPACE",    "UCS R Papper"};
  // Behind the header and the opening lines.
  ASSERT_GT(lines.size(), 9 + expected.size());
  // The slice skips 9 lines and takes 10; the size assertion above keeps both iterators in range.
  EXPECT_EQ(Lines(lines.begin() + 9, lines.begin() + 9 + static_cast<std::ptrdiff_t>(expected.size())), expected);
  // One shared side gives two marks, one from each sheet.
  EXPECT_EQ(Insertions(lines).size(), 2u);
}

TEST(NeighbourMarks, AnEmptyKeyLeavesTheScriptAsItWas) {
  const std::string keys = "Xo=0\r\nYo=0\r\nXd=100\r\nYd=50\r\nXn=3\r\nYn=2\r\nBlockNeighbour=\r\n";
  const Lines lines = SaveScript(keys);
  EXPECT_TRUE(Insertions(lines).empty());
  // That is 88 lines: 13 for each of the six sheets and 10 besides, so a single stray line per
  // sheet would show.
  EXPECT_EQ(lines.size(), 10u + 6 * 13);
}

// The plan's outlines are the cells their row and column name, whichever
// way the labels and the cell size go.
TEST(SheetPlan, OutlinesNeighboursAndSelection) {
  SectionSettings s;
  s.Xo = -5.5;
  s.Yo = 2;
  s.Xd = 10;
  s.Yd = -4;
  s.Xn = 3;
  s.Yn = 2;
  s.Xl = "ABC";
  s.Yl = "12";
  // YX puts the row label before the column label: P1C is row 1, column C, cell {2, 0}.
  s.Labels = "YX";
  s.PrefixC = "P";
  s.NrUrval = "P1A P1C P2C";
  const SheetPlan plan(s);
  EXPECT_EQ(plan.Count(), 3u);
  const std::vector<PlannedSheet> sheets = plan.Sheets();
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].name, "P1A");
  // The values here are exact in binary, so plain equality is enough.
  EXPECT_EQ(sheets[0].outline.xMin, -5.5);
  EXPECT_EQ(sheets[0].outline.xMax, 4.5);
  // Row 1 runs from Yo = 2 down to 2 - 4 = -2, and the outline still has its lower edge in yMin.
  EXPECT_EQ(sheets[0].outline.yMin, -2);
  EXPECT_EQ(sheets[0].outline.yMax, 2);
  // P1B is left out: P1A has no neighbour.
  for (const auto& n : sheets[0].neighbours) EXPECT_FALSE(n.has_value());
  EXPECT_EQ(sheets[1].name, "P1C");
  EXPECT_EQ(sheets[2].name, "P2C");
  EXPECT_EQ(sheets[2].outline.yMin, -6);
  EXPECT_EQ(sheets[2].outline.yMax, -2);
  // Neighbours by where they lie: with Yd below zero the next row is south.
  EXPECT_EQ(sheets[1].neighbours[static_cast<std::size_t>(Side::kSouth)], (SheetCell{2, 1}));
  EXPECT_EQ(sheets[2].neighbours[static_cast<std::size_t>(Side::kNorth)], (SheetCell{2, 0}));
  EXPECT_FALSE(sheets[1].neighbours[static_cast<std::size_t>(Side::kNorth)].has_value());
  // Facing turns a side of the grid into the side where it lies: north flips because Yd is
  // negative, east stays because Xd is positive.
  EXPECT_EQ(plan.Facing(Side::kNorth), Side::kSouth);
  EXPECT_EQ(plan.Facing(Side::kEast), Side::kEast);
}

// A visit that stops where it is told, in the script's order.
TEST(SheetPlan, VisitWhileStopsWhereItIsTold) {
  SectionSettings s;
  s.Xn = 3;
  s.Yn = 2;
  s.Xl = "ABC";
  s.Yl = "12";
  s.Labels = "XY";
  s.PrefixC = "P";
  s.NrUrval = "PA1 PA2 PB2 PC1";
  const SheetPlan plan(s);
  std::vector<SheetCell> all, some;
  plan.Visit([&](SheetCell cell) { all.push_back(cell); });
  EXPECT_EQ(all, (std::vector<SheetCell>{{0, 0}, {0, 1}, {1, 1}, {2, 0}}));
  // The visitor refuses at the third cell, after storing it, so some holds three cells and PC1 is
  // not reached.
  EXPECT_FALSE(plan.VisitWhile([&](SheetCell cell) {
    some.push_back(cell);
    return some.size() < 3;
  }));
  EXPECT_EQ(some, (std::vector<SheetCell>(all.begin(), all.begin() + 3)));
  // A visitor that never refuses gets true back, which tells a full visit from a stopped one.
  EXPECT_TRUE(plan.VisitWhile([](SheetCell) { return true; }));
}

}  // namespace
}  // namespace tessarin
