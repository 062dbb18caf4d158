#include "uLib/error.h"

namespace tessarin {

std::string ShownMessage(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace tessarin
