/*
 * Walks the sections and stray lines of a parsed input and adds a finding for each line that is
 * ignored or read otherwise than it looks. Section lines and strays are judged over the whole
 * file, while keys are judged only in the sections the request wants. A key is first matched to
 * the table of known keys; an unknown one gets the nearest suggestion by edit distance, and a
 * known one has its value tested by the rules its table entry selects. Where a value falls back,
 * the text used instead often comes from a load of the section through CheckedInput.
 */
#include "checks/line_rules.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "settings/section_keys.h"
#include "uLib/cp1252.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

// Edits (insert, delete, change, swap of neighbours) from a to b, case ignored,
// when they are at most bound; otherwise some number above bound. Three rows
// of the table are enough, as a swap looks two rows back, and no row holds
// less than the one before, so the work stops at a row all above bound.
std::size_t Distance(std::string_view a, std::string_view b, std::size_t bound) {
  // One column more than b has characters, for its empty prefix. Three rows fit the stack buffer
  // up to 31 characters of b; a longer b takes the vector.
  const std::size_t width = b.size() + 1;
  std::size_t small[3 * 32];
  std::vector<std::size_t> large;
  std::size_t* rows = small;
  if (3 * width > std::size(small)) {
    large.resize(3 * width);
    rows = large.data();
  }
  std::size_t* before = rows;               // row i - 2
  std::size_t* previous = before + width;   // row i - 1
  std::size_t* current = previous + width;  // row i
  // Row 0: reaching the first j characters of b from nothing takes j insertions. The row called
  // before stays unset until the second round, which is why the swap below needs i > 1.
  for (std::size_t j = 0; j < width; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    std::size_t least = i;
    const char ai = FoldCase(a[i - 1]);
    for (std::size_t j = 1; j < width; ++j) {
      const std::size_t cost = ai == FoldCase(b[j - 1]) ? 0 : 1;
      // The cheapest of deleting a's character, inserting b's, or changing one into the other, the
      // last being free when they match.
      std::size_t d = std::min(std::min(previous[j], current[j - 1]) + 1, previous[j - 1] + cost);
      // The last two characters are each other's crosswise, so one swap on top of the result two
      // rows and columns back will do: "nX" to "Xn" costs 1 here, not the 2 that two changes
      // would.
      if (i > 1 && j > 1 && ai == FoldCase(b[j - 2]) && FoldCase(a[i - 2]) == FoldCase(b[j - 1])) {
        d = std::min(d, before[j - 2] + 1);
      }
      current[j] = d;
      least = std::min(least, d);
    }
    if (least > bound) return bound + 1;
    // The rows take turns: the oldest becomes the next one to fill, so nothing is copied.
    std::size_t* const oldest = before;
    before = previous;
    previous = current;
    current = oldest;
  }
  // After the turn the last filled row is previous; for an empty a it is still row 0, which gives
  // b's length.
  return previous[b.size()];
}

// The decimal numbers Xo and Yo take, with the regional separator.
bool ReadsAsNumber(std::string_view s, char separator) {
  return ReadNumber(s, {.separators = std::string_view(&separator, 1), .trailingBlanks = true}).status ==
         NumberStatus::kValue;
}

// Null for a name not in the table. The entry carries the table's own spelling, which the caller
// compares with the one in the file.
const SectionKey* KnownKey(std::string_view key) {
  for (const SectionKey& k : SectionKeys()) {
    if (SameName(k.key, key)) return &k;
  }
  return nullptr;
}

// Holds references only, so the request, the input and the cap must outlive it; CheckLines builds
// and runs it in one expression.
class LineRules {
 public:
  LineRules(const CheckRequest& request, const CheckedInput& input, FindingCap& findings)
      : r_(request), input_(input), findings_(findings) {}

  // The passes need not follow line order, as the cap sorts by line when it is taken. Findings on
  // the same line do keep the order in which they are added here.
  void Run() {
    for (const SectionBlock& s : input_.Sections()) SectionLine(s);
    for (const StrayLine& line : input_.Strays()) Stray(line);
    for (const SectionBlock& s : input_.Sections()) {
      if (Wanted(s)) CheckSection(s);
    }
  }

 private:
  // "[R]Xn=5" opens R and reads nothing of the rest: pasted lines lose
  // their ends without a word. A comment after "]" is what it looks like.
  void SectionLine(const SectionBlock& s) {
    const std::string& rest = s.after;
    if (!rest.empty() && rest.front() != ';') {
      // An equals sign suggests a key pasted behind the bracket, so the message then adds that
      // keys need their own line.
      const bool key = rest.find('=') != std::string::npos;
      findings_.Add(s.line, "the text after the ']' of section " + Quoted(Shortened(s.name)) + " is ignored" +
                                (key ? ", keys included; each key goes on a line of its own: " : ": ") +
                                Quoted(Shortened(rest)));
    }
    // Section cannot give null here, since it looks up a name that this very block bears.
    if (s.repeated) {
      findings_.Add(s.line, "section " + Quoted(s.name) + " is given again; only the first, on line " +
                                std::to_string(input_.Section(s.name)->line) + ", is read");
    }
  }

  void Stray(const StrayLine& line) {
    switch (line.kind) {
      case StrayLine::Kind::kUnclosedSection:
        findings_.Add(line.line, "this line opens no section, as its ']' is missing; it is ignored");
        return;
      case StrayLine::Kind::kOther:
        findings_.Add(line.line, "this line is neither a section, a key, a comment nor blank; it is ignored");
        return;
      case StrayLine::Kind::kKeyBeforeSections: break;
    }
    findings_.Add(line.line, "key " + Quoted(line.key) + " stands before the first section and is not read");
  }

  // With a section asked for: it and its parent only.
  bool Wanted(const SectionBlock& s) const {
    // Without a requested section every one is checked. Otherwise only one step of inheritance is
    // followed: the parent's own Default does not bring in a further section.
    if (!r_.sectionGiven) return true;
    if (SameName(s.name, r_.section)) return true;
    return SameName(s.name, Trim(input_.ParentOf(r_.section), IsBlank));
  }

  // In a repeated section unknown keys and odd spellings are still reported, but duplicates and
  // values are not, since nothing there is read.
  void CheckSection(const SectionBlock& s) {
    std::vector<const KeyLine*> seen;
    for (const KeyLine& k : s.keys) {
      const SectionKey* known = KnownKey(k.key);
      if (known == nullptr) {
        UnknownKey(k);
        continue;
      }
      if (known->key != k.key) {
        findings_.Add(k.line, Quoted(k.key) + " is read as " + Quoted(known->key) + ": keys ignore case",
                      Severity::kNote);
      }
      const KeyLine* first = nullptr;
      // Needs no early exit: a second occurrence never enters seen, so at most one entry can
      // match.
      for (const KeyLine* other : seen) {
        if (SameName(other->key, k.key)) first = other;
      }
      if (first != nullptr) {
        if (!s.repeated) {
          findings_.Add(k.line, "key " + Quoted(k.key) + " is given again in section " + Quoted(s.name) +
                                    "; the first, on line " + std::to_string(first->line) + " (" + first->key + "=" +
                                    first->value + "), counts");
        }
        continue;
      }
      seen.push_back(&k);
      if (s.repeated) continue;  // never read
      CheckValue(s, k, *known);
    }
  }

  void UnknownKey(const KeyLine& k) {
    const SectionKey* nearest = nullptr;
    std::size_t best = 0;
    // A third of the key's length, but at least one edit: a key of 2 characters allows 1, one of 9
    // allows 3.
    const std::size_t limit = std::max<std::size_t>(1, k.key.size() / 3);
    for (const SectionKey& candidate : SectionKeys()) {
      // The distance is at least the lengths' difference: a key that far
      // from this one is never suggested, and junk lines stay quick.
      const std::size_t gap =
          std::max(k.key.size(), candidate.key.size()) - std::min(k.key.size(), candidate.key.size());
      if (gap > limit) continue;
      // Only a key nearer than the nearest so far is of interest.
      const std::size_t bound = nearest == nullptr ? limit : best - 1;
      const std::size_t d = Distance(k.key, candidate.key, bound);
      // Each later candidate must beat the best by at least one edit, so among equally near keys
      // the first in the table is suggested.
      if (d <= bound) nearest = &candidate, best = d;
      // Nothing can be nearer than 0, and leaving here also keeps best - 1 above from wrapping
      // round to a huge bound.
      if (best == 0 && nearest != nullptr) break;
    }
    std::string message = "unknown key " + Quoted(k.key);
    if (nearest != nullptr) {
      message += "; did you mean " + Quoted(nearest->key) + "? It is ignored";
    } else {
      message += "; it is ignored";
    }
    // Meant for the nearest key, it would have mattered to what that key does.
    findings_.Add(k.line, message, Severity::kWarning,
                  nearest != nullptr ? ScriptsReading(nearest->key) : kEveryScript);
  }

  // A cut value is reported and then still judged by its kind, so one line can give two findings.
  // The tests after that exclude each other, and the first that applies ends the matter.
  void CheckValue(const SectionBlock& s, const KeyLine& k, const SectionKey& known) {
    const std::string& v = k.value;
    if (k.fullSize > kMaxIniValueBytes) {
      std::string message = "the value of " + Quoted(k.key) + " is " + std::to_string(k.fullSize) +
                            " bytes long; only its first 2047 are read, ending in " + Quoted(v.substr(v.size() - 10));
      const bool columns = known.key == "Xl", rows = known.key == "Yl";
      if (columns || rows) {
        const std::string count = input_.Resolved(s.name, columns ? "Xn" : "Yn");
        // The count is empty when the section does not load, and stoll would throw on that. With
        // Xn=3000 the 2047 bytes kept of Xl cannot label every column, so the message says what
        // happens instead.
        if (!count.empty() && std::stoll(count) > static_cast<long long>(kMaxIniValueBytes)) {
          message +=
              ", fewer than the " + count + (columns ? " columns" : " rows") + ", so generated labels are used instead";
        }
      }
      findings_.Add(k.line, message, Severity::kWarning, ScriptsReading(known.key));
    }
    if (known.parent) {
      const std::string_view parent = Trim(v, IsBlank);
      // An empty Default names no parent, so there is nothing to report.
      if (parent.empty()) return;
      if (SameName(parent, s.name)) {
        findings_.Add(k.line, "Default names the section itself, so it takes nothing from another section",
                      Severity::kNote);
      } else if (!input_.Holds(parent)) {
        findings_.Add(k.line, "Default names section " + Quoted(parent) + ", which the file does not hold");
      }
      return;
    }
    const std::string keyValue = Quoted(k.key + "=" + v);
    if (known.kind == KeyKind::kInteger && !ReadInteger(v)) {
      findings_.Add(k.line,
                    keyValue + " does not read as a whole number; " + std::string(known.key) + " is " +
                        input_.Resolved(s.name, known.key) + " instead",
                    Severity::kWarning, ScriptsReading(known.key));
    } else if (known.kind == KeyKind::kRegionalNumber && !ReadsAsNumber(v, r_.decimalSeparator)) {
      const char other = r_.decimalSeparator == ',' ? '.' : ',';
      std::string message;
      // With ',' as the regional separator, 1.5 fails above but reads with '.', so the separator
      // is blamed; 1.5x fails with both and is called no number.
      if (v.find(other) != std::string::npos && ReadsAsNumber(v, other)) {
        message = keyValue + " has " + Quoted(std::string(1, other)) +
                  " as its decimal separator, which the regional separator " +
                  Quoted(std::string(1, r_.decimalSeparator)) + " does not take";
      } else {
        message = keyValue + " does not read as a number";
      }
      findings_.Add(k.line,
                    message + "; " + std::string(known.key) + " is " + input_.Resolved(s.name, known.key) + " instead",
                    Severity::kWarning, ScriptsReading(known.key));
    } else if (const NumberStatus status = ReadNumber(v, {.separators = ",.", .bareSeparator = true}).status;
               known.kind == KeyKind::kNumber && (status != NumberStatus::kValue) &&
               // An empty drawing key means its default.
               (known.drawingOnly ? !v.empty() : status == NumberStatus::kNotANumber)) {
      // A drawing-only key gets here with any non-empty text that gives no value, too large a
      // number included. Other keys get here only when the text is no number at all, so one too
      // large goes on to the CAD test below.
      findings_.Add(k.line,
                    keyValue + " does not read as a number; " + std::string(known.key) + " is " +
                        std::string(known.defaultText) + " instead",
                    Severity::kWarning, ScriptsReading(known.key));
    } else if (!known.cadNumber.empty()) {
      CheckCadNumber(k, known);
    }
  }

  // A text the scripts hand to the CAD program where it expects a number.
  // In a script a blank ends an answer, as Enter does; "," parts a point's
  // coordinates.
  void CheckCadNumber(const KeyLine& k, const SectionKey& number) {
    const std::string& v = k.value;
    const std::string keyValue = Quoted(k.key + "=" + v);
    const std::string what(number.cadNumber);
    // Only '.' counts as the decimal separator here, whatever the regional one is, because the
    // text reaches the CAD program as it stands.
    const NumberReading reading = ReadNumber(v, {.separators = "."});
    if (reading.status == NumberStatus::kValue) return;
    std::string message;
    // The order of the tests decides the message: an empty text would otherwise end as "not a
    // number", and a text with a blank is explained by the blank before its commas are looked at.
    if (v.empty()) {
      message = keyValue + " is empty, so the CAD program is given no " + what +
                ": it takes its own default or the script's next answer in its place";
    } else if (reading.status == NumberStatus::kOverflow) {
      message = keyValue + " is too large a number for the " + what;
    } else if (std::any_of(v.begin(), v.end(), IsControlOrBlank)) {
      // Quotes what stands before the first blank: for "2.5 3" that is "2.5", and the 3 answers
      // the next prompt.
      message = keyValue + " holds a blank, which ends an answer in a script: the CAD program reads " +
                Quoted(v.substr(
                    0, static_cast<std::size_t>(std::find_if(v.begin(), v.end(), IsControlOrBlank) - v.begin()))) +
                " as the " + what + " and the rest as answers to the prompts that follow";
    } else if (ReadNumber(v, {.separators = ","}).status == NumberStatus::kValue) {
      // For 1,5 this builds 1.5, the spelling the message proposes; v itself stays as the file has
      // it.
      std::string point = v;
      std::replace(point.begin(), point.end(), ',', '.');
      message = keyValue + " has a decimal comma: the CAD program reads " + Quoted(v) +
                (number.coordinate ? " as two coordinates of the point" : " as a point") + ", not as the " + what +
                " " + point + "; write " + Quoted(point);
    } else {
      message = keyValue + " is not a number: the CAD program refuses " + Quoted(v) + " as the " + what +
                " and takes the script's next answers for the wrong prompts";
    }
    findings_.Add(k.line, message, Severity::kWarning, ScriptsReading(number.key));
  }

  const CheckRequest& r_;
  const CheckedInput& input_;
  FindingCap& findings_;
};

}  // namespace

void CheckLines(const CheckRequest& request, const CheckedInput& input, FindingCap& findings) {
  LineRules(request, input, findings).Run();
}

}  // namespace tessarin
