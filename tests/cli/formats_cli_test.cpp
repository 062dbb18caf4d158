// The command line's DXF drawing and GeoJSON sheet index, read back by
// readers someone else wrote: ezdxf (Debian's python3-ezdxf, with Debian's
// own /usr/bin/python3) and GDAL's ogrinfo (gdal-bin). Their content is
// compared with the scripts the same section gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/cli_run.h"
#include "fixtures/reasons.h"
#include "fixtures/sample_input.h"

namespace {

using tessarin::testing::CliRun;
using tessarin::testing::kDelimiter;
using tessarin::testing::ReadBytes;
using tessarin::testing::RunCli;
using tessarin::testing::TempFolder;

// The sample, and sections with the code page's own letters, with a sheet
// format that fails, and with sheets at the grid's edges.
std::string Input() {
  return ReadBytes(TESSARIN_SAMPLE_INPUT) +
         "[R-\xE5\xE4\xF6]\r\nDefault=R-Test-1:200\r\nXn=2\r\nYn=2\r\nPrefixC=\xC5\r\nPrefixK=L\xE4ge\r\n"
         "NrUrval=\r\nDwgSuffix=-\xF6\r\n"
         "[R-Bad]\r\nDefault=R-Test-1:200\r\nNrFormat=%d\r\n"
         "[R-Edge]\r\nDefault=R-Test-1:200\r\nXn=3\r\nYn=2\r\nNrUrval=\r\nYl=AB\r\n"
         "[R-Grann]\r\nDefault=R-Test-1:200\r\nXn=3\r\nYn=3\r\nXl=123\r\nYl=123\r\nPrefixC=R\r\n"
         "NrUrval=R11,R21,R31,R12,R33\r\nNrPrefix=\xC5\r\nNrSuffix=,;1\r\nBlockNeighbour=PIL\r\n"
         "[R-Kors]\r\nDefault=R-Test-1:200\r\nXn=3\r\nYn=3\r\nXl=123\r\nYl=123\r\nPrefixC=R\r\nNrUrval=R11,R21,R31,R12,"
         "R33\r\n"
         "NrPrefix=\xC5\r\nNrSuffix=,;1\r\nBlockNeighbour=PIL\r\nXs=30\r\nYs=50\r\nSkalaS=2\r\nSkalaT=2\r\n"
         // The grid drawn leftwards and downwards: the next row lies south.
         "[R-Vand]\r\nDefault=R-Test-1:200\r\nXn=3\r\nYn=3\r\nXl=123\r\nYl=123\r\nPrefixC=R\r\n"
         "NrUrval=R11,R21,R31,R12,R33,R23\r\nBlockNeighbour=PIL\r\nXd=-300\r\nYd=-250\r\n";
}

#ifndef _WIN32
// That section's name as a command line gives it (UTF-8).
const char* const kLetters = "R-\xC3\xA5\xC3\xA4\xC3\xB6";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// What a script draws, in the words of dxf_read.py: "LINE layer x,y x,y",
// "TEXT layer x,y height rotation halign valign text", "INSERT layer block
// x,y value|value" ("PSINSERT" in paper space). Read here from the script
// lines by their plain form, apart from the program's own reader. A sheet's
// paper-space insertions after its first (the key-plan mark) are its stamp,
// which the script takes back and the drawing leaves out.
std::vector<std::string> ScriptEntities(const std::string& script) {
  static const std::vector<std::string> kCommands = {"-layer",   "-insert", "-text",  "line",   "ucs",
                                                     "saveas",   "undo",    "mspace", "pspace", "filedia",
                                                     "tilemode", "-osnap",  "-pan",   "-plot"};
  const std::map<std::string, std::pair<int, int>> kJustify = {{"BL", {0, 1}}, {"BC", {1, 1}}, {"BR", {2, 1}},
                                                               {"ML", {0, 2}}, {"MC", {1, 2}}, {"MR", {2, 2}},
                                                               {"TL", {0, 3}}, {"TR", {2, 3}}, {"TC", {1, 3}}};
  std::vector<std::string> entities;
  std::string layer = "0";
  bool paper = false;
  std::string insert;  // the open insertion
  bool needPoint = false;
  int sheetInserts = -1;  // paper-space insertions of the sheet begun, -1 before the first sheet
  auto close = [&] {
    if (!insert.empty() && insert.rfind("STAMP", 0) != 0) entities.push_back(insert);
    insert.clear();
  };
  for (const std::string& line : Lines(script)) {
    if (line.empty() || line[0] == ';') {
      close();
      if (line.rfind("; RUTA:", 0) == 0) sheetInserts = 0;
      continue;
    }
    std::vector<std::string> w = Words(line);
    if (needPoint) {
      // POINT XSCALE YSCALE ROTATION VALUE
      std::string value;
      for (std::size_t k = 4; k < w.size(); ++k) value += (k > 4 ? " " : "") + w[k];
      insert += " " + w[0] + " " + value;
      needPoint = false;
      continue;
    }
    const std::string word = Lower(w[0]);
    if (std::find(kCommands.begin(), kCommands.end(), word) == kCommands.end()) {
      insert += "|" + line;  // one more attribute value
      continue;
    }
    close();
    if (word == "-layer") layer = w[2];
    if (word == "mspace") paper = false;
    if (word == "pspace") paper = true;
    if (word == "line") entities.push_back("LINE " + layer + " " + w[1] + " " + w[2]);
    if (word == "-insert") {
      insert = std::string(paper ? "PSINSERT " : "INSERT ") + layer + " " + w[1];
      needPoint = true;
      if (paper && sheetInserts >= 0 && sheetInserts++ > 0) insert = "STAMP";
    }
    if (word == "-text") {
      auto [h, v] = kJustify.at(w[2]);
      std::string text = line;
      for (int k = 0; k < 6; ++k) text = text.substr(text.find(' ') + 1);
      entities.push_back("TEXT " + layer + " " + w[3] + " " + w[4] + " " + w[5] + " " + std::to_string(h) + " " +
                         std::to_string(v) + " " + text);
    }
  }
  close();
  std::sort(entities.begin(), entities.end());
  return entities;
}

// The layout of each sheet a script saves, in the words of dxf_read.py:
// "LAYOUT NUMBER view x,y height H" (the pan's point, the cell's height) and
// "LAYOUTINSERT NUMBER layer block x,y value" for its key-plan mark and its
// stamp, the layout named by the stamp's value.
std::vector<std::string> ScriptLayouts(const std::string& script, const std::string& cellHeight) {
  std::vector<std::string> layouts, inserts;
  std::string pan, layer = "0", block;
  bool point = false;
  for (const std::string& line : Lines(script)) {
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (point) {
      std::string value;
      for (std::size_t k = 4; k < w.size(); ++k) value += (k > 4 ? " " : "") + w[k];
      inserts.push_back(layer + " " + block + " " + w[0] + " " + value);
      point = false;
      // The stamp, after the key-plan mark: the sheet's layout is complete.
      if (inserts.size() == 2) {
        layouts.push_back("LAYOUT " + value + " view " + pan + " height " + cellHeight);
        for (const std::string& i : inserts) layouts.push_back("LAYOUTINSERT " + value + " " + i);
      }
      continue;
    }
    const std::string word = Lower(w[0]);
    if (word == "-layer") layer = w[2];
    if (word == "-pan") pan = w[1], inserts.clear();
    if (word == "-insert" && !pan.empty()) block = w[1], point = true;
  }
  std::sort(layouts.begin(), layouts.end());
  return layouts;
}

struct Command {
  int status = -1;
  std::string out;
};

Command RunTool(const std::string& command) {
  Command run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Debian's own python: another python3 first on the PATH may lack Debian's modules.
const char* const kPython = "/usr/bin/python3";

bool HaveEzdxf() { return RunTool(std::string(kPython) + " -c 'import ezdxf'").status == 0; }
bool HaveOgrinfo() { return RunTool("command -v ogrinfo").status == 0; }

#define SKIP_WITHOUT_EZDXF() \
  if (!HaveEzdxf()) GTEST_SKIP() << "ezdxf is missing: install python3-ezdxf (scripts/setup.sh does)"
#define SKIP_WITHOUT_OGRINFO() \
  if (!HaveOgrinfo()) GTEST_SKIP() << "ogrinfo is missing: install gdal-bin (scripts/setup.sh does)"

class FormatsCli : public tessarin::testing::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    input_ = work_.Write("Tessarin.ini", Input());
  }

  // The section's script of that kind ("grid", "cross", "save"), as the
  // command line writes it.
  std::string Script(const std::string& kind, const std::string& section) {
    std::filesystem::remove_all(scripts_);
    std::filesystem::create_directory(scripts_);
    CliRun run = RunScript(kind, input_, section);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names = Scripts();
    return names.size() == 1 ? ReadBytes(scripts_ + kDelimiter + names[0]) : std::string();
  }

  // ezdxf's reading of a DXF file, as dxf_read.py prints it (Latin-1: the
  // file's code page 1252 letters come back as the same bytes).
  std::vector<std::string> Ezdxf(const std::string& dxf) {
    Command read = RunTool(std::string("PYTHONIOENCODING=cp1252 ") + kPython + " " + TESSARIN_FORMATS "/dxf_read.py " +
                           tessarin::testing::ShellQuoted(dxf));
    EXPECT_EQ(read.status, 0) << read.out;
    return Lines(read.out);
  }

  std::string input_;
};

TEST_F(FormatsCli, EzdxfReadsTheDrawingOfEachKindAsTheScriptsDrawIt) {
  struct Case {
    std::string kind, section;
    std::vector<std::string> scripts;
  };
  const std::vector<Case> cases = {
      {"grid", "R-Test-1:200", {"grid"}},
      {"cross", "R-Test-1:200", {"cross"}},
      {"save", "R-Test-1:200", {"save"}},
      {"all", kLetters, {"grid", "cross", "save"}},
  };
  SKIP_WITHOUT_EZDXF();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.section);
    std::vector<std::string> expected;
    std::size_t sheets = 0;
    for (const std::string& kind : c.scripts) {
      const std::string script = Script(kind, c.section);
      for (std::string& e : ScriptEntities(script)) expected.push_back(std::move(e));
      for (std::size_t at = script.find("; RUTA: "); at != std::string::npos; at = script.find("; RUTA: ", at + 1)) {
        ++sheets;
      }
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_FALSE(expected.empty());

    const std::string dxf = work_.File(c.kind + ".dxf");
    CliRun run = RunCli({"dxf", "--section", c.section, "--input", input_, "--kind", c.kind, "--out", dxf}, work_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::vector<std::string> read = Ezdxf(dxf);
    ASSERT_GE(read.size(), 5u);
    // The auditor, not an exit status: it must find nothing and fix nothing.
    EXPECT_EQ(read[0], "audit errors 0");
    EXPECT_EQ(read[1], "audit fixes 0");
    EXPECT_EQ(read[2], "version AC1015");
    EXPECT_EQ(read[3], "codepage ANSI_1252");
    EXPECT_EQ(read[4], "handseed above every handle");

    std::vector<std::string> drawn;
    std::size_t outlines = 0, sheetTexts = 0;
    for (const std::string& line : read) {
      const std::string kind = line.substr(0, line.find(' '));
      const bool onSheets = line.find(" TESSARIN-SHEETS") != std::string::npos;
      if (kind == "LWPOLYLINE" && onSheets) ++outlines;
      if (kind == "TEXT" && onSheets) ++sheetTexts;
      if ((kind == "LINE" || kind == "TEXT" || kind == "INSERT" || kind == "PSINSERT") && !onSheets) {
        drawn.push_back(line);
      }
    }
    std::sort(drawn.begin(), drawn.end());
    // Every line, text and insertion of the scripts, with its point, values
    // and layer, and nothing else.
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(outlines, sheets);
    EXPECT_EQ(sheetTexts, 2 * sheets);
    // A stand-in for each block, with one ATTDEF for each value.
    if (c.kind == "cross") {
      EXPECT_NE(std::find(read.begin(), read.end(), "block KK ATTR1,ATTR2"), read.end());
      EXPECT_NE(std::find(read.begin(), read.end(), "block KKRT ATTR1,ATTR2"), read.end());
    }
    if (c.kind == "save") {
      EXPECT_NE(std::find(read.begin(), read.end(), "block S-STAMP-A3-NR ATTR1"), read.end());
    }
    // A layout for each sheet, named by its number: a viewport onto its cell
    // where the pan centres it, its key-plan mark and its stamp with its value.
    std::vector<std::string> layouts;
    for (const std::string& line : read) {
      if (line.rfind("LAYOUT", 0) == 0) layouts.push_back(line);
    }
    std::sort(layouts.begin(), layouts.end());
    std::vector<std::string> wanted;
    for (const std::string& kind : c.scripts) {
      if (kind == "save") wanted = ScriptLayouts(Script(kind, c.section), "100");
    }
    EXPECT_EQ(layouts, wanted);
    EXPECT_EQ(layouts.size(), 3 * sheets);
  }
  // The code page's letters as single bytes in the file.
  const std::string all = ReadBytes(work_.File("all.dxf"));
  EXPECT_NE(all.find("\n\xC5"
                     "19\n"),
            std::string::npos);
  EXPECT_NE(all.find("\nL\xE4ge 1650\n"), std::string::npos);
}

TEST_F(FormatsCli, OgrinfoShowsTheLayersAndEachInsertionsBlockAndValues) {
  SKIP_WITHOUT_OGRINFO();
  const std::string dxf = work_.File("cross.dxf");
  CliRun run = RunCli({"dxf", "--section", "R-Test-1:200", "--input", input_, "--kind", "cross", "--out", dxf}, work_);
  ASSERT_EQ(run.status, 0) << run.err;
  Command layers =
      RunTool("ogrinfo -ro -q -sql 'SELECT DISTINCT Layer FROM entities' " + tessarin::testing::ShellQuoted(dxf));
  ASSERT_EQ(layers.status, 0) << layers.out;
  for (const char* layer : {"Layer (String) = AFR11", "Layer (String) = 0"}) {
    EXPECT_NE(layers.out.find(layer), std::string::npos) << layer << "\n" << layers.out;
  }

  // Each insertion of the script as GDAL sees it with the blocks not
  // inlined: "BLOCK x,y value|value".
  std::vector<std::string> expected;
  for (const std::string& e : ScriptEntities(Script("cross", "R-Test-1:200"))) {
    if (e.rfind("INSERT ", 0) != 0) continue;
    std::vector<std::string> w = Words(e);
    expected.push_back(w[2] + " " + w[3] + " " + w[4]);
  }
  std::sort(expected.begin(), expected.end());
  Command blocks = RunTool("ogrinfo -ro --config DXF_INLINE_BLOCKS FALSE " + tessarin::testing::ShellQuoted(dxf) +
                           " entities -where \"BlockName IS NOT NULL\"");
  ASSERT_EQ(blocks.status, 0) << blocks.out;
  std::vector<std::string> seen;
  std::string name, values;
  for (const std::string& line : Lines(blocks.out)) {
    const std::size_t start = line.find_first_not_of(' ');
    const std::string trimmed = start == std::string::npos ? std::string() : line.substr(start);
    if (trimmed.rfind("BlockName (String) = ", 0) == 0) name = trimmed.substr(21);
    if (trimmed.rfind("BlockAttributes (StringList) = (", 0) == 0) {
      // "(2:ATTR1 Y=2560,ATTR2 X=1660)"
      std::string list = trimmed.substr(trimmed.find(':') + 1);
      list.pop_back();
      values.clear();
      for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(",ATTR", at);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(at, end - at);
        values += (values.empty() ? "" : "|") + item.substr(item.find(' ') + 1);
        at = end + 1;
      }
    }
    if (trimmed.rfind("POINT Z (", 0) == 0) {
      std::vector<std::string> xyz = Words(trimmed.substr(9));
      seen.push_back(name + " " + xyz[0] + "," + xyz[1] + " " + values);
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(seen.size(), 63u * 30 + 63u * 18);
}

TEST_F(FormatsCli, TheSheetIndexHoldsTheSheetsTheSaveScriptVisits) {
  // The save script's order, and the neighbours at the grid's edges.
  const std::string plain = work_.File("edge.geojson");
  CliRun run = RunCli({"index", "--section", "R-Edge", "--input", input_, "--geojson", plain}, work_);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string json = ReadBytes(plain);
  EXPECT_EQ(json.find("\"crs\""), std::string::npos);
  const std::vector<std::string> expected = {
      R"j({"name":"R1A","drawing":"R0-11-R1A(A3)","number":"R1A","page":1,"row":1,"col":1,"north":"R1B","south":null,"east":"R2A","west":null,"north_nr":"R1B","south_nr":null,"east_nr":"R2A","west_nr":null},"geometry":{"type":"Polygon","coordinates":[[[1650,2550],[1770,2550],[1770,2650],[1650,2650],[1650,2550]]]}})j",
      R"j({"name":"R1B","drawing":"R0-11-R1B(A3)","number":"R1B","page":2,"row":2,"col":1,"north":null,"south":"R1A","east":"R2B","west":null,"north_nr":null,"south_nr":"R1A","east_nr":"R2B","west_nr":null},)j",
      R"j({"name":"R2A","drawing":"R0-11-R2A(A3)","number":"R2A","page":3,"row":1,"col":2,"north":"R2B","south":null,"east":"R3A","west":"R1A","north_nr":"R2B","south_nr":null,"east_nr":"R3A","west_nr":"R1A"},)j",
      R"j({"name":"R3B","drawing":"R0-11-R3B(A3)","number":"R3B","page":6,"row":2,"col":3,"north":null,"south":"R3A","east":null,"west":"R2B","north_nr":null,"south_nr":"R3A","east_nr":null,"west_nr":"R2B"},"geometry":{"type":"Polygon","coordinates":[[[1890,2650],[2010,2650],[2010,2750],[1890,2750],[1890,2650]]]}})j",
  };
  for (const std::string& feature : expected) EXPECT_NE(json.find(feature), std::string::npos) << feature;
  // The sample's selection, in the save script's order.
  const std::string sample = work_.File("sample.geojson");
  run = RunCli({"index", "--section", "R-Test-1:200", "--input", input_, "--geojson", sample}, work_);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string order;
  const std::string text = ReadBytes(sample);
  for (std::size_t at = text.find("{\"name\":\""); at != std::string::npos; at = text.find("{\"name\":\"", at + 1)) {
    order += text.substr(at + 9, 3) + " ";
  }
  EXPECT_EQ(order, "R36 R35 R34 R46 R45 R44 ");
}

// The neighbour marks of a selection with gaps, among the grid and the
// crosses, and the drawing register in both forms, as ezdxf, Python's csv
// and json read them, against the script: each mark's value turned with it,
// inside its own sheet, clear of the sheets' labels and the crosses' values.
// Neighbours are named by where they lie on the map, as the marks face them,
// also where the grid runs leftwards and downwards.
TEST_F(FormatsCli, NeighbourMarksAndTheRegisterAgreeWithTheSaveScript) {
  SKIP_WITHOUT_EZDXF();
  // R-Grann's crosses stand 20 apart, R-Kors's at scale 2 beside the marks.
  for (const char* section : {"R-Grann", "R-Kors", "R-Vand"}) {
    SCOPED_TRACE(section);
    const std::string scr = work_.File("save.scr");
    work_.Write("save.scr", Script("save", section));
    const std::string dxf = work_.File("g.dxf"), svg = work_.File("g.svg"), geojson = work_.File("g.geojson");
    const std::string comma = work_.File("comma.csv"), semicolon = work_.File("semicolon.csv");
    const std::vector<std::vector<std::string>> runs = {
        {"dxf", "--kind", "all", "--out", dxf},
        {"preview", "--kind", "all", "--svg", svg},
        {"index", "--geojson", geojson},
        {"register", "--decimal-separator", ".", "--csv", comma},
        {"register", "--decimal-separator", ",", "--csv", semicolon},
    };
    for (std::vector<std::string> args : runs) {
      args.insert(args.begin() + 1, {"--section", section, "--input", input_});
      CliRun run = RunCli(args, work_);
      ASSERT_EQ(run.status, 0) << args[0] << ": " << run.err;
    }
    std::string command = std::string(kPython) + " " + TESSARIN_FORMATS "/sheet_views_check.py";
    for (const std::string& file : {scr, dxf, svg, geojson, comma, semicolon}) {
      command += " " + tessarin::testing::ShellQuoted(file);
    }
    // Where the crosses leave room, each mark is clear of all their values.
    Command check = RunTool(command + (std::string(section) == "R-Kors" ? " PIL all" : " PIL"));
    EXPECT_EQ(check.status, 0) << check.out;
  }
  // R12 (column 1, row 2) lies south of R11 there, and R21 west of it.
  const std::string geojson = work_.File("vand.geojson");
  ASSERT_EQ(RunCli({"index", "--section", "R-Vand", "--input", input_, "--geojson", geojson}, work_).status, 0);
  EXPECT_NE(ReadBytes(geojson).find(R"j("name":"R11",)j"), std::string::npos);
  EXPECT_NE(ReadBytes(geojson).find(
                R"j("north":null,"south":"R12","east":null,"west":"R21","north_nr":null,"south_nr":"R12",)j"),
            std::string::npos)
      << ReadBytes(geojson);
}

// The SVG picture and the DXF drawing of a table of sections and kinds hold
// the same texts at the same places, turns and heights, as ezdxf reads the
// DXF: the drawing's texts, the blocks' values, the sheets' labels.
TEST_F(FormatsCli, TheSvgAndTheDxfShowTheSameTexts) {
  SKIP_WITHOUT_EZDXF();
  const char* const cases[][2] = {{"R-Test-1:200", "all"}, {"R-Grann", "all"}, {"R-Kors", "all"},
                                  {"R-Kors", "save"},      {"R-Edge", "save"}, {kLetters, "all"}};
  for (const auto& [section, kind] : cases) {
    SCOPED_TRACE(std::string(section) + " " + kind);
    const std::string dxf = work_.File("v.dxf"), svg = work_.File("v.svg");
    for (std::vector<std::string> args : {std::vector<std::string>{"dxf", "--out", dxf},
                                          std::vector<std::string>{"preview", "--all-values", "--svg", svg}}) {
      args.insert(args.begin() + 1, {"--section", section, "--input", input_, "--kind", kind});
      const CliRun run = RunCli(args, work_);
      ASSERT_EQ(run.status, 0) << args[0] << ": " << run.err;
    }
    const Command check = RunTool(std::string(kPython) + " " + TESSARIN_FORMATS "/scene_views_check.py " +
                                  tessarin::testing::ShellQuoted(svg) + " " + tessarin::testing::ShellQuoted(dxf));
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

// In the ";" register a decimal comma is quoted, so that a spreadsheet
// parting fields at "," as well keeps the number whole.
TEST_F(FormatsCli, TheSemicolonRegisterQuotesItsDecimalCommas) {
  const std::string input = work_.Write("half.ini", "[R]\r\nXo=1650,5\r\nXd=100\r\nYd=100\r\n");
  const std::string csv = work_.File("half.csv");
  CliRun run =
      RunCli({"register", "--section", "R", "--input", input, "--decimal-separator", ",", "--csv", csv}, work_);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string rows = ReadBytes(csv);
  EXPECT_NE(rows.find("\r\n1;R11;R11;R11;1;1;\"1650,5\";0;\"1750,5\";100;;;;\r\n"), std::string::npos) << rows;
}

TEST_F(FormatsCli, OgrinfoReadsTheSheetIndexWithItsFieldsAndSystem) {
  SKIP_WITHOUT_OGRINFO();
  const std::string withCrs = work_.File("crs.geojson");
  CliRun run = RunCli(
      {"index", "--section", "R-Test-1:200", "--input", input_, "--crs", "EPSG:3006", "--geojson", withCrs}, work_);
  ASSERT_EQ(run.status, 0) << run.err;
  Command info = RunTool("ogrinfo -ro -al -so " + tessarin::testing::ShellQuoted(withCrs));
  ASSERT_EQ(info.status, 0) << info.out;
  for (const char* part :
       {"Feature Count: 6", "Geometry: Polygon", "name: String", "drawing: String", "number: String", "page: Integer",
        "row: Integer", "col: Integer", "north: String", "south: String", "east: String", "west: String", "SWEREF99 TM",
        "ID[\"EPSG\",3006]", "Extent: (1890.000000, 2850.000000) - (2130.000000, 3150.000000)"}) {
    EXPECT_NE(info.out.find(part), std::string::npos) << part << "\n" << info.out;
  }
  // A shapefile keeps every field under its own name: none is cut to 10
  // characters, so none is renamed or made alike.
  const std::string shp = work_.File("index.shp");
  Command convert = RunTool("ogr2ogr -f 'ESRI Shapefile' " + tessarin::testing::ShellQuoted(shp) + " " +
                            tessarin::testing::ShellQuoted(withCrs));
  ASSERT_EQ(convert.status, 0) << convert.out;
  EXPECT_EQ(convert.out, "") << "no field laundered or cut";
  Command fields = RunTool("ogrinfo -ro -al -so " + tessarin::testing::ShellQuoted(shp));
  ASSERT_EQ(fields.status, 0) << fields.out;
  std::vector<std::string> names;
  for (const std::string& line : Lines(fields.out)) {
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos && (line.find(": String") == colon || line.find(": Integer") == colon)) {
      names.push_back(line.substr(0, colon));
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"name", "drawing", "number", "page", "row", "col", "north", "south",
                                             "east", "west", "north_nr", "south_nr", "east_nr", "west_nr"}))
      << fields.out;
  // Texts in UTF-8.
  const std::string letters = work_.File("letters.geojson");
  run = RunCli({"index", "--section", kLetters, "--input", input_, "--geojson", letters}, work_);
  ASSERT_EQ(run.status, 0) << run.err;
  info = RunTool("ogrinfo -ro -al " + tessarin::testing::ShellQuoted(letters));
  EXPECT_NE(info.out.find("drawing (String) = R0-11-\xC3\x85"
                          "19-\xC3\xB6"),
            std::string::npos)
      << info.out;
}
#endif

TEST(FormatsCliErrors, ASectionWhoseScriptFailsWritesNothingAndSaysWhatTheScriptSays) {
  TempFolder folder;
  const std::string input = folder.Write("Tessarin.ini", Input());
  std::filesystem::create_directory(folder.File("scripts"));
  CliRun save = RunCli({"save", "--section", "R-Bad", "--input", input, "--folder", folder.File("scripts")}, folder);
  ASSERT_EQ(save.status, 1);
  ASSERT_EQ(tessarin::testing::ErrorAfterWarnings(save.err), "Format '%d' invalid or incompatible with argument.\n");
  const std::string old = folder.Write("old.out", "a good file");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"dxf", "--section", "R-Bad", "--input", input, "--out", old},
           {"dxf", "--section", "R-Bad", "--input", input, "--kind", "save", "--out", old},
           {"index", "--section", "R-Bad", "--input", input, "--geojson", old},
           {"register", "--section", "R-Bad", "--input", input, "--csv", old}}) {
    CliRun run = RunCli(args, folder);
    EXPECT_EQ(run.status, save.status) << args[0];
    // The drawings say the warnings and the script's own error, as the
    // script commands do.
    EXPECT_EQ(run.err, save.err) << args[0];
    EXPECT_EQ(ReadBytes(old), "a good file") << args[0];
  }
  EXPECT_EQ(tessarin::testing::SortedEntries(folder.Path()),
            (std::vector<std::string>{"Tessarin.ini", "old.out", "scripts", "stderr.txt"}));
}

TEST(FormatsCliErrors, AnOutputThatCannotBeWrittenIsNamed) {
  TempFolder folder;
  const std::string input = folder.Write("Tessarin.ini", Input());
  const std::string nowhere = folder.File("missing") + kDelimiter + "out.file";
  // A folder in the file's place: the folder stays as it was.
  std::filesystem::create_directory(folder.File("taken"));
  for (const auto& [out, reason] : {std::pair{nowhere, tessarin::testing::NoSuchFolder()},
                                    std::pair{folder.File("taken"), tessarin::testing::FolderInItsPlace()}}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"dxf", "--section", "R-Test-1:200", "--input", input, "--out", out},
             {"index", "--section", "R-Test-1:200", "--input", input, "--geojson", out},
             {"register", "--section", "R-Test-1:200", "--input", input, "--csv", out}}) {
      CliRun run = RunCli(args, folder);
      EXPECT_EQ(run.status, 1) << args[0];
      EXPECT_EQ(run.err, "Cannot create file " + out + ": " + reason + ".\n") << args[0];
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("taken")));
  EXPECT_TRUE(std::filesystem::is_empty(folder.File("taken")));
}

TEST(FormatsCliErrors, UsageErrors) {
  TempFolder folder;
  const std::vector<std::vector<std::string>> cases = {
      {"dxf", "--section", "A"},
      {"dxf", "--out", "x.dxf"},
      {"dxf", "--section", "A", "--kind", "plot", "--out", "x.dxf"},
      {"dxf", "--section", "A", "--svg", "x.svg"},
      {"index", "--section", "A"},
      {"index", "--geojson", "x.geojson"},
      {"index", "--section", "A", "--crs", "3006", "--geojson", "x.geojson"},
      {"index", "--section", "A", "--crs", "EPSG:", "--geojson", "x.geojson"},
      {"index", "--section", "A", "--kind", "all", "--geojson", "x.geojson"},
      {"register", "--section", "A"},
      {"register", "--csv", "x.csv"},
      {"register", "--section", "A", "--crs", "EPSG:3006", "--csv", "x.csv"},
  };
  for (const auto& args : cases) {
    CliRun run = RunCli(args, folder);
    EXPECT_EQ(run.status, 2) << args[0] << " " << args[1] << " " << args[2];
  }
}

}  // namespace
