// Any bytes as an input file, looked into by the check, for the whole file or
// for one of its sections: every finding names a line of the file and says
// something; nothing is built or written. Grids are kept to 64 cells, as the
// check goes through cells and label texts that grow with them, and lines to
// 40 bytes before their "=".
#include <algorithm>
#include <cstdint>
#include <string>

#include "checks/input_check.h"
#include "settings/ini_file.h"
#include "settings/section_settings.h"
#include "uLib/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // A key the check does not know is measured against every key it knows,
  // in time that grows with its length: long keys add no paths.
  for (std::size_t at = 0, keyLength = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    keyLength = c == '\n' || c == '\r' || c == '=' ? 0 : keyLength + 1;
    if (keyLength > 40) return 0;
  }
  const IniFile ini(bytes);
  std::vector<std::string> sections = ini.Sections();
  for (const std::string& section : sections) {
    try {
      // The counts read the same with either decimal separator.
      const SectionSettings s = LoadSectionValues(ini, section, '.');
      if ((static_cast<long long>(s.Xn) + 1) * (static_cast<long long>(s.Yn) + 1) > 64) return 0;
    } catch (const Error&) {
    }
  }
  // A carriage return alone ends a line too.
  const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n') +
                                                     std::count(bytes.begin(), bytes.end(), '\r')) +
                            1;
  CheckRequest request;
  request.inputText = bytes;
  request.decimalSeparator = size % 2 ? ',' : '.';
  // The whole file, or one section of it, by the input's length.
  if (!sections.empty() && size % 4 >= 2) {
    request.section = sections[size % sections.size()];
    request.sectionGiven = true;
  }
  {
    std::size_t last = 1;
    for (const Finding& f : CheckInput(request)) {
      // In line order, on a line of the file, with a message.
      if (f.line < last || f.line > lines || f.message.empty()) __builtin_trap();
      last = f.line;
    }
  }
  return 0;
}
