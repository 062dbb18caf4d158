#pragma once
#include <string>

#include "drawing/drawing.h"
#include "platform/native_path.h"

namespace tessarin {

// The user's drawing under a picture's grid: its model space as SVG paths in
// the drawing's coordinates (y up), in a quiet colour, what lies on the
// layers layU (AutoCAD's wildcards, code page 1252) leaves out fainter still;
// layers that are off or frozen are not drawn, as the CAD program shows them.
// Detail finer than a 4,000th of the drawing's extent is merged, so that a
// drawing of millions of entities still gives a picture a browser opens.
struct Underlay {
  std::string svg;    // one <g> element, or empty for a drawing with nothing to show
  DrawBounds bounds;  // of what it draws
};

// Raises the reader's Error for a file that is no readable DXF.
Underlay DrawingUnderlay(const NativePath& dxf, const std::string& layU);

}  // namespace tessarin
