// FormatNumber on any double and any pair of decimal counts, checked against
// the slow exact reference.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fixtures/format_reference.h"
#include "uLib/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  std::uint8_t maxDecimals = data[8];
  std::uint8_t minDecimals = data[9];
  std::string fast = tessarin::FormatNumber(value, maxDecimals, minDecimals);
  std::string slow = tessarin::testing::ReferenceFormatNumber(value, maxDecimals, minDecimals);
  if (fast != slow) {
    std::fprintf(stderr, "%a (%d, %d): \"%s\" != \"%s\"\n", value, maxDecimals, minDecimals, fast.c_str(),
                 slow.c_str());
    std::abort();
  }
  return 0;
}
