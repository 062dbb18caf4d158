#include "settings/ini_file.h"

#include <cstddef>

#include "uLib/cp1252.h"
#include "uLib/file_io.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

// The profile reader returns at most this many bytes of one value.
constexpr std::size_t kMaxValueBytes = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One pair of matching quotes around the whole value goes; a lone quote stays.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

}  // namespace

IniFile::IniFile(std::string_view bytes) {
  std::string converted;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    converted = Utf8ToCp1252(bytes.substr(3));
    bytes = converted;
  }

  Section* current = nullptr;  // lines before the first section belong to none
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = Trim(bytes.substr(pos, end - pos), IsBlank);
    pos = end;
    if (pos < bytes.size()) {
      // CR LF, LF or CR ends a line.
      if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
      ++pos;
    }

    if (!line.empty() && line.front() == '[') {
      std::size_t close = line.find(']');
      if (close != std::string_view::npos) {
        // "[name] anything" opens "name".
        sections_.push_back(Section{std::string(Trim(line.substr(1, close - 1), IsBlank)), {}});
        current = &sections_.back();
        continue;
      }
      // Without "]" the line opens no section and is read as any other line.
    }

    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || current == nullptr) continue;
    std::string_view value = Unquote(Trim(line.substr(eq + 1), IsBlank));
    if (value.size() > kMaxValueBytes) value = value.substr(0, kMaxValueBytes);
    current->entries.push_back(Entry{std::string(Trim(line.substr(0, eq), IsBlank)), std::string(value)});
  }
}

IniFile IniFile::Load(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  return bytes ? IniFile(*bytes) : IniFile();
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  section = Trim(section, IsBlank);
  key = Trim(key, IsBlank);
  // An unnamed section ("[]") or key ("=x") can never be asked for, as with
  // the profile reader.
  if (section.empty() || key.empty()) return std::nullopt;
  for (const Section& s : sections_) {
    if (!SameName(s.name, section)) continue;
    // Only the first section of that name is searched.
    for (const Entry& e : s.entries) {
      if (SameName(e.key, key)) return e.value;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const Section& s : sections_) {
    if (!s.name.empty()) names.push_back(s.name);
  }
  return names;
}

}  // namespace tessarin
