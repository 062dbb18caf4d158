#pragma once
#include <algorithm>
#include <cstddef>

#include "drawing/drawing.h"

namespace tessarin {

// How a picture of a drawing is laid out, shared by the SVG writer and the
// preview window so that both show a drawing alike. Sizes at scale 1.
namespace picture_layout {

// Text heights are capital heights; a font size of this many times gives them.
inline constexpr double kFontPerHeight = 1.4;

// An attribute value's height, against the cross size (the half-width of a
// cross symbol, CrossSize).
inline constexpr double kValuePerCross = 0.6;
// The values start this many cross sizes right of the insertion point; the
// first stands this many above it, the others hang below as far.
inline constexpr double kValueRight = 0.25;
inline constexpr double kValueRise = 0.2;

// A sheet's number: this part of the sheet's shorter side high, in its upper
// left corner this part of its width and height from its centre.
inline constexpr double kSheetNumberPerSide = 0.22;
inline constexpr double kSheetNumberCorner = 0.45;
// The sheet's names along its foot, this part of the number's height, on a
// baseline this part of its height below its centre.
inline constexpr double kSheetNamesPerNumber = 0.35;
inline constexpr double kSheetNamesFoot = 0.45;

// A character's advance against its text's height, wide enough for the wide
// letters of the fonts CAD programs draw with, and the depth of descenders:
// what a text is taken to cover.
inline constexpr double kTextAdvance = 1.0;
inline constexpr double kTextDescent = 0.35;

// Where an attribute value's insertion point stands against its block's,
// at scale 1 unturned: the first above right of the cross, the others below.
inline DrawPoint ValueOffset(std::size_t place, double cross) {
  const double height = cross * kValuePerCross;
  return {cross * kValueRight,
          place == 0 ? cross * kValueRise : -cross * kValueRise - height * static_cast<double>(place)};
}

// The heights of a sheet's number and names: as large as the layout says,
// but never wider than nine tenths of the sheet.
struct SheetLabelHeights {
  double number = 0;
  double names = 0;
};
inline SheetLabelHeights SheetLabels(DrawPoint sheet, std::size_t numberChars, std::size_t nameChars) {
  const double side = std::max(std::min(sheet.x, sheet.y), 1e-6);
  const double room = std::max(sheet.x, 1e-6) * 0.9;
  auto fit = [room](double height, std::size_t chars) {
    return chars == 0 ? height : std::min(height, room / (static_cast<double>(chars) * kTextAdvance));
  };
  SheetLabelHeights h;
  h.number = fit(side * kSheetNumberPerSide, numberChars);
  h.names = fit(side * kSheetNumberPerSide * kSheetNamesPerNumber, nameChars);
  return h;
}

}  // namespace picture_layout
}  // namespace tessarin
