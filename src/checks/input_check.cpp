#include "checks/input_check.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "checks/checked_input.h"
#include "checks/finding_cap.h"
#include "checks/line_rules.h"
#include "checks/section_rules.h"
#include "uLib/file_io.h"

namespace tessarin {

namespace {

// Why bytes are no INI text, or nothing when they may be: a NUL byte, or
// control bytes (tab, line ends and form feed aside) making up more than a
// tenth of the file. Text has none of them; random bytes hold about 12 %.
std::optional<std::string> NotText(std::string_view bytes) {
  std::size_t control = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) return "it holds a NUL byte (byte " + std::to_string(i + 1) + ")";
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) ++control;
  }
  if (control * 10 <= bytes.size()) return std::nullopt;
  return std::to_string(control) + " of its " + std::to_string(bytes.size()) + " bytes are control characters";
}

}  // namespace

std::vector<Finding> CheckInput(const CheckRequest& request) {
  std::optional<std::string> read;
  if (!request.input) read = request.inputText ? request.inputText : ReadWholeFile(request.inputFile);
  const std::optional<std::string>& bytes = request.input ? request.input->bytes : read;
  if (!bytes) {
    return {{.line = 1, .message = "the file cannot be read, so every section takes its defaults"}};
  }
  // Random bytes would give a finding for nearly every line of them.
  if (std::optional<std::string> why = NotText(*bytes)) {
    return {{.line = 1, .message = "the file is not text: " + *why + "; nothing in it is read as meant"}};
  }
  FindingCap findings(kFindingsPerKind);
  const CheckedInput input(*bytes, request.decimalSeparator, request.input ? &request.input->ini : nullptr);
  CheckLines(request, input, findings);
  CheckSections(request, input, findings);
  return findings.Take();
}

CheckRequest SectionCheckRequest(const ScriptEnvironment& env) {
  CheckRequest request;
  request.inputFile = env.inputFile;
  if (!env.input) request.inputText = env.inputText;
  request.input = env.input;
  request.section = env.section;
  request.sectionGiven = true;
  request.decimalSeparator = env.decimalSeparator;
  return request;
}

const char* SeverityWord(Severity severity) { return severity == Severity::kNote ? "note" : "warning"; }

bool AnyWarning(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::kWarning; });
}

std::string FindingLine(const std::string& file, const Finding& finding) {
  return file + ":" + std::to_string(finding.line) + ": " + SeverityWord(finding.severity) + ": " + finding.message;
}

}  // namespace tessarin
