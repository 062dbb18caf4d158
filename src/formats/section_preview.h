#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/drawing.h"
#include "formats/drawing_underlay.h"
#include "formats/svg_writer.h"
#include "scripts/generators.h"
#include "scripts/script_frame.h"
#include "settings/section_settings.h"

namespace tessarin {

// Which scripts a preview draws: one kind, or the grid, the crosses and the
// sheet save script together.
enum class PreviewKind { kGrid, kCross, kSave, kPlot, kAll };

// "grid", "cross", "save", "plot" or "all"; nullopt for anything else.
std::optional<PreviewKind> PreviewKindNamed(std::string_view name);

// The scripts a preview of that kind reads, each with the settings its
// button would load and the lines it will have: every script is loaded and
// its size checked before the first is built, so a section one of whose
// scripts is refused is refused at once.
struct PreviewPart {
  ScriptKind kind;
  const char* name;  // as reading errors name it
  SectionSettings settings;
  LineCount lines = 0;
};
std::vector<PreviewPart> LoadPreviewParts(const ScriptEnvironment& env, PreviewKind kind);
// Their lines in all.
std::uint64_t PreviewLines(const std::vector<PreviewPart>& parts);

// The window's picture keeps what its scripts draw, about 50 bytes a script
// line at its peak (bench/preview_bench.cpp): a preview of more lines than
// this, some 250 MB, is refused before anything is built.
inline constexpr std::uint64_t kMaxPreviewLines = 5'000'000;
// Raises Error when a preview of that many script lines is refused.
void CheckPreviewSize(std::uint64_t lines);

// The parts' scripts built, as the script buttons would, and each read back
// as it is built into receiver. env.progress, when set, counts the lines of
// all the parts together.
void ReadParts(const ScriptEnvironment& env, const std::vector<PreviewPart>& parts, DrawingReceiver& receiver);

// Builds the scripts of that kind for env's section, as the script buttons
// would, and reads each back as it is built into receiver: the picture shows
// what the scripts do. A script is never whole in memory; it is neither kept
// nor written. A cross script that is not made (Xs or Ys 0) adds nothing.
// Raises Error as the generators and ScriptReader do; a reading error names
// the script as "grid script", "cross script" or "sheet script".
void ReadSection(const ScriptEnvironment& env, PreviewKind kind, DrawingReceiver& receiver);

// The same, into one drawing, refused beyond kMaxPreviewLines.
Drawing PreviewSection(const ScriptEnvironment& env, PreviewKind kind);

// The same as an SVG picture written to path (SvgPicture::WriteFile), with
// attribute values up to valueLimit, refused beyond kMaxPreviewLines, over
// the user's drawing when given.
void WriteSectionSvg(const ScriptEnvironment& env, PreviewKind kind, const std::string& title, const NativePath& path,
                     std::size_t valueLimit = kValueTextLimit, const Underlay* underlay = nullptr);

}  // namespace tessarin
