#pragma once
#include <string_view>
#include <vector>

#include "checks/input_check.h"
#include "fit/content_cells.h"
#include "settings/section_settings.h"

namespace tessarin {

// What the user's drawing says about a section's sheets: a sheet the SAVE
// script saves that holds nothing of it is a note, a cell with content that
// no sheet of the script saves is a warning that names the cell. Findings
// name the section's NrUrval line, or its own line when it inherits NrUrval.
// input: the input file's bytes; settings: the section as loaded.
std::vector<Finding> DrawingFindings(std::string_view input, std::string_view section, const SectionSettings& settings,
                                     const fit::DrawingContent& content);

}  // namespace tessarin
