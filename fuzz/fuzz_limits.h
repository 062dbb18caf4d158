#pragma once
// Bounds that keep a fuzz run fast where the work grows with a number in the
// input. A section is loaded with CountCap as its check: counts above the cap
// end the load before the label texts are completed (completing them is
// correct but takes as many characters as the count), and the input is passed
// over. The large counts themselves are fuzzed by a target of their own.
#include <cstdint>
#include <cstdlib>

#include "settings/section_settings.h"

namespace tessarin::fuzz {

// Raised by CountCap's check; the harness catches it and passes the input over.
struct PassOver {};

#ifndef TESSARIN_FUZZ_COUNT_CAP
#define TESSARIN_FUZZ_COUNT_CAP 1000
#endif
inline constexpr std::int32_t kCountCap = TESSARIN_FUZZ_COUNT_CAP;

inline SettingsCheck CountCap(std::int32_t cap = kCountCap) {
  return [cap](const SectionSettings& s) {
    if (s.Xn > cap || s.Yn > cap) throw PassOver{};
  };
}

}  // namespace tessarin::fuzz
