#pragma once
#include <cstdint>

namespace tessarin {

// index * size as the 32-bit signed product the scripts are defined with: it
// wraps instead of overflowing (done unsigned, so it is never undefined).
inline std::int32_t WrappedProduct(std::int64_t index, std::int32_t size) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(index) * static_cast<std::uint32_t>(size));
}

}  // namespace tessarin
