#include "fit/drawing_content.h"

#include "uLib/cp1252.h"

namespace tessarin::fit {

DrawingContent ReadDrawingContent(const NativePath& dxf, const SectionSettings& settings, bool cells) {
  ContentCollector collector(cells ? Grid::Of(settings) : Grid{});
  dxf_in::ReadOptions options;
  options.pieces = true;
  const dxf_in::DrawingInfo info = dxf_in::ReadDrawing(dxf, &collector, options);
  // The drawing's layer names are UTF-8, the input file's pattern code page 1252.
  const dxf_in::LayerPattern pattern(Cp1252ToUtf8(settings.LayU));
  return collector.Result(info.layers, [&](std::string_view layer) { return pattern.Selects(layer); });
}

}  // namespace tessarin::fit
