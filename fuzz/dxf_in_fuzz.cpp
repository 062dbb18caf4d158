// Any bytes as a DXF drawing, read with its pieces: the reader either raises
// its one error type or hands out entities whose boxes are finite and hold
// their pieces, with every text valid UTF-8. Memory and time stay bounded
// whatever the blocks, arrays and nesting say.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dxf_in/dxf_reader.h"
#include "uLib/error.h"

namespace {

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 9;
    if (n == 9 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

bool Finite(const tessarin::dxf_in::Box& b) {
  return b.Empty() ||
         (std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax));
}

class Check : public tessarin::dxf_in::EntitySink {
 public:
  void Take(const tessarin::dxf_in::Entity& e) override {
    if (!ValidUtf8(e.type) || !ValidUtf8(e.layer) || !ValidUtf8(e.handle) || !Finite(e.box)) std::abort();
    for (const tessarin::dxf_in::Piece& p : e.pieces) {
      if (!ValidUtf8(p.layer)) std::abort();
      for (const tessarin::dxf_in::Point& q : p.points) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) std::abort();
        // Within the box, but for the rounding of two ways to the same point.
        const double slack = 1e-6 * (1 + std::fabs(q.x) + std::fabs(q.y));
        if (q.x < e.box.xmin - slack || q.x > e.box.xmax + slack || q.y < e.box.ymin - slack ||
            q.y > e.box.ymax + slack)
          std::abort();
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check sink;
  tessarin::dxf_in::ReadOptions options;
  options.pieces = true;
  options.paperSpace = true;
  try {
    const tessarin::dxf_in::DrawingInfo info = tessarin::dxf_in::ReadDrawingBytes(bytes, "fuzz.dxf", &sink, options);
    if (!Finite(info.modelExtents) || !ValidUtf8(info.codepage)) std::abort();
    for (const auto& l : info.layers) {
      if (!ValidUtf8(l.name)) std::abort();
    }
  } catch (const tessarin::Error&) {
  }
  return 0;
}
