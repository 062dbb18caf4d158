#include "checks/finding_cap.h"

#include <algorithm>

namespace tessarin {

// The kind of a finding, from its message's own words: what stands before
// its first quote and after its last, each up to its first digit. Names and
// values are quoted, so the kind does not change with them, whatever quotes
// they hold themselves.
std::string KindOf(std::string_view message) {
  const auto upToDigit = [](std::string_view text) {
    const std::size_t digit = text.find_first_of("0123456789");
    return std::string(text.substr(0, digit));
  };
  const std::size_t first = message.find('\'');
  if (first == std::string_view::npos) return upToDigit(message);
  return upToDigit(message.substr(0, first)) + "'...'" + upToDigit(message.substr(message.rfind('\'') + 1));
}

std::vector<Finding> FindingCap::Take() {
  Compact();
  struct Listed {
    std::size_t count = 0;
    std::size_t lastLine = 0;
  };
  std::map<Kind, Listed> listed;
  std::vector<Finding> kept;
  kept.reserve(held_.size());
  for (Held& h : held_) {
    Listed& l = listed[h.kind];
    if (++l.count <= perKind_) {
      l.lastLine = h.finding.line;
      kept.push_back(std::move(h.finding));
    } else {
      // The first not listed stands for every one not listed.
      const std::size_t more = dropped_[h.kind] + 1;
      kept.push_back({.line = h.finding.line,
                      .message = "and " + std::to_string(more) + " more like the one on line " +
                                 std::to_string(l.lastLine) + ", not listed",
                      .severity = h.finding.severity});
    }
  }
  held_.clear();
  return kept;
}

void FindingCap::Compact() {
  std::stable_sort(held_.begin(), held_.end(),
                   [](const Held& a, const Held& b) { return a.finding.line < b.finding.line; });
  std::map<Kind, std::size_t> count;
  std::size_t to = 0;
  for (std::size_t from = 0; from < held_.size(); ++from) {
    if (++count[held_[from].kind] > perKind_ + 1) {
      ++dropped_[held_[from].kind];
      continue;
    }
    if (to != from) held_[to] = std::move(held_[from]);  // never onto itself
    ++to;
  }
  held_.resize(to);
}

std::vector<Finding> CapFindings(std::vector<Finding> findings, std::size_t perKind) {
  FindingCap cap(perKind);
  for (Finding& f : findings) cap.Add(std::move(f));
  return cap.Take();
}

}  // namespace tessarin
