// Any bytes as a script file, read straight into the DXF drawing with a small
// room for its head (so that a head often needs a second pass): every line
// pair of the file is a group (a code the format has, then a value with no
// line end in it), every handle is given once and below $HANDSEED, and the
// file ends with EOF. And a number from the bytes reads back from its text,
// which is the shortest one.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "drawing/script_reader.h"
#include "formats/dxf_writer.h"
#include "formats/text_out.h"
#include "uLib/error.h"

namespace {

std::optional<std::string> Dxf(const std::string& bytes, std::size_t room) {
  using namespace tessarin;
  std::string rest;
  DxfDrawing dxf([&rest](std::string_view piece) { rest.append(piece); }, room);
  try {
    ScriptReader reader("fuzz.scr", dxf);
    reader.Feed(bytes);
    reader.Finish();
  } catch (const Error&) {
    return std::string();
  }
  std::optional<std::string> head;
  try {
    head = dxf.Finish();
  } catch (const Error&) {
    return std::string();  // a drawing beyond the range of numbers
  }
  if (!head) {
    if (dxf.HeadSize() + kDxfLeastPadding <= room) __builtin_trap();
    return std::nullopt;
  }
  if (head->size() != room || rest.size() < room) __builtin_trap();
  return *head + rest.substr(room);
}

void CheckNumber(const std::uint8_t* data, std::size_t size) {
  double v = 0;
  if (size < sizeof v) return;
  std::memcpy(&v, data, sizeof v);
  if (!std::isfinite(v)) return;
  char text[tessarin::kNumberRoom + 1];
  char* end = tessarin::NumberTo(text, v);
  *end = '\0';
  if (std::strtod(text, nullptr) != v) __builtin_trap();
  // Whole numbers are written whole ("100000", where "1e+05" is shorter).
  if (v == std::trunc(v)) return;
  char shortest[64];
  char* shortestEnd = std::to_chars(shortest, shortest + sizeof shortest, v).ptr;
  if (std::string_view(text, end - text) != std::string_view(shortest, shortestEnd - shortest)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  CheckNumber(data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::size_t room = size == 0 ? 64 : 64 + std::size_t{data[0]} * 32;
  std::optional<std::string> text = Dxf(bytes, room);
  if (!text) {
    // Once more with the room asked for: the same drawing fits.
    DxfDrawing probe([](std::string_view) {}, room);
    ScriptReader reader("fuzz.scr", probe);
    reader.Feed(bytes);
    reader.Finish();
    (void)probe.Finish();
    room = probe.HeadSize() + kDxfLeastPadding;
    text = Dxf(bytes, room);
    if (!text) __builtin_trap();
  }
  if (text->empty()) return 0;
  if (text->size() < 6 || text->compare(text->size() - 6, 6, "0\nEOF\n") != 0) __builtin_trap();
  std::set<unsigned long long> handles;
  unsigned long long seed = 0;
  std::size_t line = 0;
  int code = -1;
  std::string_view previous;
  for (std::size_t at = 0; at < text->size(); ++line) {
    const std::size_t next = text->find('\n', at);
    if (next == std::string::npos) __builtin_trap();
    const std::string_view value(text->data() + at, next - at);
    if (value.find('\r') != std::string_view::npos) __builtin_trap();
    if (line % 2 == 0) {
      code = -1;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), code);
      if (ec != std::errc() || p != value.data() + value.size() || code < 0 || code > 1071) __builtin_trap();
    } else if ((code == 5 || code == 105) && previous != "$HANDSEED") {
      unsigned long long h = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), h, 16);
      if (ec != std::errc() || p != value.data() + value.size() || !handles.insert(h).second) __builtin_trap();
    } else if (code == 5) {
      std::from_chars(value.data(), value.data() + value.size(), seed, 16);
    }
    if (line % 2 == 1) previous = value;
    at = next + 1;
  }
  if (!handles.empty() && *handles.rbegin() >= seed) __builtin_trap();
  return 0;
}
