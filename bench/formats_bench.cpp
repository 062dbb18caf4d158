// The open formats of a 100 x 100 grid: the GeoJSON sheet index of its 10,000
// sheets (target: under 50 ms), and the DXF drawing of its cross script in
// process (the whole-process ratio against tessarin-cli cross is taken by
// cli_end_to_end), against the cross script built straight into its file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "formats/dxf_writer.h"
#include "formats/sheet_index.h"
#include "scripts/generators.h"

namespace {

using namespace tessarin;

// The sample section's spacing on 100 x 100 cells, every cell a sheet.
constexpr char kSection[] =
    "[Big]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\nXn=100\r\nYn=100\r\nLayS=AFR11\r\n"
    "LayL=AFR03\r\nDwgPrefix=R0-11-\r\nDwgSuffix=(A3)\r\n";

struct Fixture {
  std::string folder;
  ScriptEnvironment env;
  Fixture() {
    folder = (std::filesystem::temp_directory_path() / "tessarin-formats-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    env = bench::Environment();
    env.folder = folder + "/";
    env.inputFile = folder + "/Tessarin.ini";
    env.section = "Big";
    std::ofstream(env.inputFile.Spelling(), std::ios::binary) << kSection;
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_SheetIndex100(benchmark::State& state) {
  const std::string path = Shared().folder + "/index.geojson";
  for (auto _ : state) WriteSheetIndex(Shared().env, "EPSG:3006", path);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_SheetIndex100)->Unit(benchmark::kMillisecond);

void BM_CrossScriptWritten(benchmark::State& state) {
  ScriptEnvironment env = Shared().env;
  for (auto _ : state) {
    SectionSettings settings;
    std::optional<Script> script = MakeScript(ScriptKind::kCross, settings, env, FileLines{});
    OutputScript(*script, nullptr);
    state.PauseTiming();
    std::filesystem::remove(script->fileName.Spelling());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CrossScriptWritten)->Unit(benchmark::kMillisecond);

void BM_DxfCross100(benchmark::State& state) {
  const std::string path = Shared().folder + "/cross.dxf";
  for (auto _ : state) {
    WriteSectionDxf(Shared().env, PreviewKind::kCross, path);
    state.PauseTiming();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DxfCross100)->Unit(benchmark::kMillisecond);

}  // namespace
