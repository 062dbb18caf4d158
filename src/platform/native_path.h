#pragma once
// The one type of a file or folder path above the platform layer. It keeps
// the name as the system spells it: the bytes given on POSIX (UTF-8 in
// practice), UTF-8 for the UTF-16 of Windows, which only platform/ turns into
// wide system calls. It is never code page 1252: that is a text of the
// formats, and a path becomes such a text only where a script names it.
//
// A path may be made from text (UTF-8, as every name typed by a user or
// spelt in a test is); what comes out is always asked for by name.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace tessarin {

class NativePath {
 public:
  NativePath() = default;
  NativePath(std::string spelling) : spelling_(std::move(spelling)) {}  // NOLINT: made from UTF-8 text
  NativePath(const char* spelling) : spelling_(spelling) {}             // NOLINT

  // The system's spelling, for platform/ and for joining names.
  const std::string& Spelling() const { return spelling_; }
  bool empty() const { return spelling_.empty(); }
  // The last character (ASCII delimiters are single bytes), '\0' when empty.
  char back() const { return spelling_.empty() ? '\0' : spelling_.back(); }

  NativePath& operator+=(std::string_view more) {
    spelling_ += more;
    return *this;
  }
  NativePath& operator+=(char c) {
    spelling_ += c;
    return *this;
  }
  friend NativePath operator+(NativePath path, std::string_view more) { return path += more; }
  friend bool operator==(const NativePath&, const NativePath&) = default;
  // For test messages and logs: the spelling as it stands.
  friend std::ostream& operator<<(std::ostream& out, const NativePath& path) { return out << path.spelling_; }

 private:
  std::string spelling_;
};

}  // namespace tessarin
