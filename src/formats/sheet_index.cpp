#include "formats/sheet_index.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "formats/text_out.h"
#include "scripts/generators.h"
#include "scripts/wrapped_product.h"
#include "settings/section_settings.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"
#include "uLib/file_io.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

// A code page 1252 text as a JSON string.
void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  // Bytes, whatever the signedness of char: 0x80 and above are letters of
  // the code page, which JSON takes as UTF-8.
  bool plain = true;
  for (const unsigned char c : text) plain = plain && c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
  if (plain) {
    out.append(text);
    out.push_back('"');
    return;
  }
  for (char ch : Cp1252ToUtf8(text)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out.append("\\u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

void AppendCoordinate(std::string& out, double v) {
  if (!std::isfinite(v)) throw Error("The grid reaches too far to be written as GeoJSON");
  char tmp[kNumberRoom];
  out.append(tmp, NumberTo(tmp, v));
}

}  // namespace

std::optional<int> EpsgCode(std::string_view crs) {
  if (crs.size() < 6 || crs.size() > 11) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i) {
    char c = crs[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != "EPSG"[i]) return std::nullopt;
  }
  if (crs[4] != ':') return std::nullopt;
  int code = 0;
  for (char c : crs.substr(5)) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  return code;
}

void WriteSheetIndex(const ScriptEnvironment& env, const std::string& crs, const std::string& path) {
  SectionSettings s;
  LoadScriptSettings(ScriptKind::kSave, s, env);
  const ExtendedPrecision precision;

  // Every text is made before the file is begun, so a failing format leaves
  // any file there untouched.
  std::string json;
  // Room for every sheet at once: growing the text step by step copied it
  // over and over.
  std::size_t sheets = 0;
  VisitSheets(s, [&sheets](std::int32_t, std::int32_t) { ++sheets; });
  json.reserve(1024 + sheets * (400 + 6 * (s.PrefixC.size() + 2) + s.NrPrefix.size() + s.NrSuffix.size() +
                                s.DwgPrefix.size() + s.DwgSuffix.size()));
  json += "{\"type\":\"FeatureCollection\",\"name\":";
  AppendJsonString(json, env.section);
  if (!crs.empty()) {
    const std::optional<int> code = EpsgCode(crs);
    if (!code) throw Error("--crs wants EPSG:N, not '" + crs + "'");
    json += ",\"crs\":{\"type\":\"name\",\"properties\":{\"name\":\"urn:ogc:def:crs:EPSG::" + std::to_string(*code) +
            "\"}}";
  }
  json += ",\"features\":[";
  // The grid line x(i) or y(j), as the scripts compute it.
  auto lineAt = [](double origin, std::int32_t index, std::int32_t size) {
    return RoundToDouble(static_cast<long double>(origin) + WrappedProduct(index, size));
  };
  auto neighbour = [&s](std::int32_t c, std::int32_t r) {
    return c < 0 || r < 0 || c >= s.Xn || r >= s.Yn ? std::string() : CellName(s, s.PrefixC, c, r);
  };
  std::int64_t page = 0;
  VisitSheets(s, [&](std::int32_t c, std::int32_t r) {
    const std::string name = CellName(s, s.PrefixC, c, r);
    // The number first, as the script formats it first.
    const std::string number = SheetNumberText(s, name);
    const std::string drawing = SheetDrawingName(s, name);
    json += page == 0 ? "\n" : ",\n";
    json += "{\"type\":\"Feature\",\"properties\":{\"name\":";
    AppendJsonString(json, name);
    json += ",\"drawing\":";
    AppendJsonString(json, drawing);
    json += ",\"number\":";
    AppendJsonString(json, number);
    json += ",\"page\":" + std::to_string(++page) + ",\"row\":" + std::to_string(std::int64_t{r} + 1) +
            ",\"col\":" + std::to_string(std::int64_t{c} + 1);
    const std::pair<const char*, std::string> sides[] = {{"north", neighbour(c, r + 1)},
                                                         {"south", neighbour(c, r - 1)},
                                                         {"east", neighbour(c + 1, r)},
                                                         {"west", neighbour(c - 1, r)}};
    for (const auto& [side, value] : sides) {
      json += ",\"";
      json += side;
      json += "\":";
      AppendJsonString(json, value);
    }
    // The outline counter-clockwise, whichever way the cell size points.
    double x0 = lineAt(s.Xo, c, s.Xd), x1 = lineAt(s.Xo, c + 1, s.Xd);
    double y0 = lineAt(s.Yo, r, s.Yd), y1 = lineAt(s.Yo, r + 1, s.Yd);
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    json += "},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
    const double ring[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 5; ++k) {
      json += k == 0 ? "[" : ",[";
      AppendCoordinate(json, ring[k][0]);
      json += ',';
      AppendCoordinate(json, ring[k][1]);
      json += ']';
    }
    json += "]]}}";
  });
  json += "\n]}\n";
  WriteFileAtomically(path, json, Durability::kUnsynced);
}

}  // namespace tessarin
