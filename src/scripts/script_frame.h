#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/native_path.h"
#include "scripts/line_sink.h"

namespace tessarin {

// Scripts above this many lines, or bytes, are refused before anything is
// built.
inline constexpr std::uint64_t kMaxScriptLines = 50'000'000;
inline constexpr std::uint64_t kMaxScriptBytes = 2'000'000'000;

// Line counts are worked out before building, wide enough for any pair of
// 32-bit column and row counts.
using LineCount = unsigned __int128;

// Raises Error naming the count when lineCount exceeds kMaxScriptLines, or
// when byteCount exceeds kMaxScriptBytes. byteCount is a lower bound of the
// script's size where a generator counts bytes (0 where it does not).
void CheckScriptSize(LineCount lineCount, LineCount byteCount = 0);

// Raises Error naming the key when a value of that many bytes would pass
// kMaxScriptBytes: a label text completed for Xn=2147483647 is a typo, not
// something to list.
void CheckValueSize(std::string_view key, std::uint64_t length);

struct SectionSettings;

// CheckValueSize for Xl and Yl as a load will complete them. Every script run
// that loads a section runs it, after its script size check, before the load
// completes the labels, so no button press spends gigabytes on them; so does
// the settings listing.
void CheckLabelSizes(const SectionSettings& settings);

struct LoadedInput;

struct DateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// What a generator run needs from outside the core. Texts are code page 1252;
// paths are as the system spells them.
struct ScriptEnvironment {
  NativePath folder;     // the folder box's text, as it stands
  std::string section;   // the section box's text, as it stands
  NativePath inputFile;  // where the sections are read from
  // The input itself when it comes from no file (the sample a new user's
  // command line reads); inputFile then only names it.
  std::optional<std::string> inputText;
  // The input already read and parsed by the caller (one load for all it
  // does); when set, the section is loaded from it, not from inputText or
  // inputFile.
  std::shared_ptr<const LoadedInput> input;
  char decimalSeparator = '.';  // regional, for Xo and Yo
  std::function<DateTime()> clock;
  // Regional short date, then (unless exactly midnight) " " and the long time.
  std::function<std::string(const DateTime&)> dateTimeText;
  std::function<std::string()> userName;
  std::string fileDescription;
  std::string fileVersion;
  // For a caller that shows how far a large script has come: called with
  // the lines made and the lines the script will have, every
  // kProgressLines lines while it is built. It may raise to stop the build
  // there (a script written while built is then not written).
  std::function<void(std::uint64_t lines, std::uint64_t expected)> progress;
  // Where the script's name is looked up and the script written.
  platform::FileSystem* files = &platform::SystemFiles();
};

// How often ScriptEnvironment::progress is called: a few milliseconds of
// building.
inline constexpr std::size_t kProgressLines = std::size_t{1} << 16;

// Where a built script's lines go: the caller's choice, given with the
// build. Kept in memory (Script::lines), with an index of where each line
// ends or without (for a caller that finds the lines itself, as the
// window's pane does).
struct KeptLines {
  bool lineIndex = true;
};
// Sent to the script's file while they are built (Script::file), for a
// caller that shows nothing: a script of any size needs only a small buffer.
// OutputScript completes the file.
struct FileLines {};
// Handed to take in pieces while they are built (Script::pieces), neither
// kept nor written, for a caller that reads them as they come (the
// preview); Script::pieces->Finish() hands over the last piece.
struct PieceLines {
  std::function<void(std::string_view)> take;
};
using ScriptOutput = std::variant<KeptLines, FileLines, PieceLines>;

// A built script: its file name and its lines, kept, or (written while
// built) gone to the file but for the last piece.
struct Script {
  NativePath fileName;
  platform::FileSystem* files = &platform::SystemFiles();  // where it is written
  ScriptLines lines;
  std::unique_ptr<ScriptFileLines> file;     // set when written while built
  std::unique_ptr<ScriptPieceLines> pieces;  // set when read while built

  LineSink& Sink() { return file ? static_cast<LineSink&>(*file) : pieces ? static_cast<LineSink&>(*pieces) : lines; }
  const LineSink& Sink() const {
    return file ? static_cast<const LineSink&>(*file) : pieces ? static_cast<const LineSink&>(*pieces) : lines;
  }
};

// folder + KeepChars(section, FileNameChars) + tag + "yymmddhhnnss" + ".scr"
NativePath ScriptFileName(const NativePath& folder, const std::string& section, std::string_view tag,
                          const DateTime& now);

// Raises Error when folder is empty: a script made there would land in the
// current folder, or, completed with a delimiter, in the root of the drive.
void RequireScriptFolder(const NativePath& folder);

// True when text ends with a path delimiter of this system ("/" counts on
// Windows too).
bool EndsWithDelimiter(std::string_view text);

// fileName itself when nothing stands under that name in files, else the
// first free of its "-2", "-3", ... forms before ".scr": a script never
// replaces a file. After kMaxNameTries taken names the last is given, and
// the write then refuses it.
NativePath FreeScriptName(const NativePath& fileName, platform::FileSystem& files);
inline constexpr int kMaxNameTries = 10'000;

// The three comment lines that open every script; reads the clock. The third
// names the file in code page 1252 ("?" for a letter it lacks).
void ScriptHeader(LineSink& lines, const NativePath& fileName, const ScriptEnvironment& env);

// "-layer M " + layer + " "
std::string LayerLine(std::string_view layer);

// The frame every generator's script goes through, in order: the file name
// (made free in env.files for a script that is written, so the header names
// the file actually written), the size check (generator.CheckSize(false),
// for the settings as they stand), the header, then generator.Build(lines)
// for everything after it, the lines going where output says.
template <typename Generator>
Script FrameScript(const ScriptEnvironment& env, std::string_view tag, Generator& generator,
                   const ScriptOutput& output) {
  Script script;
  script.fileName = ScriptFileName(env.folder, env.section, tag, env.clock ? env.clock() : DateTime{});
  script.files = env.files;
  // Only a script read while built goes to no file of its own.
  const auto* pieces = std::get_if<PieceLines>(&output);
  if (!pieces) script.fileName = FreeScriptName(script.fileName, *env.files);
  if (std::holds_alternative<FileLines>(output)) {
    script.file = std::make_unique<ScriptFileLines>(script.fileName, *env.files);
  } else if (pieces) {
    script.pieces = std::make_unique<ScriptPieceLines>(pieces->take);
  } else if (!std::get<KeptLines>(output).lineIndex) {
    script.lines.SkipLineIndex();
  }
  const LineCount expected = generator.CheckSize(false);
  LineSink& lines = script.Sink();
  if (env.progress) {
    lines.Watch(kProgressLines,
                [&env, expected](std::size_t made) { env.progress(made, static_cast<std::uint64_t>(expected)); });
  }
  ScriptHeader(lines, script.fileName, env);
  generator.Build(lines);
  lines.Watch(0, {});
  return script;
}

// Shows the lines (show may be empty), then writes them to the file safely;
// a file made under its name since the name was chosen is never replaced:
// the write fails as "Cannot create file <name>: <the system's reason>".
// Lines that went to the file while they were built are only completed
// there; show must then be empty.
void OutputScript(Script& script, const std::function<void(const ScriptLines&)>& show);

// The same, handing the lines over to show to keep: a window can hold a
// large script without a copy of it.
void OutputScript(Script&& script, const std::function<void(std::shared_ptr<const ScriptLines>)>& show);

}  // namespace tessarin
