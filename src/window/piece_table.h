#pragma once
// The lines of a text pane as a table of pieces, with its edit log. A piece
// is a run of the base's rows (a script's lines, which the table does not
// hold) or a run of edited lines; an edit replaces a range of rows by new
// pieces, so it costs the same in a text of any size, and undoing it puts
// the pieces it replaced back.
//
// Edited lines are kept in blocks, one per edit, shared by the pieces that
// show them, the log's steps that may bring them back and any copy that was
// handed out (a clipboard's deferred copy): a block goes when the last of
// them does. Typing joins the step before it and drops the line the letter
// before made. The log holds the pieces each step took out and put in, so a
// step costs the edited lines it names, never the text around them; it is
// kept within a byte budget, the oldest steps dropped first (the newest is
// always kept, so the last edit can be undone).
//
// Line is the pane's string type (anything with size(), value_type and copy
// semantics): the table itself never looks into a line.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tessarin {

template <class Line>
class PieceTable {
 public:
  using Lines = std::vector<Line>;
  struct Piece {
    std::shared_ptr<const Lines> edited;  // null: rows of the base
    std::uint64_t first = 0;              // the first row of the base, or line of the block
    std::uint64_t count = 0;
  };
  struct Position {
    std::ptrdiff_t row = 0;  // as a pane counts (qsizetype)
    std::ptrdiff_t column = 0;
    friend bool operator==(const Position&, const Position&) = default;
    // NOLINTNEXTLINE(modernize-use-nullptr): the check misreads a defaulted <=>
    friend auto operator<=>(const Position&, const Position&) = default;
  };
  // Where a pane's cursor and selection anchor stood before an edit, and
  // where the cursor stands after it.
  struct Cursors {
    Position anchorBefore, cursorBefore, cursorAfter;
  };
  // One row: a line of a block, or the base's row baseRow.
  struct Row {
    const Line* edited = nullptr;
    std::uint64_t baseRow = 0;
  };

  static constexpr std::size_t kDefaultLogBytes = std::size_t{64} << 20;

  explicit PieceTable(std::size_t logBytes = kDefaultLogBytes) : logLimit_(logBytes) { Reset(0, {}); }

  // The base's rows, or with none of them the lines (at least one, empty);
  // the log is emptied.
  void Reset(std::uint64_t baseRows, Lines lines) {
    pieces_.clear();
    undo_.clear();
    redo_.clear();
    logBytes_ = 0;
    if (baseRows > 0) {
      pieces_.push_back({nullptr, 0, baseRows});
    } else {
      if (lines.empty()) lines.emplace_back();
      const std::uint64_t count = lines.size();
      pieces_.push_back({std::make_shared<const Lines>(std::move(lines)), 0, count});
    }
    RecountFrom(0);
  }

  // A line at the end, which cannot be undone (the log is emptied).
  void Append(Line line) {
    pieces_.push_back({std::make_shared<const Lines>(Lines{std::move(line)}), 0, 1});
    RecountFrom(pieces_.size() - 1);
    undo_.clear();
    redo_.clear();
    logBytes_ = 0;
  }

  // Row row's line replaced, which cannot be undone (the log is emptied).
  void SetLine(std::uint64_t row, Line line) {
    ReplaceRows(row, 1, {{std::make_shared<const Lines>(Lines{std::move(line)}), 0, 1}});
    undo_.clear();
    redo_.clear();
    logBytes_ = 0;
  }

  std::uint64_t RowCount() const { return pieceEnds_.empty() ? 0 : pieceEnds_.back(); }

  Row At(std::uint64_t row) const {
    const std::size_t i = PieceOf(row);
    const Piece& p = pieces_[i];
    const std::uint64_t at = p.first + (row - Start(i));
    return p.edited ? Row{&(*p.edited)[at], 0} : Row{nullptr, at};
  }

  const std::vector<Piece>& Pieces() const { return pieces_; }

  // The pieces of rows first to last, cut to them (for a copy that outlives
  // later edits).
  std::vector<Piece> PiecesOf(std::uint64_t first, std::uint64_t last) const {
    std::vector<Piece> out;
    for (std::size_t i = PieceOf(first); i < pieces_.size(); ++i) {
      const std::uint64_t start = Start(i);
      if (start > last) break;
      const std::uint64_t from = std::max(first, start), to = std::min(last + 1, pieceEnds_[i]);
      out.push_back({pieces_[i].edited, pieces_[i].first + (from - start), to - from});
    }
    return out;
  }

  // Rows from.row to to.row replaced by lines (at least one), as one step of
  // the log. A typed step (text typed within one line) joins the typed step
  // before it when it goes on where that one stopped, in the same row.
  void Replace(Position from, Position to, Lines lines, const Cursors& cursors, bool typing) {
    const std::uint64_t rows = lines.size();
    const std::uint64_t row = static_cast<std::uint64_t>(from.row);
    std::vector<Piece> inserted{{std::make_shared<const Lines>(std::move(lines)), 0, rows}};
    Step* last = undo_.empty() ? nullptr : &undo_.back();
    const bool joins = typing && last && last->typing && redo_.empty() && last->cursors.cursorAfter == from &&
                       from == to && rows == 1 && last->row == row && RowsOf(last->inserted) == 1;
    std::vector<Piece> removed = ReplaceRows(row, static_cast<std::uint64_t>(to.row - from.row) + 1, inserted);
    if (joins) {
      // What the letter before put in goes: its step now ends with this one.
      logBytes_ -= last->bytes;
      last->inserted = std::move(inserted);
      last->cursors.cursorAfter = cursors.cursorAfter;
      last->bytes = BytesOf(*last);
      logBytes_ += last->bytes;
    } else {
      Step step{row, std::move(removed), std::move(inserted), cursors, typing && rows == 1, 0};
      step.bytes = BytesOf(step);
      logBytes_ += step.bytes;
      undo_.push_back(std::move(step));
    }
    for (const Step& s : redo_) logBytes_ -= s.bytes;
    redo_.clear();
    Trim();
  }

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

  // Undoes the last step; the cursors it was made with (nullopt: nothing to undo).
  std::optional<Cursors> Undo() {
    if (undo_.empty()) return std::nullopt;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    step.inserted = ReplaceRows(step.row, RowsOf(step.inserted), step.removed);
    const Cursors cursors = step.cursors;
    redo_.push_back(std::move(step));
    return cursors;
  }

  // Redoes the step last undone; the cursors it was made with.
  std::optional<Cursors> Redo() {
    if (redo_.empty()) return std::nullopt;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    step.removed = ReplaceRows(step.row, RowsOf(step.removed), step.inserted);
    step.typing = false;  // what is typed next is a step of its own
    const Cursors cursors = step.cursors;
    undo_.push_back(std::move(step));
    return cursors;
  }

  // The bytes of edited lines the log names, and the budget it keeps to.
  std::size_t LogBytes() const { return logBytes_; }
  std::size_t LogLimit() const { return logLimit_; }
  std::size_t UndoSteps() const { return undo_.size(); }

 private:
  struct Step {
    std::uint64_t row = 0;
    std::vector<Piece> removed;
    std::vector<Piece> inserted;
    Cursors cursors;
    bool typing = false;  // typed text: the next typed letter joins it
    std::size_t bytes = 0;
  };

  static std::uint64_t RowsOf(const std::vector<Piece>& pieces) {
    std::uint64_t rows = 0;
    for (const Piece& p : pieces) rows += p.count;
    return rows;
  }

  // What a step costs: the edited lines it names, and a little for itself.
  static std::size_t BytesOf(const Step& step) {
    std::size_t bytes = sizeof(Step);
    for (const std::vector<Piece>* pieces : {&step.removed, &step.inserted}) {
      for (const Piece& p : *pieces) {
        bytes += sizeof(Piece);
        if (!p.edited) continue;
        for (std::uint64_t k = p.first; k < p.first + p.count; ++k) {
          bytes += sizeof(Line) + (*p.edited)[k].size() * sizeof(typename Line::value_type);
        }
      }
    }
    return bytes;
  }

  // Drops the oldest steps, undone ones first, past the budget; the newest
  // step stays.
  void Trim() {
    while (logBytes_ > logLimit_ && !redo_.empty()) {
      logBytes_ -= redo_.front().bytes;
      redo_.pop_front();
    }
    while (logBytes_ > logLimit_ && undo_.size() > 1) {
      logBytes_ -= undo_.front().bytes;
      undo_.pop_front();
    }
  }

  std::size_t PieceOf(std::uint64_t row) const {
    return static_cast<std::size_t>(std::upper_bound(pieceEnds_.begin(), pieceEnds_.end(), row) - pieceEnds_.begin());
  }
  std::uint64_t Start(std::size_t piece) const { return piece == 0 ? 0 : pieceEnds_[piece - 1]; }

  void RecountFrom(std::size_t piece) {
    pieceEnds_.resize(pieces_.size());
    std::uint64_t end = Start(piece);
    for (std::size_t i = piece; i < pieces_.size(); ++i) pieceEnds_[i] = end += pieces_[i].count;
  }

  // The index of the piece that starts at row, splitting the one it falls in.
  std::size_t SplitAt(std::uint64_t row) {
    const std::size_t i = PieceOf(row);
    if (i == pieces_.size()) return i;
    const std::uint64_t start = Start(i);
    if (start == row) return i;
    const Piece whole = pieces_[i];
    const std::uint64_t before = row - start;
    pieces_[i].count = before;
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                   {whole.edited, whole.first + before, whole.count - before});
    pieceEnds_.insert(pieceEnds_.begin() + static_cast<std::ptrdiff_t>(i), start + before);
    return i + 1;
  }

  // Replaces count rows from row with the pieces' rows; returns the pieces
  // that held the rows taken out.
  std::vector<Piece> ReplaceRows(std::uint64_t row, std::uint64_t count, const std::vector<Piece>& pieces) {
    const std::size_t begin = SplitAt(row);
    const std::size_t end = SplitAt(row + count);
    const auto b = pieces_.begin() + static_cast<std::ptrdiff_t>(begin);
    std::vector<Piece> removed(std::make_move_iterator(b),
                               std::make_move_iterator(pieces_.begin() + static_cast<std::ptrdiff_t>(end)));
    pieces_.erase(b, pieces_.begin() + static_cast<std::ptrdiff_t>(end));
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(begin), pieces.begin(), pieces.end());
    RecountFrom(begin);
    return removed;
  }

  std::vector<Piece> pieces_;
  std::vector<std::uint64_t> pieceEnds_;  // the row after each piece
  std::deque<Step> undo_;
  std::deque<Step> redo_;
  std::size_t logBytes_ = 0;
  std::size_t logLimit_;
};

}  // namespace tessarin
