/*
 * Builds the wanted scripts in memory and replays each through ReadScript into one Drawing. They
 * are appended in a fixed order, the grid first, then the crosses, then the sheets.
 */
#include "preview/section_preview.h"

#include <string>

#include "preview/script_reader.h"
#include "scripts/generators.h"
#include "settings/section_settings.h"

namespace tessarin {

std::optional<PreviewKind> PreviewKindNamed(std::string_view name) {
  // Names must match exactly, lower case included.
  if (name == "grid") return PreviewKind::kGrid;
  if (name == "cross") return PreviewKind::kCross;
  if (name == "save") return PreviewKind::kSave;
  if (name == "plot") return PreviewKind::kPlot;
  if (name == "all") return PreviewKind::kAll;
  return std::nullopt;
}

Drawing PreviewSection(const ScriptEnvironment& given, PreviewKind kind) {
  ScriptEnvironment env = given;
  env.writeWhileBuilding = false;  // the lines are read back, not written
  Drawing drawing;
  auto read = [&drawing](const Script& script) { ReadScript(script.lines.Bytes(), script.fileName, drawing); };
  SectionSettings settings;
  if (kind == PreviewKind::kGrid || kind == PreviewKind::kAll) read(*MakeScript(ScriptKind::kGrid, settings, env));
  if (kind == PreviewKind::kCross || kind == PreviewKind::kAll) {
    // The cross script may be absent; the others are used without asking.
    if (std::optional<Script> cross = MakeScript(ScriptKind::kCross, settings, env)) read(*cross);
  }
  // kAll takes the save script and not the plot script as well, so the sheets are read once.
  if (kind == PreviewKind::kSave || kind == PreviewKind::kPlot || kind == PreviewKind::kAll) {
    read(*MakeScript(kind == PreviewKind::kPlot ? ScriptKind::kPlot : ScriptKind::kSave, settings, env));
  }
  return drawing;
}

}  // namespace tessarin
