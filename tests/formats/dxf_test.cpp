// The DXF drawing's two readings: the head written after the first must hold
// for the second, or no drawing is finished.
#include <gtest/gtest.h>

#include <string>

#include "formats/dxf_writer.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

// Hands the drawing a first reading of one line, then the second reading
// that `second` gives; returns the text written.
template <typename Second>
std::string TwoReadings(DxfDrawing& dxf, Second second) {
  dxf.Model().Layer("A");
  dxf.AddLine({{0, 0}, {10, 5}, 1});
  std::string text;
  dxf.StartWriting([&text](std::string_view piece) { text.append(piece); });
  second();
  return text;
}

TEST(DxfDrawing, ASecondReadingThatDiffersFinishesNoDrawing) {
  struct Case {
    const char* what;
    void (*second)(DxfDrawing&);
  };
  const Case cases[] = {
      {"one line more",
       [](DxfDrawing& d) {
         d.AddLine({{0, 0}, {10, 5}, 1}), d.AddLine({{1, 1}, {2, 2}, 1});
       }},
      {"one line fewer", [](DxfDrawing&) {}},
      {"a layer the first did not meet",
       [](DxfDrawing& d) {
         d.AddLine({{0, 0}, {10, 5}, d.Model().Layer("B")});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DxfDrawing dxf;
    EXPECT_THROW(
        {
          TwoReadings(dxf, [&] { c.second(dxf); });
          dxf.Finish();
        },
        Error);
  }
  // The same reading twice is finished, with the seed just past the last handle.
  DxfDrawing dxf;
  std::string text;
  dxf.Model().Layer("A");
  dxf.AddLine({{0, 0}, {10, 5}, 1});
  dxf.StartWriting([&text](std::string_view piece) { text.append(piece); });
  dxf.AddLine({{0, 0}, {10, 5}, 1});
  dxf.Finish();
  EXPECT_NE(text.find("9\n$EXTMAX\n10\n10\n20\n5\n"), std::string::npos);
  const std::size_t seed = text.find("9\n$HANDSEED\n5\n") + 14;
  const std::string handle = text.substr(seed, text.find('\n', seed) - seed);
  const std::size_t line = text.find("0\nLINE\n5\n", text.find("2\nENTITIES\n")) + 9;
  EXPECT_EQ(std::stoul(text.substr(line, text.find('\n', line) - line), nullptr, 16) + 1,
            std::stoul(handle, nullptr, 16));
  EXPECT_EQ(text.substr(text.size() - 6), "0\nEOF\n");
}

}  // namespace
}  // namespace tessarin
