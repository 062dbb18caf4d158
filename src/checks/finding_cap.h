#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checks/input_check.h"

namespace tessarin {

// The kind of a finding, from its message's own words (outside quotes, up to
// a digit): the findings of a kind are capped together.
std::string KindOf(std::string_view message);

// Findings capped as they come, in any order: of each kind (its words and
// severity) only the first perKind + 1 by line are held, the rest counted, so
// that a file of millions of lines of junk holds a few findings, not millions.
// Take gives what CapFindings gives for all of them in line order.
class FindingCap {
 public:
  explicit FindingCap(std::size_t perKind) : perKind_(perKind) {}

  void Add(std::size_t line, std::string message, Severity severity = Severity::kWarning,
           ScriptKinds scripts = kEveryScript) {
    Add({.line = line, .message = std::move(message), .severity = severity, .scripts = scripts});
  }

  void Add(Finding f) {
    Kind kind{f.severity, KindOf(f.message)};
    held_.push_back({std::move(f), std::move(kind)});
    if (held_.size() >= compactAt_) {
      Compact();
      compactAt_ = std::max(kCompactAt, 2 * held_.size());
    }
  }

  std::vector<Finding> Take();

 private:
  using Kind = std::pair<Severity, std::string>;
  struct Held {
    Finding finding;
    Kind kind;
  };
  static constexpr std::size_t kCompactAt = 4096;

  // Into line order (the order of coming kept for a line), holding of each
  // kind its first perKind + 1 and counting the others.
  void Compact();

  std::size_t perKind_;
  std::vector<Held> held_;
  std::map<Kind, std::size_t> dropped_;
  std::size_t compactAt_ = kCompactAt;
};

}  // namespace tessarin
