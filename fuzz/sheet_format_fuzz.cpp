// The sheet-number format routine on any format text and cell name.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scripts/sheet_format.h"
#include "uLib/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t split = all.find('\n');
  std::string_view format = all.substr(0, split);
  std::string_view name = split == std::string_view::npos ? "R36" : all.substr(split + 1);
  // Widths are bounded by the sheet script's size check, which counts the
  // text beforehand; here, as there, a huge one is not made.
  const std::uint64_t length = tessarin::FormattedCellLength(format, name.size());
  if (length > (1u << 20)) return 0;
  try {
    std::string out = tessarin::FormatCellName(format, name);
    if (out.size() != length) std::abort();
  } catch (const tessarin::Error& e) {
    std::string_view message = e.Message();
    if (message.rfind("Format '", 0) != 0 && message.rfind("No argument for format '", 0) != 0) std::abort();
  }
  return 0;
}
