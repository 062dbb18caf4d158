/*
 * Shows and edits a script that may be very large without turning it into text as a whole. The
 * script's bytes stay untouched in a shared Source, while table_ records which rows are still the
 * script's own and which were edited; a row becomes a QString only when it is painted, measured or
 * copied. Edits made by the user go through Replace, which gives table_ the new lines along with
 * the cursors that undo and redo restore. Anchor and cursor are row and column positions and the
 * selection lies between them. The vertical scroll bar counts rows, the horizontal offset pixels.
 */
#include "window/script_pane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "uLib/cp1252.h"
#include "uLib/line_ends.h"
#include "window/pane_text.h"

namespace tessarin {

// The script's lines as the pane shows them.
struct ScriptPane::Source {
  // Null when the pane shows plain texts; table_ then has no base rows, so Line is not asked for
  // any.
  std::shared_ptr<const ScriptLines> script;
  // Where the script's lines begin when a text of the script holds a CR or
  // LF of its own: the pane shows it as a line end, as a file reader would.
  // Empty: the script's own lines.
  std::vector<std::size_t> cuts;
  // For a script kept without its line index: where every kMarkEvery-th
  // line begins; a line is found from the mark before it.
  static constexpr std::size_t kMarkEvery = 64;
  // Filled by SetContent only when the script has no index and cuts is empty; Line relies on it in
  // just that case.
  std::vector<std::size_t> marks;

  std::size_t Count() const { return cuts.empty() ? script->Count() : cuts.size(); }

  std::string_view Line(std::size_t k) const {
    if (cuts.empty() && script->Indexed()) return script->Line(k);
    if (cuts.empty()) {
      const std::string_view bytes = script->Bytes();
      std::size_t begin = marks[k / kMarkEvery];
      for (std::size_t n = k % kMarkEvery; n > 0; --n) begin = bytes.find('\n', begin) + 1;
      // The search finds the LF and the 1 takes off the CR before it: a line begun at 10 with its
      // LF at 13 has 2 characters.
      return bytes.substr(begin, bytes.find('\n', begin) - 1 - begin);  // without its CR LF
    }
    std::string_view bytes = script->Bytes();
    // The script's last line end is dropped, as SetContent did when it made the cuts; the last
    // line then runs to the end of what is left.
    if (bytes.ends_with("\r\n")) bytes.remove_suffix(2);
    const std::size_t begin = cuts[k];
    std::size_t end = bytes.size();
    if (k + 1 < cuts.size()) {
      end = cuts[k + 1] - 1;  // the CR or LF that ends the line
      // A CR LF pair is one line end. In "A\r\nB" the second cut is 3, so end starts at the LF, 2,
      // and steps back to 1, leaving "A".
      if (bytes[end] == '\n' && end > begin && bytes[end - 1] == '\r') --end;
    }
    return bytes.substr(begin, end - begin);
  }
};

namespace {

// Space between the frame and the text, as a plain text pane leaves.
constexpr int kMargin = 4;

using Piece = ScriptPane::Piece;
using Source = ScriptPane::Source;

// One line of text laid out without wrapping.
class LineLayout {
 public:
  // The line must be made between beginLayout and endLayout. Its width of 0 does no harm because
  // wrapping is off: the whole text stays on this one line, and Width gives its natural width
  // instead.
  LineLayout(const QString& text, const QFont& font) : layout_(text, font) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout_.setTextOption(option);
    layout_.setCacheEnabled(true);
    layout_.beginLayout();
    line_ = layout_.createLine();
    line_.setLineWidth(0);
    layout_.endLayout();
  }
  qreal X(qsizetype column) const { return line_.cursorToX(static_cast<int>(column)); }
  qreal Width() const { return line_.naturalTextWidth(); }
  qsizetype Column(qreal x) const { return line_.xToCursor(x); }
  void Draw(QPainter* painter, QPointF at, const QList<QTextLayout::FormatRange>& selections) const {
    layout_.draw(painter, at, selections);
  }
  void DrawCursor(QPainter* painter, QPointF at, qsizetype column) const {
    layout_.drawCursor(painter, at, static_cast<int>(column), 1);
  }

 private:
  QTextLayout layout_;
  QTextLine line_;
};

std::uint64_t RowsOf(const std::vector<Piece>& pieces) {
  std::uint64_t rows = 0;
  for (const Piece& p : pieces) rows += p.count;
  return rows;
}

// The offset counts from the piece's first line both in the script and in an edited block. Only
// the script's own lines need decoding from CP1252.
QString PieceLine(const Source* source, const Piece& piece, std::uint64_t offset) {
  const std::uint64_t at = piece.first + offset;
  if (piece.edited) return (*piece.edited)[at];
  return FromCp1252(source->Line(at));
}

// The text of the rows the pieces hold, "\n" between them, from column
// `from` of the first row to column `to` of the last. Runs of the script's
// own lines are turned into text straight from its bytes.
QString TextOfPieces(const Source* source, const std::vector<Piece>& pieces, qsizetype from, qsizetype to) {
  // First estimates the size, so that the string need not grow again and again. For a run of
  // script lines the distance between its first and last line in the bytes is used, for other rows
  // a guess of 64 a row. It is only a reservation, so a wrong guess costs time and not
  // correctness.
  const std::uint64_t rows = RowsOf(pieces);
  std::size_t bytes = 0;
  for (const Piece& p : pieces) {
    if (!p.edited && source->cuts.empty() && p.count > 0) {
      const std::string_view first = source->Line(p.first), last = source->Line(p.first + p.count - 1);
      bytes += static_cast<std::size_t>(last.data() + last.size() - first.data()) + 1;
    } else {
      bytes += 64 * p.count;
    }
  }
  QString out;
  out.reserve(static_cast<qsizetype>(std::min<std::size_t>(bytes, std::size_t{1} << 40)));
  std::uint64_t row = 0;
  for (const Piece& p : pieces) {
    std::uint64_t k = 0;
    // Rows in the middle of the range, from the script's bytes in one go:
    // its line ends (CR LF) become "\n".
    const bool bulk = !p.edited && source->cuts.empty();
    while (k < p.count) {
      const bool firstRow = row == 0, lastRow = row + 1 == rows;
      if (bulk && !firstRow && !lastRow) {
        // row - k is the output row at which this piece begins, so the bound is the place of the
        // last row within the piece. With 10 rows and a piece begun at row 4, end is at most 5,
        // and row 9 is left to the code below, which cuts it to its column.
        std::uint64_t end = std::min(p.count, rows - 1 - (row - k));  // stop before the last row
        if (end > k) {
          const std::string_view a = source->Line(p.first + k), b = source->Line(p.first + end - 1);
          const qsizetype start = out.size();
          // Room for the leading line end and every byte of the run, CRs included. The CRs are not
          // written, so the string is cut to its real length afterwards.
          out.resize(start + 1 + static_cast<qsizetype>(b.data() + b.size() - a.data()));
          QChar* o = out.data() + start;
          *o++ = QLatin1Char('\n');
          for (const char* c = a.data(); c != b.data() + b.size(); ++c) {
            // Dropping every CR is right only because bulk requires empty cuts: the only CRs are
            // then those of the lines' own CR LF.
            if (*c != '\r') *o++ = QChar(Cp1252ToUnicode(static_cast<unsigned char>(*c)));
          }
          out.truncate(o - out.data());
          row += end - k;
          k = end;
          continue;
        }
      }
      QString line = PieceLine(source, p, k);
      // Cut at the end before the start, since both columns count in the whole line and the first
      // row may also be the last. "abcdef" from 2 to 5 becomes "abcde" and then "cde"; the other
      // way round, 5 would count in a line already shortened.
      if (lastRow) line.truncate(to);
      if (firstRow) {
        line.remove(0, from);
      } else {
        out += QLatin1Char('\n');
      }
      out += line;
      ++row;
      ++k;
    }
  }
  return out;
}

// Text copied to the clipboard: what was selected, made into text only when
// another program (or this one) asks for it, so selecting or copying the
// whole of a large script costs nothing until it is pasted.
class DeferredText : public QMimeData {
 public:
  // Shares the Source, so the script's bytes stay alive for a later paste even when the pane has
  // been given other content meanwhile.
  DeferredText(std::shared_ptr<const Source> source, std::vector<Piece> pieces, qsizetype from, qsizetype to)
      : source_(std::move(source)), pieces_(std::move(pieces)), from_(from), to_(to) {}

  QStringList formats() const override { return {QStringLiteral("text/plain")}; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (!mimeType.startsWith(QLatin1String("text/plain"))) return {};
    // Made on the first request and kept, as the same data may be asked for several times and in
    // more than one type.
    if (!made_) {
      text_ = TextOfPieces(source_.get(), pieces_, from_, to_);
      made_ = true;
    }
    if (type.id() == QMetaType::QByteArray) return text_.toUtf8();
    return text_;
  }

 private:
  std::shared_ptr<const Source> source_;
  std::vector<Piece> pieces_;
  qsizetype from_, to_;
  mutable QString text_;
  mutable bool made_ = false;
};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// How many bytes are CR or LF, 16 bytes a step where the processor
// allows, as a script of a hundred million bytes is looked through on
// every show; with marks, also where every `every`-th line begins.
std::size_t LineEndBytes(std::string_view bytes, std::vector<std::size_t>* marks, std::size_t every) {
  std::size_t count = 0, lines = 0;
  std::size_t i = 0;
  auto line = [&](std::size_t at) {  // a LF at `at`
    if (++lines % every == 0) marks->push_back(at + 1);
  };
  if (marks) marks->push_back(0);
  for (; i + kLineEndBlock <= bytes.size(); i += kLineEndBlock) {
    const LineEndBits ends = LineEndsOfBlock(bytes.data() + i);
    count += static_cast<std::size_t>(std::popcount(ends.lf | ends.cr));
    if (!marks || !ends.lf) continue;
    const std::size_t n = static_cast<std::size_t>(std::popcount(ends.lf));
    // Single LFs are looked at only when one of them reaches a multiple of every. After 60 lines a
    // block with 3 LFs is just counted, while with 4 its last LF is the 64th and needs a mark.
    if ((lines % every) + n < every) {
      lines += n;  // no mark in this block
      continue;
    }
    // Takes the set bits from the lowest up; each one's number is the LF's offset in the block,
    // and bits &= bits - 1 clears it.
    for (unsigned bits = ends.lf; bits; bits &= bits - 1) line(i + static_cast<std::size_t>(std::countr_zero(bits)));
  }
  // The bytes left over after the last full block, by the same rules one at a time.
  for (; i < bytes.size(); ++i) {
    count += bytes[i] == '\r' || bytes[i] == '\n';
    if (marks && bytes[i] == '\n') line(i);
  }
  return count;
}

}  // namespace

ScriptPane::ScriptPane(QWidget* parent) : QAbstractScrollArea(parent) {
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  SetContent(nullptr, {});
}

ScriptPane::~ScriptPane() = default;

// ---------------------------------------------------------------------------
// Content

void ScriptPane::SetContent(std::shared_ptr<const ScriptLines> script, std::vector<QString> texts) {
  // Builds a new Source rather than changing the old one, which copied text on the clipboard may
  // still share.
  auto source = std::make_shared<Source>();
  source->script = std::move(script);
  if (source->script) {
    // Every line ends in CR LF; a CR or LF beyond those belongs to a text
    // and ends a line of its own here, as a file reader shows it.
    // (Each line's own CR LF makes two; any more is one of a text.)
    const std::string_view bytes = source->script->Bytes();
    // An indexed script finds its own lines, so for it the line ends are only counted.
    std::vector<std::size_t>* marks = source->script->Indexed() ? nullptr : &source->marks;
    // Three lines make 6 such bytes; a seventh means that a text holds a line end, and the slower
    // pass below finds every line's start.
    if (LineEndBytes(bytes, marks, Source::kMarkEvery) != 2 * source->script->Count()) {
      source->marks.clear();
      std::string_view text = bytes.ends_with("\r\n") ? bytes.substr(0, bytes.size() - 2) : bytes;
      source->cuts.push_back(0);
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the CR of a pair so that it makes one cut, after the LF: "A\r\nB\nC" is cut
        // at 0, 3 and 5.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') source->cuts.push_back(i + 1);
      }
    }
  }
  if (source->script && source->Count() > 0) {
    // Either the table starts with all rows taken from the script and no texts, or, below, with
    // the texts and no script rows. A script without lines is treated like none.
    table_.Reset(source->Count(), {});
  } else {
    source->script.reset();
    source->cuts.clear();
    table_.Reset(0, std::move(texts));
  }
  source_ = std::move(source);
  cursor_ = anchor_ = {};
  // Below 0 means that no x is remembered; the next vertical move then takes the cursor's own.
  preferredX_ = -1;
  scrollX_ = 0;
  UpdateScrollBar();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void ScriptPane::ShowScript(std::shared_ptr<const ScriptLines> script) { SetContent(std::move(script), {}); }

void ScriptPane::setPlainText(const QString& text) {
  // An empty text still gives one empty line, as split returns one part.
  QStringList lines = text.split(QLatin1Char('\n'));
  SetContent(nullptr, std::vector<QString>(lines.begin(), lines.end()));
}

void ScriptPane::clear() { SetContent(nullptr, {}); }

void ScriptPane::AddLine(const QString& line) {
  // The first line replaces the empty content; appended, it would come after what the empty pane
  // already holds.
  if (IsEmpty()) {
    SetContent(nullptr, {line});
    return;
  }
  table_.Append(line);
  Changed();
}

void ScriptPane::SetLine(qsizetype row, const QString& line) {
  table_.SetLine(static_cast<std::uint64_t>(row), line);
  Changed();
}

qsizetype ScriptPane::LineCount() const { return static_cast<qsizetype>(table_.RowCount()); }

// Decodes or copies the row at each call, so code that needs a row several times should keep the
// result, as the key handler does.
QString ScriptPane::LineText(qsizetype row) const {
  const Table::Row at = table_.At(static_cast<std::uint64_t>(row));
  return at.edited ? *at.edited : FromCp1252(source_->Line(at.baseRow));
}

QString ScriptPane::Text() const {
  return TextOfPieces(source_.get(), table_.Pieces(), 0, LineText(LineCount() - 1).size());
}

// ---------------------------------------------------------------------------
// Editing

void ScriptPane::Replace(Position from, Position to, const QString& text, bool typing) {
  // The parts of the first and last row that stay. from must not lie after to; callers pass the
  // ordered ends of the selection or build them in order.
  const QString prefix = LineText(from.row).left(from.column);
  const QString suffix = LineText(to.row).mid(to.column);
  QString normalized = text;
  // The pairs go first: with single CRs replaced before them, each CR LF would become two line
  // ends.
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  normalized.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  normalized.replace(QChar::LineSeparator, QLatin1Char('\n'));
  QStringList parts = normalized.split(QLatin1Char('\n'));
  // Where the inserted text ends, worked out before prefix and suffix are joined to the parts. At
  // row 4, column 3, "yz" leads to row 4, column 5, while "x\nyz" leads to row 5, column 2, as
  // from.column counts only when the text has one line.
  const Position after{from.row + parts.size() - 1, parts.back().size() + (parts.size() == 1 ? from.column : 0)};
  parts.front().prepend(prefix);
  parts.back().append(suffix);
  // anchor_ and cursor_ are passed as they were before the edit, so this must come before they are
  // set to after. Undo restores the first two, redo the third.
  table_.Replace(from, to, Table::Lines(parts.begin(), parts.end()), {anchor_, cursor_, after}, typing);
  anchor_ = cursor_ = after;
  preferredX_ = -1;
  Changed();
  EnsureCursorVisible();
}

void ScriptPane::ReplaceSelection(const QString& text, bool typing) {
  // Without a selection both ends are the cursor, so the text is simply inserted there.
  Replace(SelectionStart(), SelectionEnd(), text, typing);
}

void ScriptPane::DeleteSelection() {
  // The test keeps an empty deletion from reaching table_ as an edit.
  if (HasSelection()) ReplaceSelection(QString());
}

void ScriptPane::undo() {
  const std::optional<Table::Cursors> step = table_.Undo();
  if (!step) return;
  // Undo brings back the selection as it stood before the edit, whereas redo leaves a bare cursor
  // behind the text.
  anchor_ = step->anchorBefore;
  cursor_ = step->cursorBefore;
  preferredX_ = -1;
  Changed();
  EnsureCursorVisible();
}

void ScriptPane::redo() {
  const std::optional<Table::Cursors> step = table_.Redo();
  if (!step) return;
  anchor_ = cursor_ = step->cursorAfter;
  preferredX_ = -1;
  Changed();
  EnsureCursorVisible();
}

void ScriptPane::selectAll() {
  anchor_ = {};
  const qsizetype last = LineCount() - 1;
  cursor_ = {last, LineText(last).size()};
  EnsureCursorVisible();
  viewport()->update();
  OfferPrimarySelection();
}

// The caller owns the result: SelectedText deletes it, and the clipboard takes over those it is
// given. Only the pieces of the selected rows are collected here, not their text.
QMimeData* ScriptPane::MimeOfSelection() const {
  const Position start = SelectionStart(), end = SelectionEnd();
  // The pieces of the selected rows, cut to them.
  std::vector<Piece> pieces =
      table_.PiecesOf(static_cast<std::uint64_t>(start.row), static_cast<std::uint64_t>(end.row));
  return new DeferredText(source_, std::move(pieces), start.column, end.column);
}

QString ScriptPane::SelectedText() const {
  if (!HasSelection()) return {};
  std::unique_ptr<QMimeData> mime(MimeOfSelection());
  return mime->text();
}

void ScriptPane::copy() {
  if (HasSelection()) QApplication::clipboard()->setMimeData(MimeOfSelection(), QClipboard::Clipboard);
}

void ScriptPane::cut() {
  if (!HasSelection()) return;
  // Copying comes first, as it reads the selection that the deletion then removes.
  copy();
  DeleteSelection();
}

void ScriptPane::paste() {
  const QString text = QApplication::clipboard()->text(QClipboard::Clipboard);
  if (!text.isEmpty()) ReplaceSelection(text);
}

// For platforms where selecting is itself a copy, to be pasted with the middle button. Dragging
// does not call it at each move; the release of the button does.
void ScriptPane::OfferPrimarySelection() {
  QClipboard* clipboard = QApplication::clipboard();
  if (HasSelection() && clipboard->supportsSelection())
    clipboard->setMimeData(MimeOfSelection(), QClipboard::Selection);
}

// The caller deletes the menu. Which entries are enabled is settled once, as it is made, so each
// showing needs a new menu.
QMenu* ScriptPane::createStandardContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("qt_edit_menu"));
  auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, void (ScriptPane::*slot)()) {
    QAction* action = menu->addAction(text, this, slot);
    action->setShortcut(key);
    action->setEnabled(enabled);
    return action;
  };
  const bool hasText = !QApplication::clipboard()->text(QClipboard::Clipboard).isEmpty();
  add(tr("&Undo"), QKeySequence::Undo, IsUndoAvailable(), &ScriptPane::undo);
  add(tr("&Redo"), QKeySequence::Redo, IsRedoAvailable(), &ScriptPane::redo);
  menu->addSeparator();
  add(tr("Cu&t"), QKeySequence::Cut, HasSelection(), &ScriptPane::cut);
  add(tr("&Copy"), QKeySequence::Copy, HasSelection(), &ScriptPane::copy);
  add(tr("&Paste"), QKeySequence::Paste, hasText, &ScriptPane::paste);
  add(tr("Delete"), QKeySequence::UnknownKey, HasSelection(), &ScriptPane::DeleteSelection);
  menu->addSeparator();
  add(tr("Select All"), QKeySequence::SelectAll, true, &ScriptPane::selectAll);
  return menu;
}

void ScriptPane::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  // exec() returns only when the menu has closed, so the menu outlives the action chosen from it.
  menu->exec(event->globalPos());
}

void ScriptPane::Changed() {
  UpdateScrollBar();
  viewport()->update();
}

// ---------------------------------------------------------------------------
// Cursor and view

int ScriptPane::LineHeight() const { return std::max(1, static_cast<int>(std::ceil(QFontMetricsF(font()).height()))); }

// Whole lines only, but at least 1, so paging still moves in a very low pane. A height of 208 with
// lines of 20 gives (208 - 8) / 20 = 10.
int ScriptPane::VisibleLines() const { return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight()); }

qsizetype ScriptPane::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void ScriptPane::UpdateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  // The largest first row that still fills the pane: 100 lines with 10 visible give a range of 0
  // to 90. When all lines fit, the range is 0 to 0.
  const qsizetype last = std::max<qsizetype>(0, LineCount() - VisibleLines());
  bar->setRange(0, static_cast<int>(std::min<qsizetype>(last, INT_MAX)));
  bar->setPageStep(VisibleLines());
  bar->setSingleStep(1);
}

// Measured from the start of the text, before scrolling; callers take off scrollX_ where they need
// a place on the viewport.
qreal ScriptPane::CursorX() const { return LineLayout(LineText(cursor_.row), font()).X(cursor_.column); }

QRect ScriptPane::CursorRect() const {
  const int y = kMargin + static_cast<int>(cursor_.row - FirstVisibleLine()) * LineHeight();
  const int x = kMargin + static_cast<int>(std::floor(CursorX() - scrollX_));
  return QRect(x, y, 1, LineHeight());
}

void ScriptPane::MoveCursor(qsizetype row, qsizetype column, bool keepX, bool select) {
  // Callers may pass a row out of range, as paging does. The row is clamped first because the
  // column's limit is that row's length.
  row = std::clamp<qsizetype>(row, 0, LineCount() - 1);
  cursor_ = {row, std::clamp<qsizetype>(column, 0, LineText(row).size())};
  if (!select) anchor_ = cursor_;
  // Only moves by Up, Down and the page keys keep the remembered x; any other move starts afresh.
  if (!keepX) preferredX_ = -1;
  EnsureCursorVisible();
  viewport()->update();
  if (select) OfferPrimarySelection();
}

// Scrolls no further than needed to show the cursor. It does not ask for a repaint of its own for
// the sideways offset, so callers call update() or Changed().
void ScriptPane::EnsureCursorVisible() {
  QScrollBar* bar = verticalScrollBar();
  if (cursor_.row < bar->value()) {
    bar->setValue(static_cast<int>(cursor_.row));
  } else if (cursor_.row >= bar->value() + VisibleLines()) {
    // Puts the cursor's row last in view: row 25 with 10 visible lines gives 16, showing rows 16
    // to 25.
    bar->setValue(static_cast<int>(cursor_.row - VisibleLines() + 1));
  }
  const qreal x = CursorX();
  // One pixel is kept back for the cursor, which would otherwise stand just outside at the right
  // edge.
  const qreal width = std::max(1, viewport()->width() - 2 * kMargin - 1);
  if (x < scrollX_) {
    scrollX_ = x;
  } else if (x > scrollX_ + width) {
    scrollX_ = x - width;
  }
}

void ScriptPane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const int height = LineHeight();
  const qsizetype first = FirstVisibleLine();
  // One row more than fits whole, for the line cut off at the bottom.
  const qsizetype end = std::min(LineCount(), first + VisibleLines() + 1);
  const Position start = SelectionStart(), stop = SelectionEnd();
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  QTextCharFormat selected;
  selected.setBackground(palette().brush(group, QPalette::Highlight));
  selected.setForeground(palette().brush(group, QPalette::HighlightedText));
  const qreal endMark = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
  for (qsizetype row = first; row < end; ++row) {
    const QString text = LineText(row);
    const LineLayout line(text, font());
    const QPointF at(kMargin - scrollX_, kMargin + static_cast<qreal>((row - first) * height));
    QList<QTextLayout::FormatRange> selections;
    if (HasSelection() && row >= start.row && row <= stop.row) {
      const qsizetype from = row == start.row ? start.column : 0;
      // Rows before the last are selected to their end; on a single-row selection both columns
      // apply.
      const qsizetype to = row == stop.row ? stop.column : text.size();
      if (to > from) selections.append({static_cast<int>(from), static_cast<int>(to - from), selected});
      if (row < stop.row) {  // the line end is selected too
        // A strip one space wide after the text shows the selected line end, which also makes an
        // empty selected row visible.
        painter.fillRect(QRectF(at.x() + line.Width(), at.y(), endMark, height), selected.background());
      }
    }
    line.Draw(&painter, at, selections);
    if (row == cursor_.row && hasFocus()) line.DrawCursor(&painter, at, cursor_.column);
  }
}

void ScriptPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The height decides how many lines are visible, and with it the scroll bar's range and page.
  UpdateScrollBar();
}

void ScriptPane::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Another font has another line height, so the range must be worked out again as well as the
  // picture.
  if (event->type() == QEvent::FontChange) Changed();
}

void ScriptPane::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Focus decides both whether the cursor is drawn and which highlight colours are used.
  viewport()->update();
}

void ScriptPane::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// ---------------------------------------------------------------------------
// Mouse

ScriptPane::Position ScriptPane::PositionAt(QPointF point) const {
  // floor() rather than a cast, which would round towards 0: at y = -10 with lines of 20 it gives
  // -1, the row above the first. Dragging out over the top thus reaches rows not in view, and the
  // clamp holds the result within the text.
  const qsizetype row = std::clamp<qsizetype>(
      FirstVisibleLine() + static_cast<qsizetype>(std::floor((point.y() - kMargin) / LineHeight())), 0,
      LineCount() - 1);
  return {row, LineLayout(LineText(row), font()).Column(point.x() - kMargin + scrollX_)};
}

std::pair<ScriptPane::Position, ScriptPane::Position> ScriptPane::WordAt(Position at) const {
  // Takes the run of word characters or of spaces around the position; any other character stands
  // alone. In "foo_1 = 2" column 2 gives 0 to 5 and column 6 just the "=". At the end of a line
  // the range is empty.
  const QString text = LineText(at.row);
  qsizetype from = at.column, to = at.column;
  if (from < text.size()) {
    const QChar c = text.at(from);
    auto same = [&](QChar d) { return IsWordChar(c) ? IsWordChar(d) : c.isSpace() && d.isSpace(); };
    to = from + 1;
    while (from > 0 && same(text.at(from - 1))) --from;
    while (to < text.size() && same(text.at(to))) ++to;
  }
  return {{at.row, from}, {at.row, to}};
}

// Sets both ends as given, without clamping, so they must be positions that exist in the text. The
// primary selection is left to the callers, as this also runs at each step of a drag.
void ScriptPane::Select(Position anchor, Position cursor) {
  anchor_ = anchor;
  cursor_ = cursor;
  preferredX_ = -1;
  EnsureCursorVisible();
  viewport()->update();
}

void ScriptPane::mousePressEvent(QMouseEvent* event) {
  const Position at = PositionAt(event->position());
  if (event->button() == Qt::LeftButton) {
    // Ends the word mode that a double click leaves on after its release, so this drag selects by
    // characters.
    selectingWords_ = false;
    dragging_ = true;
    MoveCursor(at.row, at.column, false, event->modifiers().testFlag(Qt::ShiftModifier));
    return;
  }
  if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
    // X: the middle button pastes the primary selection where it is pressed.
    const QString text = QApplication::clipboard()->text(QClipboard::Selection);
    // Moving the cursor drops the selection, so the paste goes in at the click and does not
    // replace what was selected.
    MoveCursor(at.row, at.column);
    if (!text.isEmpty()) ReplaceSelection(text);
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void ScriptPane::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
  const Position at = PositionAt(event->position());
  if (selectingWords_) {
    // Extends the selection by whole words, the first word staying in it.
    const auto [start, end] = WordAt(at);
    // The anchor changes to the far side of the first word. With that word at 5 to 8, dragging
    // back to a word at 0 to 3 selects from 8 to 0, and dragging on to one at 10 to 12 selects
    // from 5 to 12.
    if (at < word_.first) {
      Select(word_.second, start);
    } else {
      Select(word_.first, std::max(end, word_.second));
    }
    return;
  }
  // Only the cursor follows the pointer; the anchor stays where the press put it.
  cursor_ = at;
  EnsureCursorVisible();
  viewport()->update();
}

void ScriptPane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  dragging_ = false;
  OfferPrimarySelection();
  event->accept();
}

void ScriptPane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
  word_ = WordAt(PositionAt(event->position()));
  // The word is kept in word_ too, as the drag that may follow needs both its ends.
  Select(word_.first, word_.second);
  OfferPrimarySelection();
  selectingWords_ = true;
  dragging_ = true;
}

// ---------------------------------------------------------------------------
// Keyboard

bool ScriptPane::event(QEvent* event) {
  // The editing keys belong to the pane, before any shortcut of the window.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    for (QKeySequence::StandardKey standard :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
          QKeySequence::Redo, QKeySequence::Delete}) {
      if (key->matches(standard)) {
        // Accepting the override makes Qt send the key to the pane as an ordinary key press, where
        // keyPressEvent handles it, instead of starting a shortcut of the window.
        event->accept();
        return true;
      }
    }
  }
  return QAbstractScrollArea::event(event);
}

void ScriptPane::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) return selectAll();
  if (event->matches(QKeySequence::Copy)) return copy();
  if (event->matches(QKeySequence::Cut)) return cut();
  if (event->matches(QKeySequence::Paste)) return paste();
  if (event->matches(QKeySequence::Undo)) return undo();
  if (event->matches(QKeySequence::Redo)) return redo();

  const bool control = event->modifiers().testFlag(Qt::ControlModifier);
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  const qsizetype length = LineText(cursor_.row).size();
  // Up, down and the page keys keep the cursor's x where they can.
  auto vertical = [this, shift](qsizetype row) {
    // Remembered at the first vertical move and kept through those that follow, so passing over a
    // short line does not lose the cursor's place in longer ones.
    if (preferredX_ < 0) preferredX_ = CursorX();
    const qreal x = preferredX_;
    row = std::clamp<qsizetype>(row, 0, LineCount() - 1);
    MoveCursor(row, LineLayout(LineText(row), font()).Column(x), true, shift);
  };
  switch (event->key()) {
    case Qt::Key_Left:
      if (HasSelection() && !shift) {
        // Without Shift a selection collapses to its start, and the cursor goes no further; Right
        // does the same with its end.
        const Position start = SelectionStart();
        MoveCursor(start.row, start.column);
      } else if (cursor_.column > 0) {
        const QString line = LineText(cursor_.row);
        qsizetype column = cursor_.column - 1;
        // A character stored as two UTF-16 units is passed in one step, so the cursor never stops
        // between its halves here.
        if (column > 0 && line.at(column).isLowSurrogate() && line.at(column - 1).isHighSurrogate()) --column;
        MoveCursor(cursor_.row, column, false, shift);
      } else if (cursor_.row > 0) {
        MoveCursor(cursor_.row - 1, LineText(cursor_.row - 1).size(), false, shift);
      }
      return;
    case Qt::Key_Right:
      if (HasSelection() && !shift) {
        const Position end = SelectionEnd();
        MoveCursor(end.row, end.column);
      } else if (cursor_.column < length) {
        const QString line = LineText(cursor_.row);
        qsizetype column = cursor_.column + 1;
        // column is already one further, so the pair to test is the unit just passed and the one
        // after it.
        if (column < length && line.at(column).isLowSurrogate() && line.at(column - 1).isHighSurrogate()) ++column;
        MoveCursor(cursor_.row, column, false, shift);
      } else if (cursor_.row + 1 < LineCount()) {
        MoveCursor(cursor_.row + 1, 0, false, shift);
      }
      return;
    case Qt::Key_Up: vertical(cursor_.row - 1); return;
    case Qt::Key_Down: vertical(cursor_.row + 1); return;
    case Qt::Key_PageUp:
      // The view moves by the same page as the cursor, which therefore keeps its height in the
      // pane where the text allows.
      verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleLines());
      vertical(cursor_.row - VisibleLines());
      return;
    case Qt::Key_PageDown:
      verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleLines());
      vertical(cursor_.row + VisibleLines());
      return;
    case Qt::Key_Home: MoveCursor(control ? 0 : cursor_.row, 0, false, shift); return;
    case Qt::Key_End:
      if (control) {
        MoveCursor(LineCount() - 1, LineText(LineCount() - 1).size(), false, shift);
      } else {
        MoveCursor(cursor_.row, length, false, shift);
      }
      return;
    case Qt::Key_Return:
    // Not marked as typing, unlike the characters typed below.
    case Qt::Key_Enter: ReplaceSelection(QStringLiteral("\n")); return;
    case Qt::Key_Backspace:
      if (HasSelection()) {
        DeleteSelection();
      } else if (cursor_.column > 0) {
        const QString line = LineText(cursor_.row);
        qsizetype from = cursor_.column - 1;
        // Both halves of a surrogate pair go together; half a pair left behind would not be a
        // character.
        if (from > 0 && line.at(from).isLowSurrogate() && line.at(from - 1).isHighSurrogate()) --from;
        Replace({cursor_.row, from}, cursor_, QString());
      } else if (cursor_.row > 0) {
        // At the start of a row the range runs from the end of the row above to the cursor, so it
        // holds just the line end, and Replace joins the two rows.
        Replace({cursor_.row - 1, LineText(cursor_.row - 1).size()}, cursor_, QString());
      }
      return;
    case Qt::Key_Delete:
      if (HasSelection()) {
        DeleteSelection();
      } else if (cursor_.column < length) {
        const QString line = LineText(cursor_.row);
        qsizetype count = 1;
        if (cursor_.column + 1 < length && line.at(cursor_.column).isHighSurrogate() &&
            line.at(cursor_.column + 1).isLowSurrogate()) {
          count = 2;
        }
        Replace(cursor_, {cursor_.row, cursor_.column + count}, QString());
      } else if (cursor_.row + 1 < LineCount()) {
        // The same join from the other side: the range is the line end after the cursor.
        Replace(cursor_, {cursor_.row + 1, 0}, QString());
      }
      return;
    default: break;
  }
  // Text typed: not with Ctrl or Alt alone (shortcuts, access keys); both
  // together are AltGr on some systems.
  const QString text = event->text();
  const bool withAlt = event->modifiers().testFlag(Qt::AltModifier);
  // Control characters are not inserted but passed to the base class. Surrogates are let through
  // by name because each QChar is tested alone and half a pair does not count as printable.
  if (!text.isEmpty() && control == withAlt &&
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); })) {
    ReplaceSelection(text, true);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void ScriptPane::inputMethodEvent(QInputMethodEvent* event) {
  // Only text the input method has committed goes into the script, marked as typing like that from
  // the keyboard.
  if (!event->commitString().isEmpty()) ReplaceSelection(event->commitString(), true);
  event->accept();
}

QVariant ScriptPane::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return CursorRect();
    // Counts within the cursor's row, as the surrounding text given below is that row alone; the
    // two must stay in step.
    case Qt::ImCursorPosition: return static_cast<int>(cursor_.column);
    case Qt::ImSurroundingText: return LineText(cursor_.row);
    // A selection over several rows does not lie within that one row, so it is given as empty.
    case Qt::ImCurrentSelection: return cursor_.row == anchor_.row ? SelectedText() : QString();
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace tessarin
