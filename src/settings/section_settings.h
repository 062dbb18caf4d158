#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace tessarin {

class IniFile;

// One input section after inheritance and defaults. Texts are code page 1252.
// Each field is filled by the key of its name (SectionKeys() in
// section_keys.h gives the key, its kind and its default).
struct SectionSettings {
  double Xo = 0;  // grid corner, regional number
  double Yo = 0;
  std::int32_t Xd = 0;  // cell width and height
  std::int32_t Yd = 0;
  std::int32_t Xs = 0;  // coordinate-cross spacing
  std::int32_t Ys = 0;
  std::int32_t Xn = 0;  // column and row counts
  std::int32_t Yn = 0;
  std::string Xl;  // column and row label characters, completed to the counts
  std::string Yl;
  std::string Labels;  // "XY": the column character first in a cell name
  std::string LayL;    // grid lines: layer
  std::string LayC;    // centre names: layer, height, rotation, prefix
  std::string TextC;
  std::string RotC;
  std::string PrefixC;
  std::string LayB;  // large centre names: layer, height
  std::string TextB;
  std::string LayK;  // value labels: layer, height, rotation, prefix, divisor, decimals
  std::string TextK;
  std::string RotK;
  std::string PrefixK;
  std::int32_t DivK = 0;
  std::int32_t DecK = 0;
  std::int32_t DivS = 0;  // cross labels: divisor, decimals
  std::int32_t DecS = 0;
  std::string LayH;  // corner names: layer, height, rotation, prefix
  std::string TextH;
  std::string RotH;
  std::string PrefixH;
  std::string LayR;  // headings: layer, height, rotation
  std::string TextR;
  std::string RotR;
  std::string LayS;  // crosses: layer, rotation, scale
  std::string RotS;
  std::string SkalaS;
  std::string LayT;  // border crosses: layer, scale
  std::string SkalaT;
  std::string PrefixSX;  // cross label prefixes
  std::string PrefixSY;
  std::string UCS;             // model-space UCS of the sheet script
  std::string UCS_PS;          // key "UCS-PS": paper-space UCS
  double UCS_PS_Skala = 0;     // key "UCS-PS-Skala": key-plan scale
  std::string BlockKeyplanNr;  // sheet script blocks and the stamp's insertion point
  std::string BlockStamp;
  std::string BlockStampX;
  std::string BlockStampY;
  std::string BlockNeighbour;  // the mark on a side whose neighbour is a sheet too; empty: none
  std::string KK;              // cross block names: inside, then by border
  std::string KKLB;
  std::string KKLT;
  std::string KKRB;
  std::string KKRT;
  std::string DwgPrefix;  // drawing name: prefix, suffix, format
  std::string DwgSuffix;
  std::string DwgFormat;
  std::string NrPrefix;  // sheet number: prefix, suffix, format
  std::string NrSuffix;
  std::string NrFormat;
  std::string NrUrval;  // cell names to save; empty: every cell
  std::string LayU;     // the layers of the user's drawing that count, AutoCAD wildcards; empty: every layer
  double MargU = 0;     // the margin around the drawing's content when the grid is fitted to it
  double SnapU = 0;     // the fitted grid's origin in whole multiples of this; 0: the cell size
};

// The section of that name in ini, its parent (key "Default", one level) and
// the built-in defaults, with Xl and Yl completed. decimalSeparator is the
// user's regional one, used for Xo and Yo only. Raises Error when
// UCS-PS-Skala lies beyond the double range.
// check, when given, sees the values before Xl and Yl are completed; an Error
// it raises ends the load. A size check belongs there: completing the labels
// of Xn=2147483647 alone takes gigabytes.
using SettingsCheck = std::function<void(const SectionSettings&)>;
SectionSettings LoadSectionSettings(const IniFile& ini, std::string_view section, char decimalSeparator,
                                    const SettingsCheck& check = {});

// The same without completing Xl and Yl: the values as a load resolves them,
// label texts as given (only their counts and a few characters may be wanted;
// completing Xn=2147483647 labels takes gigabytes). Raises Error as the load does.
SectionSettings LoadSectionValues(const IniFile& ini, std::string_view section, char decimalSeparator);

// A field's value by its key (any case), as the settings listing writes it;
// nullopt for a key that fills no field.
std::optional<std::string> SettingValue(const SectionSettings& settings, std::string_view key);

// The whole numbers the integer keys take: blanks, a sign, decimal digits or
// hexadecimal ones after "$", "0x" or "0X", in the signed 32-bit range.
std::optional<std::int32_t> ReadInteger(std::string_view text);

// The same from the input file (a missing file reads as one without sections).
SectionSettings LoadSectionSettings(const NativePath& inputFile, std::string_view section, char decimalSeparator,
                                    const SettingsCheck& check = {});

// How many labels a load generates ("1".."9", "A".."Z") before "?".
inline constexpr std::int32_t kGeneratedLabels = 35;

// Raises "Section 'NAME' is not in FILE; its sections are A, B" (or "FILE
// holds no section") when ini has no section of that name: a script made of
// nothing but defaults is never what was meant.
void RequireSection(const IniFile& ini, std::string_view section, const NativePath& fileName);

// The label text a load makes of labels for count columns (rows): labels
// itself when it is long enough, else the first count characters of
// "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ???...". Its length, without making it.
std::string CompletedLabels(std::string labels, std::int32_t count);
std::size_t CompletedLabelLength(std::size_t labelsLength, std::int32_t count);

// Prefix, then the column and row label characters ("XY": column first).
std::string CellName(const SectionSettings& settings, const std::string& prefix, int column, int row);

// "1".."8" -> next digit, "9" -> "A", "A".."Y" -> next letter, else "?".
char NextLabelChar(char c);

// One "Key=value" line per field, in field order (numbers as FormatNumber(v, 255, 0)),
// each line ended by "\n".
std::string SettingsListing(const SectionSettings& settings);

}  // namespace tessarin
