#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/drawing.h"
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

// The scripts a kind is made of, each with its name ("grid script", "cross
// script", "sheet script") and its settings loaded as its own button loads
// them (the last load kept when the section is empty), and one clock
// reading for all: what every picture of a section reads, once or again.
class SectionScripts {
 public:
  SectionScripts(const ScriptEnvironment& env, PreviewKind kind);
  // Builds each script and reads it back into receiver as it is built; a
  // sheet script's sheets are then outlined from the section's sheet plan.
  void ReadInto(DrawingReceiver& receiver) const;

 private:
  struct Part {
    ScriptKind kind;
    const char* name;
    SectionSettings settings;
  };
  ScriptEnvironment env_;
  std::vector<Part> parts_;
};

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
// attribute values up to valueLimit.
void WriteSectionSvg(const ScriptEnvironment& env, PreviewKind kind, const std::string& title, const NativePath& path,
                     std::size_t valueLimit = kValueTextLimit);

}  // namespace tessarin
