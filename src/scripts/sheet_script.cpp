#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "scripts/generators.h"
#include "scripts/sheet_format.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"

namespace tessarin {

namespace {

// index * size as the 32-bit signed product the scripts are defined with:
// it wraps instead of overflowing.
std::int32_t WrappedProduct(std::int32_t index, std::int32_t size) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(index) * static_cast<std::uint32_t>(size));
}

// Rounds to a double; values beyond the double range become infinities
// (the conversion itself would be undefined there).
double ToDouble(long double value) {
  if (value > static_cast<long double>(DBL_MAX)) return std::numeric_limits<double>::infinity();
  if (value < -static_cast<long double>(DBL_MAX)) return -std::numeric_limits<double>::infinity();
  return static_cast<double>(value);
}

// A cell's name depends on its column only through the column's label
// character (or its absence past the end of Xl), and likewise for rows. The
// selection is therefore decided once per pair of label classes, which makes
// counting and skipping cheap even for grids far too large to build.
constexpr int kNoLabel = 256;
constexpr int kClasses = 257;

struct LabelClasses {
  std::array<std::uint64_t, kClasses> count{};  // how many columns (rows) carry each class
  std::array<std::int32_t, kClasses> first{};   // one column (row) of each class
};

int ClassAt(const std::string& labels, std::int32_t i) {
  return static_cast<std::size_t>(i) < labels.size() ? static_cast<unsigned char>(labels[static_cast<std::size_t>(i)])
                                                      : kNoLabel;
}

LabelClasses Classify(const std::string& labels, std::int32_t n) {
  LabelClasses classes;
  if (n <= 0) return classes;
  const std::size_t n64 = static_cast<std::size_t>(n);
  const std::size_t labelled = std::min(n64, labels.size());
  for (std::size_t i = labelled; i-- > 0;) {
    int k = static_cast<unsigned char>(labels[i]);
    ++classes.count[k];
    classes.first[k] = static_cast<std::int32_t>(i);
  }
  if (n64 > labelled) {
    classes.count[kNoLabel] = n64 - labelled;
    classes.first[kNoLabel] = static_cast<std::int32_t>(labelled);
  }
  return classes;
}

struct Selection {
  std::vector<bool> pair = std::vector<bool>(kClasses * kClasses);  // [column class * kClasses + row class]
  std::array<bool, kClasses> anyInColumn{};
  std::uint64_t cells = 0;
};

Selection SelectCells(const SectionSettings& s) {
  Selection selection;
  const LabelClasses columns = Classify(s.Xl, s.Xn);
  const LabelClasses rows = Classify(s.Yl, s.Yn);
  for (int kc = 0; kc < kClasses; ++kc) {
    if (columns.count[kc] == 0) continue;
    for (int kr = 0; kr < kClasses; ++kr) {
      if (rows.count[kr] == 0) continue;
      // Case-sensitive substring test; separators in NrUrval mean nothing.
      bool chosen = s.NrUrval.empty() ||
                    s.NrUrval.find(CellName(s, s.PrefixC, columns.first[kc], rows.first[kr])) != std::string::npos;
      if (!chosen) continue;
      selection.pair[static_cast<std::size_t>(kc) * kClasses + kr] = true;
      selection.anyInColumn[kc] = true;
      // The total is at most Xn * Yn < 2^62: no overflow.
      selection.cells += columns.count[kc] * rows.count[kr];
    }
  }
  return selection;
}

// The rows, in order, whose cells in a column of this class are selected.
// Their number is at most the selected cell count, which the size check bounds.
std::vector<std::int32_t> SelectedRows(const Selection& selection, int columnClass, const std::string& labels,
                                       std::int32_t n) {
  std::vector<std::int32_t> rows;
  if (n <= 0) return rows;
  const auto row = selection.pair.begin() + columnClass * kClasses;
  const std::int32_t labelled =
      static_cast<std::int32_t>(std::min(static_cast<std::size_t>(n), labels.size()));
  for (std::int32_t r = 0; r < labelled; ++r) {
    if (row[static_cast<unsigned char>(labels[static_cast<std::size_t>(r)])]) rows.push_back(r);
  }
  if (row[kNoLabel]) {
    for (std::int32_t r = labelled; r < n; ++r) rows.push_back(r);
  }
  return rows;
}

}  // namespace

Script BuildSheetScript(SectionSettings& settings, const ScriptEnvironment& env, bool plotAfterSave) {
  const ExtendedPrecision precision;
  Script script;
  script.fileName = ScriptFileName(env.folder, env.section, "_Save_", env.clock ? env.clock() : DateTime{});
  if (env.writeWhileBuilding) script.lines.WriteTo(script.fileName);
  LoadSectionSettings(settings, env.inputFile, env.section, env.decimalSeparator);
  const SectionSettings& s = settings;

  const bool ucs = !s.UCS.empty();
  const bool ucsPs = !s.UCS_PS.empty();
  const std::uint64_t perCell = 13 + (ucs ? 1 : 0) + (ucsPs ? 1 : 0) + (plotAfterSave ? 5 : 0);
  const Selection selection = SelectCells(s);
  // 3 header lines, 6 opening lines and "FILEDIA 1", then the selected cells.
  const LineCount lineCount = 10 + LineCount{selection.cells} * perCell;
  CheckScriptSize(lineCount);

  // Reserve the fixed text of a cell plus its settings texts and room for the
  // name and four numbers. Only a hint: capped, since long setting texts
  // could make the guess far larger than memory.
  constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 30;
  const std::uint64_t perCellBytes =
      220 + s.UCS.size() + s.UCS_PS.size() + s.BlockKeyplanNr.size() + s.BlockStamp.size() +
      s.BlockStampX.size() + s.BlockStampY.size() + s.NrPrefix.size() + s.NrSuffix.size() + s.NrFormat.size() +
      s.DwgPrefix.size() + s.DwgSuffix.size() + s.DwgFormat.size() + 4 * s.PrefixC.size();
  const std::uint64_t bytes = selection.cells > kMaxReserve / perCellBytes ? kMaxReserve
                              : std::min(kMaxReserve, 400 + script.fileName.size() + selection.cells * perCellBytes);
  ScriptLines& lines = script.lines;
  lines.Reserve(static_cast<std::size_t>(bytes), static_cast<std::size_t>(lineCount));

  ScriptHeader(lines, script.fileName, env);
  lines.Add("; Spara ned ritningar mha bladindelning");
  lines.Append("; Definierade block: ").Append(s.BlockKeyplanNr).Append(", ").Append(s.BlockStamp).EndLine();
  lines.Append("; Definierade UCS MSPACE:").Append(s.UCS).Append(", PSPACE:").Append(s.UCS_PS).EndLine();
  lines.Add("-OSNAP Off");
  lines.Add("TILEMODE 0");
  lines.Add("FILEDIA 0");

  const long double scale = s.UCS_PS_Skala;
  const long double halfX = static_cast<long double>(s.Xd) / 2;
  const long double halfY = static_cast<long double>(s.Yd) / 2;
  std::array<std::vector<std::int32_t>, kClasses> rowsOf;  // selected rows per column class, made on first use
  std::array<bool, kClasses> rowsMade{};
  std::string formatted;  // reused for the sheet number and the drawing name
  for (std::int32_t c = 0; selection.cells != 0 && c < s.Xn; ++c) {
    const int columnClass = ClassAt(s.Xl, c);
    // Past the end of Xl every column is alike.
    if (columnClass == kNoLabel && !selection.anyInColumn[kNoLabel]) break;
    if (!selection.anyInColumn[columnClass]) continue;
    if (!rowsMade[columnClass]) {
      rowsOf[columnClass] = SelectedRows(selection, columnClass, s.Yl, s.Yn);
      rowsMade[columnClass] = true;
    }
    const long double cx = static_cast<long double>(s.Xo) + WrappedProduct(c, s.Xd) + halfX;
    const double cxText = ToDouble(cx);
    const double keyX = ToDouble(cx * scale);
    for (std::int32_t r : rowsOf[columnClass]) {
      const std::string name = CellName(s, s.PrefixC, c, r);
      const long double cy = static_cast<long double>(s.Yo) + WrappedProduct(r, s.Yd) + halfY;

      lines.Add(";");
      lines.Append("; RUTA: ").Append(name).EndLine();
      lines.Add("UNDO Mark");
      lines.Add("MSPACE");
      if (ucs) lines.Append("UCS R ").Append(s.UCS).EndLine();
      lines.Append("-PAN ").AppendNumber(cxText).Append(',').AppendNumber(ToDouble(cy));
      lines.Append(" (getvar \"viewctr\")").EndLine();
      lines.Add("PSPACE");
      if (ucsPs) lines.Append("UCS R ").Append(s.UCS_PS).EndLine();
      lines.Append("-INSERT ").Append(s.BlockKeyplanNr).EndLine();
      lines.AppendNumber(keyX).Append(',').AppendNumber(ToDouble(cy * scale));
      lines.Append(" 1 1 0 ").Append(name).EndLine();
      lines.Add("UCS World");
      lines.Append("-INSERT ").Append(s.BlockStamp).EndLine();

      // The sheet number is formatted first: a bad NrFormat is reported
      // before a bad DwgFormat.
      lines.Append(s.BlockStampX).Append(',').Append(s.BlockStampY).Append(" 1 1 0 ").Append(s.NrPrefix);
      if (s.NrFormat.empty()) {
        lines.Append(name);
      } else {
        formatted.clear();
        AppendCellFormat(formatted, s.NrFormat, name);
        lines.Append(formatted);
      }
      lines.Append(s.NrSuffix).EndLine();

      lines.Append("SAVEAS  ").Append(s.DwgPrefix);
      if (s.DwgFormat.empty()) {
        lines.Append(name);
      } else {
        formatted.clear();
        AppendCellFormat(formatted, s.DwgFormat, name);
        lines.Append(formatted);
      }
      lines.Append(s.DwgSuffix).EndLine();

      if (plotAfterSave) {
        lines.Add("-PLOT No");
        lines.Add("");
        lines.Add("");
        lines.Add("");
        lines.Add("N N Y");
      }
      lines.Add("UNDO Back");
    }
  }
  lines.Add("FILEDIA 1");
  return script;
}

}  // namespace tessarin
