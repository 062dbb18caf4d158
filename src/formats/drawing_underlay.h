#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// What the underlay draws, for a painter of its own: the outlines as points
// in whole steps of unit from (x0, y0), a 4,000th of the extent, detail
// below a step merged.
struct UnderlayOutlines {
  struct Step {
    std::int32_t x = 0, y = 0;
  };
  struct Run {
    std::uint32_t begin = 0, end = 0;  // in the points
    bool closed = false;
    bool counted = true;  // on the layers LayU selects, else left out
    Step low, high;       // the run's box
  };
  DrawBounds bounds;
  double x0 = 0, y0 = 0, unit = 1;
  std::vector<Step> points;
  std::vector<Run> runs;
};

// Raises the reader's Error for a file that is no readable DXF.
UnderlayOutlines DrawingOutlines(const NativePath& dxf, const std::string& layU);

}  // namespace tessarin
