#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "scripts/generators.h"
#include "uLib/error.h"
#include "uLib/number_text.h"
#include "uLib/extended_precision.h"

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

std::int32_t Mul32(std::int64_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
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
  std::int64_t a = Round(static_cast<long double>(Mul32(n, spacing)) + first);
  std::int64_t b = Round(static_cast<long double>(size) * 0.99L + origin);
  if (a >= b) n = Sub32(n, 1);
  return n;
}

// First cross of cell column (or row) index: the search starts a thousandth of
// index * size beyond the cell's edge.
double CellFirstCross(double origin, std::int64_t index, std::int32_t size, std::int32_t spacing) {
  double start = static_cast<double>(origin + static_cast<long double>(Mul32(index, size)) * 1.001L);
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
  auto classes = [](std::int32_t last, Class (&out)[3]) {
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

// The lattice of every cell and the script's line count, for settings whose
// spacings are not 0.
struct Lattice {
  std::int32_t nx = 0, ny = 0;
  bool second[5] = {};   // which blocks get a second insertion
  bool crosses = false;  // upright, with cells and crosses
  CellCount cell;
  Count cells = 0;
  Count lineCount = 0;
};

Lattice CountLattice(const SectionSettings& s) {
  Lattice l;
  l.nx = LastCrossIndex(s.Xo, s.Xd, s.Xs);
  l.ny = LastCrossIndex(s.Yo, s.Yd, s.Ys);
  const std::string* names[5] = {&s.KKLB, &s.KKLT, &s.KKRB, &s.KKRT, &s.KK};
  for (int k = 0; k < 5; ++k) l.second[k] = *names[k] != s.KK;
  // Header, title and closing line; the crosses only when upright.
  l.crosses = s.RotS == "0" && s.Xn >= 1 && s.Yn >= 1 && l.nx >= 0 && l.ny >= 0;
  l.cell = l.crosses ? CountCell(l.nx, l.ny, l.second) : CellCount{};
  l.cells = l.crosses ? Count{static_cast<std::uint64_t>(s.Xn)} * static_cast<std::uint64_t>(s.Yn) : 0;
  l.lineCount = 5 + l.cells * (4 * l.cell.crosses + 4 * l.cell.doubled);
  return l;
}

std::size_t TextLength(double value, std::uint8_t maxDecimals, std::uint8_t minDecimals) {
  char buf[kMaxNumberText];
  return static_cast<std::size_t>(FormatNumberTo(buf, value, maxDecimals, minDecimals) - buf);
}

}  // namespace

std::optional<Script> BuildCrossScript(SectionSettings& settings, const ScriptEnvironment& env) {
  const ExtendedPrecision precision;
  std::optional<Script> script(std::in_place);
  script->fileName = ScriptFileName(env.folder, env.section, "_Kryss_", env.clock ? env.clock() : DateTime{});
  if (env.writeWhileBuilding) script->lines.WriteTo(script->fileName);
  if (!env.lineIndex) script->lines.SkipLineIndex();
  // Checked before the labels are completed: a refused run costs nothing.
  LoadSectionSettings(settings, env.inputFile, env.section, env.decimalSeparator, [&env](const SectionSettings& s) {
    if (s.Xs != 0 && s.Ys != 0) CheckScriptSize(CountLattice(s).lineCount);
    // Never used here, but a load would complete them (with an empty section
    // name nothing is loaded).
    if (!env.section.empty()) CheckLabelSizes(s);
  });
  const SectionSettings& s = settings;
  if (s.Xs == 0 || s.Ys == 0) return std::nullopt;

  const Lattice lattice = CountLattice(s);
  const std::int32_t nx = lattice.nx, ny = lattice.ny;
  const std::string* names[5] = {&s.KKLB, &s.KKLT, &s.KKRB, &s.KKRT, &s.KK};
  const bool(&second)[5] = lattice.second;
  const bool anySecond = std::find(std::begin(second), std::end(second), true) != std::end(second);
  const bool crosses = lattice.crosses;
  const CellCount cell = lattice.cell;
  const Count cells = lattice.cells;
  const Count lineCount = lattice.lineCount;
  if (crosses && s.DivS == 0) throw Error("Floating point division by zero");

  const std::uint8_t dec = static_cast<std::uint8_t>(s.DecS);
  const long double div = s.DivS;
  const std::string layerS = LayerLine(s.LayS);
  const std::string layerT = LayerLine(s.LayT);
  std::string inserts[5];
  for (int k = 0; k < 5; ++k) inserts[k] = "-insert " + *names[k];
  // Between the point and the Y label: scales, rotation 0, the label's prefix.
  const std::string restS = " " + s.SkalaS + " " + s.SkalaS + " 0 " + s.PrefixSY;
  const std::string restT = " " + s.SkalaT + " " + s.SkalaT + " 0 " + s.PrefixSY;

  ScriptLines& lines = script->lines;
  if (crosses) {
    // Room for the whole script, sized by the longest number texts at the
    // lattice's extreme crosses.
    double xs[2] = {CellFirstCross(s.Xo, 0, s.Xd, s.Xs),
                    static_cast<double>(CellFirstCross(s.Xo, s.Xn - 1, s.Xd, s.Xs) + static_cast<long double>(Mul32(nx, s.Xs)))};
    double ys[2] = {CellFirstCross(s.Yo, 0, s.Yd, s.Ys),
                    static_cast<double>(CellFirstCross(s.Yo, s.Yn - 1, s.Yd, s.Ys) + static_cast<long double>(Mul32(ny, s.Ys)))};
    std::size_t numbers = 1;
    for (double x : xs) {
      for (double y : ys) {
        numbers = std::max(numbers, TextLength(x, 255, 0) + TextLength(y, 255, 0) +
                                        TextLength(static_cast<double>(x / div), dec, dec) +
                                        TextLength(static_cast<double>(y / div), dec, dec));
      }
    }
    std::size_t longestInsert = 0;
    for (const std::string& insert : inserts) longestInsert = std::max(longestInsert, insert.size());
    std::size_t plain = layerS.size() + inserts[kPlain].size() + restS.size() + s.PrefixSX.size() + 1 + 8 + numbers;
    std::size_t extra = layerT.size() + longestInsert + restT.size() + s.PrefixSX.size() + 1 + 8 + numbers;
    std::size_t bytes = 1024 + static_cast<std::size_t>(cells * (cell.crosses * plain + cell.doubled * extra));
    lines.Reserve(bytes, static_cast<std::size_t>(lineCount));
  } else {
    lines.Reserve(1024, 5);
  }

  ScriptHeader(lines, script->fileName, env);
  lines.Add("; Koordinatkryss");

  if (crosses) {
    // The crosses of a row of cells lie at the same Y in every column of
    // cells, those of a column at the same X in every row: each number is
    // formatted once, and the lines are copied together from ready pieces.

    // Per row of cells and row of crosses: the rest of the point line (Y,
    // scales, rotation, label Y) after each insertion.
    const std::size_t columns = static_cast<std::size_t>(nx) + 1, rows = static_cast<std::size_t>(ny) + 1;
    LinePieces yPieces;
    std::string yText, yLabel;
    for (std::int64_t r = 0; r < s.Yn; ++r) {
      const double y0 = CellFirstCross(s.Yo, r, s.Yd, s.Ys);
      for (std::int64_t j = 0; j <= ny; ++j) {
        double y = static_cast<double>(y0 + static_cast<long double>(Mul32(j, s.Ys)));
        yText.clear();
        AppendNumber(yText, y, 255, 0);
        yLabel.clear();
        AppendNumber(yLabel, static_cast<double>(y / div), dec, dec);
        yPieces.Text().append(yText).append(restS).append(yLabel).append("\r\n");
        yPieces.End();
        if (anySecond) yPieces.Text().append(yText).append(restT).append(yLabel).append("\r\n");
        yPieces.End();
      }
    }
    yPieces.Finish();

    // The first two lines of each insertion, by block.
    std::string heads[5];
    for (int k = 0; k < 5; ++k) heads[k] = (k == kPlain ? layerS : layerT) + "\r\n" + inserts[k] + "\r\n";

    // Per column of crosses i: each insertion's lines up to the point's Y
    // ("X,"), then the label line.
    constexpr std::size_t kPerColumn = 6;  // five insertion starts by block, the label line
    LinePieces xPieces;
    for (std::int64_t c = 0; c < s.Xn; ++c) {
      const double x0 = CellFirstCross(s.Xo, c, s.Xd, s.Xs);
      xPieces.Clear();
      for (std::int64_t i = 0; i <= nx; ++i) {
        double x = static_cast<double>(x0 + static_cast<long double>(Mul32(i, s.Xs)));
        // Only the blocks this column has (the block depends on whether j
        // is first, last or between), so no piece is made that is not used.
        bool used[5] = {false, false, false, false, true};
        for (std::int64_t j : {std::int64_t{0}, std::int64_t{ny}, std::int64_t{ny >= 2 ? 1 : 0}}) {
          Block block = BorderBlock(i, j, nx, ny);
          used[block] = used[block] || second[block];
        }
        for (int k = 0; k < 5; ++k) {
          if (used[k]) {
            AppendNumber(xPieces.Text().append(heads[k]), x, 255, 0);
            xPieces.Text().push_back(',');
          }
          xPieces.End();
        }
        AppendNumber(xPieces.Text().append(s.PrefixSX), static_cast<double>(x / div), dec, dec);
        xPieces.Text().append("\r\n");
        xPieces.End();
      }
      xPieces.Finish();

      for (std::int64_t r = 0; r < s.Yn; ++r) {
        const std::size_t first = static_cast<std::size_t>(r) * rows * 2;
        for (std::size_t i = 0; i < columns; ++i) {
          const std::size_t column = kPerColumn * i;
          const LinePiece plain = xPieces[column + kPlain], label = xPieces[column + 5];
          for (std::size_t j = 0; j < rows; ++j) {
            lines.AddLines(plain, 2);
            lines.AddLines(yPieces[first + 2 * j], 1);
            lines.AddLines(label, 1);
            Block block = BorderBlock(static_cast<std::int64_t>(i), static_cast<std::int64_t>(j), nx, ny);
            if (second[block]) {
              lines.AddLines(xPieces[column + block], 2);
              lines.AddLines(yPieces[first + 2 * j + 1], 1);
              lines.AddLines(label, 1);
            }
          }
        }
      }
    }
  }

  lines.Add(LayerLine("0"));
  assert(lines.Count() == lineCount);  // the size check counted what was built
  return script;
}

}  // namespace tessarin
