// The DXF drawing in one pass: the head made at the end into the room kept
// for it, its extents holding every entity whole, the sheets' stamps left out.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/dxf_writer.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

struct Written {
  std::string text;  // the whole file
  std::size_t headSize = 0;
};

// The file a drawing makes with `room` for its head, or nullopt when the
// head needs more; `draw` hands the entities over.
template <typename Draw>
std::optional<Written> Write(std::size_t room, Draw draw) {
  std::string rest;
  DxfDrawing dxf([&rest](std::string_view piece) { rest.append(piece); }, room);
  draw(dxf);
  std::optional<std::string> head = dxf.Finish();
  if (!head) return std::nullopt;
  EXPECT_EQ(head->size(), room);
  EXPECT_EQ(rest.substr(0, room), std::string(room, ' '));
  return Written{*head + rest.substr(room), dxf.HeadSize()};
}

double Group(const std::string& text, const std::string& variable, const std::string& code) {
  const std::size_t at = text.find(variable + "\n");
  const std::size_t group = text.find("\n" + code + "\n", at) + code.size() + 2;
  return std::stod(text.substr(group, text.find('\n', group) - group));
}

TEST(DxfDrawing, TheHeadIsWrittenIntoItsRoomOrAsksForMore) {
  auto draw = [](DxfDrawing& d) {
    d.AddLine({{0, 0}, {10, 5}, d.Model().Layer("A")});
    // Layers enough for a head past the first room.
    for (int i = 0; i < 400; ++i) d.AddLine({{0, 0}, {1, 1}, d.Model().Layer("LAYER-" + std::to_string(i))});
  };
  EXPECT_FALSE(Write(4096, draw));
  std::string first;
  DxfDrawing probe([](std::string_view) {}, 4096);
  draw(probe);
  EXPECT_FALSE(probe.Finish());
  // The room it asks for, and any larger: the same file after the comments.
  for (std::size_t extra : {kDxfLeastPadding, kDxfLeastPadding + 1, std::size_t{700}}) {
    SCOPED_TRACE(extra);
    const std::optional<Written> w = Write(probe.HeadSize() + extra, draw);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->text.substr(0, 4), "999\n");
    const std::size_t section = w->text.find("0\nSECTION\n2\nHEADER\n");
    EXPECT_EQ(section, extra);
    if (first.empty()) first = w->text.substr(section);
    EXPECT_EQ(w->text.substr(section), first);
    // Every line pair a group: the comments are whole groups.
    for (std::size_t line = 0, at = 0; at < section; ++line, at = w->text.find('\n', at) + 1) {
      if (line % 2 == 0) {
        EXPECT_EQ(w->text.substr(at, 4), "999\n");
      }
    }
  }
  // The seed above the last handle given, which is the head's.
  const std::size_t seed = first.find("9\n$HANDSEED\n5\n") + 14;
  const unsigned long handseed = std::stoul(first.substr(seed, first.find('\n', seed) - seed), nullptr, 16);
  unsigned long highest = 0;
  for (std::size_t at = first.find("\n5\n"); at != std::string::npos; at = first.find("\n5\n", at + 1)) {
    if (first.compare(at - 10, 10, "$HANDSEED\n") == 0 || first.compare(at - 1, 1, "\n") != 0) continue;
    highest = std::max(highest, std::stoul(first.substr(at + 3, first.find('\n', at + 3) - at - 3), nullptr, 16));
  }
  EXPECT_GT(handseed, highest);
  EXPECT_EQ(first.substr(first.size() - 6), "0\nEOF\n");
}

TEST(DxfDrawing, TheExtentsHoldTextsWholeAndTheStampsAreLeftOut) {
  const std::optional<Written> w = Write(kDxfHeadRoom, [](DxfDrawing& d) {
    d.AddLine({{100, 100}, {200, 150}, 0});
    // A heading 24 high, centred above the grid: it reaches above y = 150.
    DrawText heading;
    heading.at = {150, 150};
    heading.height = 24;
    heading.horizontal = HorizontalAlign::kCenter;
    d.AddText(heading, "RUTNAT 1");
    // Two sheets, each with its key-plan mark and its stamp.
    for (int k = 0; k < 2; ++k) {
      DrawInsertion mark;
      mark.paperSpace = true;
      mark.at = {10.0 + k, 20};
      mark.sheet = k;
      mark.block = d.Model().Block("KEYPLAN");
      const std::string_view values[] = {"R1"};
      d.AddInsertion(mark, values);
      DrawInsertion stamp = mark;
      stamp.at = {354, 3.5};
      stamp.sheetStamp = true;
      d.AddInsertion(stamp, values);
    }
  });
  ASSERT_TRUE(w);
  const std::string& t = w->text;
  EXPECT_GE(Group(t, "$EXTMAX", "20"), 150 + 24);
  EXPECT_LE(Group(t, "$EXTMIN", "10"), 150 - 8 * 24 / 2);
  EXPECT_GE(Group(t, "$EXTMAX", "10"), 150 + 8 * 24 / 2);
  EXPECT_LT(Group(t, "$PEXTMAX", "10"), 354);
  std::size_t inserts = 0;
  for (std::size_t at = t.find("0\nINSERT\n"); at != std::string::npos; at = t.find("0\nINSERT\n", at + 1)) ++inserts;
  EXPECT_EQ(inserts, 2u);
  EXPECT_EQ(t.find("\n10\n354\n"), std::string::npos);
}

}  // namespace
}  // namespace tessarin
