#pragma once
#include <cstdint>
#include <functional>
#include <utility>

namespace tessarin {

// When a long build shows how far it has come, and what: nothing for the
// first half second (most builds are over by then), then at most ten times a
// second the share of its lines made, in percent (never 100 before the end).
// The clock and the showing are the caller's: the window's dialog, the
// command line's line on a terminal.
class ProgressReport {
 public:
  static constexpr double kFirstAfter = 0.5;  // seconds
  static constexpr double kEvery = 0.1;

  // clock: seconds from any fixed start. show: the percent to show.
  ProgressReport(std::function<double()> clock, std::function<void(int percent)> show)
      : clock_(std::move(clock)), show_(std::move(show)), start_(clock_()) {}

  // As ScriptEnvironment::progress is called.
  void operator()(std::uint64_t lines, std::uint64_t expected) {
    const double now = clock_();
    if (now - start_ < kFirstAfter || (shown_ && now - last_ < kEvery)) return;
    last_ = now;
    shown_ = true;
    const std::uint64_t percent = expected == 0 ? 0 : lines * 100 / expected;  // at most a few 10^8 lines
    show_(static_cast<int>(percent < 99 ? percent : 99));
  }
  // Whether anything was shown (and so is to be taken away at the end).
  bool Shown() const { return shown_; }

 private:
  std::function<double()> clock_;
  std::function<void(int)> show_;
  double start_;
  double last_ = 0;
  bool shown_ = false;
};

}  // namespace tessarin
