// The sheets' outlines as every view draws them: the SVG picture, the DXF of
// the command line and of the preview window, and the GeoJSON index. Each
// must be the cell its row and column name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
#include "formats/dxf_writer.h"
#include "formats/section_preview.h"
#include "formats/sheet_index.h"
#include "formats/svg_writer.h"

namespace tessarin {
namespace {

// Writes a section's sheets to a GeoJSON index, two DXF files and an SVG picture, then reads the
// outlines back from the text of each as lists of these min and max corners. The index is checked
// first, against cells worked out from the sheet names it holds, and the DXF and SVG outlines are
// then compared with the index. Lists are compared place by place, so every output must give the
// sheets in the same order.
struct Rect {
  double xMin, yMin, xMax, yMax;
};

// For failure messages only. The stream's default six significant digits can make two rectangles
// print alike although Same tells them apart.
std::string Show(const std::vector<Rect>& rects) {
  std::ostringstream out;
  for (const Rect& r : rects) out << "[" << r.xMin << "," << r.yMin << " " << r.xMax << "," << r.yMax << "] ";
  return out.str();
}

bool Same(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  if (a.size() != b.size()) return false;
  // The tolerance grows with the first value but is at least 1e-9: at -1000 it is 1e-6, at 0.5
  // still 1e-9. A NAN on either side makes the comparison false, so a number that was not found
  // cannot pass as equal.
  auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x)); };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!near(a[i].xMin, b[i].xMin) || !near(a[i].yMin, b[i].yMin) || !near(a[i].xMax, b[i].xMax) ||
        !near(a[i].yMax, b[i].yMax)) {
      return false;
    }
  }
  return true;
}

// The number after `key` at or behind pos.
double NumberAfter(const std::string& text, const std::string& key, std::size_t& pos) {
  // pos is left on the number's first character, so the next call searches on from there. When the
  // key is missing pos becomes npos, and later calls with it give NAN too.
  pos = text.find(key, pos);
  if (pos == std::string::npos) return NAN;
  pos += key.size();
  return std::strtod(text.c_str() + pos, nullptr);
}

// <rect class="sheet" x y width height> in the picture, y up.
std::vector<Rect> SvgOutlines(const std::string& svg) {
  std::vector<Rect> rects;
  for (std::size_t pos = 0; (pos = svg.find("<rect class=\"sheet\"", pos)) != std::string::npos;) {
    // The attributes must be read in the order they are written, since pos only moves forward;
    // separate declarators are evaluated left to right, which arguments of one call would not be.
    const double x = NumberAfter(svg, "x=\"", pos), y = NumberAfter(svg, "y=\"", pos);
    const double w = NumberAfter(svg, "width=\"", pos), h = NumberAfter(svg, "height=\"", pos);
    // y is taken as the lower edge as it stands, with no change of sign.
    rects.push_back({x, y, x + w, y + h});
  }
  return rects;
}

// The LWPOLYLINEs of the sheets' layer, by the bounds of their vertices.
std::vector<Rect> DxfOutlines(const std::string& dxf) {
  std::istringstream in(dxf);
  std::vector<std::pair<std::string, std::string>> pairs;
  // A DXF holds a group code on one line and its value on the next; codes may be padded with
  // blanks, which are cut off so that they compare as plain text.
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
    pairs.emplace_back(code.substr(code.find_first_not_of(' ')), value);
  }
  std::vector<Rect> rects;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i] != std::make_pair(std::string("0"), std::string("LWPOLYLINE"))) continue;
    bool sheets = false;
    std::vector<double> xs, ys;
    // Group 0 opens the next entity and so ends this one. Codes 10 and 20 come once for each
    // vertex, 8 names the layer.
    for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != "0"; ++j) {
      if (pairs[j].first == "8") sheets = pairs[j].second == "TESSARIN-SHEETS";
      if (pairs[j].first == "10") xs.push_back(std::strtod(pairs[j].second.c_str(), nullptr));
      if (pairs[j].first == "20") ys.push_back(std::strtod(pairs[j].second.c_str(), nullptr));
    }
    // Polylines on other layers are no sheets. The check for no vertices also keeps min_element's
    // end iterator from being dereferenced below.
    if (!sheets || xs.empty()) continue;
    // Taking the extremes makes the ring's starting corner, its direction and a repeated closing
    // vertex irrelevant.
    rects.push_back({*std::min_element(xs.begin(), xs.end()), *std::min_element(ys.begin(), ys.end()),
                     *std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end())});
  }
  return rects;
}

// Each feature's name and the bounds of its ring.
std::vector<Rect> GeoJsonOutlines(const std::string& json, std::vector<std::string>& names) {
  std::vector<Rect> rects;
  // The features' names, behind the collection's own.
  for (std::size_t pos = json.find("\"features\""); (pos = json.find("\"name\":\"", pos + 1)) != std::string::npos;) {
    // 8 is the length of the key with its opening quote.
    const std::size_t start = pos + 8;
    names.push_back(json.substr(start, json.find('"', start) - start));
    // The first coordinates behind a name are taken as that feature's, so the name must be written
    // ahead of its geometry. The 16 characters skipped end just before the bracket of the ring's
    // first point.
    std::size_t at = json.find("\"coordinates\":[[", pos) + 16;
    // Inside out, so that the first point sets all four sides.
    Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
    // A GeoJSON ring is closed: four corners and the first one again.
    for (int k = 0; k < 5; ++k) {
      const double x = NumberAfter(json, "[", at), y = NumberAfter(json, ",", at);
      r = {std::min(r.xMin, x), std::min(r.yMin, y), std::max(r.xMax, x), std::max(r.yMax, y)};
    }
    rects.push_back(r);
    pos = at;
  }
  return rects;
}

TEST(SheetViews, EveryViewOutlinesTheCellItsNameSays) {
  struct Case {
    const char* what;
    std::string keys;
    double xo, yo, xd, yd;
    std::string xl, yl;
    bool columnFirst;  // Labels=XY
  };
  // In the first case P31 is column 3, so its cell runs from x 240 to 360; an outline placed by
  // counting the selected sheets would stand at 120 to 240.
  const Case cases[] = {
      {"a selection with a gap", "NrUrval=P11,P31\r\nXn=3\r\nYn=1\r\n", 0, 0, 120, 100, "123", "1", true},
      {"negative origin, Xd unlike Yd", "Xo=-1000\r\nYo=-500\r\nXn=2\r\nYn=3\r\nXd=50\r\nYd=80\r\n", -1000, -500, 50,
       80, "12", "123", true},
      {"fractional origin, a diagonal",
       "Xo=10.25\r\nYo=-3.75\r\nXd=7\r\nYd=3\r\nXn=3\r\nYn=3\r\nNrUrval=P11 P22 P33\r\n", 10.25, -3.75, 7, 3, "123",
       "123", true},
      {"Labels=YX", "Labels=YX\r\nXl=ABC\r\nYl=12\r\nXn=3\r\nYn=2\r\nNrUrval=P1A,P2C,P1B\r\n", 0, 0, 120, 100, "ABC",
       "12", false},
      {"Labels=xy reads as XY", "Labels=xy\r\nXl=ABC\r\nYl=12\r\nXn=3\r\nYn=2\r\nNrUrval=PA2;PC1\r\n", 0, 0, 120, 100,
       "ABC", "12", true},
      {"Labels empty: row first", "Labels=\r\nXl=AB\r\nYl=XY\r\nXn=2\r\nYn=2\r\n", 0, 0, 120, 100, "AB", "XY", false},
      {"a negative cell size", "Xd=-30\r\nYd=20\r\nXn=2\r\nYn=2\r\nNrUrval=P21,P12\r\n", 0, 0, -30, 20, "12", "12",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    // Defaults but for the grid's place; the stamp and names as the sample's.
    const std::string base = "Xo=0\r\nYo=0\r\nXd=120\r\nYd=100\r\nPrefixC=P\r\nXs=0\r\n";
    // The case's keys stand ahead of the defaults, and the expected cells hold only if the first
    // of a repeated key counts: Xo=-1000 before Xo=0.
    const std::string input = folder.Write("in.ini", "[S]\r\n" + c.keys + base);
    const ScriptEnvironment env = testing::TestEnvironment(input, "S");
    WriteSheetIndex(env, "", folder.File("index.geojson"));
    WriteSectionDxf(env, PreviewKind::kAll, folder.File("cli.dxf"));
    WriteDxfFile(PreviewSection(env, PreviewKind::kAll), folder.File("window.dxf"));
    WriteSectionSvg(env, PreviewKind::kAll, "S", folder.File("picture.svg"));

    std::vector<std::string> names;
    const std::vector<Rect> index = GeoJsonOutlines(testing::ReadBytes(folder.File("index.geojson")), names);
    // Without this, empty lists would compare equal throughout and prove nothing.
    ASSERT_FALSE(index.empty());
    // Each the cell its name says: the labels' places give column and row.
    std::vector<Rect> named;
    for (const std::string& name : names) {
      // name[0] is the prefix P, so both labels must be one character long.
      const char first = name[1], second = name[2];
      const char column = c.columnFirst ? first : second, row = c.columnFirst ? second : first;
      // With Labels=YX, P2C is row 2 and column C: x0 = 0 + 120 * 2 = 240, y0 = 0 + 100 * 1 = 100.
      // A label not in the list gives npos, a huge coordinate that fails the comparison.
      const double x0 = c.xo + c.xd * static_cast<double>(c.xl.find(column));
      const double y0 = c.yo + c.yd * static_cast<double>(c.yl.find(row));
      // A negative Xd puts the far side to the left: P21 with Xd=-30 has x0 = -30 and spans -60 to
      // -30, hence min and max.
      named.push_back(
          {std::min(x0, x0 + c.xd), std::min(y0, y0 + c.yd), std::max(x0, x0 + c.xd), std::max(y0, y0 + c.yd)});
    }
    EXPECT_TRUE(Same(index, named)) << "index " << Show(index) << "\nnamed " << Show(named);
    for (const char* file : {"cli.dxf", "window.dxf"}) {
      const std::vector<Rect> drawn = DxfOutlines(testing::ReadBytes(folder.File(file)));
      EXPECT_TRUE(Same(drawn, index)) << file << " " << Show(drawn) << "\nindex " << Show(index);
    }
    const std::vector<Rect> pictured = SvgOutlines(testing::ReadBytes(folder.File("picture.svg")));
    EXPECT_TRUE(Same(pictured, index)) << "svg " << Show(pictured) << "\nindex " << Show(index);
  }
}

}  // namespace
}  // namespace tessarin
