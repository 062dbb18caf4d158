/*
 * Gives the section checks one fixed table of section keys, each with the kind of value it holds.
 * Callers get a view of the table, not a copy, and walk it from start to end, since there is no
 * lookup by name.
 */
#pragma once
// TEMPORARY: stands in for settings/section_keys.h until the key table lands
// on main; removed then, and the checks include the real one.
#include <span>
#include <string_view>

namespace tessarin {

// In the table only Xo and Yo are kNumber. Sizes and counts such as Xd, Xn and DecK are kInteger,
// and every other key is kText.
enum class KeyKind { kText, kInteger, kNumber };

// The key is only a view, so it must point at text that outlives the entry. The table's string
// literals do.
struct SectionKey {
  std::string_view key;
  KeyKind kind;
};

// Being inline, the function has one table for the whole program, whichever sources include it.
inline std::span<const SectionKey> SectionKeys() {
  // Without static the array would end with the call, and the returned span would point at dead
  // memory.
  static constexpr SectionKey kKeys[] = {
      {"Default", KeyKind::kText},       {"Xo", KeyKind::kNumber},        {"Yo", KeyKind::kNumber},
      {"Xd", KeyKind::kInteger},         {"Yd", KeyKind::kInteger},       {"Xs", KeyKind::kInteger},
      {"Ys", KeyKind::kInteger},         {"Xn", KeyKind::kInteger},       {"Yn", KeyKind::kInteger},
      {"Xl", KeyKind::kText},            {"Yl", KeyKind::kText},          {"Labels", KeyKind::kText},
      {"LayL", KeyKind::kText},          {"LayC", KeyKind::kText},        {"TextC", KeyKind::kText},
      {"Rot", KeyKind::kText},           {"RotC", KeyKind::kText},        {"Prefix", KeyKind::kText},
      {"PrefixC", KeyKind::kText},       {"LayB", KeyKind::kText},        {"TextB", KeyKind::kText},
      {"LayK", KeyKind::kText},          {"TextK", KeyKind::kText},       {"RotK", KeyKind::kText},
      {"PrefixK", KeyKind::kText},       {"DecK", KeyKind::kInteger},     {"DivK", KeyKind::kInteger},
      {"LayH", KeyKind::kText},          {"TextH", KeyKind::kText},       {"RotH", KeyKind::kText},
      {"PrefixH", KeyKind::kText},       {"LayR", KeyKind::kText},        {"TextR", KeyKind::kText},
      {"RotR", KeyKind::kText},          {"RotS", KeyKind::kText},        {"LayS", KeyKind::kText},
      {"SkalaS", KeyKind::kText},        {"PrefixSX", KeyKind::kText},    {"PrefixSY", KeyKind::kText},
      {"LayT", KeyKind::kText},          {"SkalaT", KeyKind::kText},      {"DecS", KeyKind::kInteger},
      {"DivS", KeyKind::kInteger},       {"UCS", KeyKind::kText},         {"UCS-PS", KeyKind::kText},
      {"UCS-PS-Skala", KeyKind::kText},  {"BlockKeyplanNr", KeyKind::kText}, {"BlockStamp", KeyKind::kText},
      {"BlockStampX", KeyKind::kText},   {"BlockStampY", KeyKind::kText}, {"DwgPrefix", KeyKind::kText},
      {"DwgSuffix", KeyKind::kText},     {"DwgFormat", KeyKind::kText},   {"NrPrefix", KeyKind::kText},
      {"NrSuffix", KeyKind::kText},      {"NrFormat", KeyKind::kText},    {"NrUrval", KeyKind::kText},
      {"KK", KeyKind::kText},            {"KKLB", KeyKind::kText},        {"KKLT", KeyKind::kText},
      {"KKRB", KeyKind::kText},          {"KKRT", KeyKind::kText},
  };
  return kKeys;
}

}  // namespace tessarin
