/*
 * Keeps an error message in two forms, code page 1252 in message_ and quoted UTF-8 in shown_, and
 * turns a caught exception into such an Error. Whatever sets or extends one form does the same to
 * the other, and UTF-8 input goes into shown_ directly, since the code page would turn some
 * letters into "?". The full stop is added only in Shown(), so AddReason can still append.
 */
#include "uLib/error.h"

#include <exception>
#include <new>

#include "uLib/cp1252.h"

namespace tessarin {

Error::Error(const std::string& message) : std::runtime_error(message), message_(message), shown_(ShownText(message)) {}

Error::Error(const std::string& before, const NativePath& path, const std::string& after)
    : Error(before + PathText(path) + after) {
  // The delegated constructor filled shown_ from the code page text, where the path may already
  // hold "?"; the real spelling replaces it.
  shown_ = ShownText(before) + ShownPath(path) + ShownText(after);
}

Error Error::FromUtf8(std::string_view text) {
  Error e(Utf8ToCp1252(text));
  e.shown_ = QuotedText(text);
  return e;
}

Error& Error::AddReason(std::string_view utf8) {
  message_ += ": " + Utf8ToCp1252(utf8);
  shown_ += ": " + QuotedText(utf8);
  // what() reads the base's own copy of the text, so the base part alone is assigned anew.
  static_cast<std::runtime_error&>(*this) = std::runtime_error(message_);
  return *this;
}

std::string Error::Shown() const {
  // The rule is judged on the code page's text: any letter beyond ASCII
  // sorts after ".", in either spelling.
  return ShownMessage(message_).size() > message_.size() ? shown_ + "." : shown_;
}

std::string ShownMessage(const std::string& message) {
  // Where char is signed, 0xE9 would be negative without the cast and sort before ".".
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// The length of the UTF-8 character at text[i], or 0 when none starts there.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return 1;
  const std::size_t n = b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  const auto b1 = static_cast<unsigned char>(text[i + 1]);
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90)) {
    return 0;
  }
  return n;
}

}  // namespace

std::string QuotedText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = CharacterLength(utf8, i);
    if (n == 0 || b < 0x20 || b == 0x7F) {
      AppendEscaped(out, b);
      ++i;
      continue;
    }
    // U+0080..U+009F: C2 80..C2 9F, controls of their own to a terminal.
    if (n == 2 && b == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      // The code point equals the second byte, so C2 85 shows as "\x85" and both bytes are used
      // up.
      AppendEscaped(out, static_cast<unsigned char>(utf8[i + 1]));
    } else {
      out.append(utf8.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string ShownText(std::string_view cp1252) { return QuotedText(Cp1252ToUtf8(cp1252)); }

std::string ShownPath(const NativePath& path) { return QuotedText(path.Spelling()); }

Error CurrentError() {
  try {
    // Rethrows the exception in flight to sort it by type; with none in flight this ends in
    // std::terminate.
    throw;
  } catch (const Error& e) {
    // Error is itself a std::exception, so this handler must come first, or shown_ would be
    // rebuilt from what().
    return e;
  } catch (const std::bad_alloc&) {
    return Error("Out of memory");
  } catch (const std::exception& e) {
    return Error::FromUtf8(e.what());
  }
}

}  // namespace tessarin
