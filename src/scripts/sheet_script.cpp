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
#include "scripts/sheet_plan.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"

namespace tessarin {

namespace {

class SheetGenerator {
 public:
  SheetGenerator(const SectionSettings& s, bool plotAfterSave, SheetPlan::Labelling labelling)
      : s_(s),
        plan_(s, labelling),
        plotAfterSave_(plotAfterSave),
        ucs_(!s.UCS.empty()),
        ucsPs_(!s.UCS_PS.empty()),
        neighbours_(!s.BlockNeighbour.empty()) {}

  // 3 header lines, 6 opening lines and "FILEDIA 1", then the selected
  // cells, in lines and in bytes at least. The plan's labelling says whether
  // the labels are taken as a load will complete them, so the check can run
  // before a label text of billions of characters is made.
  LineCount CheckSize(bool) {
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
    LineCount bytes = 0;
    plan_.ForEachChosen([&](const std::string& name, std::uint64_t cells) {
      const LineCount cellBytes =
          std::min(fixed + 2 * name.size() + formatted(s_.NrFormat, name.size()) + formatted(s_.DwgFormat, name.size()),
                   LineCount{std::numeric_limits<std::uint64_t>::max()});
      // Below 2^62 * 2^64 in all.
      bytes += LineCount{cells} * cellBytes;
    });
    // A neighbour mark is two lines of at least 12 bytes and the block's
    // name; up to four a sheet are counted, as they are not known before the
    // sheets are visited.
    const std::uint64_t perNeighbour = neighbours_ ? 2 : 0;
    const LineCount neighbourBytes = neighbours_ ? 4 * (12 + LineCount{s_.BlockNeighbour.size()}) : 0;
    lineCount_ = 10 + LineCount{plan_.Count()} * (perCell + 4 * perNeighbour);
    CheckScriptSize(lineCount_, bytes + LineCount{plan_.Count()} * neighbourBytes);
    return lineCount_;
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
    const std::uint64_t bytes = plan_.Count() > kMaxReserve / perCellBytes
                                    ? kMaxReserve
                                    : std::min(kMaxReserve, 400 + plan_.Count() * perCellBytes);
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
    double cxText = 0, keyX = 0;
    plan_.Visit(
        [&](std::int32_t c) {
          const long double cx = plan_.CentreX(c);
          cxText = RoundToDouble(cx);
          keyX = RoundToDouble(cx * s_.UCS_PS_Skala);
        },
        [&](SheetCell cell) { Cell(cell, cxText, keyX); });
  }

  // One sheet: pan to the cell, mark it in the key plan, stamp its number,
  // save it (and plot it), then undo back to the start.
  void Cell(SheetCell cell, double cxText, double keyX) {
    LineSink& out = *out_;
    const long double scale = s_.UCS_PS_Skala;
    const std::string name = plan_.Name(cell);
    const long double cy = plan_.CentreY(cell.row);

    out.Add(";");
    out.Append("; RUTA: ").Append(name).EndLine();
    out.Add("UNDO Mark");
    out.Add("MSPACE");
    if (ucs_) out.Append("UCS R ").Append(s_.UCS).EndLine();
    out.Append("-PAN ").AppendNumber(cxText).Append(',').AppendNumber(RoundToDouble(cy));
    out.Append(" (getvar \"viewctr\")").EndLine();
    if (neighbours_) Neighbours(cell);
    out.Add("PSPACE");
    if (ucsPs_) out.Append("UCS R ").Append(s_.UCS_PS).EndLine();
    out.Append("-INSERT ").Append(s_.BlockKeyplanNr).EndLine();
    out.AppendNumber(keyX).Append(',').AppendNumber(RoundToDouble(cy * scale));
    out.Append(" 1 1 0 ").Append(name).EndLine();
    out.Add("UCS World");
    out.Append("-INSERT ").Append(s_.BlockStamp).EndLine();

    // The sheet number is formatted first: a bad NrFormat is reported
    // before a bad DwgFormat.
    formatted_.clear();
    plan_.AppendNumberText(formatted_, name);
    out.Append(s_.BlockStampX).Append(',').Append(s_.BlockStampY).Append(" 1 1 0 ").Append(formatted_).EndLine();

    formatted_.clear();
    plan_.AppendDrawingName(formatted_, name);
    out.Append("SAVEAS  ").Append(formatted_).EndLine();

    if (plotAfterSave_) {
      out.Add("-PLOT No");
      out.Add("");
      out.Add("");
      out.Add("");
      out.Add("N N Y");
    }
    out.Add("UNDO Back");
  }

  // A mark on each side whose neighbour is a sheet of the script too, in
  // model space and the section's UCS as the pan has left them: at the
  // middle of the shared side, turned to face the neighbour, carrying the
  // neighbour's sheet number as its stamp shows it.
  void Neighbours(SheetCell cell) {
    for (Side side : kSides) {
      const std::optional<SheetCell> other = plan_.Neighbour(cell, side);
      if (!other) continue;
      const SheetPlan::Mark mark = plan_.NeighbourMark(cell, side);
      formatted_.clear();
      plan_.AppendNumberText(formatted_, plan_.Name(*other));
      out_->Append("-INSERT ").Append(s_.BlockNeighbour).EndLine();
      out_->AppendNumber(RoundToDouble(mark.x)).Append(',').AppendNumber(RoundToDouble(mark.y));
      out_->Append(" 1 1 ").Append(std::to_string(mark.rotation)).Append(' ').Append(formatted_).EndLine();
    }
  }

  const SectionSettings& s_;
  const SheetPlan plan_;
  const bool plotAfterSave_;
  const bool ucs_, ucsPs_, neighbours_;
  LineCount lineCount_ = 0;
  LineSink* out_ = nullptr;
  std::string formatted_;  // reused for the sheet number and the drawing name
};

}  // namespace

LineCount CheckSheetScriptSize(const SectionSettings& settings, bool plotAfterSave) {
  return SheetGenerator(settings, plotAfterSave, SheetPlan::Labelling::kAsLoadCompletes).CheckSize(true);
}

Script BuildSheetScript(const SectionSettings& settings, const ScriptEnvironment& env, bool plotAfterSave) {
  const ExtendedPrecision precision;
  SheetGenerator generator(settings, plotAfterSave, SheetPlan::Labelling::kAsTheyStand);
  return FrameScript(env, "_Save_", generator);
}

}  // namespace tessarin
