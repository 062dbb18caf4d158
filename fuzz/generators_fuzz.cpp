// A generator on a fuzzed input file: errors are fine, crashes and
// undefined behaviour are not. Grids, crosses and sheet names are kept small
// so that a run does thousands of inputs a second: the work of every script
// grows with them, and large ones add no new paths.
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
  if (cells > 64) return false;
  // Sheet numbers and drawing names padded to a width the size check allows.
  if (tessarin::FormattedCellLength(s.NrFormat, 64) + tessarin::FormattedCellLength(s.DwgFormat, 64) > 256) {
    return false;
  }
  if (s.Xs == 0 || s.Ys == 0) return true;
  long long crosses = (Magnitude(s.Xd) / Magnitude(s.Xs) + 2) * (Magnitude(s.Yd) / Magnitude(s.Ys) + 2);
  return cells * crosses < 1000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  // In memory where the system has a folder for that: a file system with a
  // journal makes every write cost more than the scripts.
  static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/tessarin-fuzz-gen-" + std::to_string(getpid()) + ".ini";
  std::string bytes = "[F]\n" + std::string(reinterpret_cast<const char*>(data), size);
  const IniFile ini(bytes);
  SectionSettings probe;
  try {
    probe = LoadSectionSettings(ini, "F", '.', fuzz::CountCap(64));
  } catch (const Error&) {
    return 0;
  } catch (const fuzz::PassOver&) {
    return 0;
  }
  if (!SmallEnough(probe)) return 0;
  // The generators read the input file themselves; a synced write would cost
  // more than the rest of the run.
  WriteFileAtomically(path, bytes, Durability::kUnsynced);
  ScriptEnvironment env = testing::TestEnvironment(path, "F");
  // One generator an input, chosen by its length, so an input file stays
  // the file it is and every generator meets every shape of it.
  const auto kind = static_cast<ScriptKind>(size % 4);
  SectionSettings settings;
  try {
    std::optional<Script> script = MakeScript(kind, settings, env);
    if (script && script->Sink().Count() == 0) std::abort();
  } catch (const Error&) {
  }
  return 0;
}
