#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/faults.h"
#include "fixtures/sample_input.h"
#include "fixtures/script_env.h"
#include "scripts/generators.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOf;
using testing::TestEnvironment;

// The first section of the sample input with the defaults the loader fills in,
// set by hand so the generator is checked on its own.
SectionSettings SampleSettings() {
  // The cell is 120 by 100 with crosses 20 apart, which gives 6 columns (x 1660 to 1760) of 5
  // crosses (y 2560 to 2640). The line numbers and counts in the tests below rest on these
  // figures.
  SectionSettings s;
  s.Xo = 1650;
  s.Yo = 2550;
  s.Xd = 120;
  s.Yd = 100;
  s.Xs = 20;
  s.Ys = 20;
  s.Xn = 7;
  s.Yn = 9;
  s.LayS = "AFR11";
  s.RotS = "0";
  s.LayT = "0";
  s.SkalaS = "1";
  s.SkalaT = "1";
  s.PrefixSX = "X=";
  s.PrefixSY = "Y=";
  s.DecS = 0;
  s.DivS = 1;
  s.KK = "KK";
  // The four border names differ from KK. A border block named like the plain one gets no second
  // insertion, and the 192 lines per cell would shrink.
  s.KKLB = "KKLB";
  s.KKLT = "KKLT";
  s.KKRB = "KKRB";
  s.KKRT = "KKRT";
  return s;
}

// An empty section name loads nothing, so the settings are used as given.
std::optional<Script> Build(SectionSettings s) {
  // The section name is the second argument. With a name here the settings would be loaded from
  // the file and the values set by the test would be lost.
  return BuildCrossScript(s, TestEnvironment("/nonexistent/input.ini", ""));
}

// Stops at the end of the script, so a script that is too short gives a shorter vector and a
// failed comparison instead of a read past the last line.
std::vector<std::string> Lines(const Script& script, std::size_t from, std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < from + count && i < script.lines.Count(); ++i) {
    out.emplace_back(script.lines.Line(i));
  }
  return out;
}

// One cross as read back from a script: the point line of the plain
// insertion, its label line, and the block of the second insertion (empty
// when there is none).
struct Cross {
  std::string pointLine;
  std::string labelLine;
  std::string second;
  // The coordinates are the text before the first space: "1660,2560 1 1 0 Y=2560" gives
  // "1660,2560".
  std::string Point() const { return pointLine.substr(0, pointLine.find(' ')); }
};

// Reads the body back in blocks of four lines: layer, insertion, point, label. A border cross has
// a second such block on the other layer, which is folded into the same Cross. The checks use
// EXPECT_ because the ASSERT_ macros cannot be used in a function that returns a value. The script
// must hold at least its closing line, or the unsigned count minus one wraps round.
std::vector<Cross> Crosses(const Script& script, const SectionSettings& s) {
  const std::string layerS = "-layer M " + s.LayS + " ";
  const std::string layerT = "-layer M " + s.LayT + " ";
  const std::string plain = "-insert " + s.KK;
  std::vector<Cross> crosses;
  const std::size_t last = script.lines.Count() - 1;  // the closing layer line
  std::size_t k = 4;
  while (k < last) {
    EXPECT_EQ(script.lines.Line(k), layerS) << k;
    EXPECT_EQ(script.lines.Line(k + 1), plain) << k;
    Cross cross{std::string(script.lines.Line(k + 2)), std::string(script.lines.Line(k + 3)), ""};
    k += 4;
    // When both layers have the same name, the layer line alone cannot tell a second insertion
    // from the next cross. The block name decides: the next cross inserts the plain block, a
    // second insertion some other one.
    if (k + 1 < last && script.lines.Line(k) == layerT && script.lines.Line(k + 1) != plain &&
        script.lines.Line(k + 1).starts_with("-insert ")) {
      // Drops the 8 characters of "-insert " and keeps the block name.
      cross.second = script.lines.Line(k + 1).substr(8);
      // The second point line must equal the first except for the scale, written twice after the
      // coordinates. With scales 2 and 0,5 the stretch " 2 2" after "1660,2560" is replaced by "
      // 0,5 0,5", and the angle and the y label stay.
      std::string expectedPoint = cross.pointLine;
      expectedPoint.replace(cross.Point().size(), std::string(" " + s.SkalaS + " " + s.SkalaS).size(),
                            " " + s.SkalaT + " " + s.SkalaT);
      EXPECT_EQ(script.lines.Line(k + 2), expectedPoint) << k;
      EXPECT_EQ(script.lines.Line(k + 3), cross.labelLine) << k;
      k += 4;
    }
    crosses.push_back(cross);
  }
  // Landing exactly on the closing line shows that the body consists of whole blocks with nothing
  // left over.
  EXPECT_EQ(k, last);
  return crosses;
}

// A cell has 6 x 5 = 30 crosses, 18 of them on the border. That makes 30 x 4 + 18 x 4 = 192 lines,
// and 63 x 192 + 5 = 12101 for the script.
TEST(CrossScript, WorkedExampleOfTheSampleSection) {
  std::optional<Script> script = Build(SampleSettings());
  ASSERT_TRUE(script);
  // 63 cells of 192 lines, the header, the title and the closing line.
  ASSERT_EQ(script->lines.Count(), 12101u);
  EXPECT_EQ(script->lines.Line(3), "; Koordinatkryss");
  EXPECT_EQ(script->lines.Line(12100), "-layer M 0 ");

  // The first cross is the bottom-left corner of the first cell.
  EXPECT_EQ(Lines(*script, 4, 8),
            (std::vector<std::string>{"-layer M AFR11 ", "-insert KK", "1660,2560 1 1 0 Y=2560", "X=1660",
                                      "-layer M 0 ", "-insert KKLB", "1660,2560 1 1 0 Y=2560", "X=1660"}));
  // Column 0 holds five border crosses (40 lines), the top one the top-left corner.
  EXPECT_EQ(Lines(*script, 36, 8),
            (std::vector<std::string>{"-layer M AFR11 ", "-insert KK", "1660,2640 1 1 0 Y=2640", "X=1660",
                                      "-layer M 0 ", "-insert KKLT", "1660,2640 1 1 0 Y=2640", "X=1660"}));
  // (1680, 2580) lies inside: four lines, then the next cross.
  EXPECT_EQ(Lines(*script, 52, 5), (std::vector<std::string>{"-layer M AFR11 ", "-insert KK", "1680,2580 1 1 0 Y=2580",
                                                             "X=1680", "-layer M AFR11 "}));

  // Cells run column by column, rows inside; the first cross of each cell.
  auto firstPoint = [&](int column, int row) {
    return std::string(script->lines.Line(4 + (column * 9 + row) * 192 + 2));
  };
  EXPECT_EQ(firstPoint(1, 0), "1780,2560 1 1 0 Y=2560");
  EXPECT_EQ(firstPoint(6, 0), "2380,2560 1 1 0 Y=2560");
  EXPECT_EQ(firstPoint(0, 8), "1660,3360 1 1 0 Y=3360");
  EXPECT_EQ(firstPoint(6, 8), "2380,3360 1 1 0 Y=3360");

  std::vector<Cross> crosses = Crosses(*script, SampleSettings());
  // This must hold before crosses[29] and crosses.back() are read.
  ASSERT_EQ(crosses.size(), 63u * 30u);
  EXPECT_EQ(crosses[29].Point(), "1760,2640");  // last cross of the first cell
  EXPECT_EQ(crosses[29].second, "KKRT");
  EXPECT_EQ(crosses.back().Point(), "2480,3440");
}

// Takes the whole way from input file to script and compares it with the script built from the
// hand-set record, so the loaded defaults and SampleSettings have to agree.
TEST(CrossScript, SampleInputFileGivesNameHeaderAndAllLines) {
  SectionSettings settings;
  std::optional<Script> script =
      MakeScript(ScriptKind::kCross, settings, TestEnvironment(TESSARIN_SAMPLE_INPUT, "R-Test-1:200", "c:\\temp\\"));
  ASSERT_TRUE(script);
  // The colon of the section name is dropped from the file name, so "1:200" becomes "1200".
  EXPECT_EQ(script->fileName, "c:\\temp\\R-Test-1200_Kryss_240305140709.scr");
  ASSERT_EQ(script->lines.Count(), 12101u);
  EXPECT_EQ(Lines(*script, 0, 5),
            (std::vector<std::string>{testing::TitleLine(), "; 2024-03-05 14:07:09 / tester",
                                      "; Skript sparat i filen: c:\\temp\\R-Test-1200_Kryss_240305140709.scr",
                                      "; Koordinatkryss", "-layer M AFR11 "}));
  EXPECT_EQ(script->lines.Line(6), "1660,2560 1 1 0 Y=2560");
  EXPECT_EQ(script->lines.Line(12100), "-layer M 0 ");
  Script hand = *Build(SampleSettings());
  EXPECT_EQ(Lines(*script, 3, 12098), Lines(hand, 3, 12098));
}

// Where the crosses of one axis land: the same rules hold along x and y.
struct AxisCase {
  // One axis at a time; the test fills the other axis with a single cross per cell.
  const char* name;
  double origin;
  std::int32_t size, spacing, cells;
  int last;                                       // index of the last cross in a cell; -1: none
  std::vector<std::pair<int, long>> firstOfCell;  // cell -> first cross
};

// The first cross is the next multiple of the spacing past the start of the cell: 1650 / 20 is
// 82.5, cut to 82, plus one is 83, times 20 is 1660. An origin of 1600 gives 81 and so 1620, not
// 1600. Far cells start a thousandth further out: cell 100 of size 100 starts at 10010 instead of
// 10000, hence 10020.
TEST(CrossScript, CrossPositionsAlongEitherAxis) {
  // A cross must lie below the rounded 99 % point of the cell. From origin 1601 that point is 1601
  // + 118.8 = 1719.8, rounded to 1720, so the cross at 1720 drops out and 1700, index 4, is the
  // last. With size 50 the limit is 50 and the cross at 49 stays; with size 150 it is 148 and the
  // cross at 148 goes.
  const AxisCase cases[] = {
      {"sample", 1650, 120, 20, 7, 5, {{0, 1660}, {1, 1780}, {6, 2380}}},
      {"origin on the spacing: no cross on the edge", 1600, 120, 20, 2, 4, {{0, 1620}, {1, 1740}}},
      {"last cross rounds onto 99 % of the cell", 1601, 120, 20, 2, 4, {{0, 1620}, {1, 1740}}},
      // 50 x 0.99 is 49.5 in extended precision (not below it), which rounds to 50.
      {"99 % of the cell halfway, rounded up to even", 0, 50, 7, 2, 6, {{0, 7}, {1, 56}}},
      {"99 % of the cell halfway, rounded down to even", 0, 150, 4, 2, 35, {{0, 4}, {1, 152}}},
      {"negative origin truncates toward zero", -1650, 120, 20, 2, 4, {{0, -1620}, {1, -1500}}},
      {"far cells move by a thousandth", 0, 100, 10, 201, 8, {{0, 10}, {100, 10020}, {200, 20030}}},
      {"cell narrower than the spacing", 1650, 15, 20, 2, 0, {{0, 1660}, {1, 1680}}},
      {"no room for any cross", 1600, 15, 20, 3, -1, {}},
  };
  for (const AxisCase& c : cases) {
    for (bool alongX : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (alongX ? " (x)" : " (y)"));
      // The other axis holds one cross per cell, at 10.
      SectionSettings s = SampleSettings();
      (alongX ? s.Xo : s.Yo) = c.origin;
      (alongX ? s.Xd : s.Yd) = c.size;
      (alongX ? s.Xs : s.Ys) = c.spacing;
      (alongX ? s.Xn : s.Yn) = c.cells;
      (alongX ? s.Yo : s.Xo) = 5;
      (alongX ? s.Yd : s.Xd) = 10;
      (alongX ? s.Ys : s.Xs) = 10;
      (alongX ? s.Yn : s.Xn) = 1;
      std::optional<Script> script = Build(s);
      ASSERT_TRUE(script);
      std::vector<Cross> crosses = Crosses(*script, s);
      // No room in the first cell means no cross in the later cells either, so the frame of five
      // lines is what remains.
      if (c.last < 0) {
        EXPECT_EQ(script->lines.Count(), 5u);
        continue;
      }
      // The number found for the first cell holds for the later ones too. With size 15 the second
      // cell starts near 1665 and its own 99 % point rounds to 1680, yet its cross at 1680 is
      // expected.
      const std::size_t perCell = static_cast<std::size_t>(c.last) + 1;
      ASSERT_EQ(crosses.size(), perCell * static_cast<std::size_t>(c.cells));
      for (auto [cell, first] : c.firstOfCell) {
        for (std::size_t i = 0; i < perCell; ++i) {
          std::string v = std::to_string(first + static_cast<long>(i) * c.spacing);
          // With one cell across the other axis, the cells of the tested axis follow each other
          // directly in the script, so cell * perCell + i finds the cross in both directions.
          EXPECT_EQ(crosses[cell * perCell + i].Point(), alongX ? v + ",10" : "10," + v) << cell << " " << i;
        }
      }
    }
  }
}

// The second insertion's block per cross of the first cell, one text per
// column of crosses (left to right), bottom to top inside it; "-" for none.
struct BlockCase {
  const char* name;
  // Cell sizes along x and y; they decide how many columns and rows of crosses the cell holds.
  std::int32_t xd, yd;
  const char* kklb;
  std::vector<std::string> columns;
  std::size_t linesPerCell;
};

// The left and bottom edges take KKLB, the top edge KKLT, the right edge KKRB and the top right
// corner KKRT. With a single row or column the far end counts as that corner, and a lone cross
// counts as left-bottom. The case names such as "5 x 4" count the gaps between crosses, so that
// cell holds 6 by 5.
TEST(CrossScript, BorderBlocksByPlaceInTheLattice) {
  const BlockCase cases[] = {
      {"5 x 4",
       120,
       100,
       "LB",
       {"LB LB LB LB LT", "LB - - - LT", "LB - - - LT", "LB - - - LT", "LB - - - LT", "RB RB RB RB RT"},
       192},
      {"1 x 1", 40, 40, "LB", {"LB LT", "RB RT"}, 32},
      {"one column: the top takes the right-top block", 15, 60, "LB", {"LB LB RT"}, 24},
      {"one row: the right end takes the right-top block", 60, 15, "LB", {"LB", "LB", "RT"}, 24},
      {"a single cross", 15, 15, "LB", {"LB"}, 8},
      {"left-bottom block named like the plain one",
       120,
       100,
       "K",
       {"- - - - LT", "- - - - LT", "- - - - LT", "- - - - LT", "- - - - LT", "RB RB RB RB RT"},
       160},
      {"names compare with case", 15, 15, "k", {"k"}, 8},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    SectionSettings s = SampleSettings();
    s.Xd = c.xd;
    s.Yd = c.yd;
    // Layer names that differ from each other let Crosses tell the two insertions apart by the
    // layer line as well.
    s.LayS = "S";
    s.LayT = "T";
    s.KK = "K";
    s.KKLB = c.kklb;
    s.KKLT = "LT";
    s.KKRB = "RB";
    s.KKRT = "RT";
    std::optional<Script> script = Build(s);
    ASSERT_TRUE(script);
    std::vector<Cross> crosses = Crosses(*script, s);
    std::vector<std::string> columns;
    std::size_t k = 0;
    for (std::size_t col = 0; col < c.columns.size(); ++col) {
      std::string text;
      // The number of rows is one more than the spaces in the first expected column: "LB LB LB LB
      // LT" has 4 spaces and so 5 rows.
      std::size_t rows = static_cast<std::size_t>(std::count(c.columns[0].begin(), c.columns[0].end(), ' ')) + 1;
      for (std::size_t j = 0; j < rows && k < crosses.size(); ++j, ++k) {
        if (j) text += ' ';
        text += crosses[k].second.empty() ? std::string("-") : crosses[k].second;
      }
      columns.push_back(text);
    }
    EXPECT_EQ(columns, c.columns);
    // Ties the blocks to the line count: 30 crosses and 18 second insertions give 192 lines. When
    // KKLB is named like the plain block, its 8 second insertions fall away and 160 lines remain.
    EXPECT_EQ(script->lines.Count(), 5 + 63 * c.linesPerCell);

    // The size check counts the same lines before building anything.
    s.Xn = 1'000'000;
    s.Yn = 1000;
    // A thousand million cells of at least 8 lines lie far above the limit, so Build has to throw,
    // and the count in its message shows which number of lines per cell was used.
    const std::string message = ErrorOf([&] { Build(s); });
    EXPECT_NE(message.find(std::to_string(5 + 1'000'000'000ull * c.linesPerCell)), std::string::npos) << message;
  }
}

// Empty texts leave their separators behind, as the two spaces in "-layer M  " show, and "N "
// keeps its own space before the value. The comma in "0,5" is not turned into a point.
TEST(CrossScript, SettingTextsAreWrittenAsTheyStand) {
  SectionSettings s = SampleSettings();
  s.LayS = "";
  s.LayT = "KRYSS T";
  s.SkalaS = "2";
  s.SkalaT = "0,5";
  s.PrefixSX = "";
  s.PrefixSY = "N ";
  s.KK = "kors";
  // The escape stands for one byte and ends before "r", which is not a hexadecimal digit.
  s.KKLB = "h\xF6rn";
  std::optional<Script> script = Build(s);
  ASSERT_TRUE(script);
  EXPECT_EQ(Lines(*script, 4, 8),
            (std::vector<std::string>{"-layer M  ", "-insert kors", "1660,2560 2 2 0 N 2560", "1660",
                                      "-layer M KRYSS T ", "-insert h\xF6rn", "1660,2560 0,5 0,5 0 N 2560", "1660"}));
}

TEST(CrossScript, LabelsDivideAndTakeTheDecimalsAsAByte) {
  const struct {
    std::int32_t decS, divS;
    const char *xLabel, *yLabel;
  } cases[] = {
      {0, 1, "X=1660", "Y=2560"},
      {2, 1, "X=1660.00", "Y=2560.00"},
      {3, 1000, "X=1.660", "Y=2.560"},
      {128, 1000, "X=1.66", "Y=2.56"},
      {200, 1000, "X=1.66", "Y=2.56"},
      {255, 1000, "X=1.66", "Y=2.56"},
      {-56, 1000, "X=1.66", "Y=2.56"},                  // 200 as a byte
      {256, 1000, "X=2", "Y=3"},                        // 0 as a byte
      {266, 1000, "X=1.6600000000", "Y=2.5600000000"},  // 10 as a byte
      {200, 3, "X=553.333333333333", "Y=853.333333333333"},
      {1, -1, "X=-1660.0", "Y=-2560.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.decS) + " / " + std::to_string(c.divS));
    SectionSettings s = SampleSettings();
    s.DecS = c.decS;
    s.DivS = c.divS;
    std::optional<Script> script = Build(s);
    ASSERT_TRUE(script);
    // The coordinates themselves keep the general form; both insertions carry the labels.
    EXPECT_EQ(Lines(*script, 6, 6),
              (std::vector<std::string>{std::string("1660,2560 1 1 0 ") + c.yLabel, c.xLabel, "-layer M 0 ",
                                        "-insert KKLB", std::string("1660,2560 1 1 0 ") + c.yLabel, c.xLabel}));
  }
}

// RotS has to be the exact text "0" for crosses to be drawn; "00" and an empty text do not count
// as upright. Such a script is still returned, unlike one with zero spacing.
TEST(CrossScript, NotUprightOrNoCrossesGivesOnlyTheFrame) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(SectionSettings&);
  } cases[] = {
      {"RotS 90", [](SectionSettings& s) { s.RotS = "90"; }},
      {"RotS 00", [](SectionSettings& s) { s.RotS = "00"; }},
      {"RotS empty", [](SectionSettings& s) { s.RotS = ""; }},
      {"no columns", [](SectionSettings& s) { s.Xn = 0; }},
      {"negative rows", [](SectionSettings& s) { s.Yn = -3; }},
      {"negative spacing", [](SectionSettings& s) { s.Xs = -20; }},
      // Nothing to draw in any cell: the cells are not even visited.
      {"no room in countless cells",
       [](SectionSettings& s) { s.Xo = 1600, s.Xd = 15, s.Xn = s.Yn = std::numeric_limits<std::int32_t>::max(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionSettings s = SampleSettings();
    c.change(s);
    std::optional<Script> script = Build(s);
    ASSERT_TRUE(script);
    ASSERT_EQ(script->lines.Count(), 5u);
    EXPECT_EQ(script->lines.Line(3), "; Koordinatkryss");
    EXPECT_EQ(script->lines.Line(4), "-layer M 0 ");
  }
}

// Zero spacing gives an empty optional and not an error. It is found before the positions are
// worked out, since an Xo of 1e300 would otherwise raise one.
TEST(CrossScript, NoSpacingMeansNoScript) {
  SectionSettings zeroed;  // an empty section name before any load
  EXPECT_FALSE(BuildCrossScript(zeroed, TestEnvironment("/nonexistent/input.ini", "")));
  for (bool alongX : {true, false}) {
    SectionSettings s = SampleSettings();
    (alongX ? s.Xs : s.Ys) = 0;
    s.Xo = 1e300;  // never reached
    EXPECT_FALSE(Build(s));
  }
}

// Uses one record for three loads in a row, so that values left by an earlier section would show.
TEST(CrossScript, NoSpacingAfterAnEarlierScriptLoadsButBuildsNothing) {
  fs::path input = fs::path(::testing::TempDir()) / "cross_spacing_input.ini";
  {
    // Binary mode keeps the CR LF pairs as written, and the block closes the file before it is
    // loaded.
    std::ofstream out(input, std::ios::binary);
    out << "[Gott]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\nXn=2\r\nYn=2\r\n"
        << "[Tomt]\r\nXd=120\r\nYd=100\r\nXs=0\r\nYs=20\r\n"
        << "[TomtY]\r\nXs=20\r\nYs=0\r\n";
  }
  SectionSettings settings;
  std::optional<Script> first = MakeScript(ScriptKind::kCross, settings, TestEnvironment(input.string(), "Gott"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->lines.Count(), 5u + 4u * 192u);
  EXPECT_FALSE(MakeScript(ScriptKind::kCross, settings, TestEnvironment(input.string(), "Tomt")));
  EXPECT_EQ(settings.Xs, 0);  // the section was loaded
  // [Tomt] has no Xo line, so the 1650 from [Gott] must have been replaced by zero.
  EXPECT_EQ(settings.Xo, 0);
  EXPECT_FALSE(MakeScript(ScriptKind::kCross, settings, TestEnvironment(input.string(), "TomtY")));
  EXPECT_EQ(settings.Ys, 0);
  fs::remove(input);
}

// Cross positions have to fit a signed 64-bit integer. The cases step over that limit at different
// points: the origin, the first cross, a later cross, or the 99 % point of the cell.
TEST(CrossScript, PositionsBeyondTheIntegerRangeAreAnError) {
  // Static, so the lambdas can use it without a capture and still convert to function pointers.
  // With a spacing of 2000 the next multiple after it ends in 776000, past 2^63, which ends in
  // 775808.
  static constexpr double nearLimit = 9223372036854774784.0;  // 2^63 - 1024
  struct Case {
    const char* name;
    void (*change)(SectionSettings&);
  } cases[] = {
      {"Xo 1e300", [](SectionSettings& s) { s.Xo = 1e300, s.Xs = 1; }},
      {"Yo -1e300", [](SectionSettings& s) { s.Yo = -1e300, s.Ys = 1; }},
      {"Xo not a number", [](SectionSettings& s) { s.Xo = std::nan(""); }},
      {"Yo infinite", [](SectionSettings& s) { s.Yo = HUGE_VAL; }},
      {"first cross past the limit", [](SectionSettings& s) { s.Xo = nearLimit, s.Xs = 2000; }},
      {"first cross past the negative limit", [](SectionSettings& s) { s.Yo = -nearLimit, s.Ys = -2000; }},
      {"last cross past the limit",
       [](SectionSettings& s) { s.Xo = 9223372036852678656.0, s.Xd = 1 << 21, s.Xs = 1 << 20; }},
      // The first cross fits, but 99 % of the cell lies past 2^63.
      {"99 % of the cell past the limit",
       [](SectionSettings& s) { s.Xo = 9223372036854250496.0, s.Xd = (1 << 20) - 1, s.Xs = 1 << 19; }},
      // The counts come first, upright or not.
      {"RotS 90", [](SectionSettings& s) { s.Xo = 1e300, s.RotS = "90"; }},
  };
  // In the case of the last cross, Xo is 2^63 - 2^21 and the spacing 2^20: the first cross at 2^63
  // - 2^20 fits, but one step more is 2^63 itself, one above the largest value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionSettings s = SampleSettings();
    c.change(s);
    EXPECT_EQ(ErrorOf([&] { Build(s); }), "Invalid floating point operation");
  }
}

TEST(CrossScript, ZeroDivisorIsAnError) {
  // Only reachable with settings that no load produced.
  SectionSettings s = SampleSettings();
  // The labels divide by DivS, so this shows up as soon as a cross needs its label.
  s.DivS = 0;
  EXPECT_EQ(ErrorOf([&] { Build(s); }), "Floating point division by zero");
}

// The count, 1000 x 1000 x 192 + 5 = 192000005, must be known and refused before lines are
// produced; otherwise the second case would not come to an end.
TEST(CrossScript, OversizedScriptsAreRefusedBeforeBuilding) {
  SectionSettings s = SampleSettings();
  s.Xn = 1000;
  s.Yn = 1000;  // a million cells of 192 lines
  const std::string message = ErrorOf([&] { Build(s); });
  EXPECT_NE(message.find("192000005"), std::string::npos) << message;
  // Counts far beyond 64 bits are refused just the same.
  s.Xn = s.Yn = std::numeric_limits<std::int32_t>::max();
  // About 2^31 crosses along each axis of each cell and nearly 2^62 cells give a product far above
  // 2^64. A count that wrapped round could fall under the limit by chance.
  s.Xd = s.Yd = std::numeric_limits<std::int32_t>::max();
  s.Xs = s.Ys = 1;
  s.Xo = s.Yo = 0;
  EXPECT_THROW(Build(s), Error);
}

}  // namespace
}  // namespace tessarin
