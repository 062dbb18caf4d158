/*
 * Splits INI text into classified lines and keeps their sections and keys for lookup by name.
 * IniLines walks the bytes once, yielding views of one line per call, and the IniFile constructor
 * copies the names and values it needs out of those views. Lookups go through Find, which maps a
 * folded name to an index in sections_, and then scan that section's entries in file order. Where
 * a section or key name repeats, the first one answers.
 */
#include "settings/ini_file.h"

#include <cstddef>

#include "uLib/cp1252.h"
#include "uLib/file_io.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One pair of matching quotes around the whole value goes; a lone quote stays.
std::string_view Unquote(std::string_view v) {
  // The size test keeps a value of one quote character, which is both front and back, from being
  // cut to size() - 2.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

}  // namespace

IniLines::IniLines(std::string_view bytes) : bytes_(bytes) {
  // After a UTF-8 mark, bytes_ refers to converted_, so the views Next hands out depend on this
  // object's own buffer.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    converted_ = Utf8ToCp1252(bytes.substr(3));
    bytes_ = converted_;
  }
}

bool IniLines::Next(IniLine& line) {
  if (pos_ >= bytes_.size()) return false;
  std::size_t end = bytes_.find_first_of("\r\n", pos_);
  if (end == std::string_view::npos) end = bytes_.size();
  // Clears what the previous call left, since the early returns below set only some fields.
  line = IniLine{};
  line.number = ++number_;
  line.text = Trim(bytes_.substr(pos_, end - pos_), IsBlank);
  pos_ = end;
  if (pos_ < bytes_.size()) {
    // CR LF, LF or CR ends a line.
    if (bytes_[pos_] == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }
  const std::string_view text = line.text;
  if (text.empty()) return true;
  // The flag does not end the parsing: ";a=b" is still read as a key named ";a".
  line.comment = text.front() == ';';
  if (text.front() == '[') {
    std::size_t close = text.find(']');
    if (close != std::string_view::npos) {
      // "[name] anything" opens "name".
      line.kind = IniLine::Kind::kSection;
      line.name = Trim(text.substr(1, close - 1), IsBlank);
      return true;
    }
    // Without "]" the line opens no section and is read as any other line.
  }
  // The first "=" splits the line, so "a=b=c" gives the key "a" and the value "b=c".
  std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    line.kind = IniLine::Kind::kOther;
    return true;
  }
  line.kind = IniLine::Kind::kKey;
  line.name = Trim(text.substr(0, eq), IsBlank);
  std::string_view value = Unquote(Trim(text.substr(eq + 1), IsBlank));
  // The size is taken before the cut below, so it exceeds value.size() when the value was
  // shortened.
  line.valueSize = value.size();
  line.value = value.substr(0, kMaxIniValueBytes);
  return true;
}

IniFile::IniFile(std::string_view bytes) {
  Section* current = nullptr;  // lines before the first section belong to none
  IniLines lines(bytes);
  IniLine line;
  while (lines.Next(line)) {
    if (line.kind == IniLine::Kind::kSection) {
      // The index is that of the section added next; try_emplace leaves an earlier section of the
      // same name in place.
      first_.try_emplace(FoldedName(line.name), sections_.size());
      current = &sections_.emplace_back();
      current->name_ = line.name;
    } else if (line.kind == IniLine::Kind::kKey && current != nullptr) {
      current->entries_.push_back({std::string(line.name), std::string(line.value)});
    }
  }
}

std::shared_ptr<const LoadedInput> LoadedInput::Of(std::optional<std::string> bytes) {
  auto input = std::make_shared<LoadedInput>();
  // Parsing comes before the move, which gives the text away.
  if (bytes) input->ini = IniFile(*bytes);
  input->bytes = std::move(bytes);
  return input;
}

IniFile IniFile::Load(const NativePath& path, platform::FileSystem& files) {
  std::optional<std::string> bytes = ReadWholeFile(path, files);
  return bytes ? IniFile(*bytes) : IniFile();
}

std::optional<std::string_view> IniFile::Section::Value(std::string_view key) const {
  key = Trim(key, IsBlank);
  // An unnamed key ("=x") can never be asked for, as with the profile reader.
  if (key.empty()) return std::nullopt;
  for (const Entry& e : entries_) {
    if (SameName(e.key, key)) return e.value;
  }
  return std::nullopt;
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
  section = Trim(section, IsBlank);
  // Nor can an unnamed section ("[]").
  if (section.empty()) return nullptr;
  const auto first = first_.find(FoldedName(section));
  return first == first_.end() ? nullptr : &sections_[first->second];
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  if (s == nullptr) return std::nullopt;
  std::optional<std::string_view> value = s->Value(key);
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  // A repeated section is listed each time it occurs, though Find reaches only the first.
  for (const Section& s : sections_) {
    if (!s.name_.empty()) names.push_back(s.name_);
  }
  return names;
}

bool IniFile::HasSection(std::string_view section) const {
  section = Trim(section, IsBlank);
  return !section.empty() && first_.count(FoldedName(section)) != 0;
}

}  // namespace tessarin
