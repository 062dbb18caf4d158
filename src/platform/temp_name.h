#pragma once
// The names SafeFileWrite gives its temporary files, shared by both systems so
// that the clean-up of files a killed run left behind takes only its own.
#include <string_view>

namespace tessarin::platform {

// ".tessarin-" and 6 to 8 letters or digits (POSIX's mkostemp fills six,
// the Windows code eight hex digits).
inline constexpr std::string_view kTempPrefix = ".tessarin-";

inline bool IsOwnTemporaryName(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
  std::string_view tail = name.substr(kTempPrefix.size());
  if (tail.size() < 6 || tail.size() > 8) return false;
  for (char c : tail) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

// A temporary file this old was left by a run that was killed or crashed: a
// write still under way renews its file's time with every piece it adds.
inline constexpr long long kStaleTemporarySeconds = 60 * 60;

}  // namespace tessarin::platform
