#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/section_settings.h"

namespace tessarin {

// The sides of a sheet, in the order of the turn that faces each: 0 east,
// 90 north, 180 west, 270 south. On the map east is +x and north +y; as a
// side of a cell in the grid, east is the next column and north the next
// row, which lie west (south) of it where Xd (Yd) is below zero.
enum class Side : std::uint8_t { kEast, kNorth, kWest, kSouth };
inline constexpr std::array<Side, 4> kSides = {Side::kEast, Side::kNorth, Side::kWest, Side::kSouth};

// "east", "north", "west", "south".
const char* SideName(Side side);

struct SheetOutline {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct SheetCell {
  std::int32_t column = 0, row = 0;
  bool operator==(const SheetCell&) const = default;
};

// One sheet as every output shows it.
struct PlannedSheet {
  SheetCell cell;
  std::string name;     // the cell's name
  std::string number;   // the stamp's text
  std::string drawing;  // the name SAVEAS gives it
  SheetOutline outline;
  // By the Side of the map it lies on (SheetPlan::Facing of its grid side):
  // the neighbouring cell when it is a sheet too.
  std::array<std::optional<SheetCell>, 4> neighbours;
};

// The sheets of a section, worked out once from its settings: the label
// classes, the cell names, the NrUrval selection, the visiting order, each
// sheet's outline and its neighbours among the sheets visited. The sheet
// script prints it; the check, the index, the drawings and the register read
// it.
//
// A cell's name depends on its column only through the column's label
// character (or its absence past the end of Xl), and likewise for rows. The
// selection is therefore decided once per pair of label classes, which keeps
// counting and visiting cheap even for grids far too large to build.
class SheetPlan {
 public:
  static constexpr int kNoLabel = 256;  // the class of a column (row) past the end of its labels
  static constexpr int kClasses = 257;

  // How the label texts are taken: as they stand (a load has completed them),
  // or as a load will complete them (before it does: a label text of
  // billions of characters is never made).
  enum class Labelling { kAsTheyStand, kAsLoadCompletes };

  explicit SheetPlan(const SectionSettings& settings, Labelling labelling = Labelling::kAsTheyStand);

  const SectionSettings& Settings() const { return s_; }

  // The columns (rows) of each label class: how many, the first two.
  struct LabelClass {
    int label = 0;  // the character's byte, or kNoLabel
    std::uint64_t count = 0;
    std::int32_t first = 0;
    std::int32_t second = -1;  // -1 when there is one
  };
  const std::vector<LabelClass>& ColumnClasses() const { return columnClasses_; }
  const std::vector<LabelClass>& RowClasses() const { return rowClasses_; }
  int ColumnClass(std::int32_t column) const;
  int RowClass(std::int32_t row) const;

  // A cell's name from its label classes (PrefixC, then the labels in the
  // order Labels gives), and whether NrUrval selects it: a case-sensitive
  // substring test, separators meaning nothing.
  std::string ClassName(int columnClass, int rowClass) const;
  bool Chosen(int columnClass, int rowClass) const {
    return chosen_[static_cast<std::size_t>(columnClass) * kClasses + static_cast<std::size_t>(rowClass)];
  }

  // Each pair of label classes the selection takes: its cells' name and how
  // many cells carry it.
  void ForEachChosen(const std::function<void(const std::string&, std::uint64_t)>& visit) const;

  // How many sheets the script visits.
  std::uint64_t Count() const { return count_; }

  // The cells the script visits, in its order: column by column, the selected
  // rows of each. column(c) once before the cells of each column that has any.
  void Visit(const std::function<void(std::int32_t)>& column, const std::function<void(SheetCell)>& cell) const;
  void Visit(const std::function<void(SheetCell)>& cell) const;
  // The same until cell returns false; false when it did.
  bool VisitWhile(const std::function<bool(SheetCell)>& cell) const;

  bool IsSheet(SheetCell cell) const;
  std::string Name(SheetCell cell) const;
  // The stamp's text (NrPrefix, the name through NrFormat, NrSuffix) and the
  // name SAVEAS gives (DwgPrefix, DwgFormat, DwgSuffix). Raise the format's
  // error as the script does.
  std::string NumberText(const std::string& name) const;
  std::string DrawingName(const std::string& name) const;
  void AppendNumberText(std::string& out, const std::string& name) const;
  void AppendDrawingName(std::string& out, const std::string& name) const;
  // Their lengths for a name of that length, counted without making them
  // (a format may pad a name to any length); saturating.
  std::uint64_t NumberTextLength(std::size_t nameLength) const;
  std::uint64_t DrawingNameLength(std::size_t nameLength) const;

  // The grid lines x(column) and y(row) and the cell's middle, as the
  // scripts compute them (the 32-bit product wraps).
  long double LineX(std::int64_t column) const;
  long double LineY(std::int64_t row) const;
  long double CentreX(std::int32_t column) const;
  long double CentreY(std::int32_t row) const;
  SheetOutline Outline(SheetCell cell) const;

  // The neighbouring cell on that side of the grid when the script visits it too.
  std::optional<SheetCell> Neighbour(SheetCell cell, Side side) const;
  // Where on the map the neighbour on that side of the grid lies: the side
  // itself, or the opposite one along an axis whose cell size is below zero.
  // The one rule for the marks' turns and every output's directions.
  Side Facing(Side side) const;
  // Where a neighbour mark stands: the middle of the line the two cells
  // share, turned to face the neighbour (degrees, 90 times Facing(side)).
  struct Mark {
    long double x = 0, y = 0;
    int rotation = 0;
  };
  Mark NeighbourMark(SheetCell cell, Side side) const;

  // One sheet with its texts, outline and neighbours.
  PlannedSheet Sheet(SheetCell cell) const;
  // Every sheet, in visiting order. For outputs that hold them all anyway
  // (an index, a register, a picture).
  std::vector<PlannedSheet> Sheets() const;

 private:
  bool Walk(const std::function<void(std::int32_t)>& column, const std::function<bool(SheetCell)>& cell) const;

  const SectionSettings& s_;
  std::vector<LabelClass> columnClasses_, rowClasses_;
  std::vector<bool> chosen_ = std::vector<bool>(kClasses * kClasses);  // [column class * kClasses + row class]
  std::array<bool, kClasses> anyInColumn_{};
  std::uint64_t count_ = 0;
  bool generatedColumns_ = false, generatedRows_ = false;  // labels a load will generate
};

}  // namespace tessarin
