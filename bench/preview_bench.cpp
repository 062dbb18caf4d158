// The SVG preview of a 100 x 100 grid with crosses against writing its cross
// script (target: within 3 x): the scripts built and read back piece by piece
// as they are built, the SVG written to a file, against the cross script built
// straight into its file as the command line does. Also the parts: the
// reading alone, into a drawing, into the picture, and the SVG alone. And
// large sections: the time the window's preview takes to refuse a grid of
// 2,000 x 2,000 cells (its crosses are too large a script), and the peak
// memory of the window's preview of the largest it draws.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>

#include "bench_support.h"
#include "checks/input_check.h"
#include "drawing/script_reader.h"
#include "formats/section_preview.h"
#include "formats/svg_writer.h"
#include "scripts/generators.h"
#include "uLib/error.h"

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
    std::ofstream(env.inputFile.Spelling(), std::ios::binary) << kSection;
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The preview window's findings list: the checks of the section as the
// window asks for them on each redraw (nothing built or written).
void BM_FindingsOfSection(benchmark::State& state) {
  CheckRequest request;
  request.inputFile = Shared().env.inputFile;
  request.section = "Big";
  request.sectionGiven = true;
  std::size_t findings = 0;
  for (auto _ : state) findings = CheckInput(request).size();
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_FindingsOfSection)->Unit(benchmark::kMillisecond);

// What the ratio is taken against: the cross script into its file.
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

// tessarin-cli preview --kind cross: built, read back, written as SVG.
void PreviewSvg(benchmark::State& state, PreviewKind kind) {
  const std::string out = Shared().folder + "/preview.svg";
  for (auto _ : state) {
    WriteSectionSvg(Shared().env, kind, "Big", out);
    // As for the script: a new file each time (replacing one costs the file
    // system more than writing it).
    state.PauseTiming();
    state.counters["svg bytes"] = static_cast<double>(std::filesystem::file_size(out));
    std::filesystem::remove(out);
    state.ResumeTiming();
  }
}
void BM_PreviewSvgCross(benchmark::State& state) { PreviewSvg(state, PreviewKind::kCross); }
void BM_PreviewSvgGridAndCross(benchmark::State& state) { PreviewSvg(state, PreviewKind::kAll); }
BENCHMARK(BM_PreviewSvgCross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewSvgGridAndCross)->Unit(benchmark::kMillisecond);

// The parts of it: reading the cross script back, and the SVG alone.
// A receiver that keeps nothing: the reading alone.
class Nothing final : public DrawingReceiver {
 public:
  Drawing& Model() override { return model_; }
  void AddLine(const DrawLine&) override {}
  void AddText(const DrawText&, std::string_view) override {}
  std::int32_t AddInsertion(const DrawInsertion&, std::span<const std::string_view> values) override {
    benchmark::DoNotOptimize(values.data());
    return -1;
  }

 private:
  Drawing model_;
};

// The cross script kept in memory, read back: into nothing, into a drawing
// (as the window does), into the SVG picture without writing it.
template <typename Receiver>
void ReadBack(benchmark::State& state) {
  SectionSettings settings;
  ScriptEnvironment env = Shared().env;
  std::optional<Script> script = MakeScript(ScriptKind::kCross, settings, env, KeptLines{false});
  for (auto _ : state) {
    Drawing drawing;
    std::unique_ptr<DrawingReceiver> receiver;
    if constexpr (std::is_same_v<Receiver, DrawingKeeper>) {
      receiver = std::make_unique<DrawingKeeper>(drawing);
    } else {
      receiver = std::make_unique<Receiver>();
    }
    ScriptReader reader(script->fileName.Spelling(), *receiver);
    reader.Feed(script->lines.Bytes());
    reader.Finish();
    benchmark::DoNotOptimize(receiver.get());
  }
  state.counters["lines"] = static_cast<double>(script->lines.Count());
}
void BM_ReadBackCross(benchmark::State& state) { ReadBack<Nothing>(state); }
void BM_ReadBackCrossIntoDrawing(benchmark::State& state) { ReadBack<DrawingKeeper>(state); }
void BM_ReadBackCrossIntoSvg(benchmark::State& state) { ReadBack<SvgPicture>(state); }
BENCHMARK(BM_ReadBackCross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBackCrossIntoDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBackCrossIntoSvg)->Unit(benchmark::kMillisecond);

// The cross script built and handed over in pieces, read into nothing: the
// generator and the reader without the picture.
void BM_CrossScriptReadWhileBuilt(benchmark::State& state) {
  for (auto _ : state) {
    Nothing nothing;
    ReadSection(Shared().env, PreviewKind::kCross, nothing);
  }
}
BENCHMARK(BM_CrossScriptReadWhileBuilt)->Unit(benchmark::kMillisecond);

// The picture's writing alone, from a drawing kept (as `preview --script` and
// the tests make it).
void BM_SvgOfCross(benchmark::State& state) {
  Drawing drawing = PreviewSection(Shared().env, PreviewKind::kCross);
  const std::string out = Shared().folder + "/only.svg";
  for (auto _ : state) {
    WriteSvgFile(drawing, "Big", out);
    state.PauseTiming();
    std::filesystem::remove(out);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SvgOfCross)->Unit(benchmark::kMillisecond);

// A section of n x n cells written as a file of its own.
ScriptEnvironment LargeSection(const std::string& name, int n, int crossSpacing) {
  ScriptEnvironment env = Shared().env;
  env.inputFile = Shared().folder + "/" + name + ".ini";
  env.section = name;
  std::ofstream(env.inputFile.Spelling(), std::ios::binary)
      << "[" << name << "]\r\nXo=0\r\nYo=0\r\nXd=100\r\nYd=100\r\nXs=" << crossSpacing << "\r\nYs=" << crossSpacing
      << "\r\nXn=" << n << "\r\nYn=" << n << "\r\n";
  return env;
}

// The window's preview of 2,000 x 2,000 cells: refused from the scripts'
// sizes before a line is built (it built the grid's 32 million lines first,
// 15 s and 4 GB, before the cross script was refused).
void BM_PreviewRefusal2000(benchmark::State& state) {
  const ScriptEnvironment env = LargeSection("Huge", 2000, 20);
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(PreviewSection(env, PreviewKind::kAll));
      state.SkipWithError("not refused");
      return;
    } catch (const Error&) {
    }
  }
}
BENCHMARK(BM_PreviewRefusal2000)->Unit(benchmark::kMillisecond);

// The peak memory of the window's preview of 400 x 400 cells (the grid and
// the sheet script, 3.4 million lines, near the kMaxPreviewLines a preview
// draws), in a process of its own, so that its peak is its own; limit_MB is
// that peak at kMaxPreviewLines lines.
void BM_PreviewPeakMemory(benchmark::State& state) {
  const ScriptEnvironment env = LargeSection("Large", 400, 0);
  const std::uint64_t lines = PreviewLines(LoadPreviewParts(env, PreviewKind::kAll));
  long peakKb = 0;
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      const Drawing drawing = PreviewSection(env, PreviewKind::kAll);
      _exit(drawing.lines.empty() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the preview failed");
      return;
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    peakKb = usage.ru_maxrss;
  }
  state.counters["script_lines"] = static_cast<double>(lines);
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
  state.counters["peak_bytes/line"] = static_cast<double>(peakKb) * 1024 / static_cast<double>(lines);
  state.counters["limit_MB"] =
      static_cast<double>(peakKb) / 1024 * static_cast<double>(kMaxPreviewLines) / static_cast<double>(lines);
}
BENCHMARK(BM_PreviewPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
