// Lines and bytes per second of the grid script for a 300 x 300 grid
// (722,419 lines): the whole build behind one button press, header included.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include <string>

#include "bench_support.h"
#include "scripts/generators.h"

namespace {

tessarin::SectionSettings LargeGrid(bool upright) {
  tessarin::SectionSettings s;
  s.Xo = 1650;
  s.Yo = 2550;
  s.Xd = 120;
  s.Yd = 100;
  s.Xn = 300;
  s.Yn = 300;
  // Completed labels as a load gives them: 35 characters, then "?".
  const std::string labels = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  s.Xl = labels + std::string(300 - labels.size(), '?');
  s.Yl = s.Xl;
  // Texts are moved in whole: g++ 12 warns falsely (-Wrestrict) on assigning short literals.
  s.Labels = std::string("XY");
  s.LayL = std::string("AFR03");
  s.LayC = std::string("AFR05T-C");
  s.LayB = std::string("AFR05T-B");
  s.LayK = std::string("AFR05T-K");
  s.LayH = std::string("AFR05T-H");
  s.LayR = std::string("AFR05T-R");
  s.TextC = std::string("5");
  s.TextB = std::string("35");
  s.TextK = std::string("0.7");
  s.TextH = std::string("0.5");
  s.TextR = std::string("24");
  s.RotC = std::string("0");
  s.RotK = s.RotH = s.RotR = std::string(upright ? "0" : "90");
  s.PrefixC = s.PrefixH = std::string("R");
  s.PrefixK = std::string("KONNEKTIONSLINJE");
  s.DivK = upright ? 1 : 1000;
  s.DecK = upright ? 0 : 3;
  return s;
}

using tessarin::bench::KeptBench;
using tessarin::bench::WrittenBench;

void GridBench(benchmark::State& state, bool upright) {
  KeptBench(state, LargeGrid(upright),
            [](tessarin::SectionSettings& settings, const tessarin::ScriptEnvironment& env,
               const tessarin::ScriptOutput& output) { return tessarin::BuildGridScript(settings, env, output); });
}

// The sample section's layout: upright texts, whole-number labels.
void BM_GridScript300Upright(benchmark::State& state) { GridBench(state, true); }
// Turned texts and labels with three decimals (DivK 1000).
void BM_GridScript300Turned(benchmark::State& state) { GridBench(state, false); }

BENCHMARK(BM_GridScript300Upright)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridScript300Turned)->Unit(benchmark::kMillisecond);

// The upright grid built straight into its file, as the command line does:
// generation and the write together, no buffer of the script's size.
void BM_GridScript300Written(benchmark::State& state) {
  WrittenBench(state, LargeGrid(true),
               [](tessarin::SectionSettings& settings, const tessarin::ScriptEnvironment& env,
                  const tessarin::ScriptOutput& output) { return tessarin::BuildGridScript(settings, env, output); });
}
BENCHMARK(BM_GridScript300Written)->Unit(benchmark::kMillisecond);

}  // namespace
