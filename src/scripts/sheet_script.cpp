#include "scripts/generators.h"
#include "uLib/error.h"

namespace tessarin {

Script BuildSheetScript(SectionSettings&, const ScriptEnvironment&, bool) {
  throw Error("sheet script not built yet");
}

}  // namespace tessarin
