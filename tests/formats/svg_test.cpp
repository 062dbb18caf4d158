// The SVG picture's blocks: every insertion drawn once from its block's one
// definition, and the attribute values that a large picture leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "fixtures/sample_input.h"
#include "fixtures/script_env.h"
#include "fixtures/xml_check.h"
#include "formats/section_preview.h"
#include "formats/svg_writer.h"

namespace tessarin {
namespace {

using testing::TestEnvironment;

// layer, block, x, y
using Mark = std::tuple<std::uint32_t, std::uint32_t, double, double>;

std::size_t Count(std::string_view svg, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = svg.find(what); at != std::string_view::npos; at = svg.find(what, at + 1)) ++n;
  return n;
}

double Num(std::string_view text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// The points of every polyline, each with the layer and block of the marker
// it sets; a polyline of one point names it twice.
std::vector<Mark> MarksOf(std::string_view svg) {
  std::vector<Mark> marks;
  static constexpr std::string_view kStart = "<polyline class=\"at\" marker-start=\"url(#m";
  for (std::size_t at = svg.find(kStart); at != std::string_view::npos; at = svg.find(kStart, at + 1)) {
    std::string_view rest = svg.substr(at + kStart.size());
    const std::uint32_t layer = static_cast<std::uint32_t>(Num(rest.substr(0, rest.find('-'))));
    rest.remove_prefix(rest.find('-') + 1);
    const std::uint32_t block = static_cast<std::uint32_t>(Num(rest.substr(0, rest.find(')'))));
    rest.remove_prefix(rest.find("points=\"") + 8);
    std::string_view points = rest.substr(0, rest.find('"'));
    std::vector<Mark> line;
    while (!points.empty()) {
      std::string_view point = points.substr(0, points.find(' '));
      points.remove_prefix(std::min(points.size(), point.size() + 1));
      const std::size_t comma = point.find(',');
      line.emplace_back(layer, block, Num(point.substr(0, comma)), Num(point.substr(comma + 1)));
    }
    // A browser sets no end marker on a polyline of one point.
    EXPECT_GE(line.size(), 2u);
    if (line.size() == 2 && line[0] == line[1]) line.pop_back();
    marks.insert(marks.end(), line.begin(), line.end());
  }
  std::sort(marks.begin(), marks.end());
  return marks;
}

// The model-space insertions at scale 1, unturned.
std::vector<Mark> PlainInsertions(const Drawing& d) {
  std::vector<Mark> marks;
  for (const DrawInsertion& i : d.insertions) {
    if (!i.paperSpace && i.xScale == 1 && i.yScale == 1 && i.rotation == 0)
      marks.emplace_back(i.layer, i.block, i.at.x, i.at.y);
  }
  std::sort(marks.begin(), marks.end());
  return marks;
}

// A row of n crosses of one block, each with two values.
Drawing Row(std::size_t n) {
  Drawing d;
  d.layers = {"0", "KRYSS"};
  d.blocks = {"KK"};
  for (std::size_t k = 0; k < n; ++k) {
    DrawInsertion i;
    i.at = {10.0 * static_cast<double>(k), 5};
    i.layer = 1;
    i.firstAttribute = static_cast<std::uint32_t>(d.attributes.size());
    i.attributeCount = 2;
    d.attributes.push_back(d.Keep("Y=5"));
    d.attributes.push_back(d.Keep("X=" + std::to_string(10 * k)));
    d.insertions.push_back(i);
  }
  return d;
}

TEST(SvgBlocks, EveryInsertionIsOneMarkOfItsBlockInItsLayer) {
  // The sample's scripts (crosses with border blocks on another layer, key
  // plans in paper space); rows long enough to be split into polylines, the
  // last of them one point long.
  std::vector<Drawing> drawings;
  for (PreviewKind kind : {PreviewKind::kCross, PreviewKind::kAll, PreviewKind::kPlot}) {
    drawings.push_back(PreviewSection(TestEnvironment(TESSARIN_SAMPLE_INPUT, "R-Test-1:200"), kind));
  }
  drawings.push_back(Row(1));
  drawings.push_back(Row(10001));
  // Thousands of layers and blocks, each block in a layer of its own, and
  // back to the first pair now and then.
  Drawing many = Row(3);
  for (std::uint32_t k = 0; k < 3000; ++k) {
    DrawInsertion i;
    i.at = {static_cast<double>(k), -1};
    i.layer = many.Layer("L" + std::to_string(k));
    i.block = many.Block("B" + std::to_string(k));
    many.insertions.push_back(i);
    if (k % 1000 == 0) many.insertions.push_back(many.insertions.front());
  }
  drawings.push_back(many);
  for (const Drawing& d : drawings) {
    SCOPED_TRACE(d.insertions.size());
    const std::string svg = SvgText(d, "t");
    EXPECT_EQ(testing::XmlProblem(svg), "");
    const std::vector<Mark> expected = PlainInsertions(d);
    EXPECT_EQ(MarksOf(svg), expected);
    // Each marker is defined once, inside the group of its layer, whose
    // colour it takes: the markers met in each group, in one pass.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> defined, used;
    std::string_view rest = svg;
    std::uint32_t group = 0;
    static constexpr std::string_view kGroup = "inkscape:groupmode=\"layer\" inkscape:label=\"";
    static constexpr std::string_view kMarker = "<marker id=\"m";
    for (;;) {
      const std::size_t g = rest.find(kGroup), m = rest.find(kMarker);
      if (m == std::string_view::npos) break;
      if (g < m) {
        rest.remove_prefix(g + kGroup.size());
        const std::string_view label = rest.substr(0, rest.find('"'));
        group = static_cast<std::uint32_t>(std::find(d.layers.begin(), d.layers.end(), label) - d.layers.begin());
        continue;
      }
      rest.remove_prefix(m + kMarker.size());
      const std::uint32_t layer = static_cast<std::uint32_t>(Num(rest.substr(0, rest.find('-'))));
      EXPECT_EQ(layer, group);
      defined.emplace_back(layer, static_cast<std::uint32_t>(Num(rest.substr(rest.find('-') + 1, 10))));
    }
    for (const Mark& m : expected) used.emplace_back(std::get<0>(m), std::get<1>(m));
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::sort(defined.begin(), defined.end());
    EXPECT_EQ(defined, used);
  }
  EXPECT_EQ(Count(SvgText(Row(10001), "t"), "<polyline "), 3u);
}

TEST(SvgBlocks, MoreAttributeValuesThanTheLimitAreLeftOutAndCounted) {
  const Drawing d = Row(60);  // 120 values
  const std::string all = SvgText(d, "t", 120);
  EXPECT_EQ(Count(all, ">X="), 60u);
  EXPECT_EQ(Count(all, ">Y=5<"), 60u);
  EXPECT_EQ(all.find("not drawn"), std::string::npos);

  const std::string some = SvgText(d, "t", 119);
  EXPECT_EQ(testing::XmlProblem(some), "");
  EXPECT_EQ(Count(some, ">X="), 0u);
  EXPECT_EQ(Count(some, ">Y=5<"), 0u);
  EXPECT_NE(some.find(">120 attribute values not drawn</text>"), std::string::npos);
  // The crosses themselves are all there.
  EXPECT_EQ(MarksOf(some), PlainInsertions(d));
}

}  // namespace
}  // namespace tessarin
