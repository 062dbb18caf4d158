#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "settings/section_settings.h"

namespace tessarin {

// How a key's value is read.
enum class KeyKind : std::uint8_t {
  kInteger,         // whole number, decimal or "$"/"0x" hexadecimal, signed 32-bit; unreadable
                    // values fall through to the parent's and then to the default
  kRegionalNumber,  // decimal number with the user's regional separator; unreadable values
                    // fall through as integers do
  kNumber,          // resolved as text first, then read with "," or "." (ParseNumber): an
                    // unreadable value gives the default, a value beyond the double range an error
  kText,            // as it stands
};

// Where a key's default comes from when neither the section nor its parent gives a value.
enum class KeyDefault : std::uint8_t {
  kLiteral,         // defaultText
  kKey,             // the resolved value of the key named in defaultText, an earlier row
  kSectionInitial,  // the section name's first byte
  kFourTenthsOfXd,  // Xd * 0.4, rounded, as integer text
};

// What is done with a value once it is resolved.
enum class KeyFix : std::uint8_t {
  kNone,
  kUpperCase,  // a..z upper-cased
  kZeroIsOne,  // a divisor: 0 becomes 1
};

// One key of an input section. Rows with no member feed other rows' defaults
// ("Rot", "Prefix") or name the parent ("Default"); they are not listed.
struct SectionKey {
  std::string_view key;  // spelled as the input file spells it (read regardless of case)
  KeyKind kind;
  // The member the key fills: one of these, by kind, or none.
  std::int32_t SectionSettings::*integer = nullptr;
  double SectionSettings::*number = nullptr;
  std::string SectionSettings::*text = nullptr;
  KeyDefault defaultFrom = KeyDefault::kLiteral;
  std::string_view defaultText;  // the literal default, or the key it is taken from
  KeyFix fix = KeyFix::kNone;
  bool parent = false;  // "Default": names the parent section
  // A text the scripts write into a command where the CAD program expects a
  // number: what it takes the number for ("text height"); empty for others.
  std::string_view cadNumber{};
  bool coordinate = false;  // with cadNumber: one coordinate of a point written as "x,y"
  // Read only where the grid meets the user's drawing, never by a script: a
  // number beyond the double range gives the default instead of an error, so
  // no script stops over it.
  bool drawingOnly = false;

  bool HasMember() const { return integer != nullptr || number != nullptr || text != nullptr; }
};

// Every key a section can hold, in SectionSettings' field order (the order of
// SettingsListing) after the rows that have no member. A new key is one row.
std::span<const SectionKey> SectionKeys();

}  // namespace tessarin
