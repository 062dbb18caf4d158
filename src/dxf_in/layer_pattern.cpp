// AutoCAD's wildcards, as its layer filter and WCMATCH take them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_in/dxf_reader.h"

namespace tessarin::dxf_in {

namespace {

// The code points of UTF-8 text; a byte that starts no character stands for
// itself, so any name can be matched.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t cp = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
    // The test n >= 0 comes first because -1 cast to size_t would wrap. The last byte of the
    // sequence must lie inside the text, so a character cut off at the end is not ok.
    bool ok = n >= 0 && i + static_cast<std::size_t>(n) < text.size() + (n == 0 ? 1 : 0);
    for (int k = 1; ok && k <= n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xDC00 + b);  // no letter: matches only the same byte
      // Only the one bad byte is skipped, so bytes C3 41 give 0xDCC3 and then a plain "A".
      ++i;
    } else {
      out.push_back(cp);
      i += static_cast<std::size_t>(n) + 1;
    }
  }
  return out;
}

// Only a to z are folded; other letters compare by exact code point.
char32_t Fold(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(char32_t c) {
  // Letters beyond ASCII count as letters (names are UTF-8 here).
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0xDC00) ||
         c > 0xDFFF;
}

// Whether the bracket set at p[at] (just after "[") holds c; at moves past "]".
// A set without its "]" is taken as a literal "[".
bool InSet(const std::vector<char32_t>& p, std::size_t& at, char32_t c, bool& valid) {
  std::size_t i = at;
  bool negate = i < p.size() && p[i] == '~';
  if (negate) ++i;
  bool found = false;
  bool first = true;
  // A "]" in first place is a member, so "[]a]" holds "]" and "a".
  while (i < p.size() && (p[i] != ']' || first)) {
    first = false;
    char32_t lo = p[i];
    if (lo == '`' && i + 1 < p.size()) lo = p[++i];
    char32_t hi = lo;
    // A "-" just before the closing "]" is no range: "[a-]" holds "a" and "-".
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      hi = p[i + 2];
      if (hi == '`' && i + 3 < p.size()) hi = p[(i += 1) + 2];
      i += 2;
    }
    if (Fold(c) >= Fold(lo) && Fold(c) <= Fold(hi)) found = true;
    ++i;
  }
  // at stays unmoved here, so One takes the "[" alone and what follows is matched as ordinary
  // elements.
  if (i >= p.size()) {
    valid = false;
    return false;
  }
  valid = true;
  at = i + 1;
  return found != negate;
}

// One element of the pattern against name[n]; pi moves past it.
bool One(const std::vector<char32_t>& p, std::size_t& pi, char32_t c) {
  // The caller must ensure pi < p.size() and deal with "*" itself, which would count as a literal
  // here.
  char32_t e = p[pi++];
  switch (e) {
    case '?': return true;
    case '#': return IsDigit(c);
    case '@': return IsLetter(c);
    case '.': return !IsDigit(c) && !IsLetter(c);
    case '`':
      if (pi < p.size()) e = p[pi++];
      return Fold(e) == Fold(c);
    case '[': {
      std::size_t at = pi;
      bool valid;
      bool in = InSet(p, at, c, valid);
      if (!valid) return c == '[';
      pi = at;
      return in;
    }
    default: return Fold(e) == Fold(c);
  }
}

// Each element but "*" takes exactly one character, so on a mismatch it is enough to let the
// latest star swallow one more. "*AB" on "AAB": B fails against the second A, starN becomes 1, and
// AB then matches from there.
bool Matches(const std::vector<char32_t>& p, const std::vector<char32_t>& name) {
  std::size_t pi = 0, ni = 0;
  std::size_t starP = std::string::npos, starN = 0;
  while (ni < name.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = ++pi;
      starN = ni;
      continue;
    }
    // One advances its index even when it fails, so it works on a copy.
    std::size_t next = pi;
    if (pi < p.size() && One(p, next, name[ni])) {
      pi = next;
      ++ni;
      continue;
    }
    if (starP == std::string::npos) return false;
    pi = starP;
    ni = ++starN;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

LayerPattern::LayerPattern(std::string_view pattern) {
  std::string item;
  bool negate = false;
  bool atStart = true;
  auto finish = [&] {
    // Empty items are dropped: "A,,B" gives two patterns.
    if (!item.empty() || negate) (negate ? exclude_ : include_).push_back(item);
    item.clear();
    negate = false;
    atStart = true;
  };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '`' && i + 1 < pattern.size()) {
      // The backquote stays in the item, so an escaped comma does not split here and One still
      // sees the escape later.
      item += c;
      item += pattern[++i];
      atStart = false;
    } else if (c == ',') {
      finish();
    } else if (c == '~' && atStart && !negate) {
      negate = true;
    } else {
      item += c;
      atStart = false;
    }
  }
  finish();
}

bool LayerPattern::Selects(std::string_view layer) const {
  if (include_.empty() && exclude_.empty()) return true;
  const std::vector<char32_t> name = CodePoints(layer);
  // Exclusions win whatever their place in the list: "A*,~AB" selects AC but not AB.
  for (const std::string& p : exclude_) {
    if (Matches(CodePoints(p), name)) return false;
  }
  if (include_.empty()) return true;
  for (const std::string& p : include_) {
    if (Matches(CodePoints(p), name)) return true;
  }
  return false;
}

}  // namespace tessarin::dxf_in
