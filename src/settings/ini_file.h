#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/native_path.h"

namespace tessarin {

// The bytes of one value the profile reader returns at most.
inline constexpr std::size_t kMaxIniValueBytes = 2047;

// One line of an INI file as the reader sees it.
struct IniLine {
  enum class Kind { kBlank, kSection, kKey, kOther };
  std::size_t number = 0;  // from 1
  Kind kind = Kind::kBlank;
  std::string_view text;      // the line without its end and the blanks around it
  std::string_view name;      // kSection: between "[" and "]"; kKey: before "=" (both trimmed)
  std::string_view value;     // kKey: after "=", trimmed, one pair of quotes removed, cut
  std::size_t valueSize = 0;  // kKey: the value's length before the cut
  // The line starts with ";". The reader takes such a line as any other
  // (";x=1" is a key no one asks for); the check skips it as a comment.
  bool comment = false;
};

// The lines of an INI file, in order, by the rules IniFile reads them with
// (see there). A UTF-8 byte-order mark turns the rest into code page 1252
// first. The views stay valid as long as the scanner.
class IniLines {
 public:
  explicit IniLines(std::string_view bytes);
  IniLines(const IniLines&) = delete;
  IniLines& operator=(const IniLines&) = delete;

  // The next line; false after the last.
  bool Next(IniLine& line);

 private:
  std::string converted_;
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

// An INI file read as the Windows profile reader reads it, on code page 1252
// bytes: names compared without regard to the case of a..z, blanks and tabs
// around names and values ignored, one pair of matching quotes around a value
// removed, the first occurrence of a section and of a key in it wins, values
// cut at 2047 bytes, CR LF / LF / CR line ends, a UTF-8 byte-order mark means
// UTF-8 text (converted to code page 1252).
class IniFile {
 public:
  IniFile() = default;  // a file without sections
  explicit IniFile(std::string_view bytes);

  // Reads the file; a missing or unreadable file reads as one without sections.
  static IniFile Load(const NativePath& path, platform::FileSystem& files = platform::SystemFiles());

  // One section's keys, in file order.
  class Section {
   public:
    // The value of the first key of that name; nullopt when absent.
    std::optional<std::string_view> Value(std::string_view key) const;

   private:
    friend class IniFile;
    struct Entry {
      std::string key;
      std::string value;
    };
    std::string name_;
    std::vector<Entry> entries_;  // in file order
  };

  // The first section of that name (the one read), for many look-ups in it;
  // nullptr when the file holds none. Valid as long as the file.
  const Section* Find(std::string_view section) const;

  // The value of key in the first section of that name; nullopt when absent.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // Section names in file order, a repeated section listed again.
  std::vector<std::string> Sections() const;

  // Whether Value would find a section of that name.
  bool HasSection(std::string_view section) const;

 private:
  std::vector<Section> sections_;
  // Each name's first section (the one read), by its name folded as names
  // are compared.
  std::unordered_map<std::string, std::size_t> first_;
};

// An input file read once and parsed once, for everything one action does
// with it (the section's refusal, the check, the scripts, the picture), so
// they all see the same text and none reads it again.
struct LoadedInput {
  std::optional<std::string> bytes;  // nullopt: no file could be read
  IniFile ini;                       // without sections when there are no bytes

  // The bytes parsed (nullopt: a file without sections).
  static std::shared_ptr<const LoadedInput> Of(std::optional<std::string> bytes);
};

}  // namespace tessarin
