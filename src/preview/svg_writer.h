#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "preview/drawing.h"

namespace tessarin {

// The drawing as an SVG picture (UTF-8), handed to sink in pieces of about a
// megabyte. The coordinates are the drawing's own, y up (one group turns the
// picture the right way up). Every layer is a group named after it
// (id, inkscape:label and a <title>) with a colour of its own; a legend of
// the layers stands right of the drawing. Blocks are shared <symbol>s that
// each insertion <use>s, with its attribute values beside it; an insertion's
// values are left out when the insertion before it stood at the same point
// with the same values (a border block over its cross), as they would be
// drawn over each other. A sheet script's sheets are outlined and numbered in
// the order it visits them, and their key-plan marks carry the same numbers.
// title heads the legend.
void WriteSvg(const Drawing& drawing, const std::string& title, const std::function<void(std::string_view)>& sink);

// The whole picture as one text.
std::string SvgText(const Drawing& drawing, const std::string& title);

// Written to path safely (a temporary file renamed over it); Error as
// WriteFileAtomically raises.
void WriteSvgFile(const Drawing& drawing, const std::string& title, const std::string& path);

// The colour of the layer with that index, as "#rrggbb".
std::string LayerColour(std::size_t layer);

// The half-width of a cross symbol at scale 1: a fifth of the smallest
// spacing of the insertion points (the blocks' own sizes are not in the
// script), or a two-hundredth of the drawing's extent without one.
double CrossSize(const Drawing& drawing);

}  // namespace tessarin
