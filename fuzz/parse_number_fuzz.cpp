// ParseNumber on any text: a number, the default, or the overflow error.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "uLib/error.h"
#include "uLib/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    double v = tessarin::ParseNumber(text, 1234.5);
    if (std::isnan(v) || std::isinf(v)) std::abort();  // never outside the double range
  } catch (const tessarin::Error&) {
  }
  return 0;
}
