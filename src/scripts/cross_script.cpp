#include "scripts/generators.h"
#include "uLib/error.h"

namespace tessarin {

std::optional<Script> BuildCrossScript(SectionSettings&, const ScriptEnvironment&) {
  throw Error("cross script not built yet");
}

}  // namespace tessarin
