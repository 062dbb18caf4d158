#pragma once
#include "fit/content_cells.h"
#include "platform/native_path.h"
#include "settings/section_settings.h"

namespace tessarin::fit {

// Reads the user's drawing and finds its content on the section's grid: on
// the layers LayU selects that are on and thawed. With cells false only the
// extent and the count are found (the grid is not walked). Raises the
// reader's Error for a file that is no readable DXF.
DrawingContent ReadDrawingContent(const NativePath& dxf, const SectionSettings& settings, bool cells = true);

}  // namespace tessarin::fit
