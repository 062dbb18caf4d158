#pragma once
// The input file as the check reads it: its sections with their key lines,
// the lines that are none of those, and what a load of a section gives.
// The line rules and the section rules both read it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checks/input_check.h"
#include "settings/ini_file.h"
#include "settings/section_settings.h"

namespace tessarin {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A name or value in a message: in quotes, so a finding's kind is its other words.
std::string Quoted(std::string_view s);
// A long text shown by its start.
std::string Shortened(std::string_view s);
std::string Plural(std::uint64_t n, const char* one, const char* many);
// A character in a message: quoted, or named when it is a control character.
std::string CharText(char c);

inline constexpr ScriptKinds kSheetScripts = KindBit(ScriptKind::kSave) | KindBit(ScriptKind::kPlot);
// The scripts that print the cells' names.
inline constexpr ScriptKinds kNamingScripts = KindBit(ScriptKind::kGrid) | kSheetScripts;

// The scripts whose making reads a key, its value or a default taken from it.
ScriptKinds ScriptsReading(std::string_view key);

struct KeyLine {
  std::size_t line;
  std::string key;
  std::string value;  // as read: trimmed, unquoted, cut
  std::size_t fullSize;
};

struct SectionBlock {
  std::size_t line;
  std::string name;
  std::vector<KeyLine> keys;
  bool repeated = false;  // a section of that name stands earlier
  std::string after{};    // what stands after the "]", trimmed
};

// A line that is neither a section, a comment nor blank, nor a key of one.
struct StrayLine {
  enum class Kind { kUnclosedSection, kOther, kKeyBeforeSections };
  std::size_t line;
  Kind kind;
  std::string key{};  // kKeyBeforeSections
};

class CheckedInput {
 public:
  // parsed: the same bytes parsed already by the caller, or null to parse them here.
  CheckedInput(std::string_view bytes, char decimalSeparator, const IniFile* parsed = nullptr);

  const std::vector<SectionBlock>& Sections() const { return sections_; }
  const std::vector<StrayLine>& Strays() const { return strays_; }

  bool Holds(std::string_view name) const { return Section(name) != nullptr; }
  // The first section of that name (names ignore case).
  const SectionBlock* Section(std::string_view name) const;
  // Whether the section or its parent gives a value for the key.
  bool Gives(const std::string& section, std::string_view key) const;
  // The parent a load of that section reads.
  std::string ParentOf(std::string_view section) const;
  // The line a section's value of key comes from: the key's own line when
  // the section gives it, else the section's line (inherited or a default),
  // or line 1 for a section the file does not hold.
  std::size_t LineOf(const std::string& section, std::string_view key) const;

  // The values a load of that section gives, with the label texts as they
  // stand: completing them could take gigabytes (Xn=2147483647), and only
  // their counts and a few characters are wanted here. Raises the load's Error.
  SectionSettings Loaded(const std::string& section) const;
  // The value a key of that section ends with after a load, as "Key=value"
  // shows it; empty when the section does not load.
  std::string Resolved(const std::string& section, std::string_view key) const;

 private:
  const std::optional<IniFile> own_;  // parsed here when the caller brings none
  const IniFile& ini_;
  const char decimalSeparator_;
  std::vector<SectionBlock> sections_;
  std::vector<StrayLine> strays_;
  // Each name's first section, by folded name: a file of thousands of
  // sections is checked in time that grows with it, not with its square.
  std::unordered_map<std::string, std::size_t> firstOf_;
  mutable std::map<std::string, std::optional<SectionSettings>> resolved_;
};

}  // namespace tessarin
