#include "formats/section_preview.h"

#include <string>

#include "drawing/script_reader.h"
#include "formats/svg_writer.h"
#include "scripts/generators.h"
#include "scripts/sheet_plan.h"
#include "settings/section_settings.h"

namespace tessarin {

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

void ReadSection(const ScriptEnvironment& given, PreviewKind kind, DrawingReceiver& receiver) {
  SectionSettings settings;
  auto read = [&](ScriptKind script, const char* name) {
    ScriptReader reader(name, receiver);
    ScriptEnvironment env = given;
    env.writeWhileBuilding = false;
    env.lineIndex = false;
    env.readWhileBuilding = [&reader](std::string_view piece) { reader.Feed(piece); };
    if (std::optional<Script> built = MakeScript(script, settings, env)) {
      built->pieces->Finish();
      reader.Finish();
    }
    if (script == ScriptKind::kSave || script == ScriptKind::kPlot) {
      OutlineSheets(receiver.Model().sheets, SheetPlan(settings));
    }
  };
  if (kind == PreviewKind::kGrid || kind == PreviewKind::kAll) read(ScriptKind::kGrid, "grid script");
  if (kind == PreviewKind::kCross || kind == PreviewKind::kAll) read(ScriptKind::kCross, "cross script");
  if (kind == PreviewKind::kSave || kind == PreviewKind::kAll) read(ScriptKind::kSave, "sheet script");
  if (kind == PreviewKind::kPlot) read(ScriptKind::kPlot, "sheet script");
}

Drawing PreviewSection(const ScriptEnvironment& env, PreviewKind kind) {
  Drawing drawing;
  DrawingKeeper keeper(drawing);
  ReadSection(env, kind, keeper);
  return drawing;
}

void WriteSectionSvg(const ScriptEnvironment& env, PreviewKind kind, const std::string& title, const NativePath& path,
                     std::size_t valueLimit, const Underlay* underlay) {
  SvgPicture picture(valueLimit);
  if (underlay) picture.SetUnderlay(underlay->svg, underlay->bounds);
  ReadSection(env, kind, picture);
  picture.WriteFile(title, path);
}

}  // namespace tessarin
