#pragma once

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

}  // namespace picture_layout
}  // namespace tessarin
