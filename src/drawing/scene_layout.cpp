/*
 * Works out where a scene's glyph strokes, sheet labels and texts stand, without drawing them.
 * ForEachText passes the drawing's own texts to a visitor first, then the insertions' values, then
 * two labels for each sheet, which it gets from SheetLabelsOf. Nothing is kept between calls, so
 * the same drawing and sizes give the same places.
 */
#include "drawing/scene_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessarin::scene {

// The strokes fill the fixed array from the front: three for the arrow, two for the plain cross,
// six for the framed one, which uses every slot. A glyph with more strokes needs a larger array in
// GlyphStrokes.
GlyphStrokes StrokesOf(Glyph glyph, double c) {
  GlyphStrokes s;
  auto add = [&s](DrawPoint a, DrawPoint b) { s.lines[s.count++] = {a, b}; };
  if (glyph == Glyph::kArrow) {
    add({-kShaft * c, 0}, {0, 0});
    add({0, 0}, {-kHeadLength * c, kHeadWidth * c});
    add({0, 0}, {-kHeadLength * c, -kHeadWidth * c});
    return s;
  }
  add({-c, 0}, {c, 0});
  add({0, -c}, {0, c});
  if (glyph == Glyph::kFramedCross) {
    const double h = c / 2;
    add({-h, -h}, {h, -h});
    add({h, -h}, {h, h});
    add({h, h}, {-h, h});
    add({-h, h}, {-h, -h});
  }
  return s;
}

namespace {

// The number this part of the sheet's shorter side high, the names this part
// of the number's height; both this part of the width and height in from
// their corners; neither wider than this part of the sheet's width.
constexpr double kNumberPerSide = 0.22, kNamesPerNumber = 0.35, kInset = 0.05, kLabelWidth = 0.4;

// Lowers height until chars advances fit in room: 8 characters in a room of 40 get at most 5. An
// empty text keeps its height, which also avoids dividing by zero.
double Fit(double height, std::size_t chars, double room) {
  return chars == 0 ? height : std::min(height, room / (static_cast<double>(chars) * kTextAdvance));
}

}  // namespace

SheetLabels SheetLabelsOf(const DrawSheet& sheet, std::size_t order, double extent, double markSize) {
  SheetLabels l;
  l.numberText = std::to_string(order + 1);
  l.namesText = sheet.name;
  if (!sheet.drawingName.empty()) l.namesText += " -> " + sheet.drawingName;
  if (sheet.plotted) l.namesText += " (plot)";
  l.number.vertical = VerticalAlign::kTop;
  if (!sheet.outlined) {
    l.number.at = sheet.centre;
    l.number.height = extent / 40;
    l.names.at = {sheet.centre.x, sheet.centre.y - l.number.height};
    l.names.height = l.number.height * kNamesPerNumber;
    l.names.horizontal = HorizontalAlign::kCenter;
    return l;
  }
  const double width = std::fabs(sheet.high.x - sheet.low.x), height = std::fabs(sheet.high.y - sheet.low.y);
  // The floors keep the label heights above zero when the outline has no width or height.
  const double side = std::max(std::min(width, height), 1e-6), room = std::max(width, 1e-6) * kLabelWidth;
  const double left = std::min(sheet.low.x, sheet.high.x), right = std::max(sheet.low.x, sheet.high.x);
  const double bottom = std::min(sheet.low.y, sheet.high.y), top = std::max(sheet.low.y, sheet.high.y);
  // Above (below) the reach of a west (east) mark's value at the middle of
  // the side, which is the arrow's value place and its height with
  // descenders from the middle.
  const double markReach = markSize * (kArrowValueBase + kValuePerCross * kTextDescent);
  // The number's capitals and descenders together take 1.35 heights, hence the division. For a
  // sheet 100 high and marks of 10, the reach is 19.1, leaving 25.9 and a rise of about 19.2.
  // Large marks can use up that space, so a fiftieth of the sheet's height is the least kept.
  const double rise = std::max(height * (0.5 - kInset) - markReach, height * 0.02) / (1 + kTextDescent);
  l.number.height = std::min(Fit(side * kNumberPerSide, l.numberText.size(), room), rise);
  l.number.at = {left + width * kInset, top - height * kInset};
  l.names.height = std::min(Fit(side * kNumberPerSide * kNamesPerNumber, l.namesText.size(), room), rise / 1.4);
  // Raised by the descenders' depth, so that they, not the baseline, end at the inset.
  l.names.at = {right - width * kInset, bottom + height * kInset + l.names.height * kTextDescent};
  l.names.horizontal = HorizontalAlign::kRight;
  return l;
}

// The text and value given to visit may live only for that call, so a visitor that keeps them must
// copy them. The insertion is null except for kValue.
void ForEachText(const Drawing& d, CrossSpacing::Sizes sizes, double sheetExtent,
                 const std::function<void(const DrawText& text, std::string_view value, TextRole role,
                                          const DrawInsertion* insertion)>& visit) {
  for (const DrawText& t : d.texts) visit(t, d.Text(t.text), TextRole::kDrawing, nullptr);
  for (const DrawInsertion& ins : d.insertions) {
    // Paper space has its own coordinates, so its values would land at unrelated places in the
    // model.
    if (ins.paperSpace) continue;
    const Glyph glyph = GlyphOf(ins);
    const double size = GlyphSize(glyph, sizes);
    for (std::uint32_t a = 0; a < ins.attributeCount; ++a) {
      visit(PlacedValue(ins, glyph, a, size), d.Text(d.attributes[ins.firstAttribute + a]), TextRole::kValue, &ins);
    }
  }
  for (std::size_t k = 0; k < d.sheets.size(); ++k) {
    const SheetLabels labels = SheetLabelsOf(d.sheets[k], k, sheetExtent, sizes.drawn);
    visit(labels.number, labels.numberText, TextRole::kSheetNumber, nullptr);
    visit(labels.names, labels.namesText, TextRole::kSheetNames, nullptr);
  }
}

}  // namespace tessarin::scene
