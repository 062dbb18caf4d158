#include "drawing/script_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "uLib/byte_buffer.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/line_ends.h"

namespace tessarin {

namespace {

// The inputs of one line: a space ends an input as Enter does, so two spaces
// in a row give an empty input.
class Inputs {
 public:
  explicit Inputs(std::string_view line) : rest_(line) {}
  bool Done() const { return done_; }
  std::string_view Next() {
    if (done_) return {};
    // Inputs are short: a plain loop beats a library search.
    std::size_t at = 0;
    while (at < rest_.size() && rest_[at] != ' ') ++at;
    if (at == rest_.size()) {
      done_ = true;
      std::string_view input = rest_;
      rest_ = {};
      return input;
    }
    std::string_view input = rest_.substr(0, at);
    rest_.remove_prefix(at + 1);
    return input;
  }
  // Everything not yet taken, spaces included (a text or attribute value).
  std::string_view Rest() {
    done_ = true;
    return rest_;
  }
  // True when nothing but empty inputs (Enters) is left.
  bool OnlyEnters() const { return rest_.find_first_not_of(' ') == std::string_view::npos; }

 private:
  std::string_view rest_;
  bool done_ = false;
};

// Every command word starts with one of these; most attribute values do not.
bool MayStartCommand(char c) {
  switch (FoldCase(c)) {
    case '-':
    case 'l':
    case 's':
    case 'm':
    case 'p':
    case 'u':
    case 't':
    case 'f': return true;
    default: return false;
  }
}

bool IsCommand(std::string_view w) {
  if (w.empty() || !MayStartCommand(w.front())) return false;
  switch (w.size()) {
    case 3: return SameName(w, "ucs");
    case 4: return SameName(w, "line") || SameName(w, "-pan") || SameName(w, "undo");
    case 5: return SameName(w, "-text") || SameName(w, "-plot");
    case 6:
      return SameName(w, "-layer") || SameName(w, "saveas") || SameName(w, "mspace") || SameName(w, "pspace") ||
             SameName(w, "-osnap");
    case 7: return SameName(w, "-insert") || SameName(w, "filedia");
    case 8: return SameName(w, "tilemode");
    default: return false;
  }
}

// Short names equal, without a library call.
bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// line starts with prefix (a constant: compared as a few words at once).
template <std::size_t N>
bool StartsWith(std::string_view line, const char (&prefix)[N]) {
  return line.size() >= N - 1 && std::memcmp(line.data(), prefix, N - 1) == 0;
}

// The first input of text: up to the first space.
std::string_view FirstInput(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] != ' ') ++at;
  return text.substr(0, at);
}

// The line's first input is a command word. With shortCuts, the words that
// follow a cross as this program writes it are looked at first.
bool StartsCommand(std::string_view line, bool shortCuts) {
  if (line.empty() || !MayStartCommand(line.front())) return false;
  if (shortCuts && (StartsWith(line, "-layer ") || StartsWith(line, "-insert "))) return true;
  return IsCommand(FirstInput(line));
}

// A whole number of 1 to 15 characters, "-" included, as the digits read
// exactly: the number that most inputs of a script are.
bool WholeNumber(std::string_view text, double& value) {
  if (text.empty() || text.size() > 15) return false;
  const bool negative = text.front() == '-';
  std::size_t i = negative ? 1 : 0;
  if (i == text.size()) return false;
  std::int64_t whole = 0;
  for (; i < text.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9) return false;
    whole = whole * 10 + digit;
  }
  value = static_cast<double>(negative ? -whole : whole);
  return true;
}

// As WholeNumber, the number that begins at p: past its last digit, or null
// when no such number begins there.
const char* WholeNumberAt(const char* p, const char* end, double& value) {
  const char* q = p;
  const bool negative = q < end && *q == '-';
  if (negative) ++q;
  const char* const digits = q;
  std::uint64_t whole = 0;  // wraps beyond 20 digits, when it is not used
  while (q < end) {
    const unsigned digit = static_cast<unsigned char>(*q) - unsigned{'0'};
    if (digit > 9) break;
    whole = whole * 10 + digit;
    ++q;
  }
  if (q == digits || q - p > 15) return nullptr;
  const auto exact = static_cast<std::int64_t>(whole);
  value = static_cast<double>(negative ? -exact : exact);  // "-0" is 0, as in WholeNumber
  return q;
}

}  // namespace

// The reading of one line after another. What must outlive a line (names,
// the values of an insertion not yet complete) is copied: a line's bytes may
// be gone once it is read. The values of an insertion are copied only when
// the insertion is still open at the end of a piece (or of a line carried
// over from the last piece); within a piece they are read in place.
class ScriptReader::Lines {
 public:
  Lines(std::string source, DrawingReceiver& out) : source_(std::move(source)), out_(out), d_(out.Model()) {
    if (d_.layers.empty()) d_.layers.push_back("0");
  }

  void ReadWithoutShortCuts() { shortCuts_ = false; }

  void Feed(std::string_view piece) {
    try {
      FeedLines(piece);
    } catch (...) {
      OwnValues();
      throw;
    }
    OwnValues();
  }

  void FeedLines(std::string_view piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (p == end) return;
    if (skipLf_) {
      skipLf_ = false;
      if (*p == '\n') ++p;
    }
    if (!carry_.empty() || carrying_) {
      // The end of the line begun in the last piece.
      const char* stop = FindLineEnd(p, end);
      carry_.append(p, static_cast<std::size_t>(stop - p));
      if (stop == end) {
        carrying_ = true;
        return;
      }
      p = AfterLineEnd(stop, end);
      CarriedLine();
    }
    while (p < end) {
      const char* stop = FindLineEnd(p, end);
      if (stop == end) {
        carry_.assign(p, static_cast<std::size_t>(end - p));
        carrying_ = true;
        return;
      }
      Line(std::string_view(p, static_cast<std::size_t>(stop - p)));
      p = AfterLineEnd(stop, end);
    }
  }

  void Finish() {
    if (carrying_) CarriedLine();
    switch (state_) {
      case State::kInsertionPoint: Fail("-insert needs an insertion point");
      case State::kAttributes: EndInsertion(); break;
      default: break;
    }
    state_ = State::kCommand;
  }

 private:
  enum class State { kCommand, kInsertionPoint, kAttributes, kPlotAnswers };

  // The line carried over from the last piece: its values are copied before
  // it goes, whatever happens.
  void CarriedLine() {
    carrying_ = false;
    try {
      Line(carry_);
    } catch (...) {
      OwnValues();
      carry_.clear();
      throw;
    }
    OwnValues();
    carry_.clear();
  }

  // Past the line end at stop (CR LF, LF or CR); a CR at the piece's end may
  // have its LF in the next piece.
  const char* AfterLineEnd(const char* stop, const char* end) {
    if (*stop == '\n') return stop + 1;
    if (stop + 1 == end) {
      skipLf_ = true;
      return end;
    }
    return stop[1] == '\n' ? stop + 2 : stop + 1;
  }

  void Line(std::string_view line) {
    ++lineNumber_;
    switch (state_) {
      case State::kCommand: break;
      case State::kAttributes:
        if (!line.empty() && line.front() != ';' && !StartsCommand(line, shortCuts_)) {
          KeepValue(line);
          return;
        }
        EndInsertion();
        break;
      case State::kInsertionPoint: {
        if (shortCuts_ && CrossInsertionData(line)) return;
        Inputs data(line);
        InsertionData(data);
        return;
      }
      case State::kPlotAnswers:
        // The answers to its questions: Enters up to the last answer.
        if (!line.empty()) state_ = State::kCommand;
        return;
    }
    if (shortCuts_ && CrossCommand(line)) return;
    Command(line);
  }

  // "-layer M NAME " and "-insert NAME" as this program writes them before
  // each cross, read at once; false (and nothing read) for any other line.
  bool CrossCommand(std::string_view line) {
    if (StartsWith(line, "-layer M ")) {
      std::string_view name = FirstInput(line.substr(9));
      if (!name.empty()) layer_ = Known(layerNames_, name, [this](std::string_view n) { return d_.Layer(n); });
      return true;
    }
    if (line.size() > 8 && StartsWith(line, "-insert ")) {
      std::string_view name = line.substr(8);
      for (char c : name) {
        if (c == ' ') return false;
      }
      StartInsertion(name);
      state_ = State::kInsertionPoint;
      return true;
    }
    return false;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw Error(source_ + ":" + std::to_string(lineNumber_) + ": " + what);
  }

  void Command(std::string_view line) {
    if (line.empty()) return;  // an Enter
    if (line.front() == ';') {
      static constexpr std::string_view kSheetName = "; RUTA: ";
      if (StartsWith(line, "; RUTA: ")) {
        pendingSheetName_ = line.substr(kSheetName.size());
      }
      return;
    }
    Inputs in(line);
    std::string_view word = in.Next();
    if (SameName(word, "-layer")) return LayerCommand(in);
    if (SameName(word, "-insert")) return InsertCommand(in);
    if (SameName(word, "-text")) return TextCommand(in);
    if (SameName(word, "line")) return LineCommand(in);
    if (SameName(word, "-pan")) {
      DrawSheet sheet;
      sheet.name = std::move(pendingSheetName_);
      sheet.centre = Point(in.Next(), "the view centre");
      pendingSheetName_.clear();
      d_.sheets.push_back(std::move(sheet));
      sheet_ = static_cast<std::int32_t>(d_.sheets.size() - 1);
      return;
    }
    if (SameName(word, "mspace")) {
      paperSpace_ = false;
      return;
    }
    if (SameName(word, "pspace")) {
      paperSpace_ = true;
      return;
    }
    if (SameName(word, "saveas")) {
      in.Next();  // the file format; empty keeps the drawing's own
      if (sheet_ >= 0) d_.sheets[static_cast<std::size_t>(sheet_)].drawingName = std::string(in.Rest());
      return;
    }
    if (SameName(word, "-plot")) {
      if (sheet_ >= 0) d_.sheets[static_cast<std::size_t>(sheet_)].plotted = true;
      state_ = State::kPlotAnswers;
      return;
    }
    if (SameName(word, "undo")) {
      if (SameName(in.Next(), "back")) sheet_ = -1;  // the sheet's changes are taken back
      return;
    }
    if (SameName(word, "ucs") || SameName(word, "tilemode") || SameName(word, "filedia") || SameName(word, "-osnap"))
      return;
    Fail("unknown command '" + std::string(word) + "'");
  }

  void LayerCommand(Inputs& in) {
    std::string_view option = in.Next();
    if (!SameName(option, "m") && !SameName(option, "make") && !SameName(option, "s") && !SameName(option, "set")) {
      Fail("-layer option '" + std::string(option) + "' is not drawn (only M and S are)");
    }
    std::string_view name = in.Next();
    if (name.empty()) return;  // Enter keeps the current layer
    layer_ = Known(layerNames_, name, [this](std::string_view n) { return d_.Layer(n); });
  }

  void LineCommand(Inputs& in) {
    DrawPoint from = Point(in.Next(), "a point");
    bool drawn = false;
    for (std::string_view p = in.Next(); !p.empty(); p = in.Next()) {
      DrawPoint to = Point(p, "a point");
      out_.AddLine({from, to, layer_});
      from = to;
      drawn = true;
    }
    if (!drawn) Fail("line needs two points");
    if (!in.OnlyEnters()) Fail("more after the end of the line command");
  }

  void TextCommand(Inputs& in) {
    DrawText t;
    t.layer = layer_;
    std::string_view p = in.Next();
    if (SameName(p, "j") || SameName(p, "justify")) {
      Justification(in.Next(), t);
      p = in.Next();
    }
    t.at = Point(p, "the text's point");
    std::string_view height = in.Next();
    if (!height.empty()) textHeight_ = Number(height, "the text height");
    t.height = textHeight_;
    std::string_view rotation = in.Next();
    t.rotation = rotation.empty() ? 0 : Number(rotation, "the text rotation");
    out_.AddText(t, in.Rest());
  }

  void Justification(std::string_view j, DrawText& t) {
    std::string lower;
    for (char c : j) lower.push_back(FoldCase(c));
    HorizontalAlign h = HorizontalAlign::kLeft;
    VerticalAlign v = VerticalAlign::kBaseline;
    if (lower.size() == 2 && std::strchr("tmb", lower[0]) && std::strchr("lcr", lower[1])) {
      v = lower[0] == 't' ? VerticalAlign::kTop : lower[0] == 'm' ? VerticalAlign::kMiddle : VerticalAlign::kBottom;
      h = lower[1] == 'l'   ? HorizontalAlign::kLeft
          : lower[1] == 'c' ? HorizontalAlign::kCenter
                            : HorizontalAlign::kRight;
    } else if (lower == "l") {
    } else if (lower == "c") {
      h = HorizontalAlign::kCenter;
    } else if (lower == "r") {
      h = HorizontalAlign::kRight;
    } else if (lower == "m") {
      h = HorizontalAlign::kCenter;
      v = VerticalAlign::kMiddle;
    } else {
      Fail("text justification '" + std::string(j) + "' is not drawn");
    }
    t.horizontal = h;
    t.vertical = v;
  }

  void InsertCommand(Inputs& in) {
    std::string_view name = in.Next();
    if (name.empty()) Fail("-insert needs a block name");
    StartInsertion(name);
    if (in.Done() || in.OnlyEnters()) {
      state_ = State::kInsertionPoint;  // on the next line
      return;
    }
    InsertionData(in);
  }

  void StartInsertion(std::string_view block) {
    ins_ = DrawInsertion{};
    ins_.block = Known(blockNames_, block, [this](std::string_view n) { return d_.Block(n); });
    ins_.layer = layer_;
    ins_.paperSpace = paperSpace_;
    values_.clear();
    valueCopies_.Clear();
    owned_ = 0;
  }

  // P XSCALE YSCALE ROTATION [first attribute value]
  void InsertionData(Inputs& data) {
    ins_.at = Point(data.Next(), "the insertion point");
    std::string_view xs = data.Next();
    ins_.xScale = xs.empty() ? 1 : Number(xs, "the X scale");
    std::string_view ys = data.Next();
    ins_.yScale = ys.empty() ? ins_.xScale : Number(ys, "the Y scale");
    std::string_view rot = data.Next();
    ins_.rotation = rot.empty() ? 0 : Number(rot, "the rotation");
    if (!data.Done()) KeepValue(data.Rest());
    state_ = State::kAttributes;
  }

  // "X,Y XSCALE YSCALE ROTATION[ VALUE]" in whole numbers, as this program
  // writes a cross, read in one pass; false (and nothing read) for any other
  // form, which InsertionData reads.
  bool CrossInsertionData(std::string_view line) {
    const char* p = line.data();
    const char* const end = p + line.size();
    DrawPoint at;
    double xScale, yScale, rotation;
    // Each number up to the byte after it, which must be sep.
    auto number = [&p, end](double& value, char sep) {
      p = WholeNumberAt(p, end, value);
      if (p == nullptr || p == end || *p != sep) return false;
      ++p;
      return true;
    };
    if (!number(at.x, ',') || !number(at.y, ' ')) return false;
    if (StartsWith(std::string_view(p, static_cast<std::size_t>(end - p)), "1 1 0")) {
      // Full size, not turned: the crosses of a grid.
      xScale = yScale = 1;
      rotation = 0;
      p += 5;
    } else {
      if (!number(xScale, ' ') || !number(yScale, ' ')) return false;
      p = WholeNumberAt(p, end, rotation);
      if (p == nullptr) return false;
    }
    if (p != end && *p != ' ') return false;
    ins_.at = at;
    ins_.xScale = xScale;
    ins_.yScale = yScale;
    ins_.rotation = rotation;
    if (p != end) KeepValue(std::string_view(p + 1, static_cast<std::size_t>(end - p - 1)));
    state_ = State::kAttributes;
    return true;
  }

  // A value of the open insertion, as it stands in the line; OwnValues
  // copies it before the line's bytes may go.
  void KeepValue(std::string_view value) { values_.push_back(value); }

  // The values not yet copied, appended to the copies (kept one after the
  // other in valueCopies_).
  void OwnValues() {
    if (owned_ == values_.size()) return;
    std::size_t more = 0;
    for (std::size_t i = owned_; i < values_.size(); ++i) more += values_[i].size();
    const char* const before = valueCopies_.Data();
    valueCopies_.Reserve(more);
    if (valueCopies_.Data() != before) {
      // The copies moved: the values kept point to their new place.
      std::size_t at = 0;
      for (std::size_t i = 0; i < owned_; ++i) {
        values_[i] = valueCopies_.View().substr(at, values_[i].size());
        at += values_[i].size();
      }
    }
    for (std::size_t i = owned_; i < values_.size(); ++i) {
      const std::size_t at = valueCopies_.Size();
      valueCopies_.Append(values_[i]);
      values_[i] = valueCopies_.View().substr(at);
    }
    owned_ = values_.size();
  }

  void EndInsertion() {
    state_ = State::kCommand;
    if (ins_.paperSpace && sheet_ >= 0) {
      // A sheet's first insertion in paper space marks the key plan; later
      // ones are its stamp.
      ins_.sheet = sheet_;
      ins_.sheetStamp = markedSheet_ == sheet_;
      markedSheet_ = sheet_;
    } else if (sheet_ >= 0) {
      ins_.sheet = sheet_;
      ins_.neighbourMark = true;
    }
    const std::int32_t index = out_.AddInsertion(ins_, values_);
    if (ins_.paperSpace && sheet_ >= 0) {
      DrawSheet& sheet = d_.sheets[static_cast<std::size_t>(sheet_)];
      if (sheet.keyPlanMark < 0 && index >= 0) {
        sheet.keyPlanMark = index;
        if (sheet.name.empty() && !values_.empty()) sheet.name = values_.front();
      }
    }
  }

  // The index of a layer or block name: the spellings met so far are looked
  // up as written (a script names the same few again and again), others
  // through find, which compares them without regard to case.
  struct Spelling {
    std::string name;
    std::uint32_t index;
  };
  template <typename Find>
  static std::uint32_t Known(std::vector<Spelling>& known, std::string_view name, Find find) {
    for (const Spelling& k : known) {
      if (Same(k.name, name)) return k.index;
    }
    const std::uint32_t index = find(name);
    if (known.size() < 64) known.push_back({std::string(name), index});
    return index;
  }

  double Number(std::string_view text, const char* what) const {
    // Most numbers of a script are short whole numbers ("1", "0", "1660"):
    // read at once, exactly, below 2^53.
    double value;
    if (WholeNumber(text, value)) return value;
    return AnyNumber(text, what);
  }

  [[gnu::noinline]] double AnyNumber(std::string_view text, const char* what) const {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "inf" and "nan" read as numbers but are none that a drawing holds.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || !std::isfinite(value)) {
      Fail(std::string(what) + " '" + std::string(text) + "' is not a number");
    }
    return value;
  }

  DrawPoint Point(std::string_view text, const char* what) const {
    std::size_t at = 0;
    while (at < text.size() && text[at] != ',') ++at;
    if (at == text.size()) Fail(std::string(what) + " '" + std::string(text) + "' is not a point x,y");
    std::string_view y = text.substr(at + 1);
    std::size_t z = 0;
    while (z < y.size() && y[z] != ',') ++z;
    y = y.substr(0, z);  // a z is not drawn
    return {Number(text.substr(0, at), what), Number(y, what)};
  }

  std::string source_;
  bool shortCuts_ = true;
  DrawingReceiver& out_;
  Drawing& d_;
  std::string carry_;  // a line begun in the last piece
  bool carrying_ = false;
  bool skipLf_ = false;
  State state_ = State::kCommand;
  std::size_t lineNumber_ = 0;
  std::uint32_t layer_ = 0;
  std::vector<Spelling> layerNames_, blockNames_;
  double textHeight_ = 2.5;
  bool paperSpace_ = false;
  std::int32_t sheet_ = -1;
  std::int32_t markedSheet_ = -1;  // the last sheet whose key-plan mark was met
  std::string pendingSheetName_;
  // The insertion being read, and its attribute values so far: the first
  // owned_ of them in valueCopies_, the others in the piece being read.
  DrawInsertion ins_;
  std::vector<std::string_view> values_;
  std::size_t owned_ = 0;
  ByteBuffer valueCopies_;
};

ScriptReader::ScriptReader(std::string source, DrawingReceiver& receiver)
    : lines_(std::make_unique<Lines>(std::move(source), receiver)) {}

ScriptReader::~ScriptReader() = default;

void ScriptReader::Feed(std::string_view piece) { lines_->Feed(piece); }

void ScriptReader::Finish() { lines_->Finish(); }

void ScriptReader::ReadWithoutShortCuts() { lines_->ReadWithoutShortCuts(); }

void ReadScript(std::string_view bytes, const std::string& source, Drawing& drawing) {
  // Room at once for what a large script holds, instead of growing (and
  // touching fresh memory) step by step: a cross takes about 60 bytes of
  // script, two attribute values of about 8 bytes each.
  drawing.textStore.reserve(drawing.textStore.size() + bytes.size() / 4);
  drawing.insertions.reserve(drawing.insertions.size() + bytes.size() / 48);
  drawing.attributes.reserve(drawing.attributes.size() + bytes.size() / 24);
  DrawingKeeper keeper(drawing);
  ScriptReader reader(source, keeper);
  reader.Feed(bytes);
  reader.Finish();
}

}  // namespace tessarin
