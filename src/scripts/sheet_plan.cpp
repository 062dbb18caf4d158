/*
 * Works out which cells of an Xn by Yn grid become sheets, how each is named, where it lies and
 * which sheets adjoin it. Columns and rows are grouped into classes by label character, so the
 * constructor settles the choice once for each pair of classes and counts the sheets without
 * walking the cells. The walks, IsSheet and Neighbour then look up that choice through ColumnClass
 * and RowClass. Positions come from the grid lines, and Facing translates grid directions into
 * drawing directions when a cell size is negative.
 */
#include "scripts/sheet_plan.h"

#include <algorithm>
#include <limits>

#include "scripts/sheet_format.h"
#include "scripts/wrapped_product.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

using LabelClass = SheetPlan::LabelClass;
constexpr int kNoLabel = SheetPlan::kNoLabel;
constexpr int kClasses = SheetPlan::kClasses;

// Keeps only the labels that occur, in index order. A class with a single member gets -1 as its
// second position, whatever the second array holds.
std::vector<LabelClass> Gather(const std::array<std::uint64_t, kClasses>& count,
                               const std::array<std::int32_t, kClasses>& first,
                               const std::array<std::int32_t, kClasses>& second) {
  std::vector<LabelClass> classes;
  for (int k = 0; k < kClasses; ++k) {
    if (count[k] != 0) classes.push_back({k, count[k], first[k], count[k] > 1 ? second[k] : -1});
  }
  return classes;
}

// The classes of n columns (rows) of a label text as it stands.
std::vector<LabelClass> Classify(const std::string& labels, std::int32_t n) {
  std::array<std::uint64_t, kClasses> count{};
  std::array<std::int32_t, kClasses> first{}, second{};
  if (n <= 0) return {};
  const std::size_t n64 = static_cast<std::size_t>(n);
  const std::size_t labelled = std::min(n64, labels.size());
  // The labels "AAB" with n = 5 give 'A' count 2 at 0 and 1, 'B' count 1 at 2, and kNoLabel count
  // 2 at 3 and 4. Characters beyond n are ignored.
  for (std::size_t i = 0; i < labelled; ++i) {
    // Through unsigned char, so that a code page 1252 letter above 127 does not become a negative
    // index.
    const int k = static_cast<unsigned char>(labels[i]);
    if (count[k] == 0) first[k] = static_cast<std::int32_t>(i);
    if (count[k] == 1) second[k] = static_cast<std::int32_t>(i);
    ++count[k];
  }
  if (n64 > labelled) {
    count[kNoLabel] = n64 - labelled;
    first[kNoLabel] = static_cast<std::int32_t>(labelled);
    second[kNoLabel] = static_cast<std::int32_t>(labelled + 1);
  }
  return Gather(count, first, second);
}

// The classes of the label text a load completes for n columns (rows), from
// the text before completion: a generated text is "123...Z" and then only
// "?", so its first kGeneratedLabels + 2 characters tell everything.
std::vector<LabelClass> ClassifyCompleted(const std::string& labels, std::int32_t n) {
  if (n <= 0 || labels.size() >= static_cast<std::size_t>(n)) return Classify(labels, n);
  // Two characters past the generated labels give the "?" class a true first and second position;
  // the remaining n - made columns only raise its count. So a huge n costs no huge text. The
  // section's own short text is not used, as completion replaces it whole.
  const std::int32_t made = std::min(n, kGeneratedLabels + 2);
  std::vector<LabelClass> classes = Classify(CompletedLabels(std::string(), made), made);
  for (LabelClass& c : classes) {
    if (c.label == '?') c.count += static_cast<std::uint64_t>(n - made);
  }
  return classes;
}

// The class of column (row) i; with generated, of the label text a load
// generates in place of labels.
int ClassAt(const std::string& labels, bool generated, std::int64_t i) {
  if (generated) {
    if (i >= kGeneratedLabels) return '?';
    // Position 8 gives '9' and position 9 gives 'A'. This must match the text CompletedLabels
    // makes, or the cells would fall into other classes than the constructor counted.
    return i < 9 ? static_cast<int>('1' + i) : static_cast<int>('A' + (i - 9));
  }
  return i >= 0 && static_cast<std::uint64_t>(i) < labels.size()
             ? static_cast<unsigned char>(labels[static_cast<std::size_t>(i)])
             : kNoLabel;
}

void AppendThrough(std::string& out, const std::string& prefix, const std::string& format, const std::string& name,
                   const std::string& suffix) {
  out += prefix;
  if (format.empty()) {
    out += name;
  } else {
    AppendCellFormat(out, format, name);
  }
  out += suffix;
}

// Counts what AppendThrough would write, part by part, so the two must change together.
std::uint64_t LengthThrough(const std::string& prefix, const std::string& format, std::size_t nameLength,
                            const std::string& suffix) {
  const std::uint64_t name = format.empty() ? nameLength : FormattedCellLength(format, nameLength);
  const std::uint64_t around = prefix.size() + suffix.size();
  // Compared by subtraction because the sum itself could wrap: a saturated length plus 3 would
  // come out as 2 and look harmless to a size check.
  return name > std::numeric_limits<std::uint64_t>::max() - around ? std::numeric_limits<std::uint64_t>::max()
                                                                   : name + around;
}

}  // namespace

const char* SideName(Side side) {
  switch (side) {
    case Side::kEast: return "east";
    case Side::kNorth: return "north";
    case Side::kWest: return "west";
    case Side::kSouth: break;
  }
  return "south";
}

SheetPlan::SheetPlan(const SectionSettings& s, Labelling labelling) : s_(s) {
  const bool completing = labelling == Labelling::kAsLoadCompletes;
  // The same condition as in ClassifyCompleted: only a text shorter than the grid is replaced.
  // ClassAt needs the flag because Xl and Yl still hold the text from before completion.
  generatedColumns_ = completing && s.Xn > 0 && s.Xl.size() < static_cast<std::size_t>(s.Xn);
  generatedRows_ = completing && s.Yn > 0 && s.Yl.size() < static_cast<std::size_t>(s.Yn);
  columnClasses_ = completing ? ClassifyCompleted(s.Xl, s.Xn) : Classify(s.Xl, s.Xn);
  rowClasses_ = completing ? ClassifyCompleted(s.Yl, s.Yn) : Classify(s.Yl, s.Yn);
  for (const LabelClass& column : columnClasses_) {
    for (const LabelClass& row : rowClasses_) {
      // An empty NrUrval chooses every cell. Otherwise a class is chosen when its name occurs
      // anywhere in the text, so "A1 B2" chooses the cells named A1 and B2.
      const bool chosen = s.NrUrval.empty() || s.NrUrval.find(ClassName(column.label, row.label)) != std::string::npos;
      if (!chosen) continue;
      chosen_[static_cast<std::size_t>(column.label) * kClasses + static_cast<std::size_t>(row.label)] = true;
      anyInColumn_[static_cast<std::size_t>(column.label)] = true;
      // The total is at most Xn * Yn < 2^62: no overflow.
      count_ += column.count * row.count;
    }
  }
}

int SheetPlan::ColumnClass(std::int32_t column) const { return ClassAt(s_.Xl, generatedColumns_, column); }
int SheetPlan::RowClass(std::int32_t row) const { return ClassAt(s_.Yl, generatedRows_, row); }

// Column 'A' and row '1' give "A1" after the prefix when Labels is "XY", and "1A" for any other
// value. A column or row past its label text adds no character.
std::string SheetPlan::ClassName(int columnClass, int rowClass) const {
  std::string name = s_.PrefixC;
  const bool xy = s_.Labels == "XY";
  for (int k : {xy ? columnClass : rowClass, xy ? rowClass : columnClass}) {
    if (k != kNoLabel) name.push_back(static_cast<char>(k));
  }
  return name;
}

// Calls visit once for each chosen pair of classes, with the number of sheets sharing that name:
// two 'A' columns and three '1' rows give one call with 6.
void SheetPlan::ForEachChosen(const std::function<void(const std::string&, std::uint64_t)>& visit) const {
  for (const LabelClass& column : columnClasses_) {
    for (const LabelClass& row : rowClasses_) {
      if (Chosen(column.label, row.label)) visit(ClassName(column.label, row.label), column.count * row.count);
    }
  }
}

void SheetPlan::Visit(const std::function<void(std::int32_t)>& column,
                      const std::function<void(SheetCell)>& cell) const {
  Walk(column, [&](SheetCell c) {
    cell(c);
    return true;
  });
}

bool SheetPlan::VisitWhile(const std::function<bool(SheetCell)>& cell) const {
  return Walk([](std::int32_t) {}, cell);
}

// Goes column by column with rows ascending, calling column before the first cell of each. Returns
// false only when cell stopped the walk.
bool SheetPlan::Walk(const std::function<void(std::int32_t)>& column,
                     const std::function<bool(SheetCell)>& cell) const {
  if (count_ == 0) return true;
  // The selected rows of a column of each class, made on first use; their
  // number is at most the sheet count, which the size check bounds.
  std::array<std::vector<std::int32_t>, kClasses> rowsOf;
  std::array<bool, kClasses> rowsMade{};
  // Rows from here on carry no label and share one class. Generated labels cover every row, so
  // then there are none.
  const std::int32_t labelledRows =
      generatedRows_ ? s_.Yn
                     : static_cast<std::int32_t>(std::min(static_cast<std::size_t>(std::max(s_.Yn, 0)), s_.Yl.size()));
  for (std::int32_t c = 0; c < s_.Xn; ++c) {
    const int k = ColumnClass(c);
    // Past the end of Xl every column is alike.
    if (k == kNoLabel && !anyInColumn_[kNoLabel]) break;
    // A column without sheets is passed over without calling column. For the others rows is never
    // empty, since anyInColumn_ is set only by row classes that occur.
    if (!anyInColumn_[static_cast<std::size_t>(k)]) continue;
    std::vector<std::int32_t>& rows = rowsOf[static_cast<std::size_t>(k)];
    if (!rowsMade[static_cast<std::size_t>(k)]) {
      rowsMade[static_cast<std::size_t>(k)] = true;
      for (std::int32_t r = 0; r < labelledRows; ++r) {
        if (Chosen(k, RowClass(r))) rows.push_back(r);
      }
      // One lookup settles all the unlabelled rows.
      if (Chosen(k, kNoLabel)) {
        for (std::int32_t r = labelledRows; r < s_.Yn; ++r) rows.push_back(r);
      }
    }
    column(c);
    for (std::int32_t r : rows) {
      if (!cell({c, r})) return false;
    }
  }
  return true;
}

void SheetPlan::Visit(const std::function<void(SheetCell)>& cell) const {
  Visit([](std::int32_t) {}, cell);
}

// The bounds come first: ClassAt does not check for a negative position when the labels are
// generated.
bool SheetPlan::IsSheet(SheetCell cell) const {
  return cell.column >= 0 && cell.row >= 0 && cell.column < s_.Xn && cell.row < s_.Yn &&
         Chosen(ColumnClass(cell.column), RowClass(cell.row));
}

std::string SheetPlan::Name(SheetCell cell) const { return CellName(s_, s_.PrefixC, cell.column, cell.row); }

void SheetPlan::AppendNumberText(std::string& out, const std::string& name) const {
  AppendThrough(out, s_.NrPrefix, s_.NrFormat, name, s_.NrSuffix);
}

void SheetPlan::AppendDrawingName(std::string& out, const std::string& name) const {
  AppendThrough(out, s_.DwgPrefix, s_.DwgFormat, name, s_.DwgSuffix);
}

std::uint64_t SheetPlan::NumberTextLength(std::size_t nameLength) const {
  return LengthThrough(s_.NrPrefix, s_.NrFormat, nameLength, s_.NrSuffix);
}

std::uint64_t SheetPlan::DrawingNameLength(std::size_t nameLength) const {
  return LengthThrough(s_.DwgPrefix, s_.DwgFormat, nameLength, s_.DwgSuffix);
}

std::string SheetPlan::NumberText(const std::string& name) const {
  std::string text;
  AppendNumberText(text, name);
  return text;
}

std::string SheetPlan::DrawingName(const std::string& name) const {
  std::string text;
  AppendDrawingName(text, name);
  return text;
}

// Takes 64 bits because callers ask for line column + 1, the far edge of a cell, which for the
// last column is Xn itself.
long double SheetPlan::LineX(std::int64_t column) const {
  return static_cast<long double>(s_.Xo) + WrappedProduct(column, s_.Xd);
}
long double SheetPlan::LineY(std::int64_t row) const {
  return static_cast<long double>(s_.Yo) + WrappedProduct(row, s_.Yd);
}
long double SheetPlan::CentreX(std::int32_t column) const {
  return LineX(column) + static_cast<long double>(s_.Xd) / 2;
}
long double SheetPlan::CentreY(std::int32_t row) const { return LineY(row) + static_cast<long double>(s_.Yd) / 2; }

SheetOutline SheetPlan::Outline(SheetCell cell) const {
  // Each edge is rounded from its own grid line, not from a corner plus a size, so adjoining cells
  // get exactly the same value for the edge they share.
  double x0 = RoundToDouble(LineX(cell.column)), x1 = RoundToDouble(LineX(std::int64_t{cell.column} + 1));
  double y0 = RoundToDouble(LineY(cell.row)), y1 = RoundToDouble(LineY(std::int64_t{cell.row} + 1));
  // Whichever way the cell size points.
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

namespace {

// Steps in grid indices: east is the next column even when Xd is negative and that column lies to
// the left.
SheetCell Beside(SheetCell cell, Side side) {
  switch (side) {
    case Side::kEast: return {cell.column + 1, cell.row};
    case Side::kNorth: return {cell.column, cell.row + 1};
    case Side::kWest: return {cell.column - 1, cell.row};
    case Side::kSouth: break;
  }
  return {cell.column, cell.row - 1};
}

}  // namespace

std::optional<SheetCell> SheetPlan::Neighbour(SheetCell cell, Side side) const {
  // Past the grid's edge there is no neighbour; so Beside stays within 32 bits.
  if ((side == Side::kEast && std::int64_t{cell.column} + 1 >= s_.Xn) ||
      (side == Side::kNorth && std::int64_t{cell.row} + 1 >= s_.Yn) || (side == Side::kWest && cell.column <= 0) ||
      (side == Side::kSouth && cell.row <= 0)) {
    return std::nullopt;
  }
  const SheetCell other = Beside(cell, side);
  // A cell inside the grid that was not chosen counts as no neighbour either.
  if (!IsSheet(other)) return std::nullopt;
  return other;
}

SheetPlan::Mark SheetPlan::NeighbourMark(SheetCell cell, Side side) const {
  Mark mark;
  const bool alongX = side == Side::kEast || side == Side::kWest;
  const std::int64_t c = cell.column, r = cell.row;
  if (alongX) {
    mark.x = LineX(side == Side::kEast ? c + 1 : c);
    mark.y = CentreY(cell.row);
  } else {
    mark.x = CentreX(cell.column);
    mark.y = LineY(side == Side::kNorth ? r + 1 : r);
  }
  mark.rotation = 90 * static_cast<int>(Facing(side));
  return mark;
}

Side SheetPlan::Facing(Side side) const {
  // A cell size below zero turns the grid's columns (rows) the other way.
  const bool alongX = side == Side::kEast || side == Side::kWest;
  const bool reversed = alongX ? s_.Xd < 0 : s_.Yd < 0;
  // Two steps on, modulo 4, is the opposite side: value 3 becomes 1. This relies on Side numbering
  // opposite sides two apart.
  return reversed ? static_cast<Side>((static_cast<int>(side) + 2) % 4) : side;
}

PlannedSheet SheetPlan::Sheet(SheetCell cell) const {
  PlannedSheet sheet;
  sheet.cell = cell;
  sheet.name = Name(cell);
  // The number first, as the script formats it first.
  sheet.number = NumberText(sheet.name);
  sheet.drawing = DrawingName(sheet.name);
  sheet.outline = Outline(cell);
  // Found by grid step but stored by direction in the drawing: with Xd below zero the sheet at
  // column + 1 goes into the west slot. Opposite sides swap together, so no slot is written twice.
  for (Side side : kSides) sheet.neighbours[static_cast<std::size_t>(Facing(side))] = Neighbour(cell, side);
  return sheet;
}

std::vector<PlannedSheet> SheetPlan::Sheets() const {
  std::vector<PlannedSheet> sheets;
  sheets.reserve(static_cast<std::size_t>(count_));
  // Visit reaches exactly the count_ chosen cells, so the reserved space is enough.
  Visit([&](SheetCell cell) { sheets.push_back(Sheet(cell)); });
  return sheets;
}

}  // namespace tessarin
