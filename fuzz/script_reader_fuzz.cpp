// Any bytes as a script file: read back into a drawing, then drawn as SVG.
// An error must name a line; whatever is read must give a well-formed picture.
// The same bytes handed over in pieces straight to the picture, as a script
// being built is, must read the same and draw the same picture; and so must
// the reading without the short cuts for the lines of a cross.
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/script_reader.h"
#include "fixtures/xml_check.h"
#include "formats/svg_writer.h"
#include "uLib/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Drawing drawing;
  std::string error;
  try {
    ReadScript(bytes, "fuzz.scr", drawing);
  } catch (const Error& e) {
    error = e.what();
    if (error.rfind("fuzz.scr:", 0) != 0) __builtin_trap();
  }

  Drawing general;
  std::string generalError;
  try {
    DrawingKeeper keeper(general);
    ScriptReader reader("fuzz.scr", keeper);
    reader.ReadWithoutShortCuts();
    reader.Feed(bytes);
    reader.Finish();
  } catch (const Error& e) {
    generalError = e.what();
  }
  if (generalError != error) __builtin_trap();

  SvgPicture picture;
  std::string pieceError;
  try {
    ScriptReader reader("fuzz.scr", picture);
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 13;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      // As a generator hands pieces over: each one's bytes are gone once it is read.
      const std::string_view from = std::string_view(bytes).substr(at, piece);
      std::vector<char> copy(from.begin(), from.end());
      reader.Feed(std::string_view(copy.data(), copy.size()));
    }
    reader.Finish();
  } catch (const Error& e) {
    pieceError = e.what();
  }
  if (pieceError != error) __builtin_trap();

  std::string svg;
  try {
    svg = SvgText(drawing, "fuzz");
    if (!testing::XmlProblem(svg).empty()) __builtin_trap();
    if (SvgText(general, "fuzz") != svg) __builtin_trap();
  } catch (const Error&) {
    // a drawing that reaches beyond the range of numbers
    return 0;
  }
  if (error.empty()) {
    std::string streamed;
    picture.Write("fuzz", [&streamed](std::string_view s) { streamed.append(s); });
    if (streamed != svg) __builtin_trap();
  }
  return 0;
}
