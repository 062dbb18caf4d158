// The grid on an 80 MB drawing: the fit round its content and the cells of a
// 100 x 100 grid that hold content (target: each within 2 x the reader's own
// time for the file), against the reader alone, in one run.
//
// The drawing is made at the first run by the corpus's tile.py (ezdxf) from
// a real drawing, and kept for later runs:
//   drawing_grid_bench [--benchmark_...] (environment: TESSARIN_BENCH_DXF=FILE to use another drawing,
//   TESSARIN_BENCH_SOURCE=FILE.dxf for the tiles)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dxf_in/dxf_reader.h"
#include "fit/drawing_content.h"
#include "fit/proposals.h"

namespace {

using namespace tessarin;

const NativePath& Drawing() {
  static const NativePath file = [] {
    if (const char* given = getenv("TESSARIN_BENCH_DXF")) return NativePath(given);
    const std::string made = (std::filesystem::temp_directory_path() / "tessarin-drawing-grid-80mb.dxf").string();
    if (!std::filesystem::exists(made)) {
      const char* source = getenv("TESSARIN_BENCH_SOURCE");
      const std::string from = source ? source : TESSARIN_CORPUS "/ezdxf/examples/edgeminer/5_us_states.dxf";
      const std::string command = "/usr/bin/python3 '" TESSARIN_CORPUS "/tile.py' '" + from + "' '" + made +
                                  ".part' 80 >&2 && mv '" + made + ".part' '" + made + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "tile.py failed: %s\n", command.c_str());
    }
    return NativePath(made);
  }();
  return file;
}

// The content's extent, and a section of 100 x 100 cells that names them.
const dxf_in::Box& Extent() {
  static const dxf_in::Box box = fit::ReadDrawingContent(Drawing(), SectionSettings{}, false).extent;
  return box;
}

const SectionSettings& Section100() {
  static const SectionSettings s = [] {
    SectionSettings grid;
    grid.Xd = grid.Yd = 1;
    grid.Xn = grid.Yn = 100;
    grid.PrefixC = "R";
    grid.Labels = "XY";
    for (int i = 0; i < 100; ++i) grid.Xl += static_cast<char>(33 + i), grid.Yl += static_cast<char>(33 + i);
    return grid;
  }();
  return s;
}

// 100 x 100 cells over the extent. The drawing's units are small (its cells
// would be a few units wide), so the cells are laid as the collector takes
// them, not as whole units of a section.
fit::Grid Grid100() {
  const dxf_in::Box& e = Extent();
  return {
      .xo = e.xmin, .yo = e.ymin, .xd = (e.xmax - e.xmin) / 100, .yd = (e.ymax - e.ymin) / 100, .xn = 100, .yn = 100};
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(Drawing().Spelling())));
}

// The reader's own time: the file read, every entity handed to no sink.
void BM_ReaderAlone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(dxf_in::ReadDrawing(Drawing(), nullptr).modelEntities);
  SetBytes(state);
}
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader with the flattened pieces asked for, into a sink that does nothing.
void BM_ReaderWithPieces(benchmark::State& state) {
  struct Nothing : dxf_in::EntitySink {
    std::size_t n = 0;
    void Take(const dxf_in::Entity& e) override { n += e.pieces.size(); }
  } sink;
  dxf_in::ReadOptions options;
  options.pieces = true;
  for (auto _ : state) benchmark::DoNotOptimize(dxf_in::ReadDrawing(Drawing(), &sink, options).modelEntities);
  SetBytes(state);
}
BENCHMARK(BM_ReaderWithPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

// tessarin-cli fit: the counted content's extent and the grid round it.
void BM_FitGrid(benchmark::State& state) {
  SectionSettings s;
  s.Xd = s.Yd = 1;
  for (auto _ : state) {
    const fit::DrawingContent content = fit::ReadDrawingContent(Drawing(), s, false);
    benchmark::DoNotOptimize(fit::FitGrid(content.extent, s).Xn);
  }
  SetBytes(state);
}
BENCHMARK(BM_FitGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// tessarin-cli sheets: the cells of the 100 x 100 grid that hold content and
// the NrUrval naming them.
void BM_ContentSheets100(benchmark::State& state) {
  const fit::Grid grid = Grid100();
  std::size_t cells = 0;
  for (auto _ : state) {
    fit::ContentCollector collector(grid);
    dxf_in::ReadOptions options;
    options.pieces = true;
    const dxf_in::DrawingInfo info = dxf_in::ReadDrawing(Drawing(), &collector, options);
    const dxf_in::LayerPattern every;
    const fit::DrawingContent content =
        collector.Result(info.layers, [&](std::string_view layer) { return every.Selects(layer); });
    cells = content.cells.size();
    benchmark::DoNotOptimize(fit::ProposeSelection(Section100(), content.cells).text.size());
  }
  state.counters["cells"] = static_cast<double>(cells);
  SetBytes(state);
}
BENCHMARK(BM_ContentSheets100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
