/*
 * Replays a script's commands line by line and adds the lines, texts, insertions and sheets they
 * make to a Drawing. Reader::Run fetches a line with NextLine and passes it to Command, which
 * splits it through Inputs and picks the handler. Handlers share what one command leaves for the
 * next: the current layer, text height, space and sheet. Those for -insert and -plot fetch further
 * lines themselves, so the reading position also moves inside a command. Names are remembered as
 * views into the script's bytes, which must therefore outlive the Reader.
 */
#include "preview/script_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#include "uLib/error.h"

namespace tessarin {

namespace {

// Changes A to Z alone, whatever the locale; bytes above 127 pass through as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// word equals lowerName without regard to the case of A..Z.
bool Is(std::string_view word, std::string_view lowerName) {
  if (word.size() != lowerName.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Just word is lowered, so a lowerName with a capital in it would match nothing.
    if (Lower(word[i]) != lowerName[i]) return false;
  }
  return true;
}

// The inputs of one line: a space ends an input as Enter does, so two spaces
// in a row give an empty input.
class Inputs {
 public:
  explicit Inputs(std::string_view line) : rest_(line) {}
  bool Done() const { return done_; }
  std::string_view Next() {
    // Past the end each further input is empty, so a handler sees a missing value as an Enter and
    // takes its default.
    if (done_) return {};
    // For "a  b" the inputs are "a", "" and "b".
    std::size_t space = rest_.find(' ');
    std::string_view input = rest_.substr(0, space);
    // Done turns true when an input is taken with no space behind it. After "1" it is true at
    // once; "1 " still has one empty input to give.
    if (space == std::string_view::npos) {
      done_ = true;
      rest_ = {};
    } else {
      rest_.remove_prefix(space + 1);
    }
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

class Reader {
 public:
  // source is kept by reference and must live as long as the Reader, since Fail puts it into the
  // message.
  Reader(std::string_view bytes, const std::string& source, Drawing& drawing)
      : bytes_(bytes), source_(source), d_(drawing) {}

  void Run() {
    while (NextLine()) Command(line_);
  }

 private:
  bool NextLine() {
    if (pos_ >= bytes_.size()) return false;
    const char* begin = bytes_.data() + pos_;
    const std::size_t left = bytes_.size() - pos_;
    const char* nl = static_cast<const char*>(std::memchr(begin, '\n', left));
    // The last line may lack its line end; it then runs to the end of the bytes.
    std::size_t length = nl ? static_cast<std::size_t>(nl - begin) : left;
    std::size_t next = pos_ + (nl ? length + 1 : length);
    // CR LF, LF or a lone CR ends a line.
    if (const char* cr = static_cast<const char*>(std::memchr(begin, '\r', length))) {
      const std::size_t at = static_cast<std::size_t>(cr - begin);
      // A CR right before the LF belongs to that line end, and next already stands behind both. A
      // CR further in ends the line alone: "a\rb\r\n" gives "a", with next at the "b", and then
      // "b".
      if (at + 1 != length) next = pos_ + at + 1;
      length = at;
    }
    pos_ = next;
    line_ = std::string_view(begin, length);
    // Counted here rather than in Run, so that lines fetched inside a command count too and Fail
    // names the line last read.
    ++lineNumber_;
    return true;
  }

  // Peeks whether the next line continues an insertion: not empty, no
  // comment, and not the start of a command.
  bool NextLineIsAttribute() {
    // Works like NextLine but leaves pos_, line_ and lineNumber_ alone, so a line that is refused
    // here is still there for Run.
    if (pos_ >= bytes_.size()) return false;
    const char* begin = bytes_.data() + pos_;
    const char* nl = static_cast<const char*>(std::memchr(begin, '\n', bytes_.size() - pos_));
    std::string_view next(begin, nl ? static_cast<std::size_t>(nl - begin) : bytes_.size() - pos_);
    if (std::size_t cr = next.find('\r'); cr != std::string_view::npos) next = next.substr(0, cr);
    if (next.empty() || next.front() == ';') return false;
    // The first word alone decides, in either case of letters: a line beginning "LINE " starts a
    // command and ends the insertion.
    return !IsCommand(next.substr(0, next.find(' ')));
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw Error(source_ + ":" + std::to_string(lineNumber_) + ": " + what);
  }

  static bool IsCommand(std::string_view w) {
    // Every command word starts with one of these; most attribute values do not.
    if (w.empty() || !std::strchr("-lLsSmMpPuUtTfF", w.front())) return false;
    // Keep this list in step with Command, and the first letters with the string above. A command
    // missing here would be taken as an attribute value when it follows an insertion.
    return Is(w, "line") || Is(w, "-text") || Is(w, "-insert") || Is(w, "-layer") || Is(w, "-pan") || Is(w, "saveas") ||
           Is(w, "-plot") || Is(w, "mspace") || Is(w, "pspace") || Is(w, "undo") || Is(w, "ucs") || Is(w, "tilemode") ||
           Is(w, "filedia") || Is(w, "-osnap");
  }

  void Command(std::string_view line) {
    if (line.empty()) return;  // an Enter
    if (line.front() == ';') {
      // Compared with regard to case and spaces. The name waits in pendingSheetName_ for the next
      // -pan; "; RUTA: A1" leaves "A1".
      static constexpr std::string_view kSheetName = "; RUTA: ";
      if (line.substr(0, kSheetName.size()) == kSheetName) pendingSheetName_ = line.substr(kSheetName.size());
      return;
    }
    Inputs in(line);
    std::string_view word = in.Next();
    if (Is(word, "-layer")) return LayerCommand(in);
    if (Is(word, "-insert")) return InsertCommand(in);
    if (Is(word, "-text")) return TextCommand(in);
    if (Is(word, "line")) return LineCommand(in);
    if (Is(word, "-pan")) {
      DrawSheet sheet;
      sheet.name = std::string(pendingSheetName_);
      sheet.centre = Point(in.Next(), "the view centre");
      // Cleared once used, so that a later -pan without such a comment does not inherit the name.
      // That sheet may still get one in InsertCommand.
      pendingSheetName_ = {};
      d_.sheets.push_back(std::move(sheet));
      // An index, not a pointer: a later push_back may move the sheets in memory.
      sheet_ = static_cast<std::int32_t>(d_.sheets.size() - 1);
      return;
    }
    if (Is(word, "mspace")) {
      paperSpace_ = false;
      return;
    }
    if (Is(word, "pspace")) {
      paperSpace_ = true;
      return;
    }
    if (Is(word, "saveas")) {
      // The empty format in "saveas  My plan" has to be taken first; Rest then gives "My plan"
      // with its space.
      in.Next();  // the file format; empty keeps the drawing's own
      if (sheet_ >= 0) d_.sheets[sheet_].drawingName = std::string(in.Rest());
      return;
    }
    if (Is(word, "-plot")) {
      // The loop that follows also uses up the first non-empty line. Left in place, that answer
      // would come to Command and fail as an unknown command.
      if (sheet_ >= 0) d_.sheets[sheet_].plotted = true;
      // The answers to its questions: Enters up to the last answer.
      while (NextLine() && line_.empty()) {
      }
      return;
    }
    if (Is(word, "undo")) {
      // The sheet stays in the drawing. What ends is its being current: a later SAVEAS, -PLOT or
      // paper-space insertion no longer adds to it.
      if (Is(in.Next(), "back")) sheet_ = -1;  // the sheet's changes are taken back
      return;
    }
    // Known but without effect on the picture; the rest of the line is not looked at.
    if (Is(word, "ucs") || Is(word, "tilemode") || Is(word, "filedia") || Is(word, "-osnap")) return;
    Fail("unknown command '" + std::string(word) + "'");
  }

  void LayerCommand(Inputs& in) {
    std::string_view option = in.Next();
    if (!Is(option, "m") && !Is(option, "make") && !Is(option, "s") && !Is(option, "set")) {
      Fail("-layer option '" + std::string(option) + "' is not drawn (only M and S are)");
    }
    std::string_view name = in.Next();
    if (name.empty()) return;  // Enter keeps the current layer
    // Scripts may name the same layer many times in a row; comparing with the last spelling spares
    // the call of Layer.
    if (name != lastLayerName_) {
      layer_ = d_.Layer(name);
      lastLayerName_ = name;
    }
  }

  void LineCommand(Inputs& in) {
    DrawPoint from = Point(in.Next(), "a point");
    bool drawn = false;
    for (std::string_view p = in.Next(); !p.empty(); p = in.Next()) {
      DrawPoint to = Point(p, "a point");
      d_.lines.push_back({from, to, layer_});
      from = to;
      drawn = true;
    }
    if (!drawn) Fail("line needs two points");
    // Spaces may follow the closing Enter, but another value would be lost without notice, so it
    // raises an error.
    if (!in.OnlyEnters()) Fail("more after the end of the line command");
  }

  void TextCommand(Inputs& in) {
    DrawText t;
    t.layer = layer_;
    std::string_view p = in.Next();
    if (Is(p, "j") || Is(p, "justify")) {
      Justification(in.Next(), t);
      p = in.Next();
    }
    t.at = Point(p, "the text's point");
    std::string_view height = in.Next();
    // An empty height repeats that of the last text, whereas an empty rotation below means 0 and
    // is not remembered.
    if (!height.empty()) textHeight_ = Number(height, "the text height");
    t.height = textHeight_;
    std::string_view rotation = in.Next();
    t.rotation = rotation.empty() ? 0 : Number(rotation, "the text rotation");
    t.text = d_.Keep(in.Rest());
    d_.texts.push_back(t);
  }

  void Justification(std::string_view j, DrawText& t) {
    std::string lower;
    for (char c : j) lower.push_back(Lower(c));
    // These starting values are those of "l", which is why its branch is empty.
    HorizontalAlign h = HorizontalAlign::kLeft;
    VerticalAlign v = VerticalAlign::kBaseline;
    // Two letters give the row and then the column: "MC" is middle and centre, "TR" top and right.
    // "BL" sets kBottom and so differs from plain "l", which stays on the baseline.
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
    DrawInsertion ins;
    // A run of insertions of one block reuses the index found for the first.
    if (blocksSeen_ && name == lastBlockName_) {
      ins.block = lastBlock_;
    } else {
      ins.block = d_.Block(name);
      lastBlock_ = ins.block;
      lastBlockName_ = name;
      blocksSeen_ = true;
    }
    ins.layer = layer_;
    ins.paperSpace = paperSpace_;
    Inputs data = in;
    // The point may stand behind the name or on the next line. Nothing but spaces behind the name
    // means the next line.
    if (in.Done() || in.OnlyEnters()) {
      if (!NextLine()) Fail("-insert needs an insertion point");
      data = Inputs(line_);
    }
    ins.at = Point(data.Next(), "the insertion point");
    std::string_view xs = data.Next();
    ins.xScale = xs.empty() ? 1 : Number(xs, "the X scale");
    std::string_view ys = data.Next();
    // An empty Y scale follows X: "0,0 2" scales by 2 both ways, and "0,0" alone by 1.
    ins.yScale = ys.empty() ? ins.xScale : Number(ys, "the Y scale");
    std::string_view rot = data.Next();
    ins.rotation = rot.empty() ? 0 : Number(rot, "the rotation");
    // An insertion's values lie side by side in d_.attributes. It stores where they start and how
    // many there are, so nothing else may be added there until the count is taken.
    ins.firstAttribute = static_cast<std::uint32_t>(d_.attributes.size());
    // Not done means a space followed the rotation: all behind it is one value, spaces included,
    // so "0,0 1 1 0 12 a" gives "12 a".
    if (!data.Done()) d_.attributes.push_back(d_.Keep(data.Rest()));
    while (NextLineIsAttribute()) {
      NextLine();
      d_.attributes.push_back(d_.Keep(line_));
    }
    ins.attributeCount = static_cast<std::uint32_t>(d_.attributes.size() - ins.firstAttribute);
    if (paperSpace_ && sheet_ >= 0) {
      DrawSheet& sheet = d_.sheets[sheet_];
      ins.sheet = sheet_;
      if (sheet.keyPlanMark < 0) {
        // The first paper-space insertion of a sheet is its key-plan mark. The index is that of
        // ins itself, which is correct because ins is pushed below with no other insertion in
        // between.
        sheet.keyPlanMark = static_cast<std::int32_t>(d_.insertions.size());
        if (sheet.name.empty() && ins.attributeCount > 0) sheet.name = d_.Text(d_.attributes[ins.firstAttribute]);
      }
    }
    d_.insertions.push_back(ins);
  }

  double Number(std::string_view text, const char* what) const {
    // Most numbers of a script are short whole numbers ("1", "0", "1660"):
    // read at once, exactly, below 2^53.
    if (!text.empty() && text.size() <= 15) {
      std::size_t i = text.front() == '-' ? 1 : 0;
      std::int64_t whole = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') whole = whole * 10 + (text[i++] - '0');
      // At least one digit is required, so "-" alone goes on to the full reading and fails there.
      // "12.5" stops at the point and goes on as well.
      if (i == text.size() && i > (text.front() == '-' ? 1u : 0u)) {
        return static_cast<double>(text.front() == '-' ? -whole : whole);
      }
    }
    std::string_view digits = text;
    // from_chars takes a minus sign but no plus sign.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    // from_chars stops at the first character that does not fit, so end is compared with the end
    // of the text; otherwise "12x" would pass as 12.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "inf" and "nan" read as numbers but are none that a drawing holds.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || !std::isfinite(value)) {
      Fail(std::string(what) + " '" + std::string(text) + "' is not a number");
    }
    return value;
  }

  DrawPoint Point(std::string_view text, const char* what) const {
    std::size_t comma = text.find(',');
    if (text.empty() || comma == std::string_view::npos) {
      Fail(std::string(what) + " '" + std::string(text) + "' is not a point x,y");
    }
    // For "10,20,5" this is "20,5", cut to "20" by the next step.
    std::string_view y = text.substr(comma + 1);
    y = y.substr(0, y.find(','));  // a z is not drawn
    return {Number(text.substr(0, comma), what), Number(y, what)};
  }

  std::string_view bytes_;
  const std::string& source_;
  Drawing& d_;
  std::size_t pos_ = 0;
  std::size_t lineNumber_ = 0;
  std::string_view line_;
  std::uint32_t layer_ = 0;
  std::uint32_t lastBlock_ = 0;
  std::string_view lastBlockName_;  // as last written
  bool blocksSeen_ = false;
  std::string_view lastLayerName_ = "0";  // as last written; the layer may be spelt otherwise
  double textHeight_ = 2.5;
  bool paperSpace_ = false;
  // Index into d_.sheets, or -1 while no sheet is current.
  std::int32_t sheet_ = -1;
  std::string_view pendingSheetName_;
};

}  // namespace

void ReadScript(std::string_view bytes, const std::string& source, Drawing& drawing) {
  // The Reader starts on layer index 0, and a script may draw before its first -layer, so that
  // layer has to exist. A second script read into the same drawing finds it there and adds to what
  // is drawn.
  if (drawing.layers.empty()) drawing.layers.push_back("0");
  // Room at once for what a large script holds, instead of growing (and
  // touching fresh memory) step by step: a cross takes about 60 bytes of
  // script, two attribute values of about 8 bytes each.
  drawing.textStore.reserve(drawing.textStore.size() + bytes.size() / 4);
  // 6000 bytes of such crosses are about 100 insertions; this makes room for 125 and the next line
  // for 250 attribute values.
  drawing.insertions.reserve(drawing.insertions.size() + bytes.size() / 48);
  drawing.attributes.reserve(drawing.attributes.size() + bytes.size() / 24);
  Reader(bytes, source, drawing).Run();
}

}  // namespace tessarin
