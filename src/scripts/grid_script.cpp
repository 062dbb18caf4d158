#include "scripts/generators.h"
#include "uLib/error.h"

namespace tessarin {

Script BuildGridScript(SectionSettings&, const ScriptEnvironment&) { throw Error("grid script not built yet"); }

}  // namespace tessarin
