#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "drawing/drawing.h"
#include "formats/drawing_underlay.h"
#include "formats/svg_writer.h"
#include "scripts/script_frame.h"

namespace tessarin {

// Which scripts a preview draws: one kind, or the grid, the crosses and the
// sheet save script together.
enum class PreviewKind { kGrid, kCross, kSave, kPlot, kAll };

// "grid", "cross", "save", "plot" or "all"; nullopt for anything else.
std::optional<PreviewKind> PreviewKindNamed(std::string_view name);

// Builds the scripts of that kind for env's section, as the script buttons
// would, and reads each back as it is built into receiver: the picture shows
// what the scripts do. A script is never whole in memory; it is neither kept
// nor written. A cross script that is not made (Xs or Ys 0) adds nothing.
// Raises Error as the generators and ScriptReader do; a reading error names
// the script as "grid script", "cross script" or "sheet script".
void ReadSection(const ScriptEnvironment& env, PreviewKind kind, DrawingReceiver& receiver);

// The same, into one drawing.
Drawing PreviewSection(const ScriptEnvironment& env, PreviewKind kind);

// The same as an SVG picture written to path (SvgPicture::WriteFile), with
// attribute values up to valueLimit, over the user's drawing when given.
void WriteSectionSvg(const ScriptEnvironment& env, PreviewKind kind, const std::string& title, const NativePath& path,
                     std::size_t valueLimit = kValueTextLimit, const Underlay* underlay = nullptr);

}  // namespace tessarin
