#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin {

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
  static IniFile Load(const std::string& path);

  // The value of key in the first section of that name; nullopt when absent.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // Section names in file order, a repeated section listed again.
  std::vector<std::string> Sections() const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  std::vector<Section> sections_;
};

}  // namespace tessarin
