// Any bytes as a script file: read back into a drawing, then drawn as SVG.
// An error must name a line; whatever is read must give a well-formed picture.
#include <cstdint>
#include <string>

#include "fixtures/xml_check.h"
#include "preview/script_reader.h"
#include "preview/svg_writer.h"
#include "uLib/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Drawing drawing;
  try {
    ReadScript(bytes, "fuzz.scr", drawing);
  } catch (const Error& e) {
    if (std::string(e.what()).rfind("fuzz.scr:", 0) != 0) __builtin_trap();
  }
  try {
    std::string svg = SvgText(drawing, "fuzz");
    if (!testing::XmlProblem(svg).empty()) __builtin_trap();
  } catch (const Error&) {
    // a drawing that reaches beyond the range of numbers
  }
  return 0;
}
