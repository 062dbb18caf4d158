#include "scripts/script_frame.h"

#include "uLib/error.h"
#include "uLib/file_io.h"

namespace tessarin {

void CheckScriptSize(std::uint64_t) { throw Error("script frame not built yet"); }
std::string ScriptFileName(const std::string&, const std::string&, std::string_view, const DateTime&) {
  throw Error("script frame not built yet");
}
void ScriptHeader(ScriptLines&, const std::string&, const ScriptEnvironment&) {
  throw Error("script frame not built yet");
}
std::string LayerLine(std::string_view layer) { return "-layer M " + std::string(layer) + " "; }
void OutputScript(const Script&, const std::function<void(const ScriptLines&)>&) {
  throw Error("script frame not built yet");
}

}  // namespace tessarin
