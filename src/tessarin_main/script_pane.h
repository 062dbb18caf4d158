#pragma once
#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "scripts/script_frame.h"

namespace tessarin {

// The output pane: a plain text pane for scripts of millions of lines. It
// holds the script's own buffer (shared, not copied) and lays out only the
// lines in view, so showing a script costs next to nothing and scrolling
// stays quick. It takes typing line by line: an edited line is kept as a
// text of its own, every other line stays in the script's buffer.
class ScriptPane : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ScriptPane(QWidget* parent = nullptr);
  ~ScriptPane() override;

  // Replaces the content with the script's lines, cursor at the start.
  void ShowScript(std::shared_ptr<const ScriptLines> script);
  // Replaces the content with text, "\n" between lines.
  void setPlainText(const QString& text);
  // Empties the pane: one empty line.
  void clear();
  // A line at the end; an empty pane takes it as its only line.
  void AddLine(const QString& line);

  qsizetype LineCount() const;
  QString LineText(qsizetype row) const;
  // The whole content, "\n" between lines.
  QString Text() const;
  bool IsEmpty() const { return LineCount() == 1 && LineText(0).isEmpty(); }

  // The text cursor: line and character position in it.
  qsizetype CursorLine() const { return cursorRow_; }
  qsizetype CursorColumn() const { return cursorColumn_; }
  // The first line in view.
  qsizetype FirstVisibleLine() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void changeEvent(QEvent* event) override;

 private:
  // A row of rows_: the index of a script line, or with kEdited set the
  // index of a text in edits_.
  static constexpr std::uint64_t kEdited = std::uint64_t{1} << 63;

  std::string_view ScriptLine(std::size_t k) const;
  std::size_t ScriptLineCount() const;
  void SetContent(std::shared_ptr<const ScriptLines> script, std::vector<QString> texts);
  void MakeRows();
  QString& EditRow(qsizetype row);
  void InsertText(const QString& text);
  void SplitLine();
  void JoinWithNext(qsizetype row);
  void MoveCursor(qsizetype row, qsizetype column, bool keepX = false);
  void Changed();
  void UpdateScrollBar();
  void EnsureCursorVisible();
  int LineHeight() const;
  int VisibleLines() const;
  qreal CursorX() const;
  QRect CursorRect() const;

  std::shared_ptr<const ScriptLines> script_;
  // Where the script's lines begin when a text of the script holds a CR or
  // LF of its own: the pane shows it as a line end, as a file reader would.
  // Empty: the script's own lines.
  std::vector<std::size_t> cuts_;
  // Made on the first edit; until then row i is script line i.
  std::vector<std::uint64_t> rows_;
  std::vector<QString> edits_;
  bool rowsMade_ = false;

  qsizetype cursorRow_ = 0;
  qsizetype cursorColumn_ = 0;
  qreal preferredX_ = -1;  // kept over up and down moves
  qreal scrollX_ = 0;      // no horizontal scroll bar, but the view follows the cursor
};

}  // namespace tessarin
