/*
 * Turns a section's settings into a drawing by building its scripts and reading their text
 * straight back. LoadPreviewParts fixes which scripts are read, in what order and with which
 * settings; ReadParts then builds each one and feeds its pieces through a ScriptReader into the
 * caller's receiver. PreviewSection and WriteSectionSvg check the line total between those two
 * steps, while ReadSection goes through without a limit.
 */
#include "formats/section_preview.h"

#include <string>
#include <vector>

#include "drawing/script_reader.h"
#include "formats/svg_writer.h"
#include "scripts/generators.h"
#include "scripts/sheet_plan.h"
#include "settings/section_settings.h"
#include "uLib/error.h"

namespace tessarin {

// A script kind without a case here falls out of the switch and gives nullopt, like an unknown
// name.
std::optional<PreviewKind> PreviewKindNamed(std::string_view name) {
  if (name == "all") return PreviewKind::kAll;
  if (std::optional<ScriptKind> script = ScriptKindNamed(name)) {
    switch (*script) {
      case ScriptKind::kGrid: return PreviewKind::kGrid;
      case ScriptKind::kCross: return PreviewKind::kCross;
      case ScriptKind::kSave: return PreviewKind::kSave;
      case ScriptKind::kPlot: return PreviewKind::kPlot;
    }
  }
  return std::nullopt;
}

std::vector<PreviewPart> LoadPreviewParts(const ScriptEnvironment& env, PreviewKind kind) {
  std::vector<PreviewPart> parts;
  if (kind == PreviewKind::kGrid || kind == PreviewKind::kAll)
    parts.push_back({ScriptKind::kGrid, "grid script", {}, 0});
  if (kind == PreviewKind::kCross || kind == PreviewKind::kAll)
    parts.push_back({ScriptKind::kCross, "cross script", {}, 0});
  if (kind == PreviewKind::kSave || kind == PreviewKind::kAll)
    parts.push_back({ScriptKind::kSave, "sheet script", {}, 0});
  // Not part of kAll, which already takes its sheets from the save script.
  if (kind == PreviewKind::kPlot) parts.push_back({ScriptKind::kPlot, "sheet script", {}, 0});
  // Each load as the script's own button makes it, the last one kept when
  // the section is empty.
  SectionSettings settings;
  // One settings object serves all the loads, so each starts from what the one before left in it;
  // every part then keeps its own copy.
  for (PreviewPart& part : parts) {
    part.lines = LoadScriptSettings(part.kind, settings, env);
    part.settings = settings;
  }
  return parts;
}

std::uint64_t PreviewLines(const std::vector<PreviewPart>& parts) {
  LineCount lines = 0;
  for (const PreviewPart& part : parts) lines += part.lines;
  return static_cast<std::uint64_t>(lines);
}

void ReadParts(const ScriptEnvironment& given, const std::vector<PreviewPart>& parts, DrawingReceiver& receiver) {
  const std::uint64_t total = PreviewLines(parts);
  std::uint64_t before = 0;  // the lines of the scripts read before this one
  for (const PreviewPart& part : parts) {
    ScriptReader reader(part.name, receiver);
    ScriptEnvironment env = given;
    if (given.progress) {
      env.progress = [&given, before, total](std::uint64_t made, std::uint64_t) {
        given.progress(before + made, total);
      };
    }
    const PieceLines read{[&reader](std::string_view piece) { reader.Feed(piece); }};
    // When no script is built, the reader is never finished, yet the part's lines still count
    // towards progress below.
    if (std::optional<Script> built = BuildScript(part.kind, part.settings, env, read)) {
      // The pieces end first, so that the reader is closed only after the last text has reached
      // it.
      built->pieces->Finish();
      reader.Finish();
    }
    if (part.kind == ScriptKind::kSave || part.kind == ScriptKind::kPlot) {
      OutlineSheets(receiver.Model().sheets, SheetPlan(part.settings));
    }
    before += static_cast<std::uint64_t>(part.lines);
  }
}

void ReadSection(const ScriptEnvironment& env, PreviewKind kind, DrawingReceiver& receiver) {
  ReadParts(env, LoadPreviewParts(env, kind), receiver);
}

// The limit itself passes: 5,000,000 lines are accepted, 5,000,001 throw.
void CheckPreviewSize(std::uint64_t lines) {
  if (lines > kMaxPreviewLines) {
    throw Error("Preview too large: " + std::to_string(lines) + " script lines, at most " +
                std::to_string(kMaxPreviewLines));
  }
}

Drawing PreviewSection(const ScriptEnvironment& env, PreviewKind kind) {
  const std::vector<PreviewPart> parts = LoadPreviewParts(env, kind);
  CheckPreviewSize(PreviewLines(parts));
  Drawing drawing;
  DrawingKeeper keeper(drawing);
  ReadParts(env, parts, keeper);
  return drawing;
}

void WriteSectionSvg(const ScriptEnvironment& env, PreviewKind kind, const std::string& title, const NativePath& path,
                     std::size_t valueLimit, const Underlay* underlay) {
  const std::vector<PreviewPart> parts = LoadPreviewParts(env, kind);
  CheckPreviewSize(PreviewLines(parts));
  SvgPicture picture(valueLimit);
  if (underlay) picture.SetUnderlay(underlay->svg, underlay->bounds);
  ReadParts(env, parts, picture);
  // The path is used only here, after every script has been read, so an error while reading comes
  // before any writing.
  picture.WriteFile(title, path);
}

}  // namespace tessarin
