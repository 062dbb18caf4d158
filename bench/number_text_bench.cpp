// Values per second of FormatNumber in its two forms: coordinates (255, 0)
// and labels with a fixed count of decimals (k, k).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "uLib/number_text.h"

namespace {

std::vector<double> Coordinates() {
  // What the scripts write: whole coordinates, halves, and sums with the
  // corner inset (x.1665) across a large grid.
  std::mt19937_64 random(7);
  // The fixed seed gives the same cells on each run with the same standard library, so timings
  // compare. Cells 0 to 300 put base between 1650 and 37650.
  std::uniform_int_distribution<int> cell(0, 300);
  std::vector<double> values(4096);
  for (std::size_t i = 0; i < values.size(); ++i) {
    long double base = 1650.0L + cell(random) * 120;
    // The sum is formed in long double and rounded to double once: cell 1 gives 1770, 1830.5,
    // 1770.1665 or 1769.8335, by the case taken.
    switch (i % 4) {
      case 0: values[i] = static_cast<double>(base); break;
      case 1: values[i] = static_cast<double>(base + 60.5L); break;
      case 2: values[i] = static_cast<double>(base + 0.1665L); break;
      default: values[i] = static_cast<double>(base - 0.1665L); break;
    }
  }
  return values;
}

void FormatBench(benchmark::State& state, std::uint8_t maxDecimals, std::uint8_t minDecimals, double divisor) {
  std::vector<double> values = Coordinates();
  // Divided before the timed loop, so that the division isn't measured.
  for (double& v : values) v /= divisor;
  char buf[tessarin::kMaxNumberText];
  std::size_t i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The mask wraps the index from 4095 to 0; it works only while Coordinates() returns exactly
    // 4096 values, a power of two.
    char* end = tessarin::FormatNumberTo(buf, values[i++ & 4095], maxDecimals, minDecimals);
    bytes += static_cast<std::size_t>(end - buf);
    // Keeps the compiler from dropping the written text, of which only the length is used.
    benchmark::DoNotOptimize(buf);
  }
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

void BM_FormatCoordinate(benchmark::State& state) { FormatBench(state, 255, 0, 1); }
// The divisor 1000 turns 1770 into 1.77 and 1830.5 into 1.8305, so some values need rounding to
// two decimals.
void BM_FormatLabelTwoDecimals(benchmark::State& state) { FormatBench(state, 2, 2, 1000); }
void BM_FormatLabelNoDecimals(benchmark::State& state) { FormatBench(state, 0, 0, 1); }

void BM_ParseNumber(benchmark::State& state) {
  const char* texts[] = {"0.5", "24", "0,25", "1.75", "abc", "12.5"};
  std::size_t i = 0;
  // The 6 must match the number of texts, or the index leaves the array.
  for (auto _ : state) benchmark::DoNotOptimize(tessarin::ParseNumber(texts[i++ % 6], 1));
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FormatCoordinate);
BENCHMARK(BM_FormatLabelTwoDecimals);
BENCHMARK(BM_FormatLabelNoDecimals);
BENCHMARK(BM_ParseNumber);

}  // namespace
