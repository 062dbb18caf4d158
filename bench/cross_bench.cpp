// Lines and bytes per second of the coordinate-cross script for a 100 x 100
// grid with the sample section's spacing (1,920,005 lines): the whole build
// behind one button press, header included.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include <optional>
#include <string>

#include "bench_support.h"
#include "scripts/generators.h"

namespace {

tessarin::SectionSettings LargeGrid(bool metres) {
  tessarin::SectionSettings s;
  s.Xo = 1650;
  s.Yo = 2550;
  s.Xd = 120;
  s.Yd = 100;
  s.Xs = 20;
  s.Ys = 20;
  s.Xn = 100;
  s.Yn = 100;
  // Texts are moved in whole: g++ 12 warns falsely (-Wrestrict) on assigning short literals.
  s.RotS = std::string("0");
  s.LayS = std::string("AFR11");
  s.LayT = std::string("0");
  s.SkalaS = s.SkalaT = std::string("1");
  s.PrefixSX = std::string("X=");
  s.PrefixSY = std::string("Y=");
  s.KK = std::string("KK");
  s.KKLB = std::string("KKLB");
  s.KKLT = std::string("KKLT");
  s.KKRB = std::string("KKRB");
  s.KKRT = std::string("KKRT");
  s.DivS = metres ? 1000 : 1;
  s.DecS = metres ? 3 : 0;
  return s;
}

using tessarin::bench::KeptBench;
using tessarin::bench::WrittenBench;

void CrossBench(benchmark::State& state, bool metres) {
  KeptBench(state, LargeGrid(metres),
            [](tessarin::SectionSettings& settings, const tessarin::ScriptEnvironment& env,
               const tessarin::ScriptOutput& output) { return *tessarin::BuildCrossScript(settings, env, output); });
}

// The sample section's labels: whole drawing units.
void BM_CrossScript100(benchmark::State& state) { CrossBench(state, false); }
// Labels in thousands with three decimals (DivS 1000, DecS 3).
void BM_CrossScript100Metres(benchmark::State& state) { CrossBench(state, true); }

BENCHMARK(BM_CrossScript100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossScript100Metres)->Unit(benchmark::kMillisecond);

// The same built straight into its file, as the command line does:
// generation and the write together, no buffer of the script's size.
void BM_CrossScript100Written(benchmark::State& state) {
  WrittenBench(state, LargeGrid(false),
               [](tessarin::SectionSettings& settings, const tessarin::ScriptEnvironment& env,
                  const tessarin::ScriptOutput& output) { return *tessarin::BuildCrossScript(settings, env, output); });
}
BENCHMARK(BM_CrossScript100Written)->Unit(benchmark::kMillisecond);

}  // namespace
