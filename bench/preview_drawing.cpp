// The user's drawing in the preview window, offscreen: reading the 80 MB
// drawing of drawing_grid_bench into the outlines the preview paints, against
// the reader alone on the same file (target: the first picture within a
// second of the reader's time), medians of 3; then the first picture of the
// whole drawing, and the slowest frames of zooming and panning, at the whole
// drawing (a picture already made, or one made at a new halving of the zoom)
// and close in (the lines in view drawn anew).
// Usage: preview_drawing [FILE.dxf] (default: drawing_grid_bench's file in the
// temporary folder, made by it at its first run)
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dxf_in/dxf_reader.h"
#include "formats/drawing_underlay.h"
#include "window/preview_window.h"
#include "window_bench.h"

namespace {

using namespace tessarin;

using bench::Median;
using bench::Ms;

// Reads every piece and keeps none: the reader's own time.
class Nothing : public dxf_in::EntitySink {
 public:
  void Take(const dxf_in::Entity&) override {}
};

// The slowest frame after each of a zoom step in and out and a drag, and the
// slowest after the first (a halving of the zoom first seen paints its
// picture once).
struct Frames {
  double slowest = 0, slowestAgain = 0;
};
Frames Slowest(PreviewCanvas* canvas) {
  Frames f;
  for (int k = 0; k < 6; ++k) {
    const auto [zoom, pan] = bench::ZoomAndDrag(canvas, k);
    f.slowest = std::max({f.slowest, zoom, pan});
    if (k >= 2) f.slowestAgain = std::max({f.slowestAgain, zoom, pan});
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenApp app(argc, argv);
  const std::string file =
      argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "tessarin-drawing-grid-80mb.dxf").string();
  if (!std::filesystem::exists(file)) {
    std::fprintf(stderr, "no drawing %s: run drawing_grid_bench once, or name one\n", file.c_str());
    return 1;
  }
  std::vector<double> reader, outlines;
  std::shared_ptr<const UnderlayOutlines> underlay;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer t;
    t.start();
    Nothing nothing;
    dxf_in::ReadOptions options;
    options.pieces = true;
    dxf_in::ReadDrawing(NativePath(file), &nothing, options);
    reader.push_back(Ms(t));
    t.start();
    underlay = std::make_shared<const UnderlayOutlines>(DrawingOutlines(NativePath(file), std::string()));
    outlines.push_back(Ms(t));
  }

  PreviewCanvas canvas;
  canvas.resize(1000, 700);
  canvas.show();
  if (!QTest::qWaitForWindowExposed(&canvas)) return 1;
  canvas.SetDrawing(std::make_shared<const Drawing>());
  QElapsedTimer t;
  t.start();
  canvas.SetUnderlay(underlay);
  canvas.repaint();
  const double first = Ms(t);
  t.start();
  canvas.repaint();
  const double again = Ms(t);
  const Frames whole = Slowest(&canvas);
  canvas.Fit();
  bench::Wheel(&canvas, QPointF(500, 350), 20);
  const Frames close = Slowest(&canvas);

  std::printf("%s: %zu outlines, %zu points after merging\n", file.c_str(), underlay->runs.size(),
              underlay->points.size());
  std::printf("reader alone: median %.0f ms; read into the outlines: median %.0f ms (%.2f x) of 3\n", Median(reader),
              Median(outlines), Median(outlines) / Median(reader));
  std::printf("first picture of the whole drawing: %.0f ms; painted again: %.1f ms\n", first, again);
  std::printf("slowest frame zooming or panning, whole drawing: %.1f ms (%.1f ms once each zoom level is painted)\n",
              whole.slowest, whole.slowestAgain);
  std::printf("slowest frame zooming or panning, close in:      %.1f ms\n", close.slowest);
  return 0;
}
