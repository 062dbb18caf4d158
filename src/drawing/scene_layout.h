#pragma once
#include <array>
#include <cstddef>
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

// Adds the box of a text of that many characters, turned with it.
void CoverText(DrawBounds& bounds, const DrawText& text, std::size_t chars);

// An attribute value's height against the cross size (the half-width of a
// cross symbol at scale 1).
inline constexpr double kValuePerCross = 0.6;

// What stands in for a block: a plus for the plain cross (the first block
// named), a plus in a square for the others, and an arrow for a sheet's
// neighbour mark, designed facing east: its tip on the insertion point, its
// shaft and value behind it, so a mark turned to face its neighbour lies in
// its own sheet.
enum class Glyph : std::uint8_t { kCross, kFramedCross, kArrow };
Glyph GlyphOf(const DrawInsertion& insertion);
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
DrawPoint Placed(const DrawInsertion& insertion, DrawPoint local);

// The value in that place of the insertion's values (0 first), as the block
// defines it at scale 1 unturned, and where the insertion puts it (its
// height scaled by the Y scale, turned with the insertion).
DrawText LocalValue(Glyph glyph, std::size_t place, double cross);
DrawText PlacedValue(const DrawInsertion& insertion, Glyph glyph, std::size_t place, double cross);

// The glyph's strokes and its values' boxes, placed.
void CoverInsertion(DrawBounds& bounds, const DrawInsertion& insertion, double cross,
                    std::span<const std::string_view> values);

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

}  // namespace scene
}  // namespace tessarin
