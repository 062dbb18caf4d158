#pragma once
// The script arithmetic is done in 80-bit long double on the x87 unit, which
// rounds every result to the precision its control word sets. The C runtime
// sets 64-bit mantissas on the main thread, but a thread made by the system
// (CreateThread) or a loaded DLL may leave 53 bits: the scripts then come out
// different with no error. A generator therefore sets 64 bits while it runs.
#include <cstdint>

namespace tessarin {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
inline std::uint16_t X87ControlWord() {
  std::uint16_t word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}
inline void SetX87ControlWord(std::uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }
#endif

// While it lives, the x87 unit works with 64-bit mantissas; the caller's
// setting comes back at the end.
class ExtendedPrecision {
 public:
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  ExtendedPrecision() : saved_(X87ControlWord()) {
    constexpr std::uint16_t kPrecisionBits = 0x0300;  // 11: 64-bit mantissa
    if ((saved_ & kPrecisionBits) != kPrecisionBits) SetX87ControlWord(saved_ | kPrecisionBits);
  }
  ~ExtendedPrecision() {
    if (X87ControlWord() != saved_) SetX87ControlWord(saved_);
  }

 private:
  std::uint16_t saved_;
#endif

 public:
  ExtendedPrecision(const ExtendedPrecision&) = delete;
  ExtendedPrecision& operator=(const ExtendedPrecision&) = delete;
};

}  // namespace tessarin
