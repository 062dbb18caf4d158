#include "formats/sheet_index.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/text_out.h"
#include "scripts/generators.h"
#include "scripts/sheet_plan.h"
#include "settings/section_settings.h"
#include "uLib/cp1252.h"
#include "uLib/error.h"
#include "uLib/extended_precision.h"
#include "uLib/file_io.h"
#include "uLib/number_text.h"

namespace tessarin {

namespace {

// The order the neighbours are listed in.
constexpr Side kMapOrder[] = {Side::kNorth, Side::kSouth, Side::kEast, Side::kWest};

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

void AppendJsonNumber(std::string& out, double v) {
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

void WriteSheetIndex(const ScriptEnvironment& env, const std::string& crs, const NativePath& path,
                     const SheetEntities& entities) {
  SectionSettings s;
  LoadScriptSettings(ScriptKind::kSave, s, env);
  const ExtendedPrecision precision;

  const SheetPlan plan(s);

  // Every text is made before the file is begun, so a failing format leaves
  // any file there untouched.
  const std::vector<PlannedSheet> sheets = plan.Sheets();
  std::string json;
  // Room for every sheet at once: growing the text step by step copied it
  // over and over.
  json.reserve(1024 + sheets.size() * (500 + 10 * (s.PrefixC.size() + 2) + 5 * (s.NrPrefix.size() + s.NrSuffix.size()) +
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
  std::int64_t page = 0;
  for (const PlannedSheet& sheet : sheets) {
    json += page == 0 ? "\n" : ",\n";
    json += "{\"type\":\"Feature\",\"properties\":{\"name\":";
    AppendJsonString(json, sheet.name);
    json += ",\"drawing\":";
    AppendJsonString(json, sheet.drawing);
    json += ",\"number\":";
    AppendJsonString(json, sheet.number);
    json += ",\"page\":" + std::to_string(++page) + ",\"row\":" + std::to_string(std::int64_t{sheet.cell.row} + 1) +
            ",\"col\":" + std::to_string(std::int64_t{sheet.cell.column} + 1);
    if (entities) json += ",\"entities\":" + std::to_string(entities(sheet.cell));
    // The neighbours that are sheets of the index, by where they lie: their
    // names, then their numbers; null where there is none.
    for (bool numbers : {false, true}) {
      for (Side side : kMapOrder) {
        const std::optional<SheetCell>& other = sheet.neighbours[static_cast<std::size_t>(side)];
        json += ",\"";
        json += SideName(side);
        // A shapefile's field names have at most 10 characters.
        json += numbers ? "_nr\":" : "\":";
        if (!other) {
          json += "null";
          continue;
        }
        const std::string name = plan.Name(*other);
        AppendJsonString(json, numbers ? plan.NumberText(name) : name);
      }
    }
    const SheetOutline& o = sheet.outline;
    json += "},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
    // Counter-clockwise.
    const double ring[5][2] = {
        {o.xMin, o.yMin}, {o.xMax, o.yMin}, {o.xMax, o.yMax}, {o.xMin, o.yMax}, {o.xMin, o.yMin}};
    for (int k = 0; k < 5; ++k) {
      json += k == 0 ? "[" : ",[";
      AppendJsonNumber(json, ring[k][0]);
      json += ',';
      AppendJsonNumber(json, ring[k][1]);
      json += ']';
    }
    json += "]]}}";
  }
  json += "\n]}\n";
  WriteFileAtomically(path, json, Durability::kUnsynced);
}

namespace {

// One CSV field, quoted when it holds the separator, a quote or a line end;
// in a ";" register a "," too, so that a spreadsheet told to part fields at
// both (LibreOffice's import offers it) keeps "1650,5" whole.
void AppendCsvField(std::string& out, std::string_view utf8, char separator) {
  const std::string quoted =
      separator == ';' ? std::string{';', ',', '"', '\r', '\n'} : std::string{separator, '"', '\r', '\n'};
  if (utf8.find_first_of(quoted) == std::string_view::npos) {
    out.append(utf8);
    return;
  }
  out.push_back('"');
  for (char c : utf8) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

void WriteDrawingRegister(const ScriptEnvironment& env, const NativePath& path, const SheetEntities& entities) {
  SectionSettings s;
  LoadScriptSettings(ScriptKind::kSave, s, env);
  const ExtendedPrecision precision;
  const SheetPlan plan(s);
  // Every text is made before the file is begun, so a failing format leaves
  // any file there untouched.
  const std::vector<PlannedSheet> sheets = plan.Sheets();
  const bool decimalComma = env.decimalSeparator == ',';
  const char separator = decimalComma ? ';' : ',';
  std::string csv = "\xEF\xBB\xBF";
  csv.reserve(256 + sheets.size() * (120 + 6 * (s.NrPrefix.size() + s.NrSuffix.size() + s.PrefixC.size() + 2) +
                                     s.DwgPrefix.size() + s.DwgSuffix.size()));
  auto field = [&](std::string_view utf8, bool first = false) {
    if (!first) csv.push_back(separator);
    AppendCsvField(csv, utf8, separator);
  };
  auto text = [&](const std::string& cp1252) { field(Cp1252ToUtf8(cp1252)); };
  auto number = [&](double v) {
    std::string n;
    AppendJsonNumber(n, v);
    if (decimalComma) std::replace(n.begin(), n.end(), '.', ',');
    field(n);
  };
  bool first = true;
  for (const char* name : {"page", "number", "drawing", "name", "row", "col", "x_min", "y_min", "x_max", "y_max",
                           "north", "south", "east", "west"}) {
    field(name, first);
    first = false;
  }
  if (entities) field("entities");
  csv += "\r\n";
  std::int64_t page = 0;
  for (const PlannedSheet& sheet : sheets) {
    field(std::to_string(++page), true);
    text(sheet.number);
    text(sheet.drawing);
    text(sheet.name);
    field(std::to_string(std::int64_t{sheet.cell.row} + 1));
    field(std::to_string(std::int64_t{sheet.cell.column} + 1));
    for (double v : {sheet.outline.xMin, sheet.outline.yMin, sheet.outline.xMax, sheet.outline.yMax}) number(v);
    for (Side side : kMapOrder) {
      const std::optional<SheetCell>& other = sheet.neighbours[static_cast<std::size_t>(side)];
      text(other ? plan.NumberText(plan.Name(*other)) : std::string());
    }
    if (entities) field(std::to_string(entities(sheet.cell)));
    csv += "\r\n";
  }
  WriteFileAtomically(path, csv, Durability::kUnsynced);
}

}  // namespace tessarin
