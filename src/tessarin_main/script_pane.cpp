/*
 * Shows and edits a long list of text lines, laying out just the rows it needs. SetContent
 * installs either a shared script or a list of texts; LineText then finds a row's text directly in
 * the script or, once rows_ is made, by way of rows_. Edits go through EditRow, which copies a
 * script line into edits_ on its first change. Edits that add or remove rows call Changed before
 * MoveCursor, because scrolling to the cursor needs the new scroll range. The pane holds at least
 * one line at all times, and the clamps against LineCount() - 1 rely on that.
 */
#include "tessarin_main/script_pane.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

#include "tessarin_main/pane_text.h"

namespace tessarin {

namespace {

// Space between the frame and the text, as a plain text pane leaves.
constexpr int kMargin = 4;

// One line of text laid out without wrapping.
class LineLayout {
 public:
  // With wrapping off, the line width of 0 breaks nothing: the whole text lands in the one line
  // created. line_ refers into layout_, so it is usable only as long as this object lives.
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
  qsizetype Column(qreal x) const { return line_.xToCursor(x); }
  void Draw(QPainter* painter, QPointF at) const { layout_.draw(painter, at); }
  void DrawCursor(QPainter* painter, QPointF at, qsizetype column) const {
    layout_.drawCursor(painter, at, static_cast<int>(column), 1);
  }

 private:
  QTextLayout layout_;
  QTextLine line_;
};

}  // namespace

// SetContent gives the new pane its one empty line, so painting and cursor moves find a row from
// the start.
ScriptPane::ScriptPane(QWidget* parent) : QAbstractScrollArea(parent) {
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  SetContent(nullptr, {});
}

ScriptPane::~ScriptPane() = default;

// ---------------------------------------------------------------------------
// Content

std::size_t ScriptPane::ScriptLineCount() const {
  if (!script_) return 0;
  return cuts_.empty() ? script_->Count() : cuts_.size();
}

// Needs a script and k below ScriptLineCount(). With cuts_ in use, a line runs from its cut to
// just before the CR, LF or CR LF in front of the next cut; the last one runs to the end of the
// bytes without their final CR LF.
std::string_view ScriptPane::ScriptLine(std::size_t k) const {
  if (cuts_.empty()) return script_->Line(k);
  std::string_view bytes = script_->Bytes();
  if (bytes.ends_with("\r\n")) bytes.remove_suffix(2);
  const std::size_t begin = cuts_[k];
  std::size_t end = bytes.size();
  if (k + 1 < cuts_.size()) {
    end = cuts_[k + 1] - 1;  // the CR or LF that ends the line
    // Of a CR LF pair the CR must go too. The test against begin keeps an empty line from looking
    // at the byte before its own start, which for the first line would be outside the buffer.
    if (bytes[end] == '\n' && end > begin && bytes[end - 1] == '\r') --end;
  }
  return bytes.substr(begin, end - begin);
}

// The one place that replaces the content, so it resets rows, edits, cursor and scrolling
// together. The callers here pass either a script or texts, not both.
void ScriptPane::SetContent(std::shared_ptr<const ScriptLines> script, std::vector<QString> texts) {
  script_ = std::move(script);
  cuts_.clear();
  rows_.clear();
  edits_ = std::move(texts);
  rowsMade_ = false;
  if (script_) {
    // Every line ends in CR LF; a CR or LF beyond those belongs to a text
    // and ends a line of its own here, as a file reader shows it.
    const std::string_view bytes = script_->Bytes();
    std::size_t crs = 0, lfs = 0;
    for (char c : bytes) {
      crs += c == '\r';
      lfs += c == '\n';
    }
    // Equal counts mean that the line ends account for all CRs and LFs, so cuts_ stays empty and
    // the script's own line index serves.
    if (crs != script_->Count() || lfs != script_->Count()) {
      // The final CR LF is left out so that it opens no empty line after the last one. For example
      // "a\nb\r\nc\r\n" gives the cuts 0, 2 and 5, read back as "a", "b" and "c".
      std::string_view text = bytes.ends_with("\r\n") ? bytes.substr(0, bytes.size() - 2) : bytes;
      cuts_.push_back(0);
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Stepping onto the LF makes a CR LF pair count as one line end.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') cuts_.push_back(i + 1);
      }
    }
  }
  // Without script lines the rows come from the texts alone, with one empty text added if there
  // are none. All rows are then edited rows, so ScriptLine is not called.
  if (ScriptLineCount() == 0) {
    script_.reset();
    cuts_.clear();
    if (edits_.empty()) edits_.emplace_back();
    rows_.resize(edits_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = kEdited | i;
    rowsMade_ = true;
  }
  cursorRow_ = cursorColumn_ = 0;
  preferredX_ = -1;
  scrollX_ = 0;
  UpdateScrollBar();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void ScriptPane::ShowScript(std::shared_ptr<const ScriptLines> script) { SetContent(std::move(script), {}); }

void ScriptPane::setPlainText(const QString& text) {
  // A trailing "\n" leaves an empty last line: "a\n" becomes two lines.
  QStringList lines = text.split(QLatin1Char('\n'));
  SetContent(nullptr, std::vector<QString>(lines.begin(), lines.end()));
}

void ScriptPane::clear() { SetContent(nullptr, {}); }

void ScriptPane::AddLine(const QString& line) {
  if (IsEmpty()) {
    SetContent(nullptr, {line});
    return;
  }
  // The rows must exist before one is appended, or the new row would stand alone in rows_ without
  // the script's lines. The cursor stays where it is.
  MakeRows();
  edits_.push_back(line);
  rows_.push_back(kEdited | (edits_.size() - 1));
  Changed();
}

qsizetype ScriptPane::LineCount() const {
  return static_cast<qsizetype>(rowsMade_ ? rows_.size() : ScriptLineCount());
}

QString ScriptPane::LineText(qsizetype row) const {
  const std::size_t r = static_cast<std::size_t>(row);
  if (!rowsMade_) return FromCp1252(ScriptLine(r));
  // The top bit tells the two kinds of row apart; the remaining bits are the index into edits_.
  const std::uint64_t v = rows_[r];
  if (v & kEdited) return edits_[v & ~kEdited];
  return FromCp1252(ScriptLine(v));
}

QString ScriptPane::Text() const {
  QString text;
  for (qsizetype row = 0; row < LineCount(); ++row) {
    if (row > 0) text += QLatin1Char('\n');
    text += LineText(row);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Editing

void ScriptPane::MakeRows() {
  if (rowsMade_) return;
  rows_.resize(ScriptLineCount());
  std::iota(rows_.begin(), rows_.end(), std::uint64_t{0});
  rowsMade_ = true;
}

// The reference points into edits_ and is invalid after the next push_back there, so callers
// finish with it before adding a text.
QString& ScriptPane::EditRow(qsizetype row) {
  MakeRows();
  std::uint64_t& v = rows_[static_cast<std::size_t>(row)];
  if (!(v & kEdited)) {
    edits_.push_back(FromCp1252(ScriptLine(v)));
    v = kEdited | (edits_.size() - 1);
  }
  return edits_[v & ~kEdited];
}

void ScriptPane::InsertText(const QString& text) {
  // The text goes in first, since MoveCursor clamps the column to the line's length as it then is.
  EditRow(cursorRow_).insert(cursorColumn_, text);
  MoveCursor(cursorRow_, cursorColumn_ + text.size());
  Changed();
}

void ScriptPane::SplitLine() {
  QString& line = EditRow(cursorRow_);
  QString rest = line.mid(cursorColumn_);
  line.truncate(cursorColumn_);
  // The last use of line was above; this push_back may move the texts.
  edits_.push_back(std::move(rest));
  rows_.insert(rows_.begin() + cursorRow_ + 1, kEdited | (edits_.size() - 1));
  // The scroll range must grow first. With 30 lines in a view of 30 its maximum is 0; splitting
  // the last line needs the value 1, which the old range would cut back to 0.
  Changed();
  MoveCursor(cursorRow_ + 1, 0);
}

// Needs a row after this one. The erased row's text stays in edits_, so the indexes held by other
// rows remain right.
void ScriptPane::JoinWithNext(qsizetype row) {
  const QString next = LineText(row + 1);
  EditRow(row).append(next);
  rows_.erase(rows_.begin() + row + 1);
  Changed();
}

void ScriptPane::Changed() {
  UpdateScrollBar();
  viewport()->update();
}

// ---------------------------------------------------------------------------
// Cursor and view

int ScriptPane::LineHeight() const { return std::max(1, static_cast<int>(std::ceil(QFontMetricsF(font()).height()))); }

// Counts whole lines only: a viewport 310 pixels high with lines of 15 gives (310 - 8) / 15 = 20.
int ScriptPane::VisibleLines() const { return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight()); }

qsizetype ScriptPane::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void ScriptPane::UpdateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  // The bar's value is the first line in view, so 100 lines with 20 visible give a maximum of 80,
  // and the last page is full.
  const qsizetype last = std::max<qsizetype>(0, LineCount() - VisibleLines());
  bar->setRange(0, static_cast<int>(std::min<qsizetype>(last, INT_MAX)));
  bar->setPageStep(VisibleLines());
  bar->setSingleStep(1);
}

qreal ScriptPane::CursorX() const { return LineLayout(LineText(cursorRow_), font()).X(cursorColumn_); }

// In viewport coordinates; it lies outside the viewport when the cursor's row has been scrolled
// away.
QRect ScriptPane::CursorRect() const {
  const int y = kMargin + static_cast<int>(cursorRow_ - FirstVisibleLine()) * LineHeight();
  const int x = kMargin + static_cast<int>(std::floor(CursorX() - scrollX_));
  return QRect(x, y, 1, LineHeight());
}

// Takes positions out of range and clamps them, the row first because the column's limit depends
// on it. Unless keepX is set, the x remembered for vertical moves is dropped.
void ScriptPane::MoveCursor(qsizetype row, qsizetype column, bool keepX) {
  row = std::clamp<qsizetype>(row, 0, LineCount() - 1);
  cursorRow_ = row;
  cursorColumn_ = std::clamp<qsizetype>(column, 0, LineText(row).size());
  if (!keepX) preferredX_ = -1;
  EnsureCursorVisible();
  viewport()->update();
}

void ScriptPane::EnsureCursorVisible() {
  QScrollBar* bar = verticalScrollBar();
  if (cursorRow_ < bar->value()) {
    bar->setValue(static_cast<int>(cursorRow_));
  } else if (cursorRow_ >= bar->value() + VisibleLines()) {
    // Scrolls just far enough: row 50 with 20 lines visible gives 31, which puts it on the bottom
    // line.
    bar->setValue(static_cast<int>(cursorRow_ - VisibleLines() + 1));
  }
  const qreal x = CursorX();
  // The extra pixel leaves room for the cursor itself at the right edge. A viewport 400 wide gives
  // 391, so a cursor at x 500 sets scrollX_ to 109.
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
  // One row more than fits whole, for the line partly visible at the bottom.
  const qsizetype end = std::min(LineCount(), first + VisibleLines() + 1);
  for (qsizetype row = first; row < end; ++row) {
    const LineLayout line(LineText(row), font());
    const QPointF at(kMargin - scrollX_, kMargin + static_cast<qreal>((row - first) * height));
    line.Draw(&painter, at);
    if (row == cursorRow_ && hasFocus()) line.DrawCursor(&painter, at, cursorColumn_);
  }
}

void ScriptPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The height decides how many lines fit, and with it the range and page step.
  UpdateScrollBar();
}

void ScriptPane::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) Changed();
}

void ScriptPane::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The cursor is painted only while the pane has the focus, so gaining or losing it needs a
  // repaint.
  viewport()->update();
}

void ScriptPane::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void ScriptPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const QPointF at = event->position();
  // A click below the last line takes the last line. The column below undoes the margin and
  // horizontal shift that paintEvent applies.
  const qsizetype row = std::clamp<qsizetype>(
      FirstVisibleLine() + static_cast<qsizetype>(std::floor((at.y() - kMargin) / LineHeight())), 0, LineCount() - 1);
  const qsizetype column = LineLayout(LineText(row), font()).Column(at.x() - kMargin + scrollX_);
  MoveCursor(row, column);
}

void ScriptPane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  event->accept();
}

void ScriptPane::keyPressEvent(QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  const qsizetype length = LineText(cursorRow_).size();
  // Up, down and the page keys keep the cursor's x where they can.
  auto vertical = [this](qsizetype row) {
    if (preferredX_ < 0) preferredX_ = CursorX();
    const qreal x = preferredX_;
    row = std::clamp<qsizetype>(row, 0, LineCount() - 1);
    MoveCursor(row, LineLayout(LineText(row), font()).Column(x), true);
  };
  switch (event->key()) {
    case Qt::Key_Left:
      if (cursorColumn_ > 0) {
        const QString line = LineText(cursorRow_);
        qsizetype column = cursorColumn_ - 1;
        // Columns count UTF-16 units, so a surrogate pair is stepped over as a whole: from column
        // 5 behind a pair to 3, not 4. The other keys below do likewise.
        if (column > 0 && line.at(column).isLowSurrogate() && line.at(column - 1).isHighSurrogate()) --column;
        MoveCursor(cursorRow_, column);
      } else if (cursorRow_ > 0) {
        MoveCursor(cursorRow_ - 1, LineText(cursorRow_ - 1).size());
      }
      return;
    case Qt::Key_Right:
      if (cursorColumn_ < length) {
        const QString line = LineText(cursorRow_);
        qsizetype column = cursorColumn_ + 1;
        if (column < length && line.at(column).isLowSurrogate() && line.at(column - 1).isHighSurrogate()) ++column;
        MoveCursor(cursorRow_, column);
      } else if (cursorRow_ + 1 < LineCount()) {
        MoveCursor(cursorRow_ + 1, 0);
      }
      return;
    case Qt::Key_Up:
      vertical(cursorRow_ - 1);
      return;
    case Qt::Key_Down:
      vertical(cursorRow_ + 1);
      return;
    case Qt::Key_PageUp:
      // View and cursor move by the same number of lines, so the cursor keeps its height in the
      // view except near the ends.
      verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleLines());
      vertical(cursorRow_ - VisibleLines());
      return;
    case Qt::Key_PageDown:
      verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleLines());
      vertical(cursorRow_ + VisibleLines());
      return;
    case Qt::Key_Home:
      MoveCursor(control ? 0 : cursorRow_, 0);
      return;
    case Qt::Key_End:
      if (control) {
        MoveCursor(LineCount() - 1, LineText(LineCount() - 1).size());
      } else {
        MoveCursor(cursorRow_, length);
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      SplitLine();
      return;
    case Qt::Key_Backspace:
      if (cursorColumn_ > 0) {
        QString& line = EditRow(cursorRow_);
        qsizetype from = cursorColumn_ - 1;
        if (from > 0 && line.at(from).isLowSurrogate() && line.at(from - 1).isHighSurrogate()) --from;
        line.remove(from, cursorColumn_ - from);
        Changed();
        MoveCursor(cursorRow_, from);
      } else if (cursorRow_ > 0) {
        // Taken before the join, while the upper line still has its old length: "ab" and "cd"
        // leave the cursor at column 2.
        const qsizetype joinAt = LineText(cursorRow_ - 1).size();
        JoinWithNext(cursorRow_ - 1);
        MoveCursor(cursorRow_ - 1, joinAt);
      }
      return;
    case Qt::Key_Delete:
      if (cursorColumn_ < length) {
        QString& line = EditRow(cursorRow_);
        qsizetype count = 1;
        if (cursorColumn_ + 1 < length && line.at(cursorColumn_).isHighSurrogate() &&
            line.at(cursorColumn_ + 1).isLowSurrogate()) {
          count = 2;
        }
        line.remove(cursorColumn_, count);
        Changed();
        MoveCursor(cursorRow_, cursorColumn_);
      } else if (cursorRow_ + 1 < LineCount()) {
        JoinWithNext(cursorRow_);
        MoveCursor(cursorRow_, cursorColumn_);
      }
      return;
    default:
      break;
  }
  // Text typed: not with Ctrl or Alt alone (shortcuts, access keys); both
  // together are AltGr on some systems.
  const QString text = event->text();
  const bool withControl = event->modifiers() & Qt::ControlModifier;
  const bool withAlt = event->modifiers() & Qt::AltModifier;
  if (!text.isEmpty() && withControl == withAlt &&
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); })) {
    InsertText(text);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void ScriptPane::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text enters the line; text still being composed changes nothing here.
  if (!event->commitString().isEmpty()) InsertText(event->commitString());
  event->accept();
}

QVariant ScriptPane::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return CursorRect();
    // This column and the surrounding text below must refer to the same line, the cursor's.
    case Qt::ImCursorPosition:
      return static_cast<int>(cursorColumn_);
    case Qt::ImSurroundingText:
      return LineText(cursorRow_);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace tessarin
