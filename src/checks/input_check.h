#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "scripts/generators.h"
#include "scripts/script_frame.h"
#include "settings/ini_file.h"

namespace tessarin {

// What a finding means for the drawing: a warning where the scripts would
// draw, save or name something otherwise than the input file seems to say
// (or lose a file), a note where nothing is lost.
enum class Severity { kWarning, kNote };

// The scripts a finding matters to: one bit per ScriptKind.
using ScriptKinds = std::uint8_t;
constexpr ScriptKinds KindBit(ScriptKind kind) { return static_cast<ScriptKinds>(1u << static_cast<unsigned>(kind)); }
inline constexpr ScriptKinds kEveryScript = 0x0F;

// One thing the input file says that is not read the way it looks.
struct Finding {
  std::size_t line = 1;  // from 1; findings about the whole file name line 1
  std::string message;   // code page 1252
  Severity severity = Severity::kWarning;
  ScriptKinds scripts = kEveryScript;  // whose making it concerns
  // Not empty when the scripts of `scripts` are refused: the refusal's error.
  std::string refusal{};
};

// Whether the finding concerns the script of that kind.
inline bool MattersTo(const Finding& finding, ScriptKind kind) { return (finding.scripts & KindBit(kind)) != 0; }

struct CheckRequest {
  NativePath inputFile;                  // as ReadWholeFile takes it
  std::optional<std::string> inputText;  // the input itself, when it comes from no file
  // The input read and parsed already (before inputText and inputFile).
  std::shared_ptr<const LoadedInput> input;
  std::string section;                     // with sectionGiven: the section to be used
  bool sectionGiven = false;               // then only it and its parent are looked into
  char decimalSeparator = '.';             // regional, for Xo and Yo
  std::optional<NativePath> scriptFolder;  // where the scripts go, when they are to be written
};

// The request that checks the section a script run of env would use, from
// the input env reads (env.input, else env.inputText, else env.inputFile).
CheckRequest SectionCheckRequest(const ScriptEnvironment& env);

// Findings about the input file, in line order. Each names the line that
// causes it: the key's own line, or the section's line where the value is
// inherited or a default (line 1 for a section the file does not hold).
//
// Lines and keys: keys that no section uses (with the nearest known key),
// keys spelt in another case (a note: keys ignore case), keys given twice in
// a section, sections given twice, text after a section line's "]" (which the
// reader ignores), keys before the first section, lines that are neither
// section, key, comment nor blank, a Default that names no
// section of the file or the section itself (a note), values cut at 2,047
// bytes.
// Values: integers and regional numbers that do not read (with the value used
// instead), numbers whose "," or "." the decimal separator does not take,
// UCS-PS-Skala that does not read, and the text keys the scripts hand to the
// CAD program as numbers (heights, rotation, scales, the stamp's point) when
// it would not read them as that number.
// Sections: a requested section the file does not hold, scripts that would be
// refused as too large (on the line of the count), text heights not above 0,
// section names that make script file names no system takes (and, with
// scriptFolder, paths longer than this one takes), cell names with "?" as the
// labels run out, label texts replaced by generated ones (a note), drawing
// names of the SAVE script that several sheets share or that Windows does not
// take as file names, sheet formats that stop the SAVE script, and NrUrval
// names that match no cell or select nothing. Each finding names the scripts
// it concerns: those that read its key, or every one.
// Nothing is built or written. A file that cannot be read is one finding.
// A file that is not text (a NUL byte, or mostly control bytes) is one
// finding. Of each kind of finding the first kFindingsPerKind are listed,
// then one finding of that kind says how many more there are.
std::vector<Finding> CheckInput(const CheckRequest& request);

inline constexpr std::size_t kFindingsPerKind = 20;

// Findings (in any order) in line order, of each kind (the message's words
// outside its quotes and numbers, and the severity) the first perKind, then
// in place of the next "and N more like the one on line L, not listed".
// Findings on one line keep their order. Memory does not grow with the
// findings beyond a few thousand held at a time.
std::vector<Finding> CapFindings(std::vector<Finding> findings, std::size_t perKind);

// "warning" or "note".
const char* SeverityWord(Severity severity);

// Whether any finding is a warning (the command line's exit status).
bool AnyWarning(const std::vector<Finding>& findings);

// "FILE:LINE: warning: message" or "FILE:LINE: note: message"
std::string FindingLine(const std::string& file, const Finding& finding);

}  // namespace tessarin
