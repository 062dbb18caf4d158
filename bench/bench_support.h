#pragma once
// What the generator benchmarks share: a fixed environment and the run that
// builds a script straight into its file, as the command line does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "scripts/generators.h"

namespace tessarin::bench {

inline ScriptEnvironment Environment() {
  ScriptEnvironment env;
  env.folder = "/tmp/";
  env.section = "";  // the record is used as it stands: no file is read
  env.clock = [] { return DateTime{2024, 3, 5, 14, 7, 9}; };
  env.dateTimeText = [](const DateTime&) { return std::string("2024-03-05 14:07:09"); };
  env.userName = [] { return std::string("bench"); };
  env.fileDescription = "Skapa autocad script f\xF6r rutn\xE4t";
  env.fileVersion = "0.10.0.9";
  return env;
}

// The script kept in memory, as the window builds it.
inline void KeptBench(
    benchmark::State& state, const SectionSettings& grid,
    const std::function<Script(SectionSettings&, const ScriptEnvironment&, const ScriptOutput&)>& build) {
  const ScriptEnvironment env = Environment();
  std::size_t lines = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    SectionSettings settings = grid;
    Script script = build(settings, env, KeptLines{});
    lines += script.lines.Count();
    bytes += script.lines.Bytes().size();
    benchmark::DoNotOptimize(script.lines.Bytes().data());
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
  state.counters["lines"] = static_cast<double>(lines / state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes / state.iterations());
}

// Generation and the write together, no buffer of the script's size; a new
// file each time, as on a first press.
inline void WrittenBench(
    benchmark::State& state, const SectionSettings& grid,
    const std::function<Script(SectionSettings&, const ScriptEnvironment&, const ScriptOutput&)>& build) {
  std::string folder = (std::filesystem::temp_directory_path() / "tessarin-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ScriptEnvironment env = Environment();
  env.folder = folder + "/";
  std::size_t lines = 0;
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    SectionSettings settings = grid;
    Script script = build(settings, env, FileLines{});
    OutputScript(script, nullptr);
    lines += script.Sink().Count();
    state.PauseTiming();
    bytes += std::filesystem::file_size(script.fileName.Spelling());
    std::filesystem::remove(script.fileName.Spelling());
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

}  // namespace tessarin::bench
