#pragma once
#include <stdexcept>
#include <string>

namespace tessarin {

// The one error type of the program. The message is code page 1252 text,
// shown as it stands plus the full stop rule of ShownMessage. It may hold any
// byte, a NUL from a setting among them, so the front ends show Message(),
// never what(), which ends at the first NUL.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// The message as the error box and the command line show it: a full stop is
// added when the last character sorts after "." (so "...'" gets none).
std::string ShownMessage(const std::string& message);

// The error that the exception being handled stands for: an Error as it is,
// std::bad_alloc as "Out of memory", any other std::exception by its text
// (taken as UTF-8). Only inside a catch block of a std::exception.
Error CurrentError();

// The one guard of the front ends: runs action; any std::exception it raises
// ends it there and is handed to report as an Error, whose Message() is
// what the user is shown (the error box, or a line on the command line).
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
