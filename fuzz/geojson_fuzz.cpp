// Any bytes as a section, written as the GeoJSON sheet index (with or without
// a coordinate system): what is written is valid UTF-8 and valid JSON,
// whatever the signedness of char (the fuzz build has it unsigned); an
// error leaves no file. Grids are kept small, as the work grows with them.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "fixtures/script_env.h"
#include "formats/sheet_index.h"
#include "fuzz_limits.h"
#include "scripts/sheet_format.h"
#include "settings/ini_file.h"
#include "settings/section_settings.h"
#include "uLib/error.h"
#include "uLib/file_io.h"

namespace {

// A JSON value from `at`, past white space; false when it is none.
struct Json {
  // The text is held by reference, so the string must outlive the reader. The position never
  // passes the end of the text, as a bounds check or a full match comes before each step.
  const std::string& t;
  std::size_t at = 0;
  int depth = 0;
  void Space() {
    while (at < t.size() && (t[at] == ' ' || t[at] == '\n' || t[at] == '\r' || t[at] == '\t')) ++at;
  }
  // On a mismatch only white space is consumed, so Value can try one opening character after
  // another from the same place.
  bool Eat(char c) {
    Space();
    if (at < t.size() && t[at] == c) return ++at, true;
    return false;
  }
  // A literal: null (a missing neighbour), true or false.
  bool Literal() {
    // Only the word itself is matched: of "nullx" the x is left over, and the caller, expecting a
    // comma, a closing bracket or the end, turns it down.
    for (const std::string_view word : {"null", "true", "false"}) {
      if (t.compare(at, word.size(), word) == 0) return at += word.size(), true;
    }
    return false;
  }
  // Bytes from 0x80 up are taken as they come, since ValidUtf8 has judged them before. Text that
  // ends before the closing quote fails.
  bool String() {
    if (!Eat('"')) return false;
    while (at < t.size()) {
      // Unsigned, or a byte such as 0xC3 would be negative where char is signed and fail as a
      // control character.
      const unsigned char c = static_cast<unsigned char>(t[at++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (at >= t.size()) return false;
        const char e = t[at++];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k, ++at) {
            if (at >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[at]))) return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      }
    }
    return false;
  }
  bool Number() {
    Space();
    const std::size_t from = at;
    if (at < t.size() && t[at] == '-') ++at;
    if (at >= t.size() || !std::isdigit(static_cast<unsigned char>(t[at]))) return false;
    // A leading zero stands alone: of 012 just the 0 is read, and the 12 left over fails in the
    // caller.
    if (t[at] == '0') {
      ++at;
    } else {
      while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
    }
    if (at < t.size() && t[at] == '.') {
      ++at;
      if (at >= t.size() || !std::isdigit(static_cast<unsigned char>(t[at]))) return false;
      while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
    }
    if (at < t.size() && (t[at] == 'e' || t[at] == 'E')) {
      ++at;
      if (at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
      if (at >= t.size() || !std::isdigit(static_cast<unsigned char>(t[at]))) return false;
      while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
    }
    return at > from;
  }
  bool Value() {
    // Arrays and objects recurse through here, so the limit bounds the stack: the 65th level
    // fails. That return leaves depth raised, which does not matter, as the failure ends the whole
    // parse.
    if (++depth > 64) return false;
    Space();
    bool ok = false;
    if (at < t.size() && t[at] == '"') {
      ok = String();
    } else if (Eat('{')) {
      // An empty object is complete at once. Otherwise a comma leads back to String, so {"a":1,}
      // fails at the closing brace.
      ok = Eat('}');
      while (!ok && String() && Eat(':') && Value()) {
        if (Eat('}'))
          ok = true;
        else if (!Eat(','))
          break;
      }
    } else if (Eat('[')) {
      ok = Eat(']');
      while (!ok && Value()) {
        if (Eat(']'))
          ok = true;
        else if (!Eat(','))
          break;
      }
    } else if (Literal()) {
      ok = true;
    } else {
      ok = Number();
    }
    --depth;
    return ok;
  }
};

bool ValidUtf8(const std::string& t) {
  for (std::size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    // The number of continuation bytes the lead byte asks for, -1 where it cannot lead. 0xC0 and
    // 0xC1 would only encode ASCII the long way, and leads above 0xF4 lie beyond Unicode's range.
    const int n = c < 0x80                          ? 0
                  : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 1
                  : (c & 0xF0) == 0xE0              ? 2
                  : (c & 0xF8) == 0xF0 && c <= 0xF4 ? 3
                                                    : -1;
    // i + n is the last byte of the character: a lone 0xC3 at the end of a one-byte text gives 0 +
    // 1 >= 1 and fails before anything past the end is read.
    if (n < 0 || i + n >= t.size()) return false;
    for (int k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  // The process number keeps fuzzers running side by side out of each other's files.
  static const std::string input = folder + "/tessarin-fuzz-geo-" + std::to_string(getpid()) + ".ini";
  static const std::string output = folder + "/tessarin-fuzz-geo-" + std::to_string(getpid()) + ".geojson";
  const std::string bytes = "[F]\n" + std::string(reinterpret_cast<const char*>(data), size);
  const IniFile ini(bytes);
  try {
    const SectionSettings s = LoadSectionSettings(ini, "F", '.', fuzz::CountCap(64));
    // Widened before adding and multiplying, so the product cannot overflow. 3 by 3 gives 16 and
    // runs; 4 by 3 gives 20 and is passed over.
    if ((static_cast<long long>(s.Xn) + 1) * (static_cast<long long>(s.Yn) + 1) > 16) return 0;
    // A format's width is taken as it stands ("%1040305001s" pads each name
    // to a gigabyte, as the scripts would): such names add no paths.
    if (FormattedCellLength(s.NrFormat, 64) + FormattedCellLength(s.DwgFormat, 64) > 256) return 0;
  } catch (const Error&) {
    return 0;
  } catch (const fuzz::PassOver&) {
    return 0;
  }
  WriteFileAtomically(input, bytes, Durability::kUnsynced);
  // The last input's output must go first: after an error, a file found at this path counts as
  // left behind by the failed write.
  unlink(output.c_str());
  const ScriptEnvironment env = testing::TestEnvironment(input, "F");
  try {
    // The input's length picks the coordinate system, so the bytes stay a plain section: 7 bytes
    // give 7 % 3 = 1, hence EPSG:3006.
    WriteSheetIndex(env, size % 3 == 0 ? "" : size % 3 == 1 ? "EPSG:3006" : "epsg:x", output);
  } catch (const Error&) {
    if (access(output.c_str(), F_OK) == 0) __builtin_trap();
    return 0;
  }
  const std::optional<std::string> json = ReadWholeFile(output);
  if (!json || !ValidUtf8(*json)) __builtin_trap();
  Json reader{*json};
  if (!reader.Value()) __builtin_trap();
  reader.Space();
  // Value stops after one value, so a second value or stray text behind it shows only here.
  if (reader.at != json->size()) __builtin_trap();
  return 0;
}
