#pragma once
// What the user's drawing proposes for a section: the grid fitted round its
// content, and the selection of the sheets that hold content.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fit/content_cells.h"
#include "settings/section_settings.h"

namespace tessarin::fit {

struct GridProposal {
  double Xo = 0, Yo = 0;
  std::int32_t Xn = 0, Yn = 0;
};

// The grid of the section's Xd and Yd (either sign) that covers the content's
// extent widened by MargU on every side, its corner on whole multiples of
// SnapU (0: of the cell size). Raises Error when Xd or Yd is 0, when there is
// no content, or when the content spans more cells than a count holds.
GridProposal FitGrid(const dxf_in::Box& extent, const SectionSettings& settings);

// The proposed grid as the input file holds it: "Xo=...", "Yo=...", "Xn=...",
// "Yn=...", Xo and Yo with the regional decimal separator.
std::vector<std::pair<std::string, std::string>> GridKeys(const GridProposal& grid, char decimalSeparator);

struct SelectionProposal {
  // The names of the cells that hold content, in the order the SAVE script
  // visits them, parted by ","; empty when every cell holds content.
  std::string text;
  // Empty when the text selects exactly those cells and the input file's
  // reader keeps it whole; else why it cannot be written.
  std::string problem;
};

// settings: the section as loaded (labels completed); cells: the cells with
// content, by column, then row.
SelectionProposal ProposeSelection(const SectionSettings& settings, const std::vector<CellContent>& cells);

}  // namespace tessarin::fit
