/*
 * Writes a Drawing as one SVG document: a group per layer, the sheets over them, and a legend with
 * a box for paper space at the side. WriteSvg first measures everything, since the page size
 * stands in the opening tag, and then writes from top to bottom through SvgOut, which passes the
 * text to the sink in large pieces. The drawing stands in a group with y pointing up, so its texts
 * are turned back upright, while the legend stands outside that group. Layer and block numbers are
 * used as indices without a check, so the Drawing must hold valid ones.
 */
#include "preview/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

// A threshold, not a limit: a piece may be longer by whatever was added before the check.
constexpr std::size_t kFlushBytes = 1 << 20;

// Distinct colours that read on white; layer "0" is dark grey.
constexpr const char* kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b",
                                    "#e377c2", "#17becf", "#bcbd22", "#7f7f7f", "#003f5c", "#a05195"};

// Gathers the output and hands it to the sink when enough has come together. The end of the text
// stays in buf_ until Flush is called, as no destructor does it. The sink is held by reference and
// must outlive this object.
class SvgOut {
 public:
  explicit SvgOut(const std::function<void(std::string_view)>& sink) : sink_(sink) { buf_.reserve(64 * 1024); }
  SvgOut& operator<<(std::string_view s) {
    buf_.append(s);
    MaybeFlush();
    return *this;
  }
  SvgOut& operator<<(char c) {
    // Neither this nor Num checks the size; the next string or Escaped text does.
    buf_.push_back(c);
    return *this;
  }
  // A number in drawing units: at most 12 decimals, as the scripts write them.
  SvgOut& Num(double v, std::uint8_t decimals = 255) {
    char tmp[kMaxNumberText];
    if (v == 0) v = 0;  // no "-0"
    buf_.append(tmp, FormatNumberTo(tmp, v, decimals, 0));
    return *this;
  }
  // Code page 1252 text as XML character data or attribute text.
  SvgOut& Escaped(std::string_view text) {
    // Most text needs no change, so the part before the first special character is copied in one
    // go. For "A&B" that is "A"; "&" and "B" then go through the loop.
    std::size_t plain = 0;
    while (plain < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[plain]);
      if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"') break;
      ++plain;
    }
    buf_.append(text.substr(0, plain));
    for (char ch : text.substr(plain)) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 0x20 && c < 0x80) {
        switch (c) {
          case '&': buf_.append("&amp;"); break;
          case '<': buf_.append("&lt;"); break;
          case '>': buf_.append("&gt;"); break;
          case '"': buf_.append("&quot;"); break;
          default: buf_.push_back(ch);
        }
      } else if (c >= 0x80) {
        // One byte may become several: an "é" is one byte in code page 1252 and two in UTF-8.
        buf_.append(Cp1252ToUtf8(std::string_view(&ch, 1)));
      } else if (c == '\t') {
        buf_.push_back(' ');
      } else {
        buf_.append("\xEF\xBF\xBD");  // control characters have no place in XML
      }
    }
    MaybeFlush();
    return *this;
  }
  void Flush() {
    // The sink is not called with an empty piece.
    if (!buf_.empty()) sink_(buf_);
    buf_.clear();
  }

 private:
  void MaybeFlush() {
    if (buf_.size() >= kFlushBytes) Flush();
  }
  const std::function<void(std::string_view)>& sink_;
  std::string buf_;
};

// An id for a layer group: its name where that is a plain XML name, else its index.
std::string LayerId(const std::string& name, std::size_t index) {
  // A plain name does not begin with a digit, while the index form does, so the two cannot give
  // the same id: "WALLS_2" becomes "layer-WALLS_2", and "2A" at index 3 becomes "layer-3".
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') && name[0] != '-' && name[0] != '.';
  for (char c : name) {
    plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.');
  }
  return plain ? "layer-" + name : "layer-" + std::to_string(index);
}

// transform="matrix(...)" for a text standing at p, turned by degrees, in the
// group whose y points up: the text itself is turned back upright.
void TextTransform(SvgOut& out, DrawPoint p, double degrees) {
  out << "transform=\"matrix(";
  // The same matrix as below for cosine 1 and sine 0, written without any rounding.
  if (degrees == 0) {
    out << "1 0 0 -1 ";
  } else {
    // SVG wants radians nowhere here, but std::cos does. The four values are the turn multiplied
    // by scale(1 -1): 90 degrees gives about 0 1 1 0, which sends the writing direction up the
    // page.
    const double r = degrees * std::numbers::pi / 180;
    const double c = std::cos(r), s = std::sin(r);
    out.Num(c, 6) << ' ';
    out.Num(s, 6) << ' ';
    out.Num(s, 6) << ' ';
    out.Num(-c, 6) << ' ';
  }
  out.Num(p.x) << ' ';
  out.Num(p.y) << ")\"";
}

// SVG anchors a text at its start by default, so left needs no attribute.
const char* Anchor(HorizontalAlign h) {
  switch (h) {
    case HorizontalAlign::kCenter: return " text-anchor=\"middle\"";
    case HorizontalAlign::kRight: return " text-anchor=\"end\"";
    default: return "";
  }
}

// Moves the baseline so that the text's middle or top stands at its point
// (the font's capitals are about 0.7 em high).
const char* Shift(VerticalAlign v) {
  // dy counts downwards in the text's own upright frame, so a positive shift hangs the text below
  // its point. kBottom and kBaseline both stay unshifted.
  switch (v) {
    case VerticalAlign::kMiddle: return " dy=\"0.35em\"";
    case VerticalAlign::kTop: return " dy=\"0.7em\"";
    default: return "";
  }
}

// Text heights are capital heights; a font size of 1.4 times gives them.
constexpr double kFontPerHeight = 1.4;

// The counts decide which layers are shown and are printed in the legend.
struct LayerCounts {
  std::size_t lines = 0, texts = 0, insertions = 0;
};

}  // namespace

std::string LayerColour(std::size_t layer) {
  if (layer == 0) return "#404040";
  // After the twelve colours the palette starts again: layer 13 has the colour of layer 1, as (13
  // - 1) % 12 is 0.
  return kPalette[(layer - 1) % std::size(kPalette)];
}

// Takes the smallest step in x or y between neighbours in the list as the spacing of the crosses
// and returns a fifth of it: crosses 10 apart give 2, so an arm stays well clear of the next
// cross.
double CrossSize(const Drawing& drawing) {
  double step = 0;
  // The first few thousand insertions are enough to find the spacing and keep this short for large
  // drawings.
  const std::size_t n = std::min<std::size_t>(drawing.insertions.size(), 4096);
  for (std::size_t i = 1; i < n; ++i) {
    const DrawInsertion& a = drawing.insertions[i - 1];
    const DrawInsertion& b = drawing.insertions[i];
    // Paper space has its own coordinates; a distance to or within it says nothing about the
    // crosses.
    if (a.paperSpace || b.paperSpace) continue;
    for (double d : {std::fabs(a.at.x - b.at.x), std::fabs(a.at.y - b.at.y)}) {
      // Zero is left out because neighbours in one row or column share a coordinate; step at 0
      // means none found yet.
      if (d > 0 && (step == 0 || d < step)) step = d;
    }
  }
  if (step > 0) return step / 5;
  // Without a step, as with a single insertion, the size comes from the drawing's extent, or is 1
  // where that is nothing too.
  DrawBounds b = Bounds(drawing);
  double extent = std::max(b.Width(), b.Height());
  return extent > 0 ? extent / 200 : 1;
}

void WriteSvg(const Drawing& d, const std::string& title, const std::function<void(std::string_view)>& sink) {
  SvgOut out(sink);
  DrawBounds b = Bounds(d);
  // An empty drawing gets a unit square, so that the page has a size.
  if (b.empty) b.Add({0, 0}), b.Add({1, 1});
  // The lower bound keeps the page from having no width when all stands at one point; pixels
  // divides by the page size.
  const double extent = std::max({b.Width(), b.Height(), 1e-6});
  // The factor leaves room for what is added below: with margins and legend the page is at most
  // about 1.7 times the extent wide, so the width stays finite.
  if (!std::isfinite(extent * 4)) throw Error("The drawing reaches too far to be drawn");
  const double margin = extent * 0.05;
  const double cross = CrossSize(d);
  const DrawPoint sheetSize = SheetSize(d);

  // The legend: one row per layer, then the sheets.
  std::vector<LayerCounts> counts(d.layers.size());
  for (const DrawLine& l : d.lines) ++counts[l.layer].lines;
  for (const DrawText& t : d.texts) ++counts[t.layer].texts;
  for (const DrawInsertion& i : d.insertions) {
    // Paper space is drawn in its own box, so a layer used there alone gets neither a group nor a
    // legend row.
    if (!i.paperSpace) ++counts[i.layer].insertions;
  }
  const DrawBounds paper = PaperBounds(d);
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < d.layers.size(); ++i) {
    if (counts[i].lines + counts[i].texts + counts[i].insertions > 0) shown.push_back(i);
  }
  // Half the width counts too, so that a long flat drawing does not get a tiny legend. A drawing
  // 280 wide and 140 high gives rows of 5, a legend 80 wide and a key-plan box of 70.
  const double row = std::max(b.Height(), b.Width() * 0.5) / 28;
  const double legendWidth = row * 16;
  // The two extra rows are the title and the heading of the key plan.
  const std::size_t legendRows = shown.size() + 2 + (d.sheets.empty() ? 0 : 1);

  const double left = b.minX - margin;
  // The page's y points down and the drawing is mirrored, so its highest point comes first: with
  // maxY 100 and margin 5 the page starts at -105.
  const double top = -(b.maxY + margin);
  const double width = b.Width() + 2 * margin + legendWidth;
  // The key plan: paper space in a box of its own under the legend.
  const double insetSize = paper.empty ? 0 : legendWidth - 2 * row;
  // The legend may be taller than the drawing, so the page takes the greater of the two heights.
  const double height = std::max(b.Height() + 2 * margin, row * (static_cast<double>(legendRows) + 3) + insetSize);
  // The longer side of the page becomes 1200 pixels.
  const double pixels = 1200 / std::max(width, height);

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" version=\"1.1\" viewBox=\"";
  out.Num(left, 6) << ' ';
  out.Num(top, 6) << ' ';
  out.Num(width, 6) << ' ';
  out.Num(height, 6) << "\" width=\"";
  out.Num(width * pixels, 0) << "\" height=\"";
  out.Num(height * pixels, 0) << "\">\n<title>";
  out.Escaped(title) << "</title>\n";
  // non-scaling-stroke keeps lines equally thin on screen whatever the size of the drawing units.
  out << "<style>text{font-family:Arial,Helvetica,sans-serif;stroke:none}"
         ".ln,.sym{fill:none;stroke-width:1;vector-effect:non-scaling-stroke}"
         ".sheet{fill:none;stroke:#000;stroke-width:1.5;stroke-dasharray:6 3;vector-effect:non-scaling-stroke}"
         "</style>\n<defs>\n";
  // Each block's shape is written once and referred to by its index. Overflow has to be visible
  // because the shape is centred on its origin and reaches into negative coordinates.
  for (std::size_t k = 0; k < d.blocks.size(); ++k) {
    // A plus for the plain cross, a plus in a square for every other block.
    out << "<symbol id=\"b" << std::to_string(k) << "\" overflow=\"visible\"><title>";
    out.Escaped(d.blocks[k]) << "</title><path class=\"sym\" d=\"M";
    out.Num(-cross, 6) << " 0H";
    out.Num(cross, 6) << "M0 ";
    out.Num(-cross, 6) << "V";
    out.Num(cross, 6);
    if (k != 0) {
      // Half the side of the square: with cross 2 the plus is 4 wide and the square 2.
      const double h = cross * 0.5;
      out << "M";
      out.Num(-h, 6) << ' ';
      out.Num(-h, 6) << "h";
      out.Num(2 * h, 6) << "v";
      out.Num(2 * h, 6) << "h";
      out.Num(-2 * h, 6) << "z";
    }
    out << "\"/></symbol>\n";
  }
  out << "</defs>\n<rect x=\"";
  out.Num(left, 6) << "\" y=\"";
  out.Num(top, 6) << "\" width=\"";
  out.Num(width, 6) << "\" height=\"";
  out.Num(height, 6) << "\" fill=\"#fff\"/>\n";

  // Everything drawn in the drawing's coordinates, y up.
  out << "<g transform=\"scale(1 -1)\">\n";

  // Each layer's things together: indices bucketed by layer.
  auto bucket = [&](auto const& items) {
    // A counting sort that keeps the drawing's order within a layer. For items on layers 1, 0, 1
    // of two layers, start becomes 0, 1, 3 and order 1, 0, 2; layer k then owns order from
    // start[k] up to start[k + 1].
    std::vector<std::uint32_t> start(d.layers.size() + 1, 0);
    for (const auto& it : items) ++start[it.layer + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<std::uint32_t> order(items.size());
    // A copy to move along while filling, as start itself is still needed for the ranges.
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < items.size(); ++i) order[next[items[i].layer]++] = i;
    return std::make_pair(std::move(start), std::move(order));
  };
  auto [lineStart, lineOrder] = bucket(d.lines);
  auto [textStart, textOrder] = bucket(d.texts);
  auto [insStart, insOrder] = bucket(d.insertions);

  const double attributeSize = cross * 0.6;
  std::vector<std::string> useOf;
  // Prepared once per block, since it is repeated for every insertion.
  for (std::size_t k = 0; k < d.blocks.size(); ++k) useOf.push_back("<use xlink:href=\"#b" + std::to_string(k) + "\"");
  for (std::size_t layer : shown) {
    const std::string colour = LayerColour(layer);
    out << "<g id=\"" << LayerId(d.layers[layer], layer) << "\" inkscape:groupmode=\"layer\" inkscape:label=\"";
    out.Escaped(d.layers[layer]) << "\" stroke=\"" << colour << "\" fill=\"" << colour << "\"><title>";
    out.Escaped(d.layers[layer]) << "</title>\n";
    if (counts[layer].lines > 0) {
      out << "<path class=\"ln\" d=\"";
      std::size_t inPath = 0;
      for (std::uint32_t k = lineStart[layer]; k < lineStart[layer + 1]; ++k) {
        const DrawLine& l = d.lines[lineOrder[k]];
        if (inPath == 5000) {  // long paths in pieces, for slow viewers
          out << "\"/>\n<path class=\"ln\" d=\"";
          inPath = 0;
        }
        out << 'M';
        out.Num(l.from.x) << ' ';
        out.Num(l.from.y) << 'L';
        out.Num(l.to.x) << ' ';
        out.Num(l.to.y) << ' ';
        ++inPath;
      }
      out << "\"/>\n";
    }
    for (std::uint32_t k = textStart[layer]; k < textStart[layer + 1]; ++k) {
      const DrawText& t = d.texts[textOrder[k]];
      out << "<text ";
      TextTransform(out, t.at, t.rotation);
      out << " font-size=\"";
      out.Num(t.height * kFontPerHeight, 6) << '"' << Anchor(t.horizontal) << Shift(t.vertical) << '>';
      out.Escaped(d.Text(t.text)) << "</text>\n";
    }
    for (std::uint32_t k = insStart[layer]; k < insStart[layer + 1]; ++k) {
      const DrawInsertion& ins = d.insertions[insOrder[k]];
      if (ins.paperSpace) continue;
      out << useOf[ins.block];
      // An unscaled, unturned insertion needs just x and y, which keeps files with many crosses
      // small.
      const bool plain = ins.xScale == 1 && ins.yScale == 1 && ins.rotation == 0;
      if (plain) {
        out << " x=\"";
        out.Num(ins.at.x) << "\" y=\"";
        out.Num(ins.at.y) << "\"/>\n";
      } else {
        // SVG applies the list from right to left: the block is scaled, then turned, then moved to
        // its point.
        out << " transform=\"translate(";
        out.Num(ins.at.x) << ' ';
        out.Num(ins.at.y) << ')';
        if (ins.rotation != 0) out << " rotate(", out.Num(ins.rotation, 6) << ')';
        out << " scale(";
        out.Num(ins.xScale, 6) << ' ';
        out.Num(ins.yScale, 6) << ")\"/>\n";
      }
    }
    // The attribute values, in a group turned upright again (so their y is
    // written negated), with the font size of scale 1 given once.
    bool valuesOpen = false;
    for (std::uint32_t k = insStart[layer]; k < insStart[layer + 1]; ++k) {
      const std::uint32_t index = insOrder[k];
      const DrawInsertion& ins = d.insertions[index];
      if (ins.paperSpace || ins.attributeCount == 0) continue;
      // The previous insertion of the drawing, not of the layer, is the one drawn beneath.
      const DrawInsertion* before = index > 0 ? &d.insertions[index - 1] : nullptr;
      // An insertion directly after one at the same point with the same values would print the
      // same texts on top of each other, so its values are left out. Three in a row thus also give
      // one set.
      bool repeated = before != nullptr && before->at.x == ins.at.x && before->at.y == ins.at.y &&
                      before->attributeCount == ins.attributeCount;
      for (std::uint32_t a = 0; repeated && a < ins.attributeCount; ++a) {
        repeated = d.Text(d.attributes[before->firstAttribute + a]) == d.Text(d.attributes[ins.firstAttribute + a]);
      }
      if (repeated) continue;
      // Opened at the first value written, so that a layer without values gets no empty group.
      if (!valuesOpen) {
        out << "<g transform=\"scale(1 -1)\" font-size=\"";
        out.Num(attributeSize * kFontPerHeight, 6) << "\">\n";
        valuesOpen = true;
      }
      // The size must be positive: a mirrored block counts with the absolute value, and a Y scale
      // of 0 as 1.
      const double scale = std::fabs(ins.yScale) > 0 ? std::fabs(ins.yScale) : 1;
      const double size = attributeSize * scale;
      // With cross 10 and scale 1, size is 6: the first value stands 2 above the insertion point,
      // the second 2 below it and the third 8 below.
      for (std::uint32_t a = 0; a < ins.attributeCount; ++a) {
        // The first value above right of the cross, the others below it.
        const DrawPoint at{ins.at.x + cross * 0.25 * scale,
                           a == 0 ? ins.at.y + cross * 0.2 * scale
                                  : ins.at.y - cross * 0.2 * scale - size * static_cast<double>(a - 1)};
        out << "<text x=\"";
        out.Num(at.x, 4) << "\" y=\"";
        out.Num(-at.y, 4) << '"';
        if (scale != 1) out << " font-size=\"", out.Num(size * kFontPerHeight, 6) << '"';
        // The lower values hang from their point instead of standing on it, clear of the cross.
        if (a > 0) out << " dy=\"0.7em\"";
        out << '>';
        out.Escaped(d.Text(d.attributes[ins.firstAttribute + a])) << "</text>\n";
      }
    }
    if (valuesOpen) out << "</g>\n";
    out << "</g>\n";
  }

  if (!d.sheets.empty()) {
    out << "<g id=\"sheets\" inkscape:groupmode=\"layer\" inkscape:label=\"Sheets\" fill=\"#000\">"
           "<title>Sheets in the order the script visits them</title>\n";
    // Taken from the shorter side, so the number also fits a narrow sheet.
    const double label = std::max(std::min(sheetSize.x, sheetSize.y), 1e-6) * 0.22;
    for (std::size_t k = 0; k < d.sheets.size(); ++k) {
      const DrawSheet& s = d.sheets[k];
      const std::string number = std::to_string(k + 1);
      // Without a sheet size there is no rectangle to draw; a circle marks the centre, and the
      // text sizes come from the extent.
      if (sheetSize.x > 0) {
        out << "<rect class=\"sheet\" x=\"";
        out.Num(s.centre.x - sheetSize.x / 2) << "\" y=\"";
        // In this group y points up, so the rectangle starts at its lower edge and its height
        // grows upwards.
        out.Num(s.centre.y - sheetSize.y / 2) << "\" width=\"";
        out.Num(sheetSize.x) << "\" height=\"";
        out.Num(sheetSize.y) << "\"/>\n";
      } else {
        out << "<circle class=\"sheet\" cx=\"";
        out.Num(s.centre.x) << "\" cy=\"";
        out.Num(s.centre.y) << "\" r=\"";
        out.Num(extent / 50, 6) << "\"/>\n";
      }
      const double size = sheetSize.x > 0 ? label : extent / 40;
      out << "<text ";
      // The number in the sheet's upper left corner, the names along its foot.
      const DrawPoint corner =
          sheetSize.x > 0 ? DrawPoint{s.centre.x - sheetSize.x * 0.45, s.centre.y + sheetSize.y * 0.45} : s.centre;
      TextTransform(out, corner, 0);
      out << " font-size=\"";
      out.Num(size * kFontPerHeight, 6) << "\" dy=\"0.7em\" font-weight=\"bold\">" << number;
      out << "</text>\n<text ";
      // A sheet 100 high with its centre at 0 has its names at -45, just inside the lower edge.
      TextTransform(out, {s.centre.x, sheetSize.y > 0 ? s.centre.y - sheetSize.y * 0.45 : s.centre.y - size}, 0);
      out << " font-size=\"";
      out.Num(size * 0.35 * kFontPerHeight, 6) << "\" text-anchor=\"middle\">";
      out.Escaped(s.name);
      if (!s.drawingName.empty()) out << " \xE2\x86\x92 ", out.Escaped(s.drawingName);
      if (s.plotted) out << " (plot)";
      out << "</text>\n";
    }
    out << "</g>\n";
  }
  out << "</g>\n";

  // The legend, in the picture's own orientation (y down).
  const double lx = b.maxX + margin + row;
  // The baseline of the current row; each entry moves it down by one row before writing.
  double ly = top + margin + row;
  out << "<g id=\"legend\" font-size=\"";
  out.Num(row * 0.7, 6) << "\"><text x=\"";
  out.Num(lx, 6) << "\" y=\"";
  out.Num(ly, 6) << "\" font-weight=\"bold\">";
  out.Escaped(title) << "</text>\n";
  for (std::size_t layer : shown) {
    ly += row;
    const LayerCounts& c = counts[layer];
    out << "<rect x=\"";
    out.Num(lx, 6) << "\" y=\"";
    out.Num(ly - row * 0.6, 6) << "\" width=\"";
    out.Num(row * 0.7, 6) << "\" height=\"";
    out.Num(row * 0.7, 6) << "\" fill=\"" << LayerColour(layer) << "\"/><text x=\"";
    out.Num(lx + row, 6) << "\" y=\"";
    out.Num(ly, 6) << "\">";
    out.Escaped(d.layers[layer]);
    out << " (" << std::to_string(c.lines) << " lines, " << std::to_string(c.texts) << " texts, "
        << std::to_string(c.insertions) << " blocks)</text>\n";
  }
  if (!d.sheets.empty()) {
    ly += row;
    out << "<text x=\"";
    out.Num(lx, 6) << "\" y=\"";
    out.Num(ly, 6) << "\">- - sheets 1 to " << std::to_string(d.sheets.size()) << " in visiting order</text>\n";
  }
  if (!paper.empty) {
    // Paper space drawn to fit the box, y up like the rest.
    ly += row;
    const double boxLeft = lx, boxTop = ly + row * 0.5;
    // The lower bound avoids a division by zero when all marks stand at one point.
    const double span = std::max({paper.Width(), paper.Height(), 1e-6});
    // A tenth of the box stays free at each side. With a box of 70 and paper space 28 by 14, fit
    // is 56 / 28 = 2.
    const double fit = insetSize * 0.8 / span;
    const double ox = boxLeft + insetSize * 0.1 + (span - paper.Width()) * fit / 2;
    // The lower edge of the centred picture, from which at() subtracts because y points down here.
    // In the same example it lies 7 + 42 = 49 below the top of the box and the upper edge 21,
    // leaving 21 free on both sides.
    const double oy = boxTop + insetSize * 0.1 + (span + paper.Height()) * fit / 2;
    auto at = [&](DrawPoint p) { return DrawPoint{ox + (p.x - paper.minX) * fit, oy - (p.y - paper.minY) * fit}; };
    out << "<text x=\"";
    out.Num(lx, 6) << "\" y=\"";
    out.Num(ly, 6) << "\">Key plan and stamps (paper space)</text>\n<g id=\"paper-space\"><rect class=\"sym\" "
                      "stroke=\"#404040\" x=\"";
    out.Num(boxLeft, 6) << "\" y=\"";
    out.Num(boxTop, 6) << "\" width=\"";
    out.Num(insetSize, 6) << "\" height=\"";
    out.Num(insetSize, 6) << "\"/>\n";
    const double mark = row * 0.25;
    // Goes through all insertions in the drawing's order, as k is compared with keyPlanMark, which
    // is an index into this list.
    for (std::size_t k = 0; k < d.insertions.size(); ++k) {
      const DrawInsertion& ins = d.insertions[k];
      if (!ins.paperSpace) continue;
      const DrawPoint p = at(ins.at);
      out << "<path class=\"sym\" stroke=\"" << LayerColour(ins.layer) << "\" d=\"M";
      out.Num(p.x - mark, 6) << ' ';
      out.Num(p.y, 6) << "h";
      out.Num(2 * mark, 6) << "M";
      out.Num(p.x, 6) << ' ';
      out.Num(p.y - mark, 6) << "v";
      out.Num(2 * mark, 6) << "\"><title>";
      out.Escaped(d.blocks[ins.block]) << "</title></path>\n";
      // A key-plan mark carries its sheet's number, a stamp its text.
      const bool keyPlan =
          ins.sheet >= 0 && d.sheets[static_cast<std::size_t>(ins.sheet)].keyPlanMark == static_cast<std::int32_t>(k);
      out << "<text x=\"";
      out.Num(p.x + mark, 6) << "\" y=\"";
      out.Num(p.y - mark, 6) << "\" font-size=\"";
      out.Num(row * 0.45, 6) << "\">";
      if (keyPlan) {
        // Counted from 1 like the numbers drawn on the sheets, so mark and sheet can be matched.
        out << std::to_string(ins.sheet + 1);
      } else if (ins.attributeCount > 0) {
        out.Escaped(d.Text(d.attributes[ins.firstAttribute]));
      }
      out << "</text>\n";
    }
    out << "</g>\n";
  }
  out << "</g>\n</svg>\n";
  // Hands over what is still in the buffer; without it the end of the document, or all of a small
  // one, would be missing.
  out.Flush();
}

std::string SvgText(const Drawing& drawing, const std::string& title) {
  std::string text;
  // The pieces are views of SvgOut's buffer, which is cleared after the call, so they have to be
  // copied here.
  WriteSvg(drawing, title, [&text](std::string_view piece) { text.append(piece); });
  return text;
}

void WriteSvgFile(const Drawing& drawing, const std::string& title, const std::string& path) {
  AtomicFileWriter file(path);
  WriteSvg(drawing, title, [&file](std::string_view piece) { file.Write(piece); });
  // Reached when the whole document has been written; if WriteSvg throws, there is no Commit.
  file.Commit();
}

}  // namespace tessarin
