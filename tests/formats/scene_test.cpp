// The scene every picture shows, as each writer spells it: the crosses'
// drawn size, what the bounds hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace
}  // namespace tessarin
