// Previews of large sections: what would be refused late is refused before a
// line is built, the window's picture keeps a bounded number of lines, and a
// preview's progress counts the lines of all its scripts together.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/drawing.h"
#include "fixtures/faults.h"
#include "fixtures/script_env.h"
#include "fixtures/temp_folder.h"
#include "formats/section_preview.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

using testing::ErrorOf;
using testing::TempFolder;
using testing::TestEnvironment;

// Counts what reaches it.
class Counter final : public DrawingReceiver {
 public:
  Drawing& Model() override { return model_; }
  void AddLine(const DrawLine&) override { ++count; }
  void AddText(const DrawText&, std::string_view) override { ++count; }
  std::int32_t AddInsertion(const DrawInsertion&, std::span<const std::string_view>) override {
    ++count;
    return -1;
  }
  std::size_t count = 0;

 private:
  Drawing model_;
};

std::string Section(int n, int crossSpacing) {
  return "[L]\r\nXd=100\r\nYd=100\r\nXs=" + std::to_string(crossSpacing) + "\r\nYs=" + std::to_string(crossSpacing) +
         "\r\nXn=" + std::to_string(n) + "\r\nYn=" + std::to_string(n) + "\r\n";
}

TEST(LargePreviewTest, WhatWouldBeRefusedLateIsRefusedBeforeALineIsBuilt) {
  struct Case {
    const char* what;
    int cells, crossSpacing;
    std::string error;        // of the window's preview
    bool everyReaderRefuses;  // the SVG's and the DXF's too, or the window's alone
  };
  const Case cases[] = {
      // The grid's 32 million lines pass; the cross script's do not.
      {"2,000 x 2,000 cells, crosses every 20", 2000, 20, "Script too large", true},
      // Every script passes; together they are more than a picture keeps.
      {"700 x 700 cells", 700, 0, "Preview too large: ", false},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptEnvironment env = TestEnvironment(folder.Write("in.ini", Section(c.cells, c.crossSpacing)), "L");
    std::size_t reports = 0;
    env.progress = [&](std::uint64_t, std::uint64_t) { ++reports; };
    EXPECT_EQ(ErrorOf([&] { PreviewSection(env, PreviewKind::kAll); }).substr(0, c.error.size()), c.error);
    EXPECT_EQ(
        ErrorOf([&] { WriteSectionSvg(env, PreviewKind::kAll, "L", folder.File("l.svg")); }).substr(0, c.error.size()),
        c.error);
    EXPECT_EQ(reports, 0u) << "nothing was built";
    if (c.everyReaderRefuses) {
      Counter counter;
      EXPECT_EQ(ErrorOf([&] { ReadSection(env, PreviewKind::kAll, counter); }).substr(0, c.error.size()), c.error);
      EXPECT_EQ(counter.count, 0u);
    } else {
      EXPECT_GT(PreviewLines(LoadPreviewParts(env, PreviewKind::kAll)), kMaxPreviewLines);
    }
  }
}

TEST(LargePreviewTest, ProgressCountsTheLinesOfAllTheScriptsTogether) {
  TempFolder folder;
  ScriptEnvironment env = TestEnvironment(folder.Write("in.ini", Section(120, 50)), "L");
  const std::uint64_t total = PreviewLines(LoadPreviewParts(env, PreviewKind::kAll));
  std::vector<std::uint64_t> counts;
  env.progress = [&](std::uint64_t lines, std::uint64_t expected) {
    EXPECT_EQ(expected, total);
    counts.push_back(lines);
  };
  const Drawing drawing = PreviewSection(env, PreviewKind::kAll);
  ASSERT_GE(counts.size(), 3u);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_LE(counts.back(), total);
  EXPECT_GT(counts.back() + kProgressLines, total * 9 / 10) << "the count reaches the last script";
}

}  // namespace
}  // namespace tessarin
