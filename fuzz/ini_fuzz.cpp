// Any bytes as an input file: list its sections and load each of the first few.
// Built twice: ini keeps column and row counts to kCountCap so that it runs
// fast; ini_large_counts lets them reach 999,999, where loading completes
// label texts that long.
#include <cstdint>
#include <string>

#include "fuzz_limits.h"
#include "settings/ini_file.h"
#include "settings/section_settings.h"
#include "uLib/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  IniFile ini(bytes);
  std::vector<std::string> sections = ini.Sections();
  sections.push_back("no such section");
  sections.push_back("");
  for (std::size_t i = 0; i < sections.size() && i < 4; ++i) {
    SectionSettings settings;
    try {
      settings = LoadSectionSettings(ini, sections[i], i % 2 ? ',' : '.', fuzz::CountCap());
    } catch (const Error&) {
      continue;  // a number beyond the double range
    } catch (const fuzz::PassOver&) {
      continue;
    }
    SettingsListing(settings);
    if (settings.Xn > 0 && settings.Yn > 0) {
      CellName(settings, settings.PrefixC, settings.Xn - 1, settings.Yn - 1);
      CellName(settings, settings.PrefixC, 0, 0);
    }
    (void)ini.Value(sections[i], "Xo");
  }
  return 0;
}
