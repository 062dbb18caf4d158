// The scene every picture shows, as each writer spells it: the crosses'
// drawn size, what the bounds hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "drawing/scene_layout.h"
#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
#include "formats/dxf_writer.h"
#include "formats/section_preview.h"
#include "formats/svg_writer.h"
#include "scripts/generators.h"
#include "scripts/sheet_plan.h"

namespace tessarin {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A DXF file's group code and value pairs.
Pairs DxfPairs(const std::string& dxf) {
  std::istringstream in(dxf);
  Pairs pairs;
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
    pairs.emplace_back(code.substr(code.find_first_not_of(' ')), value);
  }
  return pairs;
}

// The groups of each entity of that type, in the file's order.
std::vector<std::map<std::string, std::string>> Entities(const Pairs& pairs, const std::string& type) {
  std::vector<std::map<std::string, std::string>> found;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].first != "0" || pairs[i].second != type) continue;
    auto& groups = found.emplace_back();
    for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != "0"; ++j) groups.emplace(pairs[j]);
  }
  return found;
}

double Num(const std::map<std::string, std::string>& groups, const std::string& code, double otherwise = 0) {
  const auto at = groups.find(code);
  return at == groups.end() ? otherwise : std::strtod(at->second.c_str(), nullptr);
}

// The half-width each block's stand-in is defined at (its lines' reach).
std::map<std::string, double> StandInArms(const Pairs& pairs) {
  std::map<std::string, double> arms;
  std::string block;
  for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
    if (pairs[i] == Pairs::value_type{"0", "BLOCK"}) {
      for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != "0"; ++j) {
        if (pairs[j].first == "2") block = pairs[j].second;
      }
    }
    if (pairs[i] == Pairs::value_type{"0", "ENDBLK"}) block.clear();
    if (!block.empty() && pairs[i].first == "0" && pairs[i].second == "LINE") {
      std::map<std::string, std::string> g;
      for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != "0"; ++j) g.emplace(pairs[j]);
      arms[block] = std::max({arms[block], std::fabs(Num(g, "10")), std::fabs(Num(g, "11"))});
    }
  }
  return arms;
}

// The number after key in text, from pos on.
double After(const std::string& text, const std::string& key, std::size_t pos = 0) {
  pos = text.find(key, pos);
  return pos == std::string::npos ? NAN : std::strtod(text.c_str() + pos + key.size(), nullptr);
}

TEST(Scene, CrossesAreDrawnAFifthOfTheirSpacingWhateverTheirScale) {
  struct Case {
    const char* scale;
    int xs, ys;
  };
  const Case cases[] = {{"1", 20, 20}, {"2.5", 50, 50}, {"0.5", 10, 40}, {"4", 100, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SkalaS=") + c.scale + " Xs=" + std::to_string(c.xs) + " Ys=" + std::to_string(c.ys));
    testing::TempFolder folder;
    const std::string keys = "[S]\r\nXo=0\r\nYo=0\r\nXd=400\r\nYd=400\r\nXn=2\r\nYn=2\r\nXs=" + std::to_string(c.xs) +
                             "\r\nYs=" + std::to_string(c.ys) + "\r\nSkalaS=" + c.scale + "\r\nSkalaT=" + c.scale +
                             "\r\n";
    const ScriptEnvironment env = testing::TestEnvironment(folder.Write("in.ini", keys), "S");
    const double scale = std::strtod(c.scale, nullptr);
    // Neighbouring crosses stand min(Xs, Ys) apart: each is drawn a fifth
    // of that from its middle, its values three fifths of that high.
    const double arm = std::min(c.xs, c.ys) / 5.0;

    const Drawing drawing = PreviewSection(env, PreviewKind::kCross);
    ASSERT_FALSE(drawing.insertions.empty());
    EXPECT_DOUBLE_EQ(CrossSize(drawing) * scale, arm) << "the preview";

    WriteSectionDxf(env, PreviewKind::kCross, folder.File("c.dxf"));
    const Pairs dxf = DxfPairs(testing::ReadBytes(folder.File("c.dxf")));
    const std::map<std::string, double> arms = StandInArms(dxf);
    const auto inserts = Entities(dxf, "INSERT");
    ASSERT_FALSE(inserts.empty());
    for (const auto& ins : inserts) {
      EXPECT_DOUBLE_EQ(arms.at(ins.at("2")) * Num(ins, "41", 1), arm) << "the DXF's " << ins.at("2");
    }
    for (const auto& value : Entities(dxf, "ATTRIB")) EXPECT_DOUBLE_EQ(Num(value, "40"), arm * 0.6);

    WriteSectionSvg(env, PreviewKind::kCross, "S", folder.File("c.svg"));
    const std::string svg = testing::ReadBytes(folder.File("c.svg"));
    EXPECT_DOUBLE_EQ(
        After(svg, "<symbol id=\"b0\" overflow=\"visible\"><title>KK</title><path class=\"sym\" d=\"M-") * scale, arm)
        << "the SVG";
  }
}

// The view box holds every text with its accents and descenders: the
// headings above the grid and the row labels beside it, with Å in them.
TEST(Scene, TheBoundsHoldEveryTextsFullBox) {
  testing::TempFolder folder;
  const std::string keys =
      "[S]\r\nXo=0\r\nYo=0\r\nXd=120\r\nYd=100\r\nXn=3\r\nYn=2\r\nXs=0\r\nXl=\xC5\xC4\xD6\r\nYl=\xC5\xC4\r\nTextR="
      "30\r\n";
  const ScriptEnvironment env = testing::TestEnvironment(folder.Write("in.ini", keys), "S");
  WriteSectionSvg(env, PreviewKind::kGrid, "S", folder.File("g.svg"));
  const std::string svg = testing::ReadBytes(folder.File("g.svg"));
  const double left = After(svg, "viewBox=\""), top = After(svg, " ", svg.find("viewBox=\"") + 9);
  std::size_t texts = 0;
  for (std::size_t at = svg.find("<text transform=\"matrix("); at != std::string::npos;
       at = svg.find("<text transform=\"matrix(", at + 1)) {
    std::istringstream m(svg.substr(at + 24, 120));
    double a, b, c, d, x, y;
    m >> a >> b >> c >> d >> x >> y;
    const double em = After(svg, "font-size=\"", at);
    // Flipped: the picture's y is the drawing's negated; a font's ascent
    // with the ring of Å is under 1 em, its descent under 0.3 em.
    EXPECT_LE(top, -y - em) << svg.substr(at, 160);
    EXPECT_LE(left, x) << svg.substr(at, 160);
    ++texts;
  }
  EXPECT_GT(texts, 5u);

  WriteSectionDxf(env, PreviewKind::kGrid, folder.File("g.dxf"));
  const Pairs dxf = DxfPairs(testing::ReadBytes(folder.File("g.dxf")));
  double maxY = NAN;
  for (std::size_t i = 0; i + 1 < dxf.size(); ++i) {
    if (dxf[i].second == "$EXTMAX") maxY = std::strtod(dxf[i + 2].second.c_str(), nullptr);
  }
  for (const auto& t : Entities(dxf, "TEXT")) {
    const bool justified = t.count("11") != 0;
    const double y = Num(t, justified ? "21" : "20"), h = Num(t, "40");
    // Its baseline against its point by its vertical justification (73),
    // the capitals h high; the accents rise to 1.4 h above the baseline.
    const int v = static_cast<int>(Num(t, "73"));
    const double baseline = v == 1 ? 0.35 * h : v == 2 ? -h / 2 : v == 3 ? -h : 0;
    EXPECT_LE(y + baseline + h * 1.4, maxY) << t.at("1");
  }
}

// A sheet read from a script is the plan's sheet of its name, wherever it
// stands among the sheets read: a script edited by hand may leave sheets
// out or move them.
TEST(Scene, EachSheetReadIsThePlansSheetOfItsName) {
  testing::TempFolder folder;
  const std::string keys = "[S]\r\nXo=0\r\nYo=0\r\nXd=100\r\nYd=50\r\nXn=2\r\nYn=2\r\nXs=0\r\nPrefixC=S\r\n";
  const ScriptEnvironment env = testing::TestEnvironment(folder.Write("in.ini", keys), "S");
  SectionSettings settings;
  LoadScriptSettings(ScriptKind::kSave, settings, env);
  const SheetPlan plan(settings);
  const Drawing read = PreviewSection(env, PreviewKind::kSave);
  ASSERT_EQ(read.sheets.size(), 4u);
  struct Case {
    const char* what;
    std::vector<std::size_t> kept;  // the sheets read, by their place in the script
  };
  const Case cases[] = {{"in the script's order", {0, 1, 2, 3}},
                        {"the first left out", {1, 2, 3}},
                        {"turned round", {3, 2, 1, 0}},
                        {"one twice", {2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DrawSheet> sheets;
    for (std::size_t k : c.kept) {
      DrawSheet sheet;
      sheet.name = read.sheets[k].name;
      sheet.centre = read.sheets[k].centre;
      sheets.push_back(sheet);
    }
    OutlineSheets(sheets, plan);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const DrawSheet& s = sheets[i];
      SCOPED_TRACE(s.name);
      const bool again = i > 0 && sheets[i - 1].name == s.name;
      EXPECT_EQ(s.outlined, !again) << "a name the plan holds once is one sheet";
      if (!s.outlined) continue;
      EXPECT_EQ(plan.Name({s.column, s.row}), s.name);
      EXPECT_DOUBLE_EQ((s.low.x + s.high.x) / 2, s.centre.x);
      EXPECT_DOUBLE_EQ((s.low.y + s.high.y) / 2, s.centre.y);
    }
  }
}

// A text as a picture places it: its value, its point, turn and height.
using Placed = std::tuple<std::string, double, double, double, double>;

Placed PlacedOf(std::string value, DrawPoint at, double rotation, double height) {
  auto round = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
  rotation = std::fmod(std::fmod(rotation, 360) + 360, 360);
  return {std::move(value), round(at.x), round(at.y), round(rotation), round(height)};
}

// The DXF's TEXTs and ATTRIBs in model space, at their alignment point
// when justified.
std::multiset<Placed> DxfTexts(const Pairs& pairs) {
  std::multiset<Placed> texts;
  for (const char* type : {"TEXT", "ATTRIB"}) {
    for (const auto& t : Entities(pairs, type)) {
      if (Num(t, "67") == 1 || t.at("1").find_first_not_of(' ') == std::string::npos) continue;
      const bool justified = t.count("11") != 0;
      texts.insert(PlacedOf(t.at("1"), {Num(t, justified ? "11" : "10"), Num(t, justified ? "21" : "20")}, Num(t, "50"),
                            Num(t, "40")));
    }
  }
  return texts;
}

// The sections of the scene's table: a grid with crosses at scale 1 and
// scaled, sheets with neighbour marks turned every way, a selection with
// gaps, the code page's own letters.
const char* const kSceneSections =
    "[Plain]\r\nXo=0\r\nYo=0\r\nXd=120\r\nYd=100\r\nXn=2\r\nYn=2\r\nXs=40\r\nYs=50\r\nPrefixC=P\r\n"
    "[Scaled]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXn=3\r\nYn=2\r\nXs=30\r\nYs=50\r\nSkalaS=2.5\r\n"
    "SkalaT=2.5\r\nBlockNeighbour=PIL\r\nPrefixC=R\r\n"
    "[Marks]\r\nXo=-500\r\nYo=200\r\nXd=-80\r\nYd=60\r\nXn=3\r\nYn=3\r\nXs=0\r\nBlockNeighbour=PIL\r\n"
    "PrefixC=M\r\nNrUrval=M11 M21 M12 M22 M33\r\nNrPrefix=\xC5-\r\nDwgSuffix=-\xF6\r\n";

// The DXF drawing and the preview's texts (what it paints from) of a table
// of sections: the same texts at the same places and turns, the values of
// the same insertions, the same sheets.
TEST(Scene, TheDxfAndThePreviewShowTheSameTexts) {
  testing::TempFolder folder;
  const std::string input = folder.Write("in.ini", kSceneSections);
  for (const char* section : {"Plain", "Scaled", "Marks"}) {
    for (PreviewKind kind : {PreviewKind::kAll, PreviewKind::kSave}) {
      SCOPED_TRACE(std::string(section) + (kind == PreviewKind::kAll ? " all" : " save"));
      const ScriptEnvironment env = testing::TestEnvironment(input, section);
      const Drawing drawing = PreviewSection(env, kind);
      const DrawBounds all = Bounds(drawing);
      std::multiset<Placed> shown;
      scene::ForEachText(drawing, CrossSizes(drawing), std::max({all.Width(), all.Height(), 1e-6}),
                         [&](const DrawText& t, std::string_view value, scene::TextRole, const DrawInsertion*) {
                           if (value.find_first_not_of(' ') == std::string_view::npos) return;
                           shown.insert(PlacedOf(std::string(value), t.at, t.rotation, t.height));
                         });
      WriteSectionDxf(env, kind, folder.File("s.dxf"));
      const Pairs dxf = DxfPairs(testing::ReadBytes(folder.File("s.dxf")));
      const std::multiset<Placed> written = DxfTexts(dxf);
      EXPECT_GT(shown.size(), 4u);
      std::vector<Placed> onlyShown, onlyWritten;
      std::set_difference(shown.begin(), shown.end(), written.begin(), written.end(), std::back_inserter(onlyShown));
      std::set_difference(written.begin(), written.end(), shown.begin(), shown.end(), std::back_inserter(onlyWritten));
      EXPECT_TRUE(onlyShown.empty() && onlyWritten.empty())
          << onlyShown.size() << " only in the preview, first " << (onlyShown.empty() ? "" : std::get<0>(onlyShown[0]))
          << "; " << onlyWritten.size() << " only in the DXF, first "
          << (onlyWritten.empty() ? "" : std::get<0>(onlyWritten[0]));
      // The same insertions in model space, and the same sheets.
      std::size_t modelInsertions = 0;
      for (const DrawInsertion& ins : drawing.insertions) modelInsertions += ins.paperSpace ? 0 : 1;
      std::size_t inserts = 0;
      for (const auto& e : Entities(dxf, "INSERT")) inserts += Num(e, "67") == 1 ? 0 : 1;
      EXPECT_EQ(inserts, modelInsertions);
      std::size_t outlines = 0;
      for (const auto& e : Entities(dxf, "LWPOLYLINE")) outlines += e.at("8") == "TESSARIN-SHEETS" ? 1 : 0;
      EXPECT_EQ(outlines, drawing.sheets.size());
    }
  }
}

// The window's Save as writes the kept drawing of its preview: its layouts
// are the command line's, one a sheet with its viewport, stamp and mark.
TEST(Scene, TheKeptDrawingsDxfHasTheSheetsLayouts) {
  testing::TempFolder folder;
  const std::string input = folder.Write("in.ini", kSceneSections);
  for (const char* section : {"Scaled", "Marks"}) {
    SCOPED_TRACE(section);
    const ScriptEnvironment env = testing::TestEnvironment(input, section);
    WriteSectionDxf(env, PreviewKind::kAll, folder.File("cli.dxf"));
    WriteDxfFile(PreviewSection(env, PreviewKind::kAll), folder.File("kept.dxf"));
    const Pairs cli = DxfPairs(testing::ReadBytes(folder.File("cli.dxf")));
    const Pairs kept = DxfPairs(testing::ReadBytes(folder.File("kept.dxf")));
    auto layouts = [](const Pairs& pairs) {
      std::vector<std::string> seen;
      for (const auto& l : Entities(pairs, "LAYOUT")) seen.push_back("layout " + l.at("71"));
      for (const auto& v : Entities(pairs, "VIEWPORT")) {
        seen.push_back("view " + v.at("12") + "," + v.at("22") + " " + v.at("45"));
      }
      for (const auto& i : Entities(pairs, "INSERT")) {
        if (Num(i, "67") == 1) seen.push_back("paper " + i.at("2") + " " + i.at("10") + "," + i.at("20"));
      }
      std::sort(seen.begin(), seen.end());
      return seen;
    };
    const std::vector<std::string> fromCli = layouts(cli);
    EXPECT_EQ(layouts(kept), fromCli);
    const std::size_t sheets = PreviewSection(env, PreviewKind::kSave).sheets.size();
    ASSERT_GT(sheets, 0u);
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(fromCli.begin(), fromCli.end(),
                                                     [](const std::string& e) { return e.rfind("view ", 0) == 0; })),
              sheets);
  }
}

}  // namespace
}  // namespace tessarin
