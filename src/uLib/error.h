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

}  // namespace tessarin
