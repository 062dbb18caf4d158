#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "scripts/generators.h"
#include "scripts/line_pieces.h"
#include "scripts/wrapped_product.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"

namespace tessarin {
namespace {

// Rounds of "for k = 0 to n - 1" and "for k = 0 to n".
inline std::uint64_t Below(std::int32_t n) { return n > 0 ? static_cast<std::uint64_t>(n) : 0; }
inline std::uint64_t UpTo(std::int32_t n) { return n >= 0 ? static_cast<std::uint64_t>(n) + 1 : 0; }

// A number text held in a reusable buffer (no allocation once it has grown).
class NumberText {
 public:
  std::string_view Set(double value, std::uint8_t maxDecimals = 255, std::uint8_t minDecimals = 0) {
    text_.clear();
    AppendNumber(text_, value, maxDecimals, minDecimals);
    return text_;
  }
  std::string_view View() const { return text_; }

 private:
  std::string text_;
};

class GridGenerator {
 public:
  explicit GridGenerator(const SectionSettings& s)
      : s_(s),
        xn_(s.Xn),
        yn_(s.Yn),
        halfX_(s.Xd / 2.0L),
        halfY_(s.Yd / 2.0L),
        labelPrefix_(std::string(Trim(s.PrefixK, IsControlOrBlank)) + " "),
        decK_(static_cast<std::uint8_t>(s.DecK)),
        uprightK_(s.RotK == "0"),
        uprightH_(s.RotH == "0"),
        uprightR_(s.RotR == "0"),
        labelsXY_(s.Labels == "XY") {}

  // Lines the grid script will have, header and closing line included, for any
  // counts (negative ones make their loops run no round). The labels play no
  // part, so completing them changes nothing.
  LineCount CheckSize(bool /*completing*/) const {
    using U = LineCount;
    U cells = U(Below(xn_)) * Below(yn_);
    const U lines = 17 + U(UpTo(xn_)) + UpTo(yn_)                            // grid lines
                    + 2 * cells                                              // centre names, both sizes
                    + U(UpTo(xn_)) * Below(yn_) + U(Below(xn_)) * UpTo(yn_)  // value labels
                    + 4 * cells                                              // corner names
                    + 2 * (U(Below(xn_)) + Below(yn_));                      // headings
    CheckScriptSize(lines);
    return lines;
  }

  // Everything behind the header, closing line included.
  void Build(LineSink& out) {
    out_ = &out;
    // The corner inset and heading offset: the decimal factors 0.333 and
    // 0.75, rounded to a double once.
    d_ = static_cast<double>(ParseNumber(s_.TextH, 1) * 0.333L);
    f_ = static_cast<double>(ParseNumber(s_.TextR, 1) * 0.75L);
    BuildRowTable();
    ReserveOutput();
    GridLines();
    CentreNames(s_.LayC, s_.TextC, "; Beteckningar rutn\xE4t centrum");
    CentreNames(s_.LayB, s_.TextB, "; Beteckningar rutn\xE4t centrum, BIG");
    ValueLabels();
    CornerNames();
    Headings();
    out_->Add(LayerLine("0"));
  }

 private:
  long double X(std::int64_t i) const { return s_.Xo + static_cast<long double>(WrappedProduct(i, s_.Xd)); }
  long double Y(std::int64_t j) const { return s_.Yo + static_cast<long double>(WrappedProduct(j, s_.Yd)); }
  long double Cx(std::int64_t i) const { return X(i) + halfX_; }
  long double Cy(std::int64_t j) const { return Y(j) + halfY_; }
  double Label(long double v) const {
    // A loaded section never has DivK 0; only the untouched zero record can.
    if (s_.DivK == 0) throw Error("Division by zero");
    return static_cast<double>(v / static_cast<long double>(s_.DivK));
  }

  // Row texts, kept per row j = 0 .. Yn.
  enum RowText { kY, kCy, kYLabel, kYPlusD, kNextYMinusD, kRowTexts };

  // The rows' numbers recur in every column: when there are columns, each is
  // written once into a table.
  void BuildRowTable() {
    tabled_ = xn_ > 0 && yn_ >= 0;
    if (!tabled_) return;
    std::size_t rows = UpTo(yn_);
    for (auto& t : rows_) t.Reserve(rows);
    for (std::int64_t j = 0; j <= yn_; ++j) {
      long double y = Y(j);
      rows_[kY].AddNumber(static_cast<double>(y));
      rows_[kCy].AddNumber(static_cast<double>(Cy(j)));
      rows_[kYLabel].AddNumber(Label(y), decK_, decK_);
      rows_[kYPlusD].AddNumber(static_cast<double>(y + d_));
      rows_[kNextYMinusD].AddNumber(static_cast<double>(Y(j + 1) - d_));
    }
  }

  std::string_view Row(RowText kind, std::int64_t j) {
    if (tabled_) return rows_[kind].View(static_cast<std::size_t>(j));
    switch (kind) {
      case kY: return scratch_.Set(static_cast<double>(Y(j)));
      case kCy: return scratch_.Set(static_cast<double>(Cy(j)));
      case kYLabel: return scratch_.Set(Label(Y(j)), decK_, decK_);
      case kYPlusD: return scratch_.Set(static_cast<double>(Y(j) + d_));
      default: return scratch_.Set(static_cast<double>(Y(j + 1) - d_));
    }
  }

  // Mean text length of a number over up to 64 evenly spread indices of
  // 0 .. count - 1: the script's size is known closely enough that the buffer
  // grows once instead of doubling its way up.
  template <typename Value>
  double MeanLength(std::uint64_t count, Value value, std::uint8_t maxDecimals = 255, std::uint8_t minDecimals = 0) {
    if (count == 0) return 0;
    const std::uint64_t samples = std::min<std::uint64_t>(count, 64);
    NumberText t;
    double total = 0;
    for (std::uint64_t k = 0; k < samples; ++k) {
      std::int64_t index = samples == 1 ? 0 : static_cast<std::int64_t>((count - 1) * k / (samples - 1));
      total += static_cast<double>(t.Set(static_cast<double>(value(index)), maxDecimals, minDecimals).size());
    }
    return total / static_cast<double>(samples);
  }

  void ReserveOutput() {
    const std::uint64_t cols = Below(xn_), rows = Below(yn_), cells = cols * rows;
    const std::uint64_t xLines = UpTo(xn_), yLines = UpTo(yn_);
    auto length = [](long double v) {
      return static_cast<double>(FormatNumber(static_cast<double>(v), 255, 0).size());
    };

    const double x = MeanLength(xLines, [this](std::int64_t i) { return X(i); });
    const double y = MeanLength(yLines, [this](std::int64_t j) { return Y(j); });
    const double cx = MeanLength(cols, [this](std::int64_t i) { return Cx(i); });
    const double cy = MeanLength(rows, [this](std::int64_t j) { return Cy(j); });
    const double left = MeanLength(cols, [this](std::int64_t i) { return X(i) + d_; });
    const double right = MeanLength(cols, [this](std::int64_t i) { return uprightH_ ? X(i + 1) - d_ : X(i + 1); });
    const double bottom = MeanLength(rows, [this](std::int64_t j) { return uprightH_ ? Y(j) : Y(j) + d_; });
    const double top = MeanLength(rows, [this](std::int64_t j) { return Y(j + 1) - d_; });
    double xLabel = 0, yLabel = 0;
    if (s_.DivK != 0) {
      xLabel = MeanLength(
          xLines, [this](std::int64_t i) { return Label(X(i)); }, decK_, decK_);
      yLabel = MeanLength(
          yLines, [this](std::int64_t j) { return Label(Y(j)); }, decK_, decK_);
    }
    const double nameC = static_cast<double>(s_.PrefixC.size() + 2);
    const double nameH = static_cast<double>(s_.PrefixH.size() + 2);
    const double prefix = static_cast<double>(labelPrefix_.size());

    // Per line: the fixed words and separators, the numbers, the texts, CR LF.
    double bytes = 4096;
    bytes += static_cast<double>(xLines) * (11 + 2 * x + length(s_.Yo) + length(Y(yn_)));
    bytes += static_cast<double>(yLines) * (11 + length(s_.Xo) + length(X(xn_)) + 2 * y);
    bytes += static_cast<double>(cells) *
             (34 + 2 * (cx + cy + nameC) + static_cast<double>(s_.TextC.size() + s_.TextB.size() + 2 * s_.RotC.size()));
    bytes +=
        static_cast<double>(xLines * rows) * (20 + x + cy + static_cast<double>(s_.TextK.size()) + prefix + xLabel);
    bytes +=
        static_cast<double>(cols * yLines) * (21 + cx + y + static_cast<double>(s_.TextK.size()) + prefix + yLabel);
    bytes += static_cast<double>(cells) * 2 *
             (38 + left + right + bottom + top + 2 * static_cast<double>(s_.TextH.size()) + 2 * nameH);
    bytes += static_cast<double>(cols) * 2 *
             (20 + cx + std::max(length(Y(yn_) + f_), length(s_.Yo - static_cast<long double>(f_))) +
              static_cast<double>(s_.TextR.size()));
    bytes += static_cast<double>(rows) * 2 *
             (20 + cy + std::max(length(s_.Xo - static_cast<long double>(f_)), length(X(xn_) + f_)) +
              static_cast<double>(s_.TextR.size()));
    for (const std::string* layer : {&s_.LayL, &s_.LayC, &s_.LayB, &s_.LayK, &s_.LayH, &s_.LayR}) {
      bytes += static_cast<double>(layer->size());
    }
    const std::uint64_t lines = 17 + xLines + yLines + 6 * cells + xLines * rows + cols * yLines + 2 * (cols + rows);
    out_->Reserve(static_cast<std::size_t>(bytes * 1.02), static_cast<std::size_t>(lines));
  }

  void LayerBlock(std::string_view title, const std::string& layer) {
    out_->Add(title);
    out_->Add(LayerLine(layer));
  }

  // The end of a cell's name lines: its label characters in Labels order
  // (CellName without the prefix) and the line end.
  void MakeCellTail(ShortPiece& tail, std::int64_t i, std::int64_t j) const {
    const bool hasX = static_cast<std::uint64_t>(i) < s_.Xl.size();
    const bool hasY = static_cast<std::uint64_t>(j) < s_.Yl.size();
    const char x = hasX ? s_.Xl[static_cast<std::size_t>(i)] : 0;
    const char y = hasY ? s_.Yl[static_cast<std::size_t>(j)] : 0;
    tail.Clear();
    if (labelsXY_) {
      if (hasX) tail.Push(x);
      if (hasY) tail.Push(y);
    } else {
      if (hasY) tail.Push(y);
      if (hasX) tail.Push(x);
    }
    tail.Push('\r');
    tail.Push('\n');
  }

  void AppendLabelChar(const std::string& labels, std::int64_t k) {
    if (static_cast<std::uint64_t>(k) < labels.size()) out_->Append(labels[static_cast<std::size_t>(k)]);
  }

  // A column's start of line: head, number, ",".
  static void AddHead(LinePieces& pieces, std::string_view head, long double x) {
    pieces.Append(head).AppendNumber(RoundToDouble(x)).Append(',').End();
  }

  void GridLines() {
    out_->Add("; Konnektionslinjer, rutn\xE4t");
    out_->Add("-osnap off");
    out_->Add(LayerLine(s_.LayL));

    NumberText yo, top, xo, right, x;
    yo.Set(s_.Yo);
    top.Set(static_cast<double>(Y(yn_)));
    xo.Set(s_.Xo);
    right.Set(static_cast<double>(X(xn_)));
    for (std::int64_t i = 0; i <= xn_; ++i) {
      x.Set(static_cast<double>(X(i)));
      out_->Append("line ").Append(x.View()).Append(',').Append(yo.View()).Append(' ');
      out_->Append(x.View()).Append(',').Append(top.View()).Append(' ').EndLine();
    }
    for (std::int64_t j = 0; j <= yn_; ++j) {
      std::string_view y = Row(kY, j);
      out_->Append("line ").Append(xo.View()).Append(',').Append(y).Append(' ');
      out_->Append(right.View()).Append(',').Append(y).Append(' ').EndLine();
    }
  }

  // The cell loops below copy each line together from a column's piece
  // and a row's piece, each made once.

  void CentreNames(const std::string& layer, const std::string& height, std::string_view title) {
    LayerBlock(title, layer);
    if (xn_ <= 0 || yn_ <= 0) return;
    LinePieces rows;  // "cy height rotation prefix"
    for (std::int64_t j = 0; j < yn_; ++j) {
      rows.Append(Row(kCy, j)).Append(" ").Append(height).Append(" ").Append(s_.RotC).Append(" ");
      rows.Append(s_.PrefixC).End();
    }
    LinePieces column;
    ShortPiece tail;
    for (std::int64_t i = 0; i < xn_; ++i) {
      column.Clear();
      AddHead(column, "-text J MC ", Cx(i));
      const LinePiece head = column[0];
      for (std::int64_t j = 0; j < yn_; ++j) {
        MakeCellTail(tail, i, j);
        out_->Append(head).Append(rows[static_cast<std::size_t>(j)]);
        out_->AddLines(tail.Piece(), 1);
      }
    }
  }

  void ValueLabels() {
    LayerBlock("; Konnektionslinjer, markeringar", s_.LayK);
    const std::string_view turn = uprightK_ ? " 0 " : " 180 ";
    // Per row: what follows "x," up to the column's label value, and (when
    // there are columns) all that follows "cx,".
    LinePieces rows;
    for (std::int64_t j = 0; j <= yn_; ++j) {
      if (j < yn_) rows.Append(Row(kCy, j)).Append(" ").Append(s_.TextK).Append(" 90 ").Append(labelPrefix_);
      rows.End();
      if (xn_ > 0) {
        rows.Append(Row(kY, j)).Append(" ").Append(s_.TextK).Append(turn).Append(labelPrefix_);
        rows.Append(Row(kYLabel, j)).Append("\r\n");
      }
      rows.End();
    }
    LinePieces column;
    for (std::int64_t i = 0; i <= xn_; ++i) {
      column.Clear();
      AddHead(column, "-text J BC ", X(i));
      if (yn_ > 0) column.AppendNumber(Label(X(i)), decK_, decK_);
      column.Append("\r\n").End();
      const bool piece = i < xn_;
      if (piece) {
        AddHead(column, "-text J BC ", Cx(i));
      } else {
        column.End();
      }
      for (std::int64_t j = 0; j <= yn_; ++j) {
        if (j < yn_) {
          out_->Append(column[0]).Append(rows[2 * static_cast<std::size_t>(j)]);
          out_->AddLines(column[1], 1);
        }
        if (piece) {
          out_->Append(column[2]);
          out_->AddLines(rows[2 * static_cast<std::size_t>(j) + 1], 1);
        }
      }
    }
  }

  void CornerNames() {
    LayerBlock("; Rutbeteckningar h\xF6rn", s_.LayH);
    if (xn_ <= 0 || yn_ <= 0) return;
    // Upright: BL and BR at the row's Y, TL and TR at the next row's Y - d,
    // left ones at L + d, right ones at R - d. Turned: TL and BL at Y + d,
    // TR and BR at the next Y - d, the first two at L + d, the others at R.
    struct Corner {
      const char* head;
      bool right;
      bool upper;
    };
    static constexpr Corner kUpright[4] = {{"-text J BL ", false, false},
                                           {"-text J BR ", true, false},
                                           {"-text J TL ", false, true},
                                           {"-text J TR ", true, true}};
    static constexpr Corner kTurned[4] = {{"-text J TL ", false, false},
                                          {"-text J TR ", false, true},
                                          {"-text J BL ", true, false},
                                          {"-text J BR ", true, true}};
    const Corner* corners = uprightH_ ? kUpright : kTurned;
    const std::string_view rotation = uprightH_ ? " 0 " : " 90 ";

    LinePieces rows;  // per row: "y height rotation prefix" at the lower, then the upper Y
    for (std::int64_t j = 0; j < yn_; ++j) {
      // The row table holds these texts whether or not they are written;
      // here they are, so they must fit a double.
      RoundToDouble(uprightH_ ? Y(j) : Y(j) + d_);
      RoundToDouble(Y(j + 1) - d_);
      rows.Append(Row(uprightH_ ? kY : kYPlusD, j)).Append(" ").Append(s_.TextH).Append(rotation);
      rows.Append(s_.PrefixH).End();
      rows.Append(Row(kNextYMinusD, j)).Append(" ").Append(s_.TextH).Append(rotation).Append(s_.PrefixH);
      rows.End();
    }
    LinePieces column;
    ShortPiece tail;
    for (std::int64_t i = 0; i < xn_; ++i) {
      const long double left = X(i) + d_;
      const long double right = uprightH_ ? X(i + 1) - d_ : X(i + 1);
      column.Clear();
      for (int k = 0; k < 4; ++k) AddHead(column, corners[k].head, corners[k].right ? right : left);
      for (std::int64_t j = 0; j < yn_; ++j) {
        MakeCellTail(tail, i, j);
        const LinePiece lower = rows[2 * static_cast<std::size_t>(j)],
                        upper = rows[2 * static_cast<std::size_t>(j) + 1];
        for (int k = 0; k < 4; ++k) {
          out_->Append(column[static_cast<std::size_t>(k)]).Append(corners[k].upper ? upper : lower);
          out_->AddLines(tail.Piece(), 1);
        }
      }
    }
  }

  void Headings() {
    LayerBlock("; Rubriker, x-y led", s_.LayR);
    const std::string_view rotation = uprightR_ ? " 0 " : " 90 ";
    NumberText above, below, cx;
    // The offset positions are written only when there are headings.
    if (xn_ > 0) {
      above.Set(RoundToDouble(Y(yn_) + f_));
      below.Set(RoundToDouble(s_.Yo - static_cast<long double>(f_)));
    }
    for (std::int64_t i = 0; i < xn_; ++i) {
      cx.Set(static_cast<double>(Cx(i)));
      out_->Append(uprightR_ ? "-text J BC " : "-text J ML ").Append(cx.View()).Append(',').Append(above.View());
      out_->Append(' ').Append(s_.TextR).Append(rotation);
      AppendLabelChar(s_.Xl, i);
      out_->EndLine();
      out_->Append(uprightR_ ? "-text J TC " : "-text J MR ").Append(cx.View()).Append(',').Append(below.View());
      out_->Append(' ').Append(s_.TextR).Append(rotation);
      AppendLabelChar(s_.Xl, i);
      out_->EndLine();
    }
    NumberText leftOf, rightOf;
    if (yn_ > 0) {
      leftOf.Set(RoundToDouble(s_.Xo - static_cast<long double>(f_)));
      rightOf.Set(RoundToDouble(X(xn_) + f_));
    }
    for (std::int64_t j = 0; j < yn_; ++j) {
      std::string_view cy = Row(kCy, j);
      out_->Append(uprightR_ ? "-text J MR " : "-text J BC ").Append(leftOf.View()).Append(',').Append(cy);
      out_->Append(' ').Append(s_.TextR).Append(rotation);
      AppendLabelChar(s_.Yl, j);
      out_->EndLine();
      out_->Append(uprightR_ ? "-text J ML " : "-text J TC ").Append(rightOf.View()).Append(',').Append(cy);
      out_->Append(' ').Append(s_.TextR).Append(rotation);
      AppendLabelChar(s_.Yl, j);
      out_->EndLine();
    }
  }

  const SectionSettings& s_;
  LineSink* out_ = nullptr;
  const std::int32_t xn_, yn_;
  const long double halfX_, halfY_;
  double d_ = 0, f_ = 0;
  const std::string labelPrefix_;
  const std::uint8_t decK_;
  const bool uprightK_, uprightH_, uprightR_;
  const bool labelsXY_;
  bool tabled_ = false;
  LinePieces rows_[kRowTexts];
  NumberText scratch_;
};

}  // namespace

LineCount CheckGridScriptSize(const SectionSettings& settings) { return GridGenerator(settings).CheckSize(true); }

Script BuildGridScript(const SectionSettings& settings, const ScriptEnvironment& env, const ScriptOutput& output) {
  const ExtendedPrecision precision;
  GridGenerator generator(settings);
  return FrameScript(env, "_Blad_", generator, output);
}

}  // namespace tessarin
