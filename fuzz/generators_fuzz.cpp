// Every generator on a fuzzed input file: errors are fine, crashes and
// undefined behaviour are not. Grids are kept small so runs stay fast.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fixtures/script_env.h"
#include "fuzz_limits.h"
#include "scripts/generators.h"
#include "scripts/sheet_format.h"
#include "settings/ini_file.h"
#include "settings/section_settings.h"
#include "uLib/error.h"
#include "uLib/file_io.h"

namespace {

long long Magnitude(std::int32_t v) { return v < 0 ? -static_cast<long long>(v) : v; }

bool SmallEnough(const tessarin::SectionSettings& s) {
  long long cells = (Magnitude(s.Xn) + 1) * (Magnitude(s.Yn) + 1);
  if (cells > 400) return false;
  // Sheet numbers and drawing names padded to a width the size check allows
  // would still be too slow for a fuzz run.
  if (tessarin::FormattedCellLength(s.NrFormat, 64) + tessarin::FormattedCellLength(s.DwgFormat, 64) > 100000) {
    return false;
  }
  if (s.Xs == 0 || s.Ys == 0) return true;
  long long crosses = (Magnitude(s.Xd) / Magnitude(s.Xs) + 2) * (Magnitude(s.Yd) / Magnitude(s.Ys) + 2);
  return cells * crosses < 20000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  static const std::string path = "/tmp/tessarin-fuzz-gen-" + std::to_string(getpid()) + ".ini";
  std::string bytes = "[F]\n" + std::string(reinterpret_cast<const char*>(data), size);
  if (HasHugeCounts(IniFile(bytes))) return 0;
  WriteFileAtomically(path, bytes);
  SectionSettings probe;
  try {
    probe = LoadSectionSettings(path, "F", '.');
  } catch (const Error&) {
    return 0;
  }
  if (!SmallEnough(probe)) return 0;
  ScriptEnvironment env = testing::TestEnvironment(path, "F");
  for (int kind = 0; kind < 4; ++kind) {
    SectionSettings settings;
    try {
      std::optional<Script> script;
      script = MakeScript(static_cast<ScriptKind>(kind), settings, env);
      if (script && script->Sink().Count() == 0) std::abort();
    } catch (const Error&) {
    }
  }
  return 0;
}
