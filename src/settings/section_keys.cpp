/*
 * Builds the constant table that tells the section loader how each key is read, which
 * SectionSettings member it fills, what replaces a missing value and how the result is adjusted.
 * Small constexpr helpers make one row each, and two wrappers add marks to a finished row.
 * ResolveSection walks the rows in order and keeps resolved integers and texts for later rows that
 * default to them, so row order is part of the logic. SettingValue and SettingsListing walk the
 * same table.
 */
#include "settings/section_keys.h"

#include <array>

namespace tessarin {

namespace {

using S = SectionSettings;

// Sets no member, so the resolved text reaches the settings only through later rows that name this
// key as their default: with Rot=90 and no RotC, RotC becomes "90".
constexpr SectionKey Shared(std::string_view key, std::string_view fallback, KeyDefault from = KeyDefault::kLiteral) {
  return {.key = key, .kind = KeyKind::kText, .defaultFrom = from, .defaultText = fallback};
}
// Looked up before the other rows and in the chosen section alone; without the key, the section
// called "Default" is the parent.
constexpr SectionKey Parent(std::string_view key) {
  return {.key = key, .kind = KeyKind::kText, .defaultText = "Default", .parent = true};
}
// A literal fallback goes through ReadInteger, and one it can't read counts as 0. The fix is
// applied before the value is kept: DivK=0 becomes 1, and a missing DivS then takes 1.
constexpr SectionKey Integer(std::string_view key, std::int32_t S::*member, std::string_view fallback,
                             KeyDefault from = KeyDefault::kLiteral, KeyFix fix = KeyFix::kNone) {
  return {.key = key,
          .kind = KeyKind::kInteger,
          .integer = member,
          .defaultFrom = from,
          .defaultText = fallback,
          .fix = fix};
}
constexpr SectionKey Regional(std::string_view key, double S::*member) {
  return {.key = key, .kind = KeyKind::kRegionalNumber, .number = member, .defaultText = "0"};
}
// Unlike Regional, an unreadable value does not fall through to the parent: UCS-PS-Skala=abc gives
// 1 even if the parent holds 2.
constexpr SectionKey Number(std::string_view key, double S::*member, std::string_view fallback) {
  return {.key = key, .kind = KeyKind::kNumber, .number = member, .defaultText = fallback};
}
constexpr SectionKey Text(std::string_view key, std::string S::*member, std::string_view fallback,
                          KeyDefault from = KeyDefault::kLiteral, KeyFix fix = KeyFix::kNone) {
  return {.key = key, .kind = KeyKind::kText, .text = member, .defaultFrom = from, .defaultText = fallback, .fix = fix};
}

// A key whose text the CAD program reads as a number, for that purpose.
constexpr SectionKey CadNumber(SectionKey row, std::string_view what, bool coordinate = false) {
  // The kind stays kText, so loading keeps the characters as given and converts nothing.
  row.cadNumber = what;
  row.coordinate = coordinate;
  return row;
}

// A key of the grid's fit to the user's drawing.
constexpr SectionKey DrawingOnly(SectionKey row) {
  // Loading looks at this mark only for kNumber rows; on a text row such as LayU it changes
  // nothing there.
  row.drawingOnly = true;
  return row;
}

// The named key must match an earlier row of the same kind exactly, case included, because the
// search ends only at a match and a later row's slot is still empty or 0.
constexpr KeyDefault kFromKey = KeyDefault::kKey;
constexpr std::string_view kHeight = "text height";

// Defaults can chain: in section "North" with no prefix keys there or in its parent, Prefix gives
// "N", PrefixC copies it and PrefixH copies PrefixC. Xd must precede TextB, which reads the member
// already filled: Xd=12 gives 4.8, so "5".
constexpr std::array kKeys = {
    Parent("Default"),
    CadNumber(Shared("Rot", "0"), "text rotation"),
    Shared("Prefix", "", KeyDefault::kSectionInitial),
    Regional("Xo", &S::Xo),
    Regional("Yo", &S::Yo),
    Integer("Xd", &S::Xd, "0"),
    Integer("Yd", &S::Yd, "0"),
    Integer("Xs", &S::Xs, "1"),
    Integer("Ys", &S::Ys, "1"),
    Integer("Xn", &S::Xn, "1"),
    Integer("Yn", &S::Yn, "1"),
    Text("Xl", &S::Xl, ""),
    Text("Yl", &S::Yl, ""),
    Text("Labels", &S::Labels, "XY", KeyDefault::kLiteral, KeyFix::kUpperCase),
    Text("LayL", &S::LayL, "0"),
    Text("LayC", &S::LayC, "0"),
    CadNumber(Text("TextC", &S::TextC, "2"), kHeight),
    CadNumber(Text("RotC", &S::RotC, "Rot", kFromKey), "text rotation"),
    Text("PrefixC", &S::PrefixC, "Prefix", kFromKey),
    Text("LayB", &S::LayB, "0"),
    CadNumber(Text("TextB", &S::TextB, "", KeyDefault::kFourTenthsOfXd), kHeight),
    Text("LayK", &S::LayK, "0"),
    CadNumber(Text("TextK", &S::TextK, "1"), kHeight),
    Text("RotK", &S::RotK, "Rot", kFromKey),
    Text("PrefixK", &S::PrefixK, "KL"),
    Integer("DivK", &S::DivK, "1", KeyDefault::kLiteral, KeyFix::kZeroIsOne),
    Integer("DecK", &S::DecK, "0"),
    Integer("DivS", &S::DivS, "DivK", kFromKey, KeyFix::kZeroIsOne),
    Integer("DecS", &S::DecS, "DecK", kFromKey),
    Text("LayH", &S::LayH, "0"),
    CadNumber(Text("TextH", &S::TextH, "1"), kHeight),
    Text("RotH", &S::RotH, "Rot", kFromKey),
    Text("PrefixH", &S::PrefixH, "PrefixC", kFromKey),
    Text("LayR", &S::LayR, "0"),
    CadNumber(Text("TextR", &S::TextR, "5"), kHeight),
    Text("RotR", &S::RotR, "Rot", kFromKey),
    Text("LayS", &S::LayS, "0"),
    Text("RotS", &S::RotS, "Rot", kFromKey),
    CadNumber(Text("SkalaS", &S::SkalaS, "1"), "block scale"),
    Text("LayT", &S::LayT, "0"),
    CadNumber(Text("SkalaT", &S::SkalaT, "SkalaS", kFromKey), "block scale"),
    Text("PrefixSX", &S::PrefixSX, "X="),
    Text("PrefixSY", &S::PrefixSY, "Y="),
    Text("UCS", &S::UCS, ""),
    Text("UCS-PS", &S::UCS_PS, ""),
    Number("UCS-PS-Skala", &S::UCS_PS_Skala, "1"),
    Text("BlockKeyplanNr", &S::BlockKeyplanNr, "S-KEYPLAN-NR"),
    Text("BlockStamp", &S::BlockStamp, "S-STAMP-NR"),
    CadNumber(Text("BlockStampX", &S::BlockStampX, "413"), "x of the stamp's insertion point", true),
    CadNumber(Text("BlockStampY", &S::BlockStampY, "0"), "y of the stamp's insertion point", true),
    Text("BlockNeighbour", &S::BlockNeighbour, ""),
    Text("KK", &S::KK, "KK"),
    Text("KKLB", &S::KKLB, "KKLB"),
    Text("KKLT", &S::KKLT, "KKLT"),
    Text("KKRB", &S::KKRB, "KKRB"),
    Text("KKRT", &S::KKRT, "KKRT"),
    Text("DwgPrefix", &S::DwgPrefix, ""),
    Text("DwgSuffix", &S::DwgSuffix, ""),
    Text("DwgFormat", &S::DwgFormat, ""),
    Text("NrPrefix", &S::NrPrefix, ""),
    Text("NrSuffix", &S::NrSuffix, ""),
    Text("NrFormat", &S::NrFormat, ""),
    Text("NrUrval", &S::NrUrval, ""),
    DrawingOnly(Text("LayU", &S::LayU, "")),
    DrawingOnly(Number("MargU", &S::MargU, "0")),
    DrawingOnly(Number("SnapU", &S::SnapU, "0")),
};

}  // namespace

// The table has static storage, so the span and the key texts in it stay valid for the whole run.
std::span<const SectionKey> SectionKeys() { return kKeys; }

}  // namespace tessarin
