#pragma once
// For the platform implementations only: what is left of a file, read by the
// system's own read call.
#include <cstddef>
#include <string>

namespace tessarin::platform {

// Appends what read(buffer, size) gives until it gives 0 (the end): true.
// False as soon as it gives less than 0 (a read error), with data part read.
template <typename Read>
bool ReadAll(std::string& data, Read&& read) {
  char buf[65536];
  for (;;) {
    const auto n = read(buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    data.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace tessarin::platform
