// The grid script, line by line, for the sample section and its variants.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fixtures/faults.h"
#include "fixtures/sample_input.h"
#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
#include "scripts/generators.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"

namespace tessarin {
namespace {

using testing::TestEnvironment;

// One expected line of a script. A case lists a few telling lines and leaves the rest to the line
// count.
struct Line {
  std::size_t index;  // from 0, header included
  std::string text;
};

// The count is asserted first, because a wrong count shifts the later indexes and could put them
// past the end. A failed ASSERT_ leaves this function but not the caller, so in a loop the
// remaining cases still run.
void ExpectLines(const ScriptLines& lines, std::size_t count, const std::vector<Line>& expected,
                 const std::string& what) {
  ASSERT_EQ(lines.Count(), count) << what;
  for (const Line& line : expected) {
    EXPECT_EQ(lines.Line(line.index), line.text) << what << ", line " << line.index;
  }
}

// Loads from the sample file, unlike a record set by hand, so a change is applied on top of the
// loader's defaults.
SectionSettings SampleSettings() { return LoadSectionSettings(TESSARIN_SAMPLE_INPUT, "R-Test-1:200", '.'); }

// The sample section changed by `change`, built with an empty section box so
// that the record is used as it stands.
Script GridOf(const std::function<void(SectionSettings&)>& change) {
  // A fresh load for each call keeps the changes of one case out of the next. A section name in
  // BuildGridScript's environment would load the settings again and undo them.
  SectionSettings settings = SampleSettings();
  change(settings);
  return BuildGridScript(settings, TestEnvironment(TESSARIN_SAMPLE_INPUT, ""));
}

using testing::ErrorOf;

TEST(GridScript, SampleSection) {
  SectionSettings settings;
  Script script =
      *MakeScript(ScriptKind::kGrid, settings, TestEnvironment(TESSARIN_SAMPLE_INPUT, "R-Test-1:200", "c:\\temp\\"));
  EXPECT_EQ(script.fileName, "c:\\temp\\R-Test-1200_Blad_240305140709.scr");
  // The bottom row is labelled 9 and the top row 1, so the cell in the lower left corner is R19
  // and the one in the upper right R71.
  EXPECT_EQ(settings.Xl, "1234567");  // the settings were loaded into the caller's record
  // Corner texts stand 0.333 text heights inside the cell: 0.5 x 0.333 = 0.1665, so 1650 becomes
  // 1650.1665. Headings stand 0.75 heights outside the grid: 24 x 0.75 = 18, so the top edge at
  // 3450 gives 3468 and the left edge at 1650 gives 1632.
  ExpectLines(script.lines, 587,
              {
                  {0, testing::TitleLine()},
                  {1, "; 2024-03-05 14:07:09 / tester"},
                  {2, "; Skript sparat i filen: c:\\temp\\R-Test-1200_Blad_240305140709.scr"},
                  {3, "; Konnektionslinjer, rutn\xE4t"},
                  {4, "-osnap off"},
                  {5, "-layer M AFR03 "},
                  {6, "line 1650,2550 1650,3450 "},
                  {7, "line 1770,2550 1770,3450 "},
                  {13, "line 2490,2550 2490,3450 "},
                  {14, "line 1650,2550 2490,2550 "},
                  {15, "line 1650,2650 2490,2650 "},
                  {23, "line 1650,3450 2490,3450 "},
                  {24, "; Beteckningar rutn\xE4t centrum"},
                  {25, "-layer M AFR05T-C "},
                  {26, "-text J MC 1710,2600 5 0 R19"},
                  {27, "-text J MC 1710,2700 5 0 R18"},
                  {35, "-text J MC 1830,2600 5 0 R29"},
                  {88, "-text J MC 2430,3400 5 0 R71"},
                  {89, "; Beteckningar rutn\xE4t centrum, BIG"},
                  {90, "-layer M AFR05T-B "},
                  {91, "-text J MC 1710,2600 35 0 R19"},
                  {153, "-text J MC 2430,3400 35 0 R71"},
                  {154, "; Konnektionslinjer, markeringar"},
                  {155, "-layer M AFR05T-K "},
                  {156, "-text J BC 1650,2600 0.7 90 KONNEKTIONSLINJE 1650"},
                  {157, "-text J BC 1710,2550 0.7 0 KONNEKTIONSLINJE 2550"},
                  {158, "-text J BC 1650,2700 0.7 90 KONNEKTIONSLINJE 1650"},
                  {159, "-text J BC 1710,2650 0.7 0 KONNEKTIONSLINJE 2650"},
                  {174, "-text J BC 1710,3450 0.7 0 KONNEKTIONSLINJE 3450"},  // top line: horizontal only
                  {175, "-text J BC 1770,2600 0.7 90 KONNEKTIONSLINJE 1770"},
                  {289, "-text J BC 2490,2600 0.7 90 KONNEKTIONSLINJE 2490"},  // right line: vertical only
                  {297, "-text J BC 2490,3400 0.7 90 KONNEKTIONSLINJE 2490"},
                  {298, "; Rutbeteckningar h\xF6rn"},
                  {299, "-layer M AFR05T-H "},
                  {300, "-text J BL 1650.1665,2550 0.5 0 R19"},
                  {301, "-text J BR 1769.8335,2550 0.5 0 R19"},
                  {302, "-text J TL 1650.1665,2649.8335 0.5 0 R19"},
                  {303, "-text J TR 1769.8335,2649.8335 0.5 0 R19"},
                  {304, "-text J BL 1650.1665,2650 0.5 0 R18"},
                  {548, "-text J BL 2370.1665,3350 0.5 0 R71"},
                  {549, "-text J BR 2489.8335,3350 0.5 0 R71"},
                  {550, "-text J TL 2370.1665,3449.8335 0.5 0 R71"},
                  {551, "-text J TR 2489.8335,3449.8335 0.5 0 R71"},
                  {552, "; Rubriker, x-y led"},
                  {553, "-layer M AFR05T-R "},
                  {554, "-text J BC 1710,3468 24 0 1"},
                  {555, "-text J TC 1710,2532 24 0 1"},
                  {556, "-text J BC 1830,3468 24 0 2"},
                  {567, "-text J TC 2430,2532 24 0 7"},
                  {568, "-text J MR 1632,2600 24 0 9"},
                  {569, "-text J ML 2508,2600 24 0 9"},
                  {585, "-text J ML 2508,3400 24 0 1"},
                  {586, "-layer M 0 "},
              },
              "sample");
  // The file is exactly the lines, each with CR LF.
  std::string joined;
  for (std::size_t i = 0; i < script.lines.Count(); ++i) joined.append(script.lines.Line(i)).append("\r\n");
  EXPECT_EQ(script.lines.Bytes(), joined);
}

// The second reading falls on the next day, so the name and the header show which reading each of
// them used. At midnight the header leaves out the time.
TEST(GridScript, TheClockIsReadForTheNameAndAgainForTheHeader) {
  SectionSettings settings;
  ScriptEnvironment env = TestEnvironment(TESSARIN_SAMPLE_INPUT, "R-Test-1:200");
  std::vector<DateTime> readings = {{2024, 3, 5, 23, 59, 59}, {2024, 3, 6, 0, 0, 0}};
  std::size_t read = 0;
  // at() throws on a third reading, so an extra call cannot pass unnoticed.
  env.clock = [&] { return readings.at(read++); };
  Script script = *MakeScript(ScriptKind::kGrid, settings, env);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(script.fileName, "/tmp/R-Test-1200_Blad_240305235959.scr");
  EXPECT_EQ(script.lines.Line(1), "; 2024-03-06 / tester");
  EXPECT_EQ(script.lines.Line(2), "; Skript sparat i filen: /tmp/R-Test-1200_Blad_240305235959.scr");
}

// With zero columns and rows the formula leaves 19 lines: the frame, the section titles and
// layers, and one line each way of no length.
TEST(GridScript, EmptySectionBoxUsesTheRecordAsItStands) {
  SectionSettings untouched;  // no load yet: every field zero or empty
  Script script = *MakeScript(ScriptKind::kGrid, untouched, TestEnvironment(TESSARIN_SAMPLE_INPUT, "", "c:\\temp\\"));
  EXPECT_EQ(script.fileName, "c:\\temp\\_Blad_240305140709.scr");
  ExpectLines(script.lines, 19, {{5, "-layer M  "}, {6, "line 0,0 0,0 "}, {7, "line 0,0 0,0 "}, {18, "-layer M 0 "}},
              "zero record");
}

// Each case changes a few fields of the sample and lists the lines where the change shows. Most
// keep the 587 lines, which proves that texts and angles do not add or remove entities; the counts
// differ where Xn or Yn changes.
TEST(GridScript, Variants) {
  const struct {
    const char* what;
    // std::function holds the change, and an empty layer, angle or height is passed on just like a
    // filled one.
    std::function<void(SectionSettings&)> change;
    std::size_t count;
    std::vector<Line> lines;
  } cases[] = {
      {"turned switches",
       [](SectionSettings& s) { s.RotH = s.RotK = s.RotR = "90"; },
       587,
       {{157, "-text J BC 1710,2550 0.7 180 KONNEKTIONSLINJE 2550"},
        {300, "-text J TL 1650.1665,2550.1665 0.5 90 R19"},
        {301, "-text J TR 1650.1665,2649.8335 0.5 90 R19"},
        {302, "-text J BL 1770,2550.1665 0.5 90 R19"},
        {303, "-text J BR 1770,2649.8335 0.5 90 R19"},
        {551, "-text J BR 2490,3449.8335 0.5 90 R71"},
        {554, "-text J ML 1710,3468 24 90 1"},
        {555, "-text J MR 1710,2532 24 90 1"},
        {568, "-text J BC 1632,2600 24 90 9"},
        {569, "-text J TC 2508,2600 24 90 9"}}},
      {"only the exact text 0 is upright",
       [](SectionSettings& s) {
         // RotH, RotK and RotR are compared as text. "00", an empty text and "0 " with a space all
         // count as turned, although they read as zero or nothing.
         s.RotH = "00";
         // Turning affects the labels on the horizontal lines, from angle 0 to 180; those on the
         // vertical lines stay at 90.
         s.RotK = "";
         s.RotR = "0 ";
       },
       587,
       {{156, "-text J BC 1650,2600 0.7 90 KONNEKTIONSLINJE 1650"},
        {157, "-text J BC 1710,2550 0.7 180 KONNEKTIONSLINJE 2550"},
        {300, "-text J TL 1650.1665,2550.1665 0.5 90 R19"},
        {554, "-text J ML 1710,3468 24 90 1"}}},
      {"empty RotH turns too, RotC is written as it stands",
       [](SectionSettings& s) {
         // An empty RotH turns the corner texts: the angle becomes 90 and the alignment letters
         // change, so TR at the upper right becomes BR.
         s.RotH = "";
         // RotC is no switch: its text goes straight into both centre sections, so 12.5 appears
         // there as the angle.
         s.RotC = "12.5";
       },
       587,
       {{26, "-text J MC 1710,2600 5 12.5 R19"},
        {91, "-text J MC 1710,2600 35 12.5 R19"},
        {157, "-text J BC 1710,2550 0.7 0 KONNEKTIONSLINJE 2550"},
        {303, "-text J BR 1770,2649.8335 0.5 90 R19"},
        {554, "-text J BC 1710,3468 24 0 1"}}},
      {"Xn 0",
       [](SectionSettings& s) { s.Xn = 0; },
       55,
       {{6, "line 1650,2550 1650,3450 "},
        {7, "line 1650,2550 1650,2550 "},
        {16, "line 1650,3450 1650,3450 "},
        {17, "; Beteckningar rutn\xE4t centrum"},
        {18, "-layer M AFR05T-C "},
        {19, "; Beteckningar rutn\xE4t centrum, BIG"},
        {20, "-layer M AFR05T-B "},
        {21, "; Konnektionslinjer, markeringar"},
        {22, "-layer M AFR05T-K "},
        {23, "-text J BC 1650,2600 0.7 90 KONNEKTIONSLINJE 1650"},
        {31, "-text J BC 1650,3400 0.7 90 KONNEKTIONSLINJE 1650"},
        {32, "; Rutbeteckningar h\xF6rn"},
        {33, "-layer M AFR05T-H "},
        {34, "; Rubriker, x-y led"},
        {35, "-layer M AFR05T-R "},
        {36, "-text J MR 1632,2600 24 0 9"},
        {37, "-text J ML 1668,2600 24 0 9"},
        {53, "-text J ML 1668,3400 24 0 1"},
        {54, "-layer M 0 "}}},
      {"Xn and Yn 0",
       [](SectionSettings& s) { s.Xn = s.Yn = 0; },
       19,
       {{5, "-layer M AFR03 "},
        {6, "line 1650,2550 1650,2550 "},
        {7, "line 1650,2550 1650,2550 "},
        {8, "; Beteckningar rutn\xE4t centrum"},
        {12, "; Konnektionslinjer, markeringar"},
        {14, "; Rutbeteckningar h\xF6rn"},
        {16, "; Rubriker, x-y led"},
        {17, "-layer M AFR05T-R "},
        {18, "-layer M 0 "}}},
      {"negative Xn",
       [](SectionSettings& s) { s.Xn = -2; },
       45,
       {{5, "-layer M AFR03 "},
        {6, "line 1650,2550 1410,2550 "},
        {15, "line 1650,3450 1410,3450 "},
        {16, "; Beteckningar rutn\xE4t centrum"},
        {20, "; Konnektionslinjer, markeringar"},
        {21, "-layer M AFR05T-K "},
        {22, "; Rutbeteckningar h\xF6rn"},
        {24, "; Rubriker, x-y led"},
        {26, "-text J MR 1632,2600 24 0 9"},
        {27, "-text J ML 1428,2600 24 0 9"},
        {43, "-text J ML 1428,3400 24 0 1"},
        {44, "-layer M 0 "}}},
      {"negative Yn",
       [](SectionSettings& s) { s.Yn = -1; },
       39,
       {{6, "line 1650,2550 1650,2450 "},
        {13, "line 2490,2550 2490,2450 "},
        {14, "; Beteckningar rutn\xE4t centrum"},
        {18, "; Konnektionslinjer, markeringar"},
        {19, "-layer M AFR05T-K "},
        {20, "; Rutbeteckningar h\xF6rn"},
        {24, "-text J BC 1710,2468 24 0 1"},
        {25, "-text J TC 1710,2532 24 0 1"},
        {37, "-text J TC 2430,2532 24 0 7"},
        {38, "-layer M 0 "}}},
      {"odd Xd",
       [](SectionSettings& s) { s.Xd = 121; },
       587,
       {{7, "line 1771,2550 1771,3450 "},
        {14, "line 1650,2550 2497,2550 "},
        {26, "-text J MC 1710.5,2600 5 0 R19"},
        {157, "-text J BC 1710.5,2550 0.7 0 KONNEKTIONSLINJE 2550"},
        {301, "-text J BR 1770.8335,2550 0.5 0 R19"},
        {569, "-text J ML 2515,2600 24 0 9"}}},
      {"fractional corner",
       [](SectionSettings& s) {
         // Fractions run through the positions: the first centre is at 0.25 + 120 / 2 = 60.25, and
         // the vertical lines end at -0.5 + 9 x 3 = 26.5.
         s.Xo = 0.25;
         s.Yo = -0.5;
         s.Yd = 3;
         // The two decimals apply to the value in the label, -0.50, while the coordinates on the
         // same line keep their general form, -0.5.
         s.DecK = 2;
       },
       587,
       {{6, "line 0.25,-0.5 0.25,26.5 "},
        {26, "-text J MC 60.25,1 5 0 R19"},
        {156, "-text J BC 0.25,1 0.7 90 KONNEKTIONSLINJE 0.25"},
        {157, "-text J BC 60.25,-0.5 0.7 0 KONNEKTIONSLINJE -0.50"},
        {300, "-text J BL 0.4165,-0.5 0.5 0 R19"},
        {302, "-text J TL 0.4165,2.3335 0.5 0 R19"},
        {555, "-text J TC 60.25,-18.5 24 0 1"},
        {568, "-text J MR -17.75,1 24 0 9"}}},
      {"empty layers",
       [](SectionSettings& s) { s.LayL = s.LayC = ""; },
       587,
       {{5, "-layer M  "}, {25, "-layer M  "}, {90, "-layer M AFR05T-B "}}},
      {"empty RotC",
       [](SectionSettings& s) { s.RotC = ""; },
       587,
       {{26, "-text J MC 1710,2600 5  R19"}, {91, "-text J MC 1710,2600 35  R19"}}},
      {"empty TextH",
       [](SectionSettings& s) { s.TextH = ""; },
       587,
       {{300, "-text J BL 1650.333,2550  0 R19"}, {303, "-text J TR 1769.667,2649.667  0 R19"}}},
      {"TextH 1 and TextR 5",
       [](SectionSettings& s) {
         // Offsets follow the height texts: height 1 moves a corner text by 0.333. An empty TextH
         // gives the same offset, though nothing is written for the height.
         s.TextH = "1";
         // 5 x 0.75 = 3.75, so the headings stand at 3453.75 above and 2546.25 below.
         s.TextR = "5";
       },
       587,
       {{300, "-text J BL 1650.333,2550 1 0 R19"},
        {302, "-text J TL 1650.333,2649.667 1 0 R19"},
        {554, "-text J BC 1710,3453.75 5 0 1"},
        {555, "-text J TC 1710,2546.25 5 0 1"},
        {568, "-text J MR 1646.25,2600 5 0 9"},
        {569, "-text J ML 2493.75,2600 5 0 9"}}},
      {"height texts with a comma or no number",
       [](SectionSettings& s) {
         // A comma counts as the decimal sign when the offset is worked out, 0.5 x 0.333 = 0.1665,
         // but the text itself is written with its comma.
         s.TextH = "0,5";
         // A text that is no number counts as height 1 for the offset, 3450 + 0.75 = 3450.75, and
         // still goes into the line as "x".
         s.TextR = "x";
       },
       587,
       {{300, "-text J BL 1650.1665,2550 0,5 0 R19"}, {554, "-text J BC 1710,3450.75 x 0 1"}}},
      {"empty PrefixK",
       [](SectionSettings& s) { s.PrefixK = ""; },
       587,
       {{156, "-text J BC 1650,2600 0.7 90  1650"}, {157, "-text J BC 1710,2550 0.7 0  2550"}}},
      {"PrefixK trimmed of spaces and control characters",
       [](SectionSettings& s) { s.PrefixK = " \tK L\x01 "; },
       587,
       {{156, "-text J BC 1650,2600 0.7 90 K L 1650"}}},
      {"row label first, other prefixes",
       [](SectionSettings& s) {
         // The order applies where both labels are joined, in the centres and corners: "19"
         // becomes "91". The headings show one label at a time and do not change.
         s.Labels = "YX";
         // PrefixC stands before the centre labels and PrefixH before the corner labels, so they
         // can differ from each other.
         s.PrefixC = "";
         s.PrefixH = "Blad-";
       },
       587,
       {{26, "-text J MC 1710,2600 5 0 91"},
        {35, "-text J MC 1830,2600 5 0 92"},
        {300, "-text J BL 1650.1665,2550 0.5 0 Blad-91"},
        {554, "-text J BC 1710,3468 24 0 1"},
        {568, "-text J MR 1632,2600 24 0 9"}}},
      {"products wrap at 32 bits",
       [](SectionSettings& s) {
         s.Xo = 0;
         // Line i stands at i x Xd worked out in 32 bits: 2 x 2^30 is 2^31, which wraps to
         // -2147483648, and 3 x 2^30 wraps to -1073741824. The horizontal lines end at the wrapped
         // value as well.
         s.Xd = 1 << 30;
         s.Xn = 3;
         s.Yn = 1;
       },
       8 * 3 + 12 + 4 + 19,
       {{6, "line 0,2550 0,2650 "},
        {7, "line 1073741824,2550 1073741824,2650 "},
        {8, "line -2147483648,2550 -2147483648,2650 "},
        {9, "line -1073741824,2550 -1073741824,2650 "},
        {10, "line 0,2550 -1073741824,2550 "}}},
  };
  // The cases are independent; the text in `what` is the label that tells them apart in a failure.
  for (const auto& c : cases) {
    Script script = GridOf(c.change);
    ExpectLines(script.lines, c.count, c.lines, c.what);
  }
}

// A label is the coordinate divided by DivK, with DecK decimals taken as a byte: 256 becomes 0,
// and -1 becomes 255, which means the general form. With divisor 7 and 4 decimals, 1650 gives
// 235.7143.
TEST(GridScript, ValueLabelDivisorAndDecimals) {
  const struct {
    std::int32_t divK, decK;
    const char* first;   // the label of vertical line 0
    const char* second;  // the label of horizontal line 0
    const char* last;    // the label of the right-hand line
  } cases[] = {
      {1000, 2, "1.65", "2.55", "2.49"},
      {1000, 3, "1.650", "2.550", "2.490"},
      {1, 2, "1650.00", "2550.00", "2490.00"},
      {1000, 200, "1.65", "2.55", "2.49"},  // a byte of 128 or more: general form
      {1000, -1, "1.65", "2.55", "2.49"},   // 255 as a byte
      {1, 256, "1650", "2550", "2490"},     // 0 as a byte
      {-10, 0, "-165", "-255", "-249"},
      {7, 4, "235.7143", "364.2857", "355.7143"},
  };
  for (const auto& c : cases) {
    Script script = GridOf([&](SectionSettings& s) {
      s.DivK = c.divK;
      s.DecK = c.decK;
    });
    std::string what = std::to_string(c.divK) + "/" + std::to_string(c.decK);
    ASSERT_EQ(script.lines.Count(), 587u) << what;
    EXPECT_EQ(script.lines.Line(156), "-text J BC 1650,2600 0.7 90 KONNEKTIONSLINJE " + std::string(c.first)) << what;
    EXPECT_EQ(script.lines.Line(157), "-text J BC 1710,2550 0.7 0 KONNEKTIONSLINJE " + std::string(c.second)) << what;
    EXPECT_EQ(script.lines.Line(297), "-text J BC 2490,3400 0.7 90 KONNEKTIONSLINJE " + std::string(c.last)) << what;
  }
}

// For counts of at least 0 the rule is 8nm + 4n + 4m + 19: 3 by 2 gives 48 + 12 + 8 + 19 = 87. A
// negative count takes away its own lines and headings and whatever needs a cell, but the other
// direction stays: -3 by 4 leaves 17 fixed lines, 5 horizontal lines and 8 headings.
TEST(GridScript, LineCountFollowsTheLoops) {
  const struct {
    std::int32_t xn, yn;
    std::size_t count;
  } cases[] = {
      {1, 1, 35},   {3, 2, 8 * 6 + 12 + 8 + 19}, {5, 0, 39},          {0, 5, 39},
      {-1, -1, 17}, {-3, 4, 17 + 5 + 8},         {4, -3, 17 + 5 + 8},
  };
  for (const auto& c : cases) {
    Script script = GridOf([&](SectionSettings& s) {
      s.Xn = c.xn;
      s.Yn = c.yn;
      // Five characters are enough for the largest count used here, 5, so each column and row has
      // a label of its own.
      s.Xl = s.Yl = "ABCDE";
    });
    EXPECT_EQ(script.lines.Count(), c.count) << c.xn << " x " << c.yn;
  }
}

// The error belongs to the single position that does not fit a double: 1.5e308 + 0.75 x 1e308 =
// 2.25e308 lies above the largest double, about 1.8e308. The cases with an empty message show that
// large settings are accepted as long as no such position has to be written.
TEST(GridScript, APositionBeyondTheDoubleRangeIsAnErrorWhereItIsWritten) {
  const char* const overflow = "Floating point overflow";
  const struct {
    const char* what;
    std::function<void(SectionSettings&)> change;
    const char* message;
  } cases[] = {
      {"heading above", [](SectionSettings& s) { s.Yo = 1.5e308, s.TextR = "1e308"; }, overflow},
      {"heading below", [](SectionSettings& s) { s.Yo = -1.5e308, s.TextR = "1e308"; }, overflow},
      {"heading left", [](SectionSettings& s) { s.Xo = -1.5e308, s.TextR = "1e308"; }, overflow},
      {"heading right", [](SectionSettings& s) { s.Xo = 1.5e308, s.TextR = "1e308"; }, overflow},
      {"corner left", [](SectionSettings& s) { s.Xo = 1.7e308, s.TextH = "1e308"; }, overflow},
      {"corner upper", [](SectionSettings& s) { s.Yo = -1.7e308, s.TextH = "1e308"; }, overflow},
      {"turned corner lower", [](SectionSettings& s) { s.Yo = 1.7e308, s.TextH = "1e308", s.RotH = "90"; }, overflow},
      // Upright corners stand at the row's own Y: no Y + d is written.
      {"upright corner lower", [](SectionSettings& s) { s.Yo = 1.7e308, s.TextH = "1e308"; }, ""},
      // With no columns there are no headings above and below, and no corners.
      {"no columns", [](SectionSettings& s) { s.Yo = 1.5e308, s.TextR = "1e308", s.TextH = "1e308", s.Xn = 0; }, ""},
      {"no rows", [](SectionSettings& s) { s.Xo = 1.5e308, s.TextR = "1e308", s.TextH = "1e308", s.Yn = 0; }, ""},
      // The largest coordinates themselves fit.
      {"largest", [](SectionSettings& s) { s.Xo = s.Yo = 1.7976931348623157e308; }, ""},
  };
  for (const auto& c : cases) {
    std::string message = ErrorOf([&] { GridOf(c.change); });
    // An empty message in the table stands for the text ErrorOf gives when nothing was thrown.
    EXPECT_EQ(message, *c.message ? c.message : "(no error)") << c.what;
  }
}

// 70000 by 100 gives 56000000 + 280000 + 400 + 19 lines. With a negative Yn the count is 17 fixed
// lines, Xn + 1 vertical lines and 2 Xn headings, or 3 Xn + 18 = 6442450959. The last case comes
// to 2^65 - 2^34 + 19, so the count in the message has to be worked out in more than 64 bits.
TEST(GridScript, TooLargeGridIsRefusedNamingTheCount) {
  const struct {
    std::int32_t xn, yn;
    const char* message;
  } cases[] = {
      {70000, 100, "Script too large: 56280419 lines, at most 50000000"},
      {70000, 70000, "Script too large: 39200560019 lines, at most 50000000"},
      {2147483647, -5, "Script too large: 6442450959 lines, at most 50000000"},
      {2147483647, 2147483647, "Script too large: 36893488130239234067 lines, at most 50000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] {
                GridOf([&](SectionSettings& s) {
                  s.Xn = c.xn;
                  s.Yn = c.yn;
                });
              }),
              c.message);
  }
}

// The generator works in 64-bit mantissas whatever precision the caller's
// x87 unit was left at (53 bits by a system thread or a DLL on Windows), and
// gives the caller's setting back.
TEST(GridScript, RunsInExtendedPrecisionWhateverTheCallerSet) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  testing::TempFolder folder;
  // The corner text sits at 0.6 + 558451933 - 0.333, chosen so that the last digits written depend
  // on the precision of the steps in between.
  const std::string input =
      folder.Write("p.ini", "[P]\r\nXo=5e3\r\nYo=6e-1\r\nXd=522\r\nYd=558451933\r\nXn=1\r\nYn=1\r\n");
  const std::uint16_t callers = X87ControlWord();
  // Runs once with the setting the test was started with and once with a forced 53-bit setting;
  // both must give the same digits.
  for (std::uint16_t forced : {callers, std::uint16_t{0x027f}}) {
    SetX87ControlWord(forced);
    SectionSettings settings;
    Script script = *MakeScript(ScriptKind::kGrid, settings, TestEnvironment(input, "P"));
    // Read straight after the script is made, before later code could change it, and compared with
    // the forced value to prove that it was given back.
    const std::uint16_t after = X87ControlWord();
    // Put back before the expectations, so the rest of the loop and the tests that follow run with
    // the setting they started with.
    SetX87ControlWord(callers);
    EXPECT_EQ(after, forced);
    bool found = false;
    for (std::size_t i = 0; i < script.lines.Count(); ++i) {
      // The line is searched for by its whole text instead of by index, so the check rests on the
      // digits and not on its place in the script.
      found = found || script.lines.Line(i) == "-text J TL 5000.333,558451933.26699996 1 0 P11";
    }
    EXPECT_TRUE(found) << "control word " << std::hex << forced;
  }
#else
  GTEST_SKIP() << "no x87 unit";
#endif
}

}  // namespace
}  // namespace tessarin
