#ifndef TESSARIN_PLATFORM_UTF8_H_
#define TESSARIN_PLATFORM_UTF8_H_

#include <string>

namespace tessarin {

// Appends the UTF-8 form of a Unicode code point (at most 0x10FFFF) to out.
// The systems' texts reach the program as UTF-8; so does every conversion
// from code page 1252.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace tessarin

#endif  // TESSARIN_PLATFORM_UTF8_H_
