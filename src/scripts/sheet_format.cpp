#include "scripts/sheet_format.h"

#include <algorithm>

#include "uLib/error.h"

namespace tessarin {

namespace {

constexpr std::size_t kMaxQuoted = 31;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A number field of a placeholder: digits, a "*", or nothing.
struct Field {
  bool present = false;
  bool star = false;
  bool tooLarge = false;  // above kMaxFormatWidth (digits are not summed past it)
  std::size_t value = 0;
};

Field ReadField(std::string_view format, std::size_t& pos) {
  Field field;
  if (pos < format.size() && format[pos] == '*') {
    field.present = field.star = true;
    ++pos;
    return field;
  }
  while (pos < format.size() && IsDigit(format[pos])) {
    field.present = true;
    if (!field.tooLarge) {
      field.value = field.value * 10 + static_cast<std::size_t>(format[pos] - '0');
      if (field.value > kMaxFormatWidth) field.tooLarge = true;
    }
    ++pos;
  }
  return field;
}

[[noreturn]] void Fail(std::string& out, std::size_t keep, const char* before, std::string_view placeholder,
                       const char* after) {
  out.resize(keep);  // the caller's text stays as it was
  std::string message = before;
  message.append(placeholder.substr(0, kMaxQuoted));
  message += after;
  throw Error(message);
}

}  // namespace

void AppendCellFormat(std::string& out, std::string_view format, std::string_view name) {
  const std::size_t keep = out.size();
  std::size_t nextArgument = 0;
  std::size_t pos = 0;
  while (pos < format.size()) {
    std::size_t percent = format.find('%', pos);
    if (percent == std::string_view::npos) {
      out.append(format.substr(pos));
      break;
    }
    out.append(format.substr(pos, percent - pos));
    pos = percent + 1;
    if (pos < format.size() && format[pos] == '%') {
      out.push_back('%');
      ++pos;
      continue;
    }

    // "%" [index ":"] ["-"] [width] ["." precision] letter
    Field index;
    Field width = ReadField(format, pos);
    if (pos < format.size() && format[pos] == ':') {
      index = width;
      width = Field{};
      ++pos;
    }
    bool leftAlign = false;
    if (!width.present && pos < format.size() && format[pos] == '-') {
      leftAlign = true;
      ++pos;
    }
    if (!width.present) width = ReadField(format, pos);
    Field precision;
    if (pos < format.size() && format[pos] == '.') {
      ++pos;
      precision = ReadField(format, pos);
      precision.present = true;  // "." alone: precision 0
    }

    // The quoted placeholder runs through the conversion letter, or to the
    // end of the text when there is none.
    const bool hasLetter = pos < format.size() && IsLetter(format[pos]);
    const std::size_t end = pos < format.size() ? pos + 1 : pos;
    const std::string_view placeholder = format.substr(percent, end - percent);
    constexpr const char* kInvalid = "Format '";
    constexpr const char* kInvalidTail = "' invalid or incompatible with argument";
    if (!hasLetter || index.star || width.star || precision.star || width.tooLarge || precision.tooLarge) {
      Fail(out, keep, kInvalid, placeholder, kInvalidTail);
    }
    // An explicit index sets the argument; the next placeholder takes the one after.
    std::size_t argument = index.present ? (index.tooLarge ? kMaxFormatWidth + 1 : index.value) : nextArgument;
    nextArgument = argument + 1;
    if (argument >= 1) Fail(out, keep, "No argument for format '", placeholder, "'");
    if (format[pos] != 's' && format[pos] != 'S') Fail(out, keep, kInvalid, placeholder, kInvalidTail);
    pos = end;

    std::string_view text = name;
    if (precision.present) text = text.substr(0, precision.value);
    const std::size_t padding = width.value > text.size() ? width.value - text.size() : 0;
    if (!leftAlign) out.append(padding, ' ');
    out.append(text);
    if (leftAlign) out.append(padding, ' ');
  }
}

std::string FormatCellName(std::string_view format, std::string_view name) {
  std::string out;
  AppendCellFormat(out, format, name);
  return out;
}

}  // namespace tessarin
