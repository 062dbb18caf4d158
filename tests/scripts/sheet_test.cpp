#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/sample_input.h"
#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
#include "scripts/generators.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

using Lines = std::vector<std::string>;

Lines AllLines(const Script& script) {
  Lines out;
  for (std::size_t i = 0; i < script.lines.Count(); ++i) out.emplace_back(script.lines.Line(i));
  return out;
}

// The names of the cells in script order, from their "; RUTA: " lines.
Lines CellNames(const Lines& lines) {
  Lines names;
  for (const std::string& line : lines) {
    if (line.rfind("; RUTA: ", 0) == 0) names.push_back(line.substr(8));
  }
  return names;
}

// The lines of one cell: from the ";" before its "; RUTA: " line through "UNDO Back".
Lines CellBlock(const Lines& lines, const std::string& name) {
  auto ruta = std::find(lines.begin(), lines.end(), "; RUTA: " + name);
  if (ruta == lines.begin() || ruta == lines.end()) return {};
  auto back = std::find(ruta, lines.end(), "UNDO Back");
  if (back == lines.end()) return {};
  return Lines(ruta - 1, back + 1);
}

// The line of a cell's block that starts with the given text ("" when none).
std::string CellLine(const Lines& lines, const std::string& name, const std::string& start) {
  for (const std::string& line : CellBlock(lines, name)) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return "";
}

std::string SampleBytes() {
  std::ifstream in(TESSARIN_SAMPLE_INPUT, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the sheet script of the sample's first section, or of a section
// "R-Var" that takes everything from it except the keys given (CR LF lines).
class SheetScript : public ::testing::Test {
 protected:
  Script Build(bool plot, const std::string& keys = {}) {
    std::string section = "R-Test-1:200";
    std::string input = TESSARIN_SAMPLE_INPUT;
    if (!keys.empty()) {
      section = "R-Var";
      input = folder_.Write("input.ini", SampleBytes() + "[R-Var]\r\nDefault=R-Test-1:200\r\n" + keys);
    }
    SectionSettings settings;
    return *MakeScript(plot ? ScriptKind::kPlot : ScriptKind::kSave, settings,
                       testing::TestEnvironment(input, section, "/tmp/"));
  }
  Lines BuildLines(bool plot, const std::string& keys = {}) { return AllLines(Build(plot, keys)); }

  // The message of the error the build raises ("" when none).
  std::string BuildError(const std::string& keys) {
    try {
      Build(false, keys);
    } catch (const Error& e) {
      return e.Message();
    }
    return "";
  }

  testing::TempFolder folder_;
};

const Lines kHeader = {
    testing::TitleLine(),
    "; 2024-03-05 14:07:09 / tester",
    "; Skript sparat i filen: /tmp/R-Test-1200_Save_240305140709.scr",
};

const Lines kOpening = {
    "; Spara ned ritningar mha bladindelning",
    "; Definierade block: S-KEYPLAN-NR, S-STAMP-A3-NR",
    "; Definierade UCS MSPACE:NE, PSPACE:KEYPLAN",
    "-OSNAP Off",
    "TILEMODE 0",
    "FILEDIA 0",
};

const Lines kR36Save = {
    ";",
    "; RUTA: R36",
    "UNDO Mark",
    "MSPACE",
    "UCS R NE",
    "-PAN 1950,2900 (getvar \"viewctr\")",
    "PSPACE",
    "UCS R KEYPLAN",
    "-INSERT S-KEYPLAN-NR",
    "195,290 1 1 0 R36",
    "UCS World",
    "-INSERT S-STAMP-A3-NR",
    "354,3.5 1 1 0 R36",
    "SAVEAS  R0-11-R36(A3)",
    "UNDO Back",
};

// The save lines with the plot lines before "UNDO Back".
const Lines kR36Plot = [] {
  Lines lines = kR36Save;
  lines.insert(lines.end() - 1, {"-PLOT No", "", "", "", "N N Y"});
  return lines;
}();

TEST_F(SheetScript, WorkedExampleSave) {
  Script script = Build(false);
  EXPECT_EQ(script.fileName, "/tmp/R-Test-1200_Save_240305140709.scr");
  Lines lines = AllLines(script);
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), kHeader);
  EXPECT_EQ(Lines(lines.begin() + 3, lines.begin() + 9), kOpening);
  EXPECT_EQ(CellNames(lines), (Lines{"R36", "R35", "R34", "R46", "R45", "R44"}));
  EXPECT_EQ(Lines(lines.begin() + 9, lines.begin() + 24), kR36Save);
  EXPECT_EQ(lines.back(), "FILEDIA 1");
  // Every byte: CR LF after each line, the last one included.
  EXPECT_EQ(script.lines.Bytes().size(), [&] {
    std::size_t n = 0;
    for (const std::string& line : lines) n += line.size() + 2;
    return n;
  }());
  EXPECT_EQ(script.lines.Bytes().substr(script.lines.Bytes().size() - 11), "FILEDIA 1\r\n");

  // The neighbouring cells: R35 one row up, R46 one column right.
  EXPECT_EQ(CellLine(lines, "R35", "-PAN "), "-PAN 1950,3000 (getvar \"viewctr\")");
  EXPECT_EQ(CellLine(lines, "R46", "-PAN "), "-PAN 2070,2900 (getvar \"viewctr\")");
  EXPECT_EQ(CellBlock(lines, "R46")[9], "207,290 1 1 0 R46");
}

TEST_F(SheetScript, WorkedExamplePlotDiffersOnlyInThePlotLines) {
  Script plot = Build(true);
  EXPECT_EQ(plot.fileName, "/tmp/R-Test-1200_Save_240305140709.scr");
  Lines lines = AllLines(plot);
  ASSERT_EQ(lines.size(), 130u);
  EXPECT_EQ(Lines(lines.begin() + 9, lines.begin() + 29), kR36Plot);
  EXPECT_EQ(CellNames(lines), (Lines{"R36", "R35", "R34", "R46", "R45", "R44"}));

  // Dropping every "-PLOT No" and the four lines after it gives the save script.
  Lines withoutPlots;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "-PLOT No") {
      ASSERT_EQ(Lines(lines.begin() + i, lines.begin() + i + 5), (Lines{"-PLOT No", "", "", "", "N N Y"}));
      i += 4;
      continue;
    }
    withoutPlots.push_back(lines[i]);
  }
  EXPECT_EQ(withoutPlots, BuildLines(false));
}

struct SelectionCase {
  std::string keys;
  Lines cells;
};

class SheetSelection : public SheetScript, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SheetSelection, SelectsBySubstring) {
  const SelectionCase& c = GetParam();
  Lines lines = BuildLines(false, c.keys);
  EXPECT_EQ(CellNames(lines), c.cells);
  EXPECT_EQ(lines.size(), 10 + 15 * c.cells.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetSelection,
                         ::testing::Values(SelectionCase{"NrUrval=R345\r\n", {"R34"}},
                                           SelectionCase{"NrUrval=R3\r\n", {}},  // no three-character name occurs in it
                                           SelectionCase{"NrUrval=R34 R35;R36\r\n", {"R36", "R35", "R34"}},
                                           SelectionCase{"NrUrval=r34,R71\r\n", {"R71"}},  // case-sensitive
                                           SelectionCase{"NrUrval=xxR19R71yy\r\n", {"R19", "R71"}},
                                           // Row label first: "R34" is now row "3", column "4".
                                           SelectionCase{"Labels=YX\r\nNrUrval=R34,R43\r\n", {"R43", "R34"}},
                                           SelectionCase{"Xn=2\r\nYn=2\r\nNrUrval=\r\n", {"R19", "R18", "R29", "R28"}},
                                           SelectionCase{"Xn=0\r\nNrUrval=\r\n", {}},
                                           SelectionCase{"Yn=-3\r\nNrUrval=\r\n", {}}));

TEST_F(SheetScript, RowFirstNamesSelectOtherCells) {
  // With "YX" the name R34 belongs to column 3 (label "4") and row 6 (label "3").
  Lines lines = BuildLines(false, "Labels=YX\r\nNrUrval=R34\r\n");
  EXPECT_EQ(CellLine(lines, "R34", "-PAN "), "-PAN 2070,3200 (getvar \"viewctr\")");
}

TEST_F(SheetScript, GeneratedLabelsBeyondZShareOneName) {
  // Columns 35 and 36 are both labelled "?", so both cells are named "R?1".
  Lines lines = BuildLines(false, "Xn=37\r\nNrUrval=R?1\r\n");
  ASSERT_EQ(CellNames(lines), (Lines{"R?1", "R?1"}));
  std::vector<std::string> pans;
  for (const std::string& line : lines) {
    if (line.rfind("-PAN ", 0) == 0) pans.push_back(line);
  }
  EXPECT_EQ(pans, (Lines{"-PAN 5910,3400 (getvar \"viewctr\")", "-PAN 6030,3400 (getvar \"viewctr\")"}));
}

TEST_F(SheetScript, CellNumbers) {
  struct Case {
    std::string keys;
    std::string cell;
    std::string pan;
    std::string keyPlan;
  };
  const Case cases[] = {
      {"Xd=125\r\nNrUrval=R19\r\n", "R19", "-PAN 1712.5,2600 (getvar \"viewctr\")", "171.25,260 1 1 0 R19"},
      {"Yd=-101\r\nNrUrval=R36\r\n", "R36", "-PAN 1950,2196.5 (getvar \"viewctr\")", "195,219.65 1 1 0 R36"},
      {"UCS-PS-Skala=0,05\r\nNrUrval=R36\r\n", "R36", "-PAN 1950,2900 (getvar \"viewctr\")", "97.5,145 1 1 0 R36"},
      {"Xo=0.1\r\nYo=-0.2\r\nUCS-PS-Skala=3\r\nNrUrval=R19\r\n", "R19", "-PAN 60.1,49.8 (getvar \"viewctr\")",
       "180.3,149.4 1 1 0 R19"},
      // 2 x 2147483647 wraps to -2 as a 32-bit product; the half is added after.
      {"Xd=2147483647\r\nUCS-PS-Skala=1\r\nNrUrval=R39\r\n", "R39", "-PAN 1073743471.5,2600 (getvar \"viewctr\")",
       "1073743471.5,2600 1 1 0 R39"},
  };
  for (const Case& c : cases) {
    Lines block = CellBlock(BuildLines(false, c.keys), c.cell);
    ASSERT_EQ(block.size(), 15u) << c.keys;
    EXPECT_EQ(block[5], c.pan) << c.keys;
    EXPECT_EQ(block[9], c.keyPlan) << c.keys;
  }
}

TEST_F(SheetScript, EmptyCoordinateSystemsDropTheirLines) {
  Lines noModel = BuildLines(false, "UCS=\r\n");
  EXPECT_EQ(noModel[5], "; Definierade UCS MSPACE:, PSPACE:KEYPLAN");
  EXPECT_EQ(noModel.size(), 10u + 6 * 14);
  Lines expected = kR36Save;
  expected.erase(expected.begin() + 4);  // "UCS R NE"
  EXPECT_EQ(CellBlock(noModel, "R36"), expected);

  Lines noPaper = BuildLines(true, "UCS-PS=\r\n");
  EXPECT_EQ(noPaper[5], "; Definierade UCS MSPACE:NE, PSPACE:");
  EXPECT_EQ(noPaper.size(), 10u + 6 * 19);
  expected = kR36Plot;
  expected.erase(expected.begin() + 7);  // "UCS R KEYPLAN"
  EXPECT_EQ(CellBlock(noPaper, "R36"), expected);

  Lines neither = BuildLines(false, "UCS=\r\nUCS-PS=\r\n");
  EXPECT_EQ(neither[5], "; Definierade UCS MSPACE:, PSPACE:");
  EXPECT_EQ(neither.size(), 10u + 6 * 13);
}

TEST_F(SheetScript, StampAndDrawingNameTexts) {
  struct Case {
    std::string keys;
    std::string stamp;
    std::string saveAs;
  };
  const Case cases[] = {
      // Copied as typed, never reformatted.
      {"BlockStampY=3.50\r\n", "354,3.50 1 1 0 R36", "SAVEAS  R0-11-R36(A3)"},
      {"BlockStampX= 1e3 \r\nBlockStampY=-0,0\r\n", "1e3,-0,0 1 1 0 R36", "SAVEAS  R0-11-R36(A3)"},
      {"NrFormat=%s-A\r\nDwgFormat=%.2s\r\n", "354,3.5 1 1 0 R36-A", "SAVEAS  R0-11-R3(A3)"},
      {"NrPrefix=A3-\r\nNrSuffix=/1\r\nDwgPrefix=\r\nDwgSuffix=\r\n", "354,3.5 1 1 0 A3-R36/1", "SAVEAS  R36"},
      {"NrFormat=[%-5s]\r\nDwgFormat=%5s\r\n", "354,3.5 1 1 0 [R36  ]", "SAVEAS  R0-11-  R36(A3)"},
      {"NrFormat=100%%\r\nDwgFormat=Blad\r\n", "354,3.5 1 1 0 100%", "SAVEAS  R0-11-Blad(A3)"},
      // A precision of any size only cuts; a width has no cap of its own.
      {"DwgFormat=%.10001s\r\n", "354,3.5 1 1 0 R36", "SAVEAS  R0-11-R36(A3)"},
      {"NrFormat=%-10001s|\r\n", "354,3.5 1 1 0 R36" + std::string(9998, ' ') + "|", "SAVEAS  R0-11-R36(A3)"},
  };
  for (const Case& c : cases) {
    Lines block = CellBlock(BuildLines(false, c.keys), "R36");
    ASSERT_EQ(block.size(), 15u) << c.keys;
    EXPECT_EQ(block[12], c.stamp) << c.keys;
    EXPECT_EQ(block[13], c.saveAs) << c.keys;
  }
}

TEST_F(SheetScript, BadSettingsEndTheRun) {
  struct Case {
    std::string keys;
    std::string message;
  };
  const Case cases[] = {
      {"NrFormat=%d\r\n", "Format '%d' invalid or incompatible with argument"},
      {"NrFormat=%s-%s\r\n", "No argument for format '%s'"},
      {"DwgFormat=%1:s\r\n", "No argument for format '%1:s'"},
      // The sheet number is formatted before the drawing name.
      {"NrFormat=%s-%s\r\nDwgFormat=%d\r\n", "No argument for format '%s'"},
      // With no cell selected the formats are never used.
      {"NrFormat=%d\r\nDwgFormat=%d\r\nNrUrval=R3\r\n", ""},
      {"NrFormat=%d\r\nXn=0\r\n", ""},
      // The message keeps a NUL of the format and all that follows it.
      {std::string("NrFormat=%\0\r\n", 13), std::string("Format '%\0' invalid or incompatible with argument", 49)},
      // A key-plan point beyond the double range has no text.
      {"Xo=1e10\r\nUCS-PS-Skala=1e308\r\n", "Floating point overflow"},
      {"Yo=-1e10\r\nUCS-PS-Skala=1e308\r\n", "Floating point overflow"},
      {"Xo=1e10\r\nUCS-PS-Skala=1e308\r\nNrUrval=R3\r\n", ""},  // no cell, no point
  };
  for (const Case& c : cases) EXPECT_EQ(BuildError(c.keys), c.message) << c.keys;
}

TEST_F(SheetScript, EmptySectionBeforeAnyLoad) {
  SectionSettings settings;
  Script script = BuildSheetScript(settings, testing::TestEnvironment(TESSARIN_SAMPLE_INPUT, "", "/tmp/"), true);
  EXPECT_EQ(script.fileName, "/tmp/_Save_240305140709.scr");
  EXPECT_EQ(AllLines(script), (Lines{
                                  testing::TitleLine(),
                                  "; 2024-03-05 14:07:09 / tester",
                                  "; Skript sparat i filen: /tmp/_Save_240305140709.scr",
                                  "; Spara ned ritningar mha bladindelning",
                                  "; Definierade block: , ",
                                  "; Definierade UCS MSPACE:, PSPACE:",
                                  "-OSNAP Off",
                                  "TILEMODE 0",
                                  "FILEDIA 0",
                                  "FILEDIA 1",
                              }));
}

TEST_F(SheetScript, EmptySectionKeepsTheLastLoad) {
  // An empty section name loads nothing: the settings of the earlier run stay.
  SectionSettings settings;
  MakeScript(ScriptKind::kSave, settings, testing::TestEnvironment(TESSARIN_SAMPLE_INPUT, "R-Test-1:200", "/tmp/"));
  Lines lines =
      AllLines(*MakeScript(ScriptKind::kSave, settings, testing::TestEnvironment(TESSARIN_SAMPLE_INPUT, "", "/tmp/")));
  EXPECT_EQ(lines.size(), 100u);
  EXPECT_EQ(Lines(lines.begin() + 9, lines.begin() + 24), kR36Save);
}

TEST_F(SheetScript, NamesPastTheLabelTextsLackThatCharacter) {
  // Only reachable with settings that were not completed by a load.
  SectionSettings settings;
  settings.Xd = 10;
  settings.Yd = 10;
  settings.Xn = 3;
  settings.Yn = 1;
  settings.Xl = "1";
  settings.Yl = "A";
  settings.Labels = "XY";
  settings.PrefixC = "R";
  settings.UCS_PS_Skala = 1;
  settings.NrUrval = "RA";
  Lines lines =
      AllLines(BuildSheetScript(settings, testing::TestEnvironment(TESSARIN_SAMPLE_INPUT, "", "/tmp/"), false));
  ASSERT_EQ(CellNames(lines), (Lines{"RA", "RA"}));
  // No UCS lines: 13 lines a cell, the -PAN line the fifth.
  EXPECT_EQ(lines[9 + 4], "-PAN 15,5 (getvar \"viewctr\")");
  EXPECT_EQ(lines[9 + 13 + 4], "-PAN 25,5 (getvar \"viewctr\")");
}

TEST_F(SheetScript, SizeGuard) {
  // Ten billion cells are refused before anything is built...
  std::string message = BuildError("Xn=100000\r\nYn=100000\r\nNrUrval=\r\n");
  EXPECT_EQ(message.rfind("Script too large: ", 0), 0u) << message;
  // ...and so are the ones a selection matches in bulk ("?" labels every
  // column and row past the 35th)...
  message = BuildError("Xn=100000\r\nYn=100000\r\nNrUrval=R??\r\n");
  EXPECT_EQ(message.rfind("Script too large: ", 0), 0u) << message;
  // ...but a selection of a few cells of that grid is built, and quickly.
  Lines lines = BuildLines(false, "Xn=100000\r\nYn=100000\r\nNrUrval=R34\r\n");
  EXPECT_EQ(CellNames(lines), (Lines{"R34"}));

  // The padded lines are counted too: with each number as one digit, the
  // opening and closing lines and each of the sample's 6 cells as the
  // script's own code writes them, then a cell's sheet number and drawing
  // name (the name's 3 characters, or the width it is padded to).
  EXPECT_EQ(BuildError("DwgFormat=%99999999999s\r\n"),
            "Script too large: at least 600000001484 bytes, at most 2000000000");
  EXPECT_EQ(BuildError("NrFormat=%333333333s\r\n"), "Script too large: at least 2000001488 bytes, at most 2000000000");
  // The largest counts are refused before the labels are completed (that
  // alone would take gigabytes), selection or not.
  for (const char* keys :
       {"Xn=2147483647\r\nYn=2147483647\r\nNrUrval=\r\n", "Xn=2147483647\r\nYn=2147483647\r\nNrUrval=R??\r\n"}) {
    message = BuildError(keys);
    EXPECT_EQ(message.rfind("Script too large: ", 0), 0u) << message;
  }
  // A few cells of it would be a small script, but the labels are refused.
  EXPECT_EQ(BuildError("Xn=2147483647\r\nYn=2147483647\r\nNrUrval=R11\r\n"),
            "Value of Xl too long: 2147483647 characters, at most 2000000000");
  EXPECT_EQ(BuildError("Yn=2000000001\r\nNrUrval=R11\r\n"),
            "Value of Yl too long: 2000000001 characters, at most 2000000000");
}

// The size check counts what the script's own code writes: lines exactly
// (but for neighbour marks, four a sheet), and bytes never above the true
// size (the numbers count one digit, the neighbour marks nothing) and near
// it, over sections of every kind of sheet text.
TEST_F(SheetScript, TheCountedSizeIsTheTrueSizeAtMost) {
  const struct {
    const char* what;
    const char* keys;
    bool plot;
  } cases[] = {
      {"the sample", "", false},
      {"the sample, plotted", "", true},
      {"padded and cut formats", "NrFormat=%40s\r\nDwgFormat=%-30.2s|\r\nNrPrefix=N-\r\nDwgSuffix=.dwg\r\n", false},
      {"UCS and neighbour marks", "UCS=NE\r\nUCS_PS=SW\r\nBlockNeighbour=GRANNE\r\n", true},
      {"names of three lengths", "Xn=40\r\nYn=30\r\nXl=AB\r\nNrUrval=\r\nPrefixC=LONG-PREFIX-\r\n", false},
      {"long labels, far from the origin",
       "Xo=-1234567.25\r\nYo=7654321.5\r\nXl=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop\r\nXn=40\r\nYn=5\r\n"
       "NrUrval=\r\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input =
        folder_.Write("input.ini", SampleBytes() + "[R-Var]\r\nDefault=R-Test-1:200\r\n" + c.keys);
    SectionSettings settings;
    const Script script = *MakeScript(c.plot ? ScriptKind::kPlot : ScriptKind::kSave, settings,
                                      testing::TestEnvironment(input, "R-Var", "/tmp/"));
    const ScriptSize counted = CountSheetScript(settings, c.plot);
    const std::size_t lines = script.lines.Count();
    const std::size_t header =
        script.lines.Line(0).size() + script.lines.Line(1).size() + script.lines.Line(2).size() + 6;
    const double bytes = static_cast<double>(script.lines.Bytes().size() - header);
    const bool neighbours = std::string_view(c.keys).find("BlockNeighbour") != std::string_view::npos;
    if (!neighbours) {
      EXPECT_EQ(counted.lines, lines);
    } else {
      EXPECT_GT(counted.lines, lines);
    }
    EXPECT_LE(static_cast<double>(counted.bytes), bytes);
    EXPECT_GT(static_cast<double>(counted.bytes), (neighbours ? 0.7 : 0.75) * bytes);
  }
}

}  // namespace
}  // namespace tessarin
