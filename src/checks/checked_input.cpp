/*
 * Goes through an input file's bytes once, recording sections, key lines and stray lines with
 * their line numbers, next to an IniFile that answers for the values. Later questions about places
 * are answered from that record and questions about values from the IniFile, so both must stem
 * from the same bytes. Fully loaded sections are kept after their first use, failures included.
 * The free functions word pieces of messages and tell which scripts read a key.
 */
#include "checks/checked_input.h"

#include <utility>

#include "uLib/cp1252.h"
#include "uLib/error.h"

namespace tessarin {

std::string Quoted(std::string_view s) {
  std::string quoted;
  quoted.reserve(s.size() + 2);
  quoted.push_back('\'');
  quoted.append(s);
  quoted.push_back('\'');
  return quoted;
}

// Counts bytes: 40 are shown whole, while 41 become the first 40 and three dots.
std::string Shortened(std::string_view s) {
  constexpr std::size_t kShown = 40;
  return s.size() <= kShown ? std::string(s) : std::string(s.substr(0, kShown)) + "...";
}

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string CharText(char c) {
  // Compared unsigned, or bytes from 0x80 up would be negative where char is signed and pass for
  // control characters. A tab gives "the control character 9".
  if (static_cast<unsigned char>(c) < 32) return "the control character " + std::to_string(static_cast<int>(c));
  return Quoted(std::string(1, c));
}

// Gives a bit set of script kinds, 0 for a key no script reads. A key missing from the table, even
// a misspelt one, counts as read by every script, so a new key with fewer readers needs a row
// here.
ScriptKinds ScriptsReading(std::string_view key) {
  constexpr ScriptKinds grid = KindBit(ScriptKind::kGrid), cross = KindBit(ScriptKind::kCross);
  static constexpr std::pair<std::string_view, ScriptKinds> kReaders[] = {
      {"Rot", grid | cross},
      {"Prefix", kNamingScripts},
      {"Xs", cross},
      {"Ys", cross},
      {"Xl", kNamingScripts},
      {"Yl", kNamingScripts},
      {"Labels", kNamingScripts},
      {"LayL", grid},
      {"LayC", grid},
      {"TextC", grid},
      {"RotC", grid},
      {"PrefixC", kNamingScripts},
      {"LayB", grid},
      {"TextB", grid},
      {"LayK", grid},
      {"TextK", grid},
      {"RotK", grid},
      {"PrefixK", grid},
      {"DivK", grid | cross},
      {"DecK", grid | cross},
      {"DivS", cross},
      {"DecS", cross},
      {"LayH", grid},
      {"TextH", grid},
      {"RotH", grid},
      {"PrefixH", grid},
      {"LayR", grid},
      {"TextR", grid},
      {"RotR", grid},
      {"LayS", cross},
      {"RotS", cross},
      {"SkalaS", cross},
      {"LayT", cross},
      {"SkalaT", cross},
      {"PrefixSX", cross},
      {"PrefixSY", cross},
      {"UCS", kSheetScripts},
      {"UCS-PS", kSheetScripts},
      {"UCS-PS-Skala", kSheetScripts},
      {"BlockKeyplanNr", kSheetScripts},
      {"BlockStamp", kSheetScripts},
      {"BlockStampX", kSheetScripts},
      {"BlockStampY", kSheetScripts},
      {"BlockNeighbour", kSheetScripts},
      {"KK", cross},
      {"KKLB", cross},
      {"KKLT", cross},
      {"KKRB", cross},
      {"KKRT", cross},
      {"DwgPrefix", kSheetScripts},
      {"DwgSuffix", kSheetScripts},
      {"DwgFormat", kSheetScripts},
      {"NrPrefix", kSheetScripts},
      {"NrSuffix", kSheetScripts},
      {"NrFormat", kSheetScripts},
      {"NrUrval", kSheetScripts},
      // Read only with the user's drawing, by no script.
      {"LayU", 0},
      {"MargU", 0},
      {"SnapU", 0},
  };
  for (const auto& [name, scripts] : kReaders) {
    if (SameName(name, key)) return scripts;
  }
  return kEveryScript;  // the grid's origin, size and counts; Default
}

// The bytes are parsed here only when the caller has no parse to hand over. ini_ is set from own_,
// so own_ must stay declared before it in the class.
CheckedInput::CheckedInput(std::string_view bytes, char decimalSeparator, const IniFile* parsed)
    : own_(parsed ? std::nullopt : std::optional<IniFile>(std::in_place, bytes)),
      ini_(parsed ? *parsed : *own_),
      decimalSeparator_(decimalSeparator) {
  IniLines lines(bytes);
  IniLine line;
  SectionBlock* current = nullptr;
  while (lines.Next(line)) {
    if (line.kind == IniLine::Kind::kBlank || line.comment) continue;
    if (line.kind == IniLine::Kind::kSection) {
      SectionBlock block{line.number, std::string(line.name), {}};
      block.after = Trim(line.text.substr(line.text.find(']') + 1), IsBlank);
      // Must come before the push: the size is the index this block is about to get. A name seen
      // before keeps its first index, so with [A], [B], [A] the third block is marked repeated and
      // A still leads to 0.
      block.repeated = !firstOf_.try_emplace(FoldedName(block.name), sections_.size()).second;
      sections_.push_back(std::move(block));
      // Set anew after each push, as growing the vector may move the blocks and leave the old
      // pointer dangling.
      current = &sections_.back();
      continue;
    }
    if (line.kind == IniLine::Kind::kOther) {
      strays_.push_back(
          {line.number, line.text.front() == '[' ? StrayLine::Kind::kUnclosedSection : StrayLine::Kind::kOther});
      continue;
    }
    if (current == nullptr) {
      strays_.push_back({line.number, StrayLine::Kind::kKeyBeforeSections, std::string(line.name)});
      continue;
    }
    // Names and values are copied into strings, since line is filled again by the next round.
    current->keys.push_back({line.number, std::string(line.name), std::string(line.value), line.valueSize});
  }
}

// Finds the first block of that name, or null; keys in a repeated block are not reached through
// here.
const SectionBlock* CheckedInput::Section(std::string_view name) const {
  const auto first = firstOf_.find(FoldedName(name));
  return first == firstOf_.end() ? nullptr : &sections_[first->second];
}

// Looks in the section and then in its parent, one level up and no further.
bool CheckedInput::Gives(const std::string& section, std::string_view key) const {
  return ini_.Value(section, key).has_value() || ini_.Value(Trim(ParentOf(section), IsBlank), key).has_value();
}

std::string CheckedInput::ParentOf(std::string_view section) const {
  return ini_.Value(section, "Default").value_or(std::string("Default"));
}

std::size_t CheckedInput::LineOf(const std::string& section, std::string_view key) const {
  const SectionBlock* s = Section(section);
  if (s == nullptr) return 1;
  for (const KeyLine& k : s->keys) {
    if (SameName(k.key, key)) return k.line;
  }
  return s->line;
}

SectionSettings CheckedInput::Loaded(const std::string& section) const {
  return LoadSectionValues(ini_, section, decimalSeparator_);
}

std::string CheckedInput::Resolved(const std::string& section, std::string_view key) const {
  auto it = resolved_.find(section);
  if (it == resolved_.end()) {
    std::optional<SectionSettings> values;
    try {
      values = Loaded(section);
    } catch (const Error&) {
    }
    // Stored whether or not loading worked: an empty entry marks a section that failed, so it is
    // not loaded again for each key.
    it = resolved_.emplace(section, std::move(values)).first;
  }
  // A failed section and a key without a value both give an empty text, so callers cannot tell
  // them apart.
  if (!it->second) return std::string();
  return SettingValue(*it->second, key).value_or(std::string());
}

}  // namespace tessarin
