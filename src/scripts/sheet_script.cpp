#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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

  // The header's 3 lines, then the lines and bytes of the script as its own
  // code writes them, counted for one sheet of each length of name (the
  // texts of a sheet differ only in its name) with its numbers as "0": in
  // bytes a lower bound. Neighbour marks are not known before the sheets are
  // visited: four a sheet are counted in lines, none in bytes. The plan's labelling says whether the
  // labels are taken as a load will complete them, so the check can run
  // before a label text of billions of characters is made. The sheet number
  // and drawing name are counted, not made, as their formats may pad them
  // to any length.
  LineCount CheckSize(bool) {
    CountedLines opening;
    out_ = &opening;
    Opening();
    Closing();
    LineCount bytes = opening.Bytes();
    lineCount_ = 3 + opening.Count();

    std::map<std::size_t, std::pair<std::string, std::uint64_t>> byLength;  // name and sheets
    plan_.ForEachChosen([&](const std::string& name, std::uint64_t cells) {
      auto [at, added] = byLength.try_emplace(name.size(), name, 0);
      at->second.second += cells;
    });
    std::uint64_t perSheet = 0;
    for (const auto& [length, named] : byLength) {
      CountedLines sheet, marks;
      out_ = &sheet;
      SheetTexts texts;
      texts.name = named.first;
      Sheet(texts, [] {});
      out_ = &marks;
      for (int k = 0; k < (neighbours_ ? 4 : 0); ++k) Neighbour(SheetPlan::Mark{}, "");
      perSheet = sheet.Count() + marks.Count();
      const LineCount formatted = LineCount{plan_.NumberTextLength(length)} + plan_.DrawingNameLength(length);
      // Below 2^62 * 2^65 in all.
      bytes += LineCount{named.second} * std::min(sheet.Bytes() + formatted, LineCount{UINT64_MAX});
    }
    out_ = nullptr;
    lineCount_ += LineCount{plan_.Count()} * perSheet;
    bytes_ = bytes;
    CheckScriptSize(lineCount_, bytes);
    return lineCount_;
  }
  LineCount CountedBytes() const { return bytes_; }

  // Everything behind the header.
  void Build(LineSink& out) {
    out_ = &out;
    ReserveOutput();
    Opening();
    SelectedCells();
    Closing();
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

  void Closing() { out_->Add("FILEDIA 1"); }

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
    const long double cy = plan_.CentreY(cell.row);
    SheetTexts t;
    t.name = plan_.Name(cell);
    t.panX = cxText;
    t.panY = RoundToDouble(cy);
    t.keyX = keyX;
    t.keyY = RoundToDouble(cy * static_cast<long double>(s_.UCS_PS_Skala));
    // The sheet number is formatted first: a bad NrFormat is reported
    // before a bad DwgFormat.
    number_.clear();
    plan_.AppendNumberText(number_, t.name);
    drawingName_.clear();
    plan_.AppendDrawingName(drawingName_, t.name);
    t.number = number_;
    t.drawingName = drawingName_;
    Sheet(t, [&] { Neighbours(cell); });
  }

  // What differs from sheet to sheet.
  struct SheetTexts {
    std::string name;
    double panX = 0, panY = 0, keyX = 0, keyY = 0;
    std::string_view number, drawingName;
  };

  // A sheet's lines, its neighbour marks made by neighbours.
  template <typename Neighbours>
  void Sheet(const SheetTexts& t, const Neighbours& neighbours) {
    LineSink& out = *out_;
    out.Add(";");
    out.Append("; RUTA: ").Append(t.name).EndLine();
    out.Add("UNDO Mark");
    out.Add("MSPACE");
    if (ucs_) out.Append("UCS R ").Append(s_.UCS).EndLine();
    out.Append("-PAN ").AppendNumber(t.panX).Append(',').AppendNumber(t.panY);
    out.Append(" (getvar \"viewctr\")").EndLine();
    if (neighbours_) neighbours();
    out.Add("PSPACE");
    if (ucsPs_) out.Append("UCS R ").Append(s_.UCS_PS).EndLine();
    out.Append("-INSERT ").Append(s_.BlockKeyplanNr).EndLine();
    out.AppendNumber(t.keyX).Append(',').AppendNumber(t.keyY);
    out.Append(" 1 1 0 ").Append(t.name).EndLine();
    out.Add("UCS World");
    out.Append("-INSERT ").Append(s_.BlockStamp).EndLine();
    out.Append(s_.BlockStampX).Append(',').Append(s_.BlockStampY).Append(" 1 1 0 ").Append(t.number).EndLine();
    out.Append("SAVEAS  ").Append(t.drawingName).EndLine();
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
      neighbourNumber_.clear();
      plan_.AppendNumberText(neighbourNumber_, plan_.Name(*other));
      Neighbour(plan_.NeighbourMark(cell, side), neighbourNumber_);
    }
  }
  void Neighbour(const SheetPlan::Mark& mark, std::string_view number) {
    out_->Append("-INSERT ").Append(s_.BlockNeighbour).EndLine();
    out_->AppendNumber(RoundToDouble(mark.x)).Append(',').AppendNumber(RoundToDouble(mark.y));
    out_->Append(" 1 1 ").Append(std::to_string(mark.rotation)).Append(' ').Append(number).EndLine();
  }

  const SectionSettings& s_;
  const SheetPlan plan_;
  const bool plotAfterSave_;
  const bool ucs_, ucsPs_, neighbours_;
  LineCount lineCount_ = 0, bytes_ = 0;
  LineSink* out_ = nullptr;
  std::string number_, drawingName_, neighbourNumber_;  // reused from sheet to sheet
};

}  // namespace

LineCount CheckSheetScriptSize(const SectionSettings& settings, bool plotAfterSave) {
  return SheetGenerator(settings, plotAfterSave, SheetPlan::Labelling::kAsLoadCompletes).CheckSize(true);
}

ScriptSize CountSheetScript(const SectionSettings& settings, bool plotAfterSave) {
  SheetGenerator generator(settings, plotAfterSave, SheetPlan::Labelling::kAsTheyStand);
  const LineCount lines = generator.CheckSize(false);
  return {lines, generator.CountedBytes()};
}

Script BuildSheetScript(const SectionSettings& settings, const ScriptEnvironment& env, bool plotAfterSave,
                        const ScriptOutput& output) {
  const ExtendedPrecision precision;
  SheetGenerator generator(settings, plotAfterSave, SheetPlan::Labelling::kAsTheyStand);
  return FrameScript(env, "_Save_", generator, output);
}

}  // namespace tessarin
