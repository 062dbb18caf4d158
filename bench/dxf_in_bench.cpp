// The reader of the user's drawing in process: ReadDrawing over a large
// drawing with many kinds of entity (its extents, as tessarin-cli drawing
// makes them; and with every entity's flattened pieces handed to a sink, as
// the grid's fit asks for them), against reading the same file's bytes into
// a buffer and nothing more.
//
// The drawing is made at the start by the corpus's tile.py (about 80 MB, or
// TESSARIN_DXF_MEGABYTES) in a temporary folder and removed at the end;
// TESSARIN_BENCH_DXF names a drawing of one's own to read in its place.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dxf_in/dxf_reader.h"
#include "tiled_drawing.h"

namespace {

namespace dxf = tessarin::dxf_in;

std::string drawing;
std::string temporaryFolder;

void Counters(benchmark::State& state) {
  const auto bytes = static_cast<double>(std::filesystem::file_size(drawing));
  state.counters["MB"] = bytes / 1e6;
  state.counters["bytes/s"] =
      benchmark::Counter(bytes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor: the file's bytes read through a 1 MB buffer, as cp reads them.
void BM_PlainRead(benchmark::State& state) {
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    const int fd = open(drawing.c_str(), O_RDONLY);
    std::size_t total = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
    close(fd);
    benchmark::DoNotOptimize(total);
  }
  Counters(state);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// Model space's extents, no sink: what tessarin-cli drawing does.
void BM_ReadDrawingExtents(benchmark::State& state) {
  std::size_t entities = 0;
  for (auto _ : state) {
    const dxf::DrawingInfo info = dxf::ReadDrawing(drawing, nullptr);
    entities = info.modelEntities;
    benchmark::DoNotOptimize(info.modelExtents.xmax);
  }
  Counters(state);
  state.counters["entities"] = static_cast<double>(entities);
}
BENCHMARK(BM_ReadDrawingExtents)->Unit(benchmark::kMillisecond);

class CountingSink : public dxf::EntitySink {
 public:
  void Take(const dxf::Entity& entity) override {
    for (const auto& piece : entity.pieces) points += piece.points.size();
  }
  std::size_t points = 0;
};

// Every entity's box and flattened pieces handed to a sink.
void BM_ReadDrawingPieces(benchmark::State& state) {
  dxf::ReadOptions options;
  options.pieces = true;
  std::size_t points = 0;
  for (auto _ : state) {
    CountingSink sink;
    dxf::ReadDrawing(drawing, &sink, options);
    points = sink.points;
  }
  Counters(state);
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ReadDrawingPieces)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (const char* own = std::getenv("TESSARIN_BENCH_DXF"); own != nullptr && *own != '\0') {
    drawing = own;
  } else {
    temporaryFolder = (std::filesystem::temp_directory_path() / "tessarin-dxf-bench-XXXXXX").string();
    if (mkdtemp(temporaryFolder.data()) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    const char* size = std::getenv("TESSARIN_DXF_MEGABYTES");
    drawing = temporaryFolder + "/drawing.dxf";
    tessarin::bench::MakeDrawing(temporaryFolder, drawing, size != nullptr ? std::atof(size) : 80);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!temporaryFolder.empty()) std::filesystem::remove_all(temporaryFolder);
  return 0;
}
