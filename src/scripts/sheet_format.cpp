#include "scripts/sheet_format.h"

#include <algorithm>
#include <limits>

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
  std::uint64_t value = 0;  // stops growing at kFieldCap
};

// Far beyond any script, small enough that sums of fields cannot wrap.
constexpr std::uint64_t kFieldCap = std::uint64_t{1} << 60;

Field ReadField(std::string_view format, std::size_t& pos) {
  Field field;
  if (pos < format.size() && format[pos] == '*') {
    field.present = field.star = true;
    ++pos;
    return field;
  }
  while (pos < format.size() && IsDigit(format[pos])) {
    field.present = true;
    field.value = std::min(kFieldCap, field.value * 10 + static_cast<std::uint64_t>(format[pos] - '0'));
    ++pos;
  }
  return field;
}

// One placeholder, read from just behind its "%":
// [index ":"] ["-"] [width] ["." precision] letter.
struct Placeholder {
  Field index, width, precision;
  bool leftAlign = false;
  bool missingArgument = false;  // it needs an argument after the name
  bool invalid = false;
  std::size_t end = 0;  // behind the letter, or the end of the text without one
};

Placeholder ReadPlaceholder(std::string_view format, std::size_t pos, std::uint64_t& nextArgument) {
  Placeholder p;
  p.width = ReadField(format, pos);
  bool colonWithoutDigits = false;
  if (pos < format.size() && format[pos] == ':') {
    colonWithoutDigits = !p.width.present;
    p.index = p.width;
    p.width = Field{};
    ++pos;
  }
  if (!p.width.present && pos < format.size() && format[pos] == '-') {
    p.leftAlign = true;
    ++pos;
  }
  if (!p.width.present) p.width = ReadField(format, pos);
  if (pos < format.size() && format[pos] == '.') {
    ++pos;
    p.precision = ReadField(format, pos);
    p.precision.present = true;  // "." alone: precision 0
  }
  const bool hasLetter = pos < format.size() && IsLetter(format[pos]);
  const bool isS = hasLetter && (format[pos] == 's' || format[pos] == 'S');
  p.end = pos < format.size() ? pos + 1 : pos;

  // An explicit index sets the argument; the next placeholder takes the one after.
  const std::uint64_t argument = p.index.present && !p.index.star ? p.index.value : nextArgument;
  nextArgument = std::min(kFieldCap, argument + 1);
  p.missingArgument = argument >= 1;
  p.invalid = !isS || colonWithoutDigits || p.index.star || p.width.star || p.precision.star;
  return p;
}

std::uint64_t TextLength(const Placeholder& p, std::uint64_t nameLength) {
  const std::uint64_t text = p.precision.present ? std::min(p.precision.value, nameLength) : nameLength;
  return std::max(p.width.value, text);
}

// Where a placeholder stopped the walk through a format.
struct FormatStop {
  bool stopped = false;
  bool missingArgument = false;  // else invalid
  std::string_view placeholder;  // through its conversion letter, or to the end of the text without one
};

// The one walk through a format, for the text and for its length alike: the
// literal text, each placeholder's padding and its cut of the name go to out
// in order, until a placeholder that cannot be filled stops it, or out is
// full (a length past any script).
template <typename Out>
FormatStop WalkCellFormat(std::string_view format, std::uint64_t nameLength, Out& out) {
  std::uint64_t nextArgument = 0;
  std::size_t pos = 0;
  while (pos < format.size() && !out.Full()) {
    std::size_t percent = format.find('%', pos);
    if (percent == std::string_view::npos) {
      out.Text(format.substr(pos));
      break;
    }
    out.Text(format.substr(pos, percent - pos));
    pos = percent + 1;
    if (pos < format.size() && format[pos] == '%') {
      out.Text("%");
      ++pos;
      continue;
    }
    const Placeholder p = ReadPlaceholder(format, pos, nextArgument);
    if (p.missingArgument || p.invalid) return {true, p.missingArgument, format.substr(percent, p.end - percent)};
    pos = p.end;
    const std::uint64_t text = p.precision.present ? std::min(p.precision.value, nameLength) : nameLength;
    const std::uint64_t padding = TextLength(p, nameLength) - text;
    if (!p.leftAlign) out.Pad(padding);
    out.Name(text);
    if (p.leftAlign) out.Pad(padding);
  }
  return {};
}

// The walk's text, appended to a string.
struct FormatWriter {
  std::string& out;
  std::string_view name;
  bool Full() const { return false; }
  void Text(std::string_view text) { out.append(text); }
  void Pad(std::uint64_t n) { out.append(static_cast<std::size_t>(n), ' '); }
  void Name(std::uint64_t n) { out.append(name.substr(0, static_cast<std::size_t>(n))); }
};

// The walk's length alone. Each step adds at most about 2^60 (a field) or
// the format's size, so the sum is kept below 2^63 and cannot wrap; past
// 2^62 it is a refusal anyway.
struct FormatCounter {
  static constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;
  std::uint64_t length = 0;
  bool Full() const { return length >= kSaturated; }
  void Text(std::string_view text) { length += text.size(); }
  void Pad(std::uint64_t n) { length += n; }
  void Name(std::uint64_t n) { length += n; }
};

}  // namespace

void AppendCellFormat(std::string& out, std::string_view format, std::string_view name) {
  const std::size_t keep = out.size();
  FormatWriter writer{out, name};
  const FormatStop stop = WalkCellFormat(format, name.size(), writer);
  if (!stop.stopped) return;
  out.resize(keep);  // the caller's text stays as it was
  std::string message = stop.missingArgument ? "No argument for format '" : "Format '";
  message.append(stop.placeholder.substr(0, kMaxQuoted));
  message += stop.missingArgument ? "'" : "' invalid or incompatible with argument";
  throw Error(message);
}

std::uint64_t FormattedCellLength(std::string_view format, std::size_t nameLength) {
  FormatCounter counter;
  WalkCellFormat(format, nameLength, counter);
  return counter.Full() ? std::numeric_limits<std::uint64_t>::max() : counter.length;
}

std::string FormatCellName(std::string_view format, std::string_view name) {
  std::string out;
  AppendCellFormat(out, format, name);
  return out;
}

}  // namespace tessarin
