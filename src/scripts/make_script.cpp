/*
 * Turns a section's settings into a script of one of four kinds in two stages: the settings are
 * loaded and checked for size, then the generator for that kind builds the lines. The checks run
 * as a callback inside the load, so an oversized section stops there. The build reads the settings
 * the load has filled, so it must come second.
 */
#include "scripts/generators.h"
#include "settings/ini_file.h"
#include "uLib/extended_precision.h"

namespace tessarin {

LineCount CheckScriptRun(ScriptKind kind, const SectionSettings& settings) {
  LineCount lines = 0;
  switch (kind) {
    case ScriptKind::kGrid: lines = CheckGridScriptSize(settings); break;
    case ScriptKind::kCross: lines = CheckCrossScriptSize(settings); break;
    case ScriptKind::kSave:
    case ScriptKind::kPlot: lines = CheckSheetScriptSize(settings, kind == ScriptKind::kPlot); break;
  }
  // Runs last, so a script with too many lines is reported as such before its label lengths are
  // looked at.
  CheckLabelSizes(settings);
  return lines;
}

std::optional<ScriptKind> ScriptKindNamed(std::string_view name) {
  if (name == "grid") return ScriptKind::kGrid;
  if (name == "cross") return ScriptKind::kCross;
  if (name == "save") return ScriptKind::kSave;
  if (name == "plot") return ScriptKind::kPlot;
  return std::nullopt;
}

std::optional<Script> MakeScript(ScriptKind kind, SectionSettings& settings, const ScriptEnvironment& env,
                                 const ScriptOutput& output) {
  LoadScriptSettings(kind, settings, env);
  return BuildScript(kind, settings, env, output);
}

LineCount LoadScriptSettings(ScriptKind kind, SectionSettings& settings, const ScriptEnvironment& env) {
  // The load's arithmetic too (TextB is Xd * 0.4 rounded).
  const ExtendedPrecision precision;
  // Without a section nothing is read: the settings stay as the caller filled them and are only
  // checked.
  if (env.section.empty()) return CheckScriptRun(kind, settings);
  std::optional<IniFile> read;
  // env.input goes before inputText, and inputText before inputFile. read stays empty only when
  // env.input is set, which is also the only case where the next statement does not dereference
  // it.
  if (!env.input) read = env.inputText ? IniFile(*env.inputText) : IniFile::Load(env.inputFile, *env.files);
  LineCount lines = 0;
  settings = LoadSectionSettings(env.input ? env.input->ini : *read, env.section, env.decimalSeparator,
                                 [kind, &lines](const SectionSettings& s) { lines = CheckScriptRun(kind, s); });
  return lines;
}

std::optional<Script> BuildScript(ScriptKind kind, const SectionSettings& settings, const ScriptEnvironment& env,
                                  const ScriptOutput& output) {
  switch (kind) {
    case ScriptKind::kGrid: return BuildGridScript(settings, env, output);
    case ScriptKind::kCross: return BuildCrossScript(settings, env, output);
    case ScriptKind::kSave: return BuildSheetScript(settings, env, false, output);
    case ScriptKind::kPlot: break;
  }
  return BuildSheetScript(settings, env, true, output);
}

}  // namespace tessarin
