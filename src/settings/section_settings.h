#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace tessarin {

// One input section after inheritance and defaults. Texts are code page 1252.
struct SectionSettings {
  double Xo = 0;
  double Yo = 0;
  std::int32_t Xd = 0;
  std::int32_t Yd = 0;
  std::int32_t Xs = 0;
  std::int32_t Ys = 0;
  std::int32_t Xn = 0;
  std::int32_t Yn = 0;
  std::string Xl;
  std::string Yl;
  std::string Labels;
  std::string LayL;
  std::string LayC;
  std::string TextC;
  std::string RotC;
  std::string PrefixC;
  std::string LayB;
  std::string TextB;
  std::string LayK;
  std::string TextK;
  std::string RotK;
  std::string PrefixK;
  std::int32_t DivK = 0;
  std::int32_t DecK = 0;
  std::int32_t DivS = 0;
  std::int32_t DecS = 0;
  std::string LayH;
  std::string TextH;
  std::string RotH;
  std::string PrefixH;
  std::string LayR;
  std::string TextR;
  std::string RotR;
  std::string LayS;
  std::string RotS;
  std::string SkalaS;
  std::string LayT;
  std::string SkalaT;
  std::string PrefixSX;
  std::string PrefixSY;
  std::string UCS;
  std::string UCS_PS;        // key "UCS-PS"
  double UCS_PS_Skala = 0;   // key "UCS-PS-Skala"
  std::string BlockKeyplanNr;
  std::string BlockStamp;
  std::string BlockStampX;
  std::string BlockStampY;
  std::string KK;
  std::string KKLB;
  std::string KKLT;
  std::string KKRB;
  std::string KKRT;
  std::string DwgPrefix;
  std::string DwgSuffix;
  std::string DwgFormat;
  std::string NrPrefix;
  std::string NrSuffix;
  std::string NrFormat;
  std::string NrUrval;
};

// Fills settings from the section of that name in inputFile, its parent (key
// "Default", one level) and the built-in defaults, then completes Xl and Yl.
// An empty section name changes nothing. decimalSeparator is the user's
// regional one, used for Xo and Yo only.
// check, when given, sees the values before Xl and Yl are completed (with an
// empty section name: settings as they stand); an Error it raises leaves
// settings as they were. A size check belongs there: completing the labels
// of Xn=2147483647 alone takes gigabytes.
void LoadSectionSettings(SectionSettings& settings, const std::string& inputFile,
                         const std::string& section, char decimalSeparator,
                         const std::function<void(const SectionSettings&)>& check = {});

// The label text a load makes of labels for count columns (rows): labels
// itself when it is long enough, else the first count characters of
// "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ???...". Its length, without making it.
std::string CompletedLabels(std::string labels, std::int32_t count);
std::size_t CompletedLabelLength(std::size_t labelsLength, std::int32_t count);

// Prefix, then the column and row label characters ("XY": column first).
std::string CellName(const SectionSettings& settings, const std::string& prefix, int column,
                     int row);

// "1".."8" -> next digit, "9" -> "A", "A".."Y" -> next letter, else "?".
char NextLabelChar(char c);

// One "Key=value" line per field, in field order (numbers as FormatNumber(v, 255, 0)),
// each line ended by "\n".
std::string SettingsListing(const SectionSettings& settings);

}  // namespace tessarin
