#pragma once
#include <optional>

#include "scripts/script_frame.h"
#include "settings/section_settings.h"

namespace tessarin {

// Each runs a generator's steps up to, not including, the output: file name,
// settings load into `settings`, header, body. Errors are raised as Error.

// Grid lines, centre names, line labels, corner names and headings ("_Blad_").
Script BuildGridScript(SectionSettings& settings, const ScriptEnvironment& env);

// Coordinate crosses ("_Kryss_"); nullopt when Xs or Ys is 0 (nothing to show or write).
std::optional<Script> BuildCrossScript(SectionSettings& settings, const ScriptEnvironment& env);

// Sheet save script, with plot lines when plotAfterSave ("_Save_").
Script BuildSheetScript(SectionSettings& settings, const ScriptEnvironment& env, bool plotAfterSave);

}  // namespace tessarin
