#pragma once
// What the window benchmarks (their own main, a QApplication) share: times in
// milliseconds and the median of repeated runs.
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

namespace tessarin::bench {

inline double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace tessarin::bench
