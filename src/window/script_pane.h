#pragma once
#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "scripts/script_frame.h"
#include "window/piece_table.h"

class QMenu;
class QMimeData;

namespace tessarin {

// The output pane: a plain text pane for scripts of millions of lines. It
// holds the script's own buffer (shared, not copied) and lays out only the
// lines in view, so showing a script costs next to nothing and scrolling
// stays quick. Its lines are a table of pieces (PieceTable): runs of the
// script's lines and runs of edited lines, so an edit anywhere costs the
// same in a script of any size, and undoing an edit puts the pieces it
// replaced back; the edit log keeps to a byte budget.
// Selection, the clipboard, the X primary selection, undo and redo and the
// standard context menu work as in any text pane.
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
  // Line row (which exists) says line instead; no edit to undo.
  void SetLine(qsizetype row, const QString& line);

  qsizetype LineCount() const;
  QString LineText(qsizetype row) const;
  // The whole content, "\n" between lines.
  QString Text() const;
  bool IsEmpty() const { return LineCount() == 1 && LineText(0).isEmpty(); }

  // The text cursor: line and character position in it.
  qsizetype CursorLine() const { return cursor_.row; }
  qsizetype CursorColumn() const { return cursor_.column; }
  // The first line in view.
  qsizetype FirstVisibleLine() const;

  // The selected text, "\n" between lines; empty without a selection.
  QString SelectedText() const;
  bool HasSelection() const { return cursor_ != anchor_; }

  // Standard editing, as the keys and the context menu do it.
  void selectAll();
  void copy();
  void cut();
  void paste();
  void undo();
  void redo();
  void DeleteSelection();
  bool IsUndoAvailable() const { return table_.CanUndo(); }
  bool IsRedoAvailable() const { return table_.CanRedo(); }

  // Undo, Redo, Cut, Copy, Paste, Delete and Select All; the caller owns it.
  QMenu* createStandardContextMenu();

  // The script's lines and runs of edited lines; public for the clipboard's
  // deferred copies.
  struct Source;
  using Table = PieceTable<QString>;
  using Piece = Table::Piece;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void changeEvent(QEvent* event) override;

 private:
  using Position = Table::Position;

  void SetContent(std::shared_ptr<const ScriptLines> script, std::vector<QString> texts);
  // Replaces the text between two positions, as one step of the edit log.
  void Replace(Position from, Position to, const QString& text, bool typing = false);
  void ReplaceSelection(const QString& text, bool typing = false);
  Position SelectionStart() const { return std::min(cursor_, anchor_); }
  Position SelectionEnd() const { return std::max(cursor_, anchor_); }
  // Offers the selection as the X primary selection where there is one.
  void OfferPrimarySelection();
  QMimeData* MimeOfSelection() const;
  Position PositionAt(QPointF point) const;
  // The word (or run of spaces, or other character) at a position.
  std::pair<Position, Position> WordAt(Position at) const;
  void Select(Position anchor, Position cursor);

  void MoveCursor(qsizetype row, qsizetype column, bool keepX = false, bool select = false);
  void Changed();
  void UpdateScrollBar();
  void EnsureCursorVisible();
  int LineHeight() const;
  int VisibleLines() const;
  qreal CursorX() const;
  QRect CursorRect() const;

  std::shared_ptr<const Source> source_;
  Table table_;  // the lines, the edit log

  Position cursor_{};
  Position anchor_{};
  bool selectingWords_ = false;  // after a double click, until the release
  std::pair<Position, Position> word_{};
  bool dragging_ = false;
  qreal preferredX_ = -1;  // kept over up and down moves
  qreal scrollX_ = 0;      // no horizontal scroll bar, but the view follows the cursor
};

}  // namespace tessarin
