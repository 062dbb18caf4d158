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

// The classes of the label text a load completes for n columns (rows), from
// the text before completion: a generated text is "123...Z" and then only
// "?", so its first 36 characters tell everything.
LabelClasses ClassifyCompleted(const std::string& labels, std::int32_t n) {
  if (n <= 0 || labels.size() >= static_cast<std::size_t>(n)) return Classify(labels, n);
  constexpr std::int32_t kGenerated = 36;
  const std::int32_t made = std::min(n, kGenerated);
  LabelClasses classes = Classify(CompletedLabels(std::string(), made), made);
  classes.count['?'] += static_cast<std::uint64_t>(n - made);
  return classes;
}

// CellName of a column and a row of these classes.
std::string ClassName(const SectionSettings& s, int columnClass, int rowClass) {
  std::string name = s.PrefixC;
  for (int k : s.Labels == "XY" ? std::array<int, 2>{columnClass, rowClass} : std::array<int, 2>{rowClass, columnClass}) {
    if (k != kNoLabel) name.push_back(static_cast<char>(k));
  }
  return name;
}

struct Selection {
  std::vector<bool> pair = std::vector<bool>(kClasses * kClasses);  // [column class * kClasses + row class]
  std::array<bool, kClasses> anyInColumn{};
  std::uint64_t cells = 0;
  LineCount bytes = 0;  // at least what the selected cells' lines take
};

// With completing, the labels are taken as a load will complete them, so the
// size check can run before a label text of billions of characters is made.
// cellBytes: a cell's bytes for its name's length, at least.
template <typename CellBytes>
Selection SelectCells(const SectionSettings& s, bool completing, CellBytes cellBytes) {
  Selection selection;
  const LabelClasses columns = completing ? ClassifyCompleted(s.Xl, s.Xn) : Classify(s.Xl, s.Xn);
  const LabelClasses rows = completing ? ClassifyCompleted(s.Yl, s.Yn) : Classify(s.Yl, s.Yn);
  for (int kc = 0; kc < kClasses; ++kc) {
    if (columns.count[kc] == 0) continue;
    for (int kr = 0; kr < kClasses; ++kr) {
      if (rows.count[kr] == 0) continue;
      // Case-sensitive substring test; separators in NrUrval mean nothing.
      const std::string name = ClassName(s, kc, kr);
      bool chosen = s.NrUrval.empty() || s.NrUrval.find(name) != std::string::npos;
      if (!chosen) continue;
      selection.pair[static_cast<std::size_t>(kc) * kClasses + kr] = true;
      selection.anyInColumn[kc] = true;
      // The total is at most Xn * Yn < 2^62: no overflow.
      const std::uint64_t cells = columns.count[kc] * rows.count[kr];
      selection.cells += cells;
      // Below 2^62 * 2^64 in all.
      selection.bytes += LineCount{cells} * cellBytes(name.size());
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
  if (!env.lineIndex) script.lines.SkipLineIndex();
  Selection selection;
  std::uint64_t perCell = 0;
  LineCount lineCount = 0;
  // Checked before the labels are completed: a refused run costs nothing.
  LoadSectionSettings(settings, env.inputFile, env.section, env.decimalSeparator, [&](const SectionSettings& s) {
    perCell = 13 + (s.UCS.empty() ? 0 : 1) + (s.UCS_PS.empty() ? 0 : 1) + (plotAfterSave ? 5 : 0);
    // A cell's bytes with each of its four numbers counted as one digit: the
    // line ends, the fixed words, the settings' texts, the name twice, and
    // the sheet number and drawing name as padded by their formats.
    const LineCount fixed =
        2 * perCell + 1 + 8 + 9 + 6 + (5 + 1 + 1 + 1 + 19) + 6 + 8 + (1 + 1 + 1 + 7) + 9 + 8 + (1 + 7) + 8 + 9 +
        (s.UCS.empty() ? 0 : 6 + s.UCS.size()) + (s.UCS_PS.empty() ? 0 : 6 + s.UCS_PS.size()) +
        (plotAfterSave ? 8 + 5 : 0) + s.BlockKeyplanNr.size() + s.BlockStamp.size() + s.BlockStampX.size() +
        s.BlockStampY.size() + s.NrPrefix.size() + s.NrSuffix.size() + s.DwgPrefix.size() + s.DwgSuffix.size();
    auto formatted = [](const std::string& format, std::size_t nameLength) -> LineCount {
      return format.empty() ? nameLength : FormattedCellLength(format, nameLength);
    };
    // An empty section name loads nothing: the settings stand as they are.
    selection = SelectCells(s, !env.section.empty(), [&](std::size_t nameLength) {
      const LineCount bytes = fixed + 2 * nameLength + formatted(s.NrFormat, nameLength) +
                              formatted(s.DwgFormat, nameLength);
      return std::min(bytes, LineCount{std::numeric_limits<std::uint64_t>::max()});
    });
    // 3 header lines, 6 opening lines and "FILEDIA 1", then the selected cells.
    lineCount = 10 + LineCount{selection.cells} * perCell;
    CheckScriptSize(lineCount, selection.bytes);
    if (!env.section.empty()) CheckLabelSizes(s);
  });
  const SectionSettings& s = settings;
  const bool ucs = !s.UCS.empty();
  const bool ucsPs = !s.UCS_PS.empty();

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
    const double cxText = RoundToDouble(cx);
    const double keyX = RoundToDouble(cx * scale);
    for (std::int32_t r : rowsOf[columnClass]) {
      const std::string name = CellName(s, s.PrefixC, c, r);
      const long double cy = static_cast<long double>(s.Yo) + WrappedProduct(r, s.Yd) + halfY;

      lines.Add(";");
      lines.Append("; RUTA: ").Append(name).EndLine();
      lines.Add("UNDO Mark");
      lines.Add("MSPACE");
      if (ucs) lines.Append("UCS R ").Append(s.UCS).EndLine();
      lines.Append("-PAN ").AppendNumber(cxText).Append(',').AppendNumber(RoundToDouble(cy));
      lines.Append(" (getvar \"viewctr\")").EndLine();
      lines.Add("PSPACE");
      if (ucsPs) lines.Append("UCS R ").Append(s.UCS_PS).EndLine();
      lines.Append("-INSERT ").Append(s.BlockKeyplanNr).EndLine();
      lines.AppendNumber(keyX).Append(',').AppendNumber(RoundToDouble(cy * scale));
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
