// The tests' stand-in for a folder without write rights, shared by both
// systems' services.
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tessarin::platform {

namespace {

// Both marks count on Windows, where a path may mix them; on POSIX a backslash is an ordinary
// character of a name.
bool IsDelimiter(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// Stops at one character, so "/" stays "/" while "/a//" becomes "/a".
std::string_view WithoutTrailingDelimiters(std::string_view path) {
  while (path.size() > 1 && IsDelimiter(path.back())) path.remove_suffix(1);
  return path;
}

std::string& ReadOnlyFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

void TakeFolderAsReadOnly(const std::string& folder) { ReadOnlyFolder() = WithoutTrailingDelimiters(folder); }

// Takes the folder itself and what stands directly in it: with "/a" set, "/a/b" matches and
// "/a/b/c" does not.
bool IsTakenAsReadOnly(const std::string& path) {
  const std::string& folder = ReadOnlyFolder();
  if (folder.empty()) return false;
  std::string_view p = WithoutTrailingDelimiters(path);
  if (p == folder) return true;
  std::size_t last = p.size();
  while (last > 0 && !IsDelimiter(p[last - 1])) --last;
  // A path without a delimiter leaves last at 0 and does not match.
  return last > 0 && WithoutTrailingDelimiters(p.substr(0, last)) == folder;
}

}  // namespace tessarin::platform
