#include "uLib/line_ends.h"

#include <gtest/gtest.h>

#include <string>

namespace tessarin {
namespace {

// Every length around the block and word sizes, the line end at every place
// (or none) and at every alignment, among bytes one bit away from CR and LF
// and bytes with the high bit set: the fast paths find what a plain loop finds.
TEST(LineEnds, FindLineEndAgreesWithAPlainLoopAtEveryPlaceAndAlignment) {
  const std::string filler = "a\x0B\x0C\x8A\x8D\x0E\x2A\xFF\x1A\x09\x0D\x0A";  // ends with CR LF: cut off below
  for (char end : {'\n', '\r'}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {  // at == length: no line end
        for (std::size_t shift = 0; shift < 8; ++shift) {
          std::string buffer(shift, '#');
          for (std::size_t i = 0; i < length; ++i) buffer.push_back(filler[i % (filler.size() - 2)]);
          if (at < length) buffer[shift + at] = end;
          const char* begin = buffer.data() + shift;
          const char* found = FindLineEnd(begin, begin + length);
          ASSERT_EQ(found - begin, static_cast<std::ptrdiff_t>(at))
              << "length " << length << ", end at " << at << ", shift " << shift;
        }
      }
    }
  }
}

TEST(LineEnds, ABlockNamesEachCrAndLfByItsPlace) {
  const std::string block = "\r\nab\n\x8D\x8A\r cd\n\n\x0B\x0C\r";
  ASSERT_EQ(block.size(), kLineEndBlock);
  const LineEndBits bits = LineEndsOfBlock(block.data());
  unsigned lf = 0, cr = 0;
  for (std::size_t i = 0; i < block.size(); ++i) {
    lf |= static_cast<unsigned>(block[i] == '\n') << i;
    cr |= static_cast<unsigned>(block[i] == '\r') << i;
  }
  EXPECT_EQ(bits.lf, lf);
  EXPECT_EQ(bits.cr, cr);
}

}  // namespace
}  // namespace tessarin
