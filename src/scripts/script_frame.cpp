#include "scripts/script_frame.h"

#include <cassert>
#include <utility>

#include "platform/platform.h"
#include "settings/section_settings.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/file_io.h"

namespace tessarin {

namespace {

// Scripts are written again with one button press, and syncing the 30 MB of a
// large one costs several times its making: they are not synced. The input
// file is (docs/hardening.md).
constexpr Durability kScriptDurability = Durability::kUnsynced;

}  // namespace

namespace {

std::string Digits(LineCount count) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(count % 10)));
    count /= 10;
  } while (count != 0);
  return digits;
}

}  // namespace

void CheckScriptSize(LineCount lineCount, LineCount byteCount) {
  if (lineCount > kMaxScriptLines) {
    throw Error("Script too large: " + Digits(lineCount) + " lines, at most " + std::to_string(kMaxScriptLines));
  }
  if (byteCount > kMaxScriptBytes) {
    throw Error("Script too large: at least " + Digits(byteCount) + " bytes, at most " +
                std::to_string(kMaxScriptBytes));
  }
}

void CheckValueSize(std::string_view key, std::uint64_t length) {
  if (length <= kMaxScriptBytes) return;
  throw Error("Value of " + std::string(key) + " too long: " + std::to_string(length) + " characters, at most " +
              std::to_string(kMaxScriptBytes));
}

void CheckLabelSizes(const SectionSettings& settings) {
  CheckValueSize("Xl", CompletedLabelLength(settings.Xl.size(), settings.Xn));
  CheckValueSize("Yl", CompletedLabelLength(settings.Yl.size(), settings.Yn));
}

namespace {

// Two digits with a leading zero; values outside 0..99 keep their last two
// digits so a strange clock cannot widen the name.
void AppendTwoDigits(std::string& out, int value) {
  unsigned v = static_cast<unsigned>(value < 0 ? -(value % 100) : value % 100);
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

NativePath ScriptFileName(const NativePath& folder, const std::string& section, std::string_view tag,
                          const DateTime& now) {
  // The kept characters are ASCII: the same in every spelling.
  std::string name = KeepChars(section, FileNameChars);
  name += tag;
  AppendTwoDigits(name, now.year % 100);
  AppendTwoDigits(name, now.month);
  AppendTwoDigits(name, now.day);
  AppendTwoDigits(name, now.hour);
  AppendTwoDigits(name, now.minute);
  AppendTwoDigits(name, now.second);
  name += ".scr";
  return folder + name;
}

void RequireScriptFolder(const NativePath& folder) {
  if (folder.empty()) throw Error("No folder for the script: the folder is empty");
}

bool EndsWithDelimiter(std::string_view text) { return !text.empty() && platform::IsPathDelimiter(text.back()); }

NativePath FreeScriptName(const NativePath& fileName, platform::FileSystem& files) {
  // A name that cannot be looked at (a folder without rights) is left to
  // the write, which says why.
  const platform::FileKind kind = files.KindOf(fileName.Spelling());
  if (kind == platform::FileKind::kMissing || kind == platform::FileKind::kOther) return fileName;
  const std::string& name = fileName.Spelling();
  constexpr std::string_view kExtension = ".scr";
  const bool scr = name.size() >= kExtension.size() && name.compare(name.size() - 4, 4, kExtension) == 0;
  const std::string stem = scr ? name.substr(0, name.size() - kExtension.size()) : name;
  const std::string_view extension = scr ? kExtension : std::string_view();
  NativePath candidate;
  for (int n = 2; n <= kMaxNameTries; ++n) {
    candidate = NativePath(stem + "-" + std::to_string(n) + std::string(extension));
    if (files.KindOf(candidate.Spelling()) == platform::FileKind::kMissing) break;
  }
  return candidate;
}

void ScriptHeader(LineSink& lines, const NativePath& fileName, const ScriptEnvironment& env) {
  // The header's time is read afresh: it may differ from the name's stamp.
  DateTime now = env.clock ? env.clock() : DateTime{};
  std::string when = env.dateTimeText ? env.dateTimeText(now) : std::string();
  std::string user = env.userName ? env.userName() : std::string();

  lines.Append("; ").Append(env.fileDescription).Append(" v").Append(env.fileVersion).EndLine();
  lines.Append("; ").Append(when).Append(" / ").Append(user).EndLine();
  lines.Append("; Skript sparat i filen: ").Append(PathText(fileName)).EndLine();
}

std::string LayerLine(std::string_view layer) { return "-layer M " + std::string(layer) + " "; }

void OutputScript(Script& script, const std::function<void(const ScriptLines&)>& show) {
  if (script.file) {
    // Built straight into the file: nothing is kept to show.
    assert(!show);
    script.file->Finish();
    return;
  }
  // The pane shows the script even when the file cannot be written.
  if (show) show(script.lines);
  WriteFileAtomically(script.fileName, script.lines.Bytes(), kScriptDurability, Existing::kKeep, *script.files);
}

void OutputScript(Script&& script, const std::function<void(std::shared_ptr<const ScriptLines>)>& show) {
  auto lines = std::make_shared<const ScriptLines>(std::move(script.lines));
  if (show) show(lines);
  WriteFileAtomically(script.fileName, lines->Bytes(), kScriptDurability, Existing::kKeep, *script.files);
}

}  // namespace tessarin
