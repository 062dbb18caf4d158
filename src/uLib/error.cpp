#include "uLib/error.h"

#include <exception>
#include <new>

#include "uLib/cp1252.h"

namespace tessarin {

std::string ShownMessage(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

Error CurrentError() {
  try {
    throw;
  } catch (const Error& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return Error("Out of memory");
  } catch (const std::exception& e) {
    return Error(Utf8ToCp1252(e.what()));
  }
}

}  // namespace tessarin
