#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace tessarin {

// The one error type of the program. The message is code page 1252 text,
// shown as it stands plus the full stop rule of ShownMessage. It may hold any
// byte, a NUL from a setting among them, so the front ends show Shown(),
// never what(), which ends at the first NUL.
//
// A message that names a file keeps the name twice: in code page 1252 in
// Message() (a letter the code page lacks as "?"), and as the system spells
// it in Shown(), so the user reads the real name.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message);
  // before + path + after, before and after code page 1252.
  Error(const std::string& before, const NativePath& path, const std::string& after = {});
  // From UTF-8 text (a library's own message).
  static Error FromUtf8(std::string_view text);

  // Adds ": " and why, in the system's own words (UTF-8).
  Error& AddReason(std::string_view utf8);

  const std::string& Message() const { return message_; }
  // UTF-8 as the user is shown it: ShownMessage's full stop, the file's real
  // name, and every control character quoted (QuotedText).
  std::string Shown() const;

 private:
  std::string message_;
  std::string shown_;  // UTF-8, quoted, without the full stop
};

// The message as the error box and the command line show it: a full stop is
// added when the last character sorts after "." (so "...'" gets none).
std::string ShownMessage(const std::string& message);

// UTF-8 text made safe for a terminal or a box: a control character (below
// 0x20, 0x7F, and U+0080..U+009F) shows as "\x1b", and so does each byte
// that is no part of a UTF-8 character. Everything else stays as it is.
std::string QuotedText(std::string_view utf8);

// Code page 1252 text as the user is shown it (UTF-8, quoted).
std::string ShownText(std::string_view cp1252);

// A path as the user is shown it (UTF-8, quoted).
std::string ShownPath(const NativePath& path);

// The error that the exception being handled stands for: an Error as it is,
// std::bad_alloc as "Out of memory", any other std::exception by its text
// (taken as UTF-8). Only inside a catch block of a std::exception.
Error CurrentError();

// The one guard of the front ends: runs action; any std::exception it raises
// ends it there and is handed to report as an Error, whose Shown() is what
// the user is shown (the error box, or a line on the command line).
// True when action ran to its end.
template <typename Action, typename Report>
bool Guarded(Action&& action, Report&& report) {
  try {
    action();
    return true;
  } catch (const std::exception&) {
    report(CurrentError());
    return false;
  }
}

}  // namespace tessarin
