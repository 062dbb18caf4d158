// The SVG preview of a 100 x 100 grid with crosses against writing its cross
// script (target: within 3 x): the grid and cross scripts built in memory,
// read back and written as SVG, against the cross script built straight into
// its file as the command line does. Also the parts: reading back, and the
// SVG alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "preview/script_reader.h"
#include "preview/section_preview.h"
#include "preview/svg_writer.h"
#include "scripts/generators.h"

namespace {

using namespace tessarin;

// The sample section's spacing on 100 x 100 cells: 1,920,005 cross lines.
constexpr char kSection[] =
    "[Big]\r\nXo=1650\r\nYo=2550\r\nXd=120\r\nYd=100\r\nXs=20\r\nYs=20\r\nXn=100\r\nYn=100\r\nLayS=AFR11\r\n"
    "LayL=AFR03\r\n";

struct Fixture {
  std::string folder;
  ScriptEnvironment env;
  Fixture() {
    folder = (std::filesystem::temp_directory_path() / "tessarin-preview-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    env = bench::Environment();
    env.folder = folder + "/";
    env.inputFile = folder + "/Tessarin.ini";
    env.section = "Big";
    std::ofstream(env.inputFile, std::ios::binary) << kSection;
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// What the ratio is taken against: the cross script into its file.
void BM_CrossScriptWritten(benchmark::State& state) {
  ScriptEnvironment env = Shared().env;
  env.writeWhileBuilding = true;
  for (auto _ : state) {
    SectionSettings settings;
    std::optional<Script> script = MakeScript(ScriptKind::kCross, settings, env);
    OutputScript(*script, nullptr);
    state.PauseTiming();
    std::filesystem::remove(script->fileName);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CrossScriptWritten)->Unit(benchmark::kMillisecond);

// tessarin-cli preview --kind cross: built, read back, written as SVG.
void PreviewSvg(benchmark::State& state, PreviewKind kind) {
  const std::string out = Shared().folder + "/preview.svg";
  for (auto _ : state) {
    Drawing drawing = PreviewSection(Shared().env, kind);
    WriteSvgFile(drawing, "Big", out);
  }
  state.counters["svg bytes"] = static_cast<double>(std::filesystem::file_size(out));
}
void BM_PreviewSvgCross(benchmark::State& state) { PreviewSvg(state, PreviewKind::kCross); }
void BM_PreviewSvgGridAndCross(benchmark::State& state) { PreviewSvg(state, PreviewKind::kAll); }
BENCHMARK(BM_PreviewSvgCross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewSvgGridAndCross)->Unit(benchmark::kMillisecond);

// The parts of it: reading the cross script back, and the SVG alone.
void BM_ReadBackCross(benchmark::State& state) {
  SectionSettings settings;
  std::optional<Script> script = MakeScript(ScriptKind::kCross, settings, Shared().env);
  for (auto _ : state) {
    Drawing drawing;
    ReadScript(script->lines.Bytes(), script->fileName, drawing);
    benchmark::DoNotOptimize(drawing.insertions.data());
  }
  state.counters["lines"] = static_cast<double>(script->lines.Count());
}
BENCHMARK(BM_ReadBackCross)->Unit(benchmark::kMillisecond);

void BM_SvgOfCross(benchmark::State& state) {
  Drawing drawing = PreviewSection(Shared().env, PreviewKind::kCross);
  const std::string out = Shared().folder + "/only.svg";
  for (auto _ : state) WriteSvgFile(drawing, "Big", out);
}
BENCHMARK(BM_SvgOfCross)->Unit(benchmark::kMillisecond);

}  // namespace
