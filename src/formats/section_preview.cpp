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

SectionScripts::SectionScripts(const ScriptEnvironment& given, PreviewKind kind) : env_(given) {
  if (kind == PreviewKind::kGrid || kind == PreviewKind::kAll) parts_.push_back({ScriptKind::kGrid, "grid script", {}});
  if (kind == PreviewKind::kCross || kind == PreviewKind::kAll) {
    parts_.push_back({ScriptKind::kCross, "cross script", {}});
  }
  if (kind == PreviewKind::kSave || kind == PreviewKind::kAll) {
    parts_.push_back({ScriptKind::kSave, "sheet script", {}});
  }
  if (kind == PreviewKind::kPlot) parts_.push_back({ScriptKind::kPlot, "sheet script", {}});
  // One clock reading for every build: only the header comments hold it,
  // but a second reading then reads the very same scripts.
  const DateTime now = given.clock ? given.clock() : DateTime{};
  env_.clock = [now] { return now; };
  env_.writeWhileBuilding = false;
  env_.lineIndex = false;
  SectionSettings settings;
  for (Part& part : parts_) {
    LoadScriptSettings(part.kind, settings, env_);
    part.settings = settings;
  }
}

void SectionScripts::ReadInto(DrawingReceiver& receiver) const {
  for (const Part& part : parts_) {
    ScriptReader reader(part.name, receiver);
    ScriptEnvironment env = env_;
    env.readWhileBuilding = [&reader](std::string_view piece) { reader.Feed(piece); };
    if (std::optional<Script> built = BuildScript(part.kind, part.settings, env)) {
      built->pieces->Finish();
      reader.Finish();
    }
    if (part.kind == ScriptKind::kSave || part.kind == ScriptKind::kPlot) {
      OutlineSheets(receiver.Model().sheets, SheetPlan(part.settings));
    }
  }
}

void ReadSection(const ScriptEnvironment& env, PreviewKind kind, DrawingReceiver& receiver) {
  SectionScripts(env, kind).ReadInto(receiver);
}

Drawing PreviewSection(const ScriptEnvironment& env, PreviewKind kind) {
  Drawing drawing;
  DrawingKeeper keeper(drawing);
  ReadSection(env, kind, keeper);
  return drawing;
}

void WriteSectionSvg(const ScriptEnvironment& env, PreviewKind kind, const std::string& title, const NativePath& path,
                     std::size_t valueLimit) {
  SvgPicture picture(valueLimit);
  ReadSection(env, kind, picture);
  picture.WriteFile(title, path);
}

}  // namespace tessarin
