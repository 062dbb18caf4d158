// When a long build shows its progress, and what it shows.
#include "scripts/progress_report.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessarin {
namespace {

TEST(ProgressReportTest, ShowsNothingForHalfASecondThenAtMostTenTimesASecond) {
  struct Step {
    double at;  // seconds after the start
    std::uint64_t lines;
    int shown;  // -1: nothing shown
  };
  const Step steps[] = {
      {0.0, 0, -1},     {0.49, 400, -1},  // a build over in half a second shows nothing
      {0.5, 500, 50},                     // then at once
      {0.55, 550, -1},  {0.61, 610, 61},  // no more often than every 0.1 s
      {0.65, 990, -1},  {0.8, 995, 99},   // never 100 before the end
      {0.95, 1000, 99}, {1.5, 1200, 99},  // nor over it when the count runs past
  };
  double now = 0;
  std::vector<int> shown;
  ProgressReport report([&] { return now; }, [&](int percent) { shown.push_back(percent); });
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    now = s.at;
    const std::size_t before = shown.size();
    report(s.lines, 1000);
    if (s.shown < 0) {
      EXPECT_EQ(shown.size(), before);
    } else {
      ASSERT_EQ(shown.size(), before + 1);
      EXPECT_EQ(shown.back(), s.shown);
    }
  }
  EXPECT_TRUE(report.Shown());
}

TEST(ProgressReportTest, AnUnknownTotalShowsNoShare) {
  double now = 10;
  int shown = -1;
  ProgressReport report([&] { return now; }, [&](int percent) { shown = percent; });
  now = 11;
  report(5000, 0);
  EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace tessarin
