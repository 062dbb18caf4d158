#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <string_view>

#include "drawing/drawing.h"

namespace tessarin {

// How every picture of a drawing places what it shows: the glyphs that stand
// in for the blocks, the attribute values beside them, the sheets' labels
// and what each text covers. The SVG picture, the DXF drawing and the preview
// window take these places as they are and only spell them, so that all
// three show one scene. Sizes at scale 1, in drawing units.
namespace scene {

// Text heights are capital heights; a font size of this many times gives them.
inline constexpr double kFontPerHeight = 1.4;

// What a text is taken to cover, against its height: a character's advance,
// wide enough for the wide letters of the fonts CAD programs draw with; the
// rise above the baseline of the tallest letters (the rings and dots of Å, Ä
// and Ö, a font's full ascent); the depth of descenders.
inline constexpr double kTextAdvance = 1.0;
inline constexpr double kTextAscent = 1.0 * kFontPerHeight;
inline constexpr double kTextDescent = 0.35;

// Adds the box of a text of that many characters, turned with it; of one
// left on its baseline, unturned (the values of the crosses).
inline void CoverPlainText(DrawBounds& bounds, DrawPoint at, double height, std::size_t chars) {
  const double h = std::fabs(height);
  bounds.Add({at.x, at.y - h * kTextDescent});
  bounds.Add({at.x + static_cast<double>(chars) * h * kTextAdvance, at.y + h * kTextAscent});
}
inline void CoverText(DrawBounds& bounds, const DrawText& t, std::size_t chars) {
  const double h = std::fabs(t.height), width = static_cast<double>(chars) * h * kTextAdvance;
  // The box from the descenders to the accents, placed by the alignment
  // (which is taken on the capitals, as CAD programs take it).
  const double left = t.horizontal == HorizontalAlign::kLeft     ? 0
                      : t.horizontal == HorizontalAlign::kCenter ? -width / 2
                                                                 : -width;
  const double base = t.vertical == VerticalAlign::kBaseline ? 0
                      : t.vertical == VerticalAlign::kMiddle ? -h / 2
                      : t.vertical == VerticalAlign::kTop    ? -h
                                                             : h * kTextDescent;
  const TextBox b{left, base - h * kTextDescent, left + width, base + h};
  const double top = base + h * kTextAscent;
  if (t.rotation == 0) {
    bounds.Add({t.at.x + b.left, t.at.y + b.bottom});
    bounds.Add({t.at.x + b.right, t.at.y + top});
    return;
  }
  const std::array<DrawPoint, 4> corners{DrawPoint{b.left, b.bottom}, DrawPoint{b.right, b.bottom},
                                         DrawPoint{b.right, top}, DrawPoint{b.left, top}};
  const double angle = t.rotation * std::numbers::pi / 180;
  const double cs = std::cos(angle), sn = std::sin(angle);
  for (DrawPoint c : corners) bounds.Add({t.at.x + c.x * cs - c.y * sn, t.at.y + c.x * sn + c.y * cs});
}

// An attribute value's height against the cross size (the half-width of a
// cross symbol at scale 1).
inline constexpr double kValuePerCross = 0.6;

// What stands in for a block: a plus for the plain cross (the first block
// named), a plus in a square for the others, and an arrow for a sheet's
// neighbour mark, designed facing east: its tip on the insertion point, its
// shaft and value behind it, so a mark turned to face its neighbour lies in
// its own sheet.
enum class Glyph : std::uint8_t { kCross, kFramedCross, kArrow };
inline Glyph GlyphOf(const DrawInsertion& insertion) {
  if (insertion.neighbourMark) return Glyph::kArrow;
  return insertion.block == 0 ? Glyph::kCross : Glyph::kFramedCross;
}
// The size a glyph is drawn at: the arrow as large as the crosses are drawn,
// whatever their scale; the others the cross size, scaled with the insertion.
inline double GlyphSize(Glyph glyph, CrossSpacing::Sizes sizes) {
  return glyph == Glyph::kArrow ? sizes.drawn : sizes.cross;
}

// A glyph's strokes at scale 1 unturned, for a cross size; unused ones are
// zero length (count says how many count).
struct GlyphStrokes {
  std::array<std::pair<DrawPoint, DrawPoint>, 6> lines{};
  std::size_t count = 0;
};
GlyphStrokes StrokesOf(Glyph glyph, double cross);

// A point of the block's own coordinates where the insertion puts it: scaled,
// turned, moved.
inline DrawPoint Placed(const DrawInsertion& ins, DrawPoint local) {
  const double x = local.x * ins.xScale, y = local.y * ins.yScale;
  if (ins.rotation == 0) return {ins.at.x + x, ins.at.y + y};
  const double angle = ins.rotation * std::numbers::pi / 180;
  const double cs = std::cos(angle), sn = std::sin(angle);
  return {ins.at.x + x * cs - y * sn, ins.at.y + x * sn + y * cs};
}

// The arrow, in cross sizes: its shaft's length, its head's length and half
// width; its value below the shaft, ending this far behind the tip (clear of
// the values of a cross standing at the tip, which lie right of it and
// reach 0.8 above and below it), its baseline this far below the shaft.
inline constexpr double kShaft = 2.0, kHeadLength = 0.6, kHeadWidth = 0.3;
inline constexpr double kArrowValueEnd = 1.0, kArrowValueBase = 1.7;

// A cross's values: the first above right of it, the others below.
inline constexpr double kValueRight = 0.25, kValueRise = 0.2;

// The value in that place of the insertion's values (0 first), as the block
// defines it at scale 1 unturned, and where the insertion puts it (its
// height scaled by the Y scale, turned with the insertion).
inline DrawText LocalValue(Glyph glyph, std::size_t place, double c) {
  DrawText t;
  t.height = c * kValuePerCross;
  if (glyph == Glyph::kArrow) {
    t.at = {-kArrowValueEnd * c, -kArrowValueBase * c - t.height * 1.2 * static_cast<double>(place)};
    t.horizontal = HorizontalAlign::kRight;
    return t;
  }
  t.at = {c * kValueRight, place == 0 ? c * kValueRise : -c * kValueRise - t.height * static_cast<double>(place)};
  return t;
}
inline DrawText PlacedValue(const DrawInsertion& ins, Glyph glyph, std::size_t place, double c) {
  DrawText t = LocalValue(glyph, place, c);
  t.at = Placed(ins, t.at);
  t.height *= std::fabs(ins.yScale) > 0 ? std::fabs(ins.yScale) : 1;
  t.rotation = ins.rotation;
  t.layer = ins.layer;
  return t;
}

// A sheet's two labels: its number in visiting order in the upper left
// corner, its names (cell, drawing, plotted) in the lower right, each
// within two fifths of the sheet's width and clear of the values of
// neighbour marks of that size at the middle of the sides. A sheet read
// without its outline has them at its centre, sized by the drawing's extent.
struct SheetLabels {
  DrawText number, names;
  std::string numberText, namesText;
};
SheetLabels SheetLabelsOf(const DrawSheet& sheet, std::size_t order, double extent, double markSize);

// Every text the scene shows in model space, in the order pictures draw
// them: the drawing's own, each insertion's values where the scene puts them,
// the sheets' numbers and names (sized against sheetExtent when a sheet has
// no outline). The SVG, the DXF and the preview each spell these.
enum class TextRole : std::uint8_t { kDrawing, kValue, kSheetNumber, kSheetNames };
void ForEachText(const Drawing& drawing, CrossSpacing::Sizes sizes, double sheetExtent,
                 const std::function<void(const DrawText& text, std::string_view value, TextRole role,
                                          const DrawInsertion* insertion)>& visit);

}  // namespace scene
}  // namespace tessarin
