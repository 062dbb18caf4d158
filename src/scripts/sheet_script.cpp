#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "scripts/generators.h"
#include "scripts/sheet_format.h"
#include "scripts/wrapped_product.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"

namespace tessarin {

namespace {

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
  for (int k :
       s.Labels == "XY" ? std::array<int, 2>{columnClass, rowClass} : std::array<int, 2>{rowClass, columnClass}) {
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
  const std::int32_t labelled = static_cast<std::int32_t>(std::min(static_cast<std::size_t>(n), labels.size()));
  for (std::int32_t r = 0; r < labelled; ++r) {
    if (row[static_cast<unsigned char>(labels[static_cast<std::size_t>(r)])]) rows.push_back(r);
  }
  if (row[kNoLabel]) {
    for (std::int32_t r = labelled; r < n; ++r) rows.push_back(r);
  }
  return rows;
}

// The cells the script visits, in its order: column by column, the selected
// rows of each. visit(c, r) for each; cxOf(c) once per column that has any.
template <typename Column, typename Visit>
void VisitSelected(const SectionSettings& s, const Selection& selection, Column column, Visit visit) {
  std::array<std::vector<std::int32_t>, kClasses> rowsOf;  // selected rows per column class, made on first use
  std::array<bool, kClasses> rowsMade{};
  for (std::int32_t c = 0; selection.cells != 0 && c < s.Xn; ++c) {
    const int columnClass = ClassAt(s.Xl, c);
    // Past the end of Xl every column is alike.
    if (columnClass == kNoLabel && !selection.anyInColumn[kNoLabel]) break;
    if (!selection.anyInColumn[columnClass]) continue;
    if (!rowsMade[columnClass]) {
      rowsOf[columnClass] = SelectedRows(selection, columnClass, s.Yl, s.Yn);
      rowsMade[columnClass] = true;
    }
    column(c);
    for (std::int32_t r : rowsOf[columnClass]) visit(c, r);
  }
}

class SheetGenerator {
 public:
  SheetGenerator(const SectionSettings& s, bool plotAfterSave)
      : s_(s), plotAfterSave_(plotAfterSave), ucs_(!s.UCS.empty()), ucsPs_(!s.UCS_PS.empty()) {}

  // 3 header lines, 6 opening lines and "FILEDIA 1", then the selected
  // cells, in lines and in bytes at least. With completing, the labels are
  // taken as a load will complete them, so the check can run before a label
  // text of billions of characters is made.
  void CheckSize(bool completing) {
    const std::uint64_t perCell = 13 + (ucs_ ? 1 : 0) + (ucsPs_ ? 1 : 0) + (plotAfterSave_ ? 5 : 0);
    // A cell's bytes with each of its four numbers counted as one digit: the
    // line ends, the fixed words, the settings' texts, the name twice, and
    // the sheet number and drawing name as padded by their formats.
    const LineCount fixed = 2 * perCell + 1 + 8 + 9 + 6 + (5 + 1 + 1 + 1 + 19) + 6 + 8 + (1 + 1 + 1 + 7) + 9 + 8 +
                            (1 + 7) + 8 + 9 + (ucs_ ? 6 + s_.UCS.size() : 0) + (ucsPs_ ? 6 + s_.UCS_PS.size() : 0) +
                            (plotAfterSave_ ? 8 + 5 : 0) + s_.BlockKeyplanNr.size() + s_.BlockStamp.size() +
                            s_.BlockStampX.size() + s_.BlockStampY.size() + s_.NrPrefix.size() + s_.NrSuffix.size() +
                            s_.DwgPrefix.size() + s_.DwgSuffix.size();
    auto formatted = [](const std::string& format, std::size_t nameLength) -> LineCount {
      return format.empty() ? nameLength : FormattedCellLength(format, nameLength);
    };
    selection_ = SelectCells(s_, completing, [&](std::size_t nameLength) {
      const LineCount bytes =
          fixed + 2 * nameLength + formatted(s_.NrFormat, nameLength) + formatted(s_.DwgFormat, nameLength);
      return std::min(bytes, LineCount{std::numeric_limits<std::uint64_t>::max()});
    });
    lineCount_ = 10 + LineCount{selection_.cells} * perCell;
    CheckScriptSize(lineCount_, selection_.bytes);
  }

  // Everything behind the header.
  void Build(LineSink& out) {
    out_ = &out;
    ReserveOutput();
    Opening();
    SelectedCells();
    out.Add("FILEDIA 1");
  }

 private:
  // Reserve the fixed text of a cell plus its settings texts and room for the
  // name and four numbers. Only a hint: capped, since long setting texts
  // could make the guess far larger than memory.
  void ReserveOutput() {
    constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 30;
    const std::uint64_t perCellBytes =
        220 + s_.UCS.size() + s_.UCS_PS.size() + s_.BlockKeyplanNr.size() + s_.BlockStamp.size() +
        s_.BlockStampX.size() + s_.BlockStampY.size() + s_.NrPrefix.size() + s_.NrSuffix.size() + s_.NrFormat.size() +
        s_.DwgPrefix.size() + s_.DwgSuffix.size() + s_.DwgFormat.size() + 4 * s_.PrefixC.size();
    const std::uint64_t bytes = selection_.cells > kMaxReserve / perCellBytes
                                    ? kMaxReserve
                                    : std::min(kMaxReserve, 400 + selection_.cells * perCellBytes);
    out_->Reserve(static_cast<std::size_t>(bytes), static_cast<std::size_t>(lineCount_));
  }

  void Opening() {
    LineSink& out = *out_;
    out.Add("; Spara ned ritningar mha bladindelning");
    out.Append("; Definierade block: ").Append(s_.BlockKeyplanNr).Append(", ").Append(s_.BlockStamp).EndLine();
    out.Append("; Definierade UCS MSPACE:").Append(s_.UCS).Append(", PSPACE:").Append(s_.UCS_PS).EndLine();
    out.Add("-OSNAP Off");
    out.Add("TILEMODE 0");
    out.Add("FILEDIA 0");
  }

  // Column by column, the selected rows of each.
  void SelectedCells() {
    const long double halfX = static_cast<long double>(s_.Xd) / 2;
    double cxText = 0, keyX = 0;
    VisitSelected(
        s_, selection_,
        [&](std::int32_t c) {
          const long double cx = static_cast<long double>(s_.Xo) + WrappedProduct(c, s_.Xd) + halfX;
          cxText = RoundToDouble(cx);
          keyX = RoundToDouble(cx * s_.UCS_PS_Skala);
        },
        [&](std::int32_t c, std::int32_t r) { Cell(c, r, cxText, keyX); });
  }

  // One sheet: pan to the cell, mark it in the key plan, stamp its number,
  // save it (and plot it), then undo back to the start.
  void Cell(std::int32_t c, std::int32_t r, double cxText, double keyX) {
    LineSink& out = *out_;
    const long double scale = s_.UCS_PS_Skala;
    const std::string name = CellName(s_, s_.PrefixC, c, r);
    const long double cy =
        static_cast<long double>(s_.Yo) + WrappedProduct(r, s_.Yd) + static_cast<long double>(s_.Yd) / 2;

    out.Add(";");
    out.Append("; RUTA: ").Append(name).EndLine();
    out.Add("UNDO Mark");
    out.Add("MSPACE");
    if (ucs_) out.Append("UCS R ").Append(s_.UCS).EndLine();
    out.Append("-PAN ").AppendNumber(cxText).Append(',').AppendNumber(RoundToDouble(cy));
    out.Append(" (getvar \"viewctr\")").EndLine();
    out.Add("PSPACE");
    if (ucsPs_) out.Append("UCS R ").Append(s_.UCS_PS).EndLine();
    out.Append("-INSERT ").Append(s_.BlockKeyplanNr).EndLine();
    out.AppendNumber(keyX).Append(',').AppendNumber(RoundToDouble(cy * scale));
    out.Append(" 1 1 0 ").Append(name).EndLine();
    out.Add("UCS World");
    out.Append("-INSERT ").Append(s_.BlockStamp).EndLine();

    // The sheet number is formatted first: a bad NrFormat is reported
    // before a bad DwgFormat.
    out.Append(s_.BlockStampX).Append(',').Append(s_.BlockStampY).Append(" 1 1 0 ").Append(s_.NrPrefix);
    AppendFormatted(s_.NrFormat, name);
    out.Append(s_.NrSuffix).EndLine();

    out.Append("SAVEAS  ").Append(s_.DwgPrefix);
    AppendFormatted(s_.DwgFormat, name);
    out.Append(s_.DwgSuffix).EndLine();

    if (plotAfterSave_) {
      out.Add("-PLOT No");
      out.Add("");
      out.Add("");
      out.Add("");
      out.Add("N N Y");
    }
    out.Add("UNDO Back");
  }

  // The name through the format, or as it stands when there is none.
  void AppendFormatted(const std::string& format, const std::string& name) {
    if (format.empty()) {
      out_->Append(name);
      return;
    }
    formatted_.clear();
    AppendCellFormat(formatted_, format, name);
    out_->Append(formatted_);
  }

  const SectionSettings& s_;
  const bool plotAfterSave_;
  const bool ucs_, ucsPs_;
  Selection selection_;
  LineCount lineCount_ = 0;
  LineSink* out_ = nullptr;
  std::string formatted_;  // reused for the sheet number and the drawing name
};

}  // namespace

void VisitSheets(const SectionSettings& settings, const std::function<void(std::int32_t, std::int32_t)>& visit) {
  const Selection selection = SelectCells(settings, false, [](std::size_t) { return LineCount{0}; });
  VisitSelected(
      settings, selection, [](std::int32_t) {}, visit);
}

std::string SheetNumberText(const SectionSettings& s, const std::string& name) {
  std::string text = s.NrPrefix;
  if (s.NrFormat.empty()) {
    text += name;
  } else {
    AppendCellFormat(text, s.NrFormat, name);
  }
  return text + s.NrSuffix;
}

std::string SheetDrawingName(const SectionSettings& s, const std::string& name) {
  std::string text = s.DwgPrefix;
  if (s.DwgFormat.empty()) {
    text += name;
  } else {
    AppendCellFormat(text, s.DwgFormat, name);
  }
  return text + s.DwgSuffix;
}

void CheckSheetScriptSize(const SectionSettings& settings, bool plotAfterSave) {
  SheetGenerator(settings, plotAfterSave).CheckSize(true);
}

Script BuildSheetScript(const SectionSettings& settings, const ScriptEnvironment& env, bool plotAfterSave) {
  const ExtendedPrecision precision;
  SheetGenerator generator(settings, plotAfterSave);
  return FrameScript(env, "_Save_", generator);
}

}  // namespace tessarin
