#include <algorithm>
#include <cassert>
#include <cmath>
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
#include "uLib/number_text.h"

namespace tessarin {

namespace {

// The crosses' positions follow a fixed recipe: extended precision for the
// real arithmetic, 32-bit wrapping products of the integer settings, 64-bit
// conversions that fail loudly instead of overflowing.

constexpr long double kTwo63 = 9223372036854775808.0L;

[[noreturn]] void InvalidOperation() { throw Error("Invalid floating point operation"); }

// Toward zero, to a 64-bit integer; NaN or out of range is an error.
std::int64_t Trunc(long double v) {
  // -2^63 - 1 is exact in the 64-bit significand.
  if (!(v > -kTwo63 - 1.0L && v < kTwo63)) InvalidOperation();
  return static_cast<std::int64_t>(v);
}

// To the nearest 64-bit integer, halves to even, whatever the FPU rounding mode.
std::int64_t Round(long double v) {
  long double t = std::truncl(v);
  long double rest = v - t;  // exact
  bool odd = std::fmod(t, 2.0L) != 0;
  if (rest > 0.5L || (rest == 0.5L && odd)) {
    t += 1;
  } else if (rest < -0.5L || (rest == -0.5L && odd)) {
    t -= 1;
  }
  if (!(t >= -kTwo63 && t < kTwo63)) InvalidOperation();
  return static_cast<std::int64_t>(t);
}

std::int32_t Sub32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The first multiple of the spacing beyond start: (Trunc(start / spacing) + 1) * spacing,
// in 64-bit integers, held as double.
double FirstCross(double start, std::int32_t spacing) {
  std::int64_t steps = Trunc(static_cast<long double>(start) / spacing);
  std::int64_t first;
  if (__builtin_add_overflow(steps, 1, &steps) || __builtin_mul_overflow(steps, std::int64_t{spacing}, &first)) {
    InvalidOperation();
  }
  return static_cast<double>(first);
}

// Index of the last cross along one axis, worked out on the first cell: the
// last one is dropped when, rounded, it does not lie below 99 % of the cell.
std::int32_t LastCrossIndex(double origin, std::int32_t size, std::int32_t spacing) {
  std::int32_t n = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(Trunc(static_cast<long double>(Sub32(size, spacing)) / spacing)));
  double first = FirstCross(origin, spacing);
  std::int64_t a = Round(static_cast<long double>(WrappedProduct(n, spacing)) + first);
  std::int64_t b = Round(static_cast<long double>(size) * 0.99L + origin);
  if (a >= b) n = Sub32(n, 1);
  return n;
}

// First cross of cell column (or row) index: the search starts a thousandth of
// index * size beyond the cell's edge.
double CellFirstCross(double origin, std::int64_t index, std::int32_t size, std::int32_t spacing) {
  double start = static_cast<double>(origin + static_cast<long double>(WrappedProduct(index, size)) * 1.001L);
  return FirstCross(start, spacing);
}

enum Block { kLB, kLT, kRB, kRT, kPlain };

// The block of the second insertion; the first matching rule wins.
Block BorderBlock(std::int64_t i, std::int64_t j, std::int64_t nx, std::int64_t ny) {
  if (i == 0 && j == 0) return kLB;
  if (i == nx && j == ny) return kRT;
  if (i == 0 && j == ny) return kLT;
  if (i == nx && j == 0) return kRB;
  if (i == 0) return kLB;
  if (j == 0) return kLB;
  if (i == nx) return kRB;
  if (j == ny) return kLT;
  return kPlain;
}

using Count = LineCount;

struct CellCount {
  Count crosses = 0;
  Count doubled = 0;  // crosses with a second insertion
};

// Crosses of one cell, counted by classes of indices (first, last, inside) so
// that huge lattices cost nothing to count.
CellCount CountCell(std::int32_t nx, std::int32_t ny, const bool (&second)[5]) {
  CellCount count;
  if (nx < 0 || ny < 0) return count;
  struct Class {
    std::int64_t index;
    std::uint64_t size;
  };
  auto classes = [](std::int32_t last, Class(&out)[3]) {
    int k = 0;
    out[k++] = {0, 1};
    if (last >= 1) out[k++] = {last, 1};
    if (last >= 2) out[k++] = {1, static_cast<std::uint64_t>(last) - 1};
    return k;
  };
  Class cx[3], cy[3];
  int kx = classes(nx, cx), ky = classes(ny, cy);
  for (int a = 0; a < kx; ++a) {
    for (int b = 0; b < ky; ++b) {
      Count n = Count{cx[a].size} * cy[b].size;
      count.crosses += n;
      if (second[BorderBlock(cx[a].index, cy[b].index, nx, ny)]) count.doubled += n;
    }
  }
  return count;
}

std::size_t TextLength(double value, std::uint8_t maxDecimals, std::uint8_t minDecimals) {
  char buf[kMaxNumberText];
  return static_cast<std::size_t>(FormatNumberTo(buf, value, maxDecimals, minDecimals) - buf);
}

class CrossGenerator {
 public:
  explicit CrossGenerator(const SectionSettings& s) : s_(s), names_{&s.KKLB, &s.KKLT, &s.KKRB, &s.KKRT, &s.KK} {
    for (int k = 0; k < 5; ++k) second_[k] = *names_[k] != s.KK;
    anySecond_ = std::find(std::begin(second_), std::end(second_), true) != std::end(second_);
  }

  // Header, title and closing line; the crosses only when upright. The
  // labels play no part, so completing them changes nothing.
  LineCount CheckSize(bool /*completing*/) {
    nx_ = LastCrossIndex(s_.Xo, s_.Xd, s_.Xs);
    ny_ = LastCrossIndex(s_.Yo, s_.Yd, s_.Ys);
    crosses_ = s_.RotS == "0" && s_.Xn >= 1 && s_.Yn >= 1 && nx_ >= 0 && ny_ >= 0;
    cell_ = crosses_ ? CountCell(nx_, ny_, second_) : CellCount{};
    cells_ = crosses_ ? Count{static_cast<std::uint64_t>(s_.Xn)} * static_cast<std::uint64_t>(s_.Yn) : 0;
    lineCount_ = 5 + cells_ * (4 * cell_.crosses + 4 * cell_.doubled);
    CheckScriptSize(lineCount_);
    return lineCount_;
  }

  // Everything behind the header.
  void Build(LineSink& out) {
    if (crosses_ && s_.DivS == 0) throw Error("Floating point division by zero");
    out_ = &out;
    MakeFixedTexts();
    ReserveOutput();
    out.Add("; Koordinatkryss");
    if (crosses_) {
      MakeRowPieces();
      for (std::int64_t c = 0; c < s_.Xn; ++c) {
        MakeColumnPieces(c);
        ColumnOfCells();
      }
    }
    out.Add(LayerLine("0"));
    assert(out.Count() == lineCount_);  // the size check counted what was built
  }

 private:
  // The texts every insertion shares: layers, block names, what lies between
  // the point and the Y label (scales, rotation 0, the label's prefix), and
  // the first two lines of each insertion, by block.
  void MakeFixedTexts() {
    dec_ = static_cast<std::uint8_t>(s_.DecS);
    div_ = s_.DivS;
    layerS_ = LayerLine(s_.LayS);
    layerT_ = LayerLine(s_.LayT);
    for (int k = 0; k < 5; ++k) inserts_[k] = "-insert " + *names_[k];
    restS_ = " " + s_.SkalaS + " " + s_.SkalaS + " 0 " + s_.PrefixSY;
    restT_ = " " + s_.SkalaT + " " + s_.SkalaT + " 0 " + s_.PrefixSY;
    for (int k = 0; k < 5; ++k) heads_[k] = (k == kPlain ? layerS_ : layerT_) + "\r\n" + inserts_[k] + "\r\n";
  }

  // Room for the whole script, sized by the longest number texts at the
  // lattice's extreme crosses.
  void ReserveOutput() {
    if (!crosses_) {
      out_->Reserve(1024, 5);
      return;
    }
    double xs[2] = {CellFirstCross(s_.Xo, 0, s_.Xd, s_.Xs),
                    static_cast<double>(CellFirstCross(s_.Xo, s_.Xn - 1, s_.Xd, s_.Xs) +
                                        static_cast<long double>(WrappedProduct(nx_, s_.Xs)))};
    double ys[2] = {CellFirstCross(s_.Yo, 0, s_.Yd, s_.Ys),
                    static_cast<double>(CellFirstCross(s_.Yo, s_.Yn - 1, s_.Yd, s_.Ys) +
                                        static_cast<long double>(WrappedProduct(ny_, s_.Ys)))};
    std::size_t numbers = 1;
    for (double x : xs) {
      for (double y : ys) {
        numbers = std::max(numbers, TextLength(x, 255, 0) + TextLength(y, 255, 0) +
                                        TextLength(static_cast<double>(x / div_), dec_, dec_) +
                                        TextLength(static_cast<double>(y / div_), dec_, dec_));
      }
    }
    std::size_t longestInsert = 0;
    for (const std::string& insert : inserts_) longestInsert = std::max(longestInsert, insert.size());
    std::size_t plain = layerS_.size() + inserts_[kPlain].size() + restS_.size() + s_.PrefixSX.size() + 1 + 8 + numbers;
    std::size_t extra = layerT_.size() + longestInsert + restT_.size() + s_.PrefixSX.size() + 1 + 8 + numbers;
    std::size_t bytes = 1024 + static_cast<std::size_t>(cells_ * (cell_.crosses * plain + cell_.doubled * extra));
    out_->Reserve(bytes, static_cast<std::size_t>(lineCount_));
  }

  // The crosses of a row of cells lie at the same Y in every column of
  // cells, those of a column at the same X in every row: each number is
  // formatted once, and the lines are copied together from ready pieces.

  // Per row of cells and row of crosses: the rest of the point line (Y,
  // scales, rotation, label Y) after each insertion.
  void MakeRowPieces() {
    std::string yText, yLabel;
    for (std::int64_t r = 0; r < s_.Yn; ++r) {
      const double y0 = CellFirstCross(s_.Yo, r, s_.Yd, s_.Ys);
      for (std::int64_t j = 0; j <= ny_; ++j) {
        double y = static_cast<double>(y0 + static_cast<long double>(WrappedProduct(j, s_.Ys)));
        yText.clear();
        AppendNumber(yText, y, 255, 0);
        yLabel.clear();
        AppendNumber(yLabel, static_cast<double>(y / div_), dec_, dec_);
        yPieces_.Append(yText).Append(restS_).Append(yLabel).Append("\r\n").End();
        if (anySecond_) yPieces_.Append(yText).Append(restT_).Append(yLabel).Append("\r\n");
        yPieces_.End();
      }
    }
  }

  // Per column of crosses i of cell column c: each insertion's lines up to
  // the point's Y ("X,"), then the label line.
  static constexpr std::size_t kPerColumn = 6;  // five insertion starts by block, the label line
  void MakeColumnPieces(std::int64_t c) {
    const double x0 = CellFirstCross(s_.Xo, c, s_.Xd, s_.Xs);
    xPieces_.Clear();
    for (std::int64_t i = 0; i <= nx_; ++i) {
      double x = static_cast<double>(x0 + static_cast<long double>(WrappedProduct(i, s_.Xs)));
      // Only the blocks this column has (the block depends on whether j
      // is first, last or between), so no piece is made that is not used.
      bool used[5] = {false, false, false, false, true};
      for (std::int64_t j : {std::int64_t{0}, std::int64_t{ny_}, std::int64_t{ny_ >= 2 ? 1 : 0}}) {
        Block block = BorderBlock(i, j, nx_, ny_);
        used[block] = used[block] || second_[block];
      }
      for (int k = 0; k < 5; ++k) {
        if (used[k]) xPieces_.Append(heads_[k]).AppendNumber(x).Append(',');
        xPieces_.End();
      }
      xPieces_.Append(s_.PrefixSX).AppendNumber(static_cast<double>(x / div_), dec_, dec_).Append("\r\n").End();
    }
  }

  // Every cell of the current cell column, bottom to top: each cross is its
  // plain insertion, then the border block's where there is one.
  void ColumnOfCells() {
    LineSink& out = *out_;
    const std::size_t columns = static_cast<std::size_t>(nx_) + 1, rows = static_cast<std::size_t>(ny_) + 1;
    for (std::int64_t r = 0; r < s_.Yn; ++r) {
      const std::size_t first = static_cast<std::size_t>(r) * rows * 2;
      for (std::size_t i = 0; i < columns; ++i) {
        const std::size_t column = kPerColumn * i;
        const LinePiece plain = xPieces_[column + kPlain], label = xPieces_[column + 5];
        for (std::size_t j = 0; j < rows; ++j) {
          out.AddLines(plain, 2);
          out.AddLines(yPieces_[first + 2 * j], 1);
          out.AddLines(label, 1);
          Block block = BorderBlock(static_cast<std::int64_t>(i), static_cast<std::int64_t>(j), nx_, ny_);
          if (second_[block]) {
            out.AddLines(xPieces_[column + block], 2);
            out.AddLines(yPieces_[first + 2 * j + 1], 1);
            out.AddLines(label, 1);
          }
        }
      }
    }
  }

  const SectionSettings& s_;
  const std::string* const names_[5];
  bool second_[5];
  bool anySecond_ = false;
  std::int32_t nx_ = 0, ny_ = 0;
  bool crosses_ = false;
  CellCount cell_;
  Count cells_ = 0;
  Count lineCount_ = 0;

  LineSink* out_ = nullptr;
  std::uint8_t dec_ = 0;
  long double div_ = 1;
  std::string layerS_, layerT_, restS_, restT_;
  std::string inserts_[5], heads_[5];
  LinePieces yPieces_, xPieces_;
};

}  // namespace

LineCount CheckCrossScriptSize(const SectionSettings& settings) {
  return settings.Xs != 0 && settings.Ys != 0 ? CrossGenerator(settings).CheckSize(true) : 0;
}

std::optional<Script> BuildCrossScript(const SectionSettings& settings, const ScriptEnvironment& env,
                                       const ScriptOutput& output) {
  const ExtendedPrecision precision;
  if (settings.Xs == 0 || settings.Ys == 0) return std::nullopt;
  CrossGenerator generator(settings);
  return FrameScript(env, "_Kryss_", generator, output);
}

}  // namespace tessarin
