#pragma once
#include <optional>
#include <string_view>

#include "preview/drawing.h"
#include "scripts/script_frame.h"

namespace tessarin {

// Which scripts a preview draws: one kind, or the grid, the crosses and the
// sheet save script together.
enum class PreviewKind { kGrid, kCross, kSave, kPlot, kAll };

// "grid", "cross", "save", "plot" or "all"; nullopt for anything else.
std::optional<PreviewKind> PreviewKindNamed(std::string_view name);

// Builds the scripts of that kind for env's section in memory, as the script
// buttons would, and reads them back into one drawing: the picture shows what
// the scripts do. A cross script that is not made (Xs or Ys 0) adds nothing.
// Raises Error as the generators and ReadScript do.
Drawing PreviewSection(const ScriptEnvironment& env, PreviewKind kind);

}  // namespace tessarin
