#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scripts/script_frame.h"
#include "settings/section_settings.h"

namespace tessarin {

// The generators: each builds its script from settings already loaded, through
// the frame every script shares (file name, size check, header, body), up to
// but not including the output. They read nothing else from outside than env.
// Errors are raised as Error.

// Each puts the lines where output says (kept by default).

// Grid lines, centre names, line labels, corner names and headings ("_Blad_").
Script BuildGridScript(const SectionSettings& settings, const ScriptEnvironment& env, const ScriptOutput& output = {});

// Coordinate crosses ("_Kryss_"); nullopt when Xs or Ys is 0 (nothing to show or write).
std::optional<Script> BuildCrossScript(const SectionSettings& settings, const ScriptEnvironment& env,
                                       const ScriptOutput& output = {});

// Sheet save script, with plot lines when plotAfterSave ("_Save_").
Script BuildSheetScript(const SectionSettings& settings, const ScriptEnvironment& env, bool plotAfterSave,
                        const ScriptOutput& output = {});

// The size checks of the three, for settings before a load completes their
// label texts (as it will complete them): the load runs them first, so a
// refused run costs nothing. Raise Error; return the script's lines (0 for a
// cross script that is not made).
LineCount CheckGridScriptSize(const SectionSettings& settings);
LineCount CheckCrossScriptSize(const SectionSettings& settings);
LineCount CheckSheetScriptSize(const SectionSettings& settings, bool plotAfterSave);

// The sheet script's size as its check counts it, for loaded settings: its
// lines (every neighbour mark counted), and its bytes but the header's, at
// least. Raises Error as the check does.
struct ScriptSize {
  LineCount lines = 0, bytes = 0;
};
ScriptSize CountSheetScript(const SectionSettings& settings, bool plotAfterSave);

enum class ScriptKind { kGrid, kCross, kSave, kPlot };

// Everything a run of that kind checks before it builds: the script's size
// and the label texts' (CheckLabelSizes), for settings before a load
// completes their labels. Builds and writes nothing; raises Error as the run
// would. Returns the script's lines.
LineCount CheckScriptRun(ScriptKind kind, const SectionSettings& settings);
// "grid", "cross", "save" or "plot" (as the command line and the checks name
// the scripts); nullopt for anything else.
std::optional<ScriptKind> ScriptKindNamed(std::string_view name);

// The run of a script button or command up to its output: the settings of
// env.section are loaded into `settings` (the script's size and the label
// texts checked before the labels are completed), then the script of that
// kind is built from them. An empty section loads nothing and keeps what the
// last load left in `settings`: the window's rule, which the command line
// shares.
std::optional<Script> MakeScript(ScriptKind kind, SectionSettings& settings, const ScriptEnvironment& env,
                                 const ScriptOutput& output = {});

// MakeScript's two steps apart, for a caller that builds the same script more
// than once from one load (the DXF drawing reads it twice), or that checks
// every script of a run before it builds the first: the load with its checks
// (returning the script's lines), then the build.
LineCount LoadScriptSettings(ScriptKind kind, SectionSettings& settings, const ScriptEnvironment& env);
std::optional<Script> BuildScript(ScriptKind kind, const SectionSettings& settings, const ScriptEnvironment& env,
                                  const ScriptOutput& output = {});

}  // namespace tessarin
