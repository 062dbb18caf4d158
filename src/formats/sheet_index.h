#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "scripts/script_frame.h"
#include "scripts/sheet_plan.h"

namespace tessarin {

// The sheet index of a section as GeoJSON, for map tools that print a series
// of sheets (a QGIS atlas, an ArcGIS map series): one polygon, the cell's
// outline in the drawing's own coordinates, for each cell the sheet save
// script visits, in its order, with the properties
//   name     the cell's name
//   drawing  the name SAVEAS gives the sheet (DwgPrefix, DwgFormat, DwgSuffix)
//   number   the stamp's sheet number (NrPrefix, NrFormat, NrSuffix)
//   page     the visiting order, from 1
//   row, col the cell's row and column, from 1 (the grid's first: bottom
//            row and left column where Yd and Xd are above zero)
//   north, south, east, west  the names of the neighbouring cells that are
//            sheets too, by where they lie on the map (north is +y); null
//            where there is none
//   north_nr, south_nr, east_nr, west_nr  their sheet numbers, or null
// Every name fits a shapefile's 10 characters, so GDAL keeps them.
// Texts are UTF-8. GeoJSON itself knows only longitude and latitude; crs,
// when given as "EPSG:N", is named in the older "crs" member that GDAL and
// QGIS read, and without it the file has none.
//
// The section is loaded as the sheet save script loads it, with its checks,
// and a sheet number or drawing name format that fails raises the script's
// own error before anything is written. The file is written safely (a
// temporary file renamed over path): "Cannot create file PATH" when it
// cannot be.
//
// With entities (the user's drawing given), each sheet carries the count of
// the drawing's counted entities in it as the property "entities".
using SheetEntities = std::function<std::uint64_t(SheetCell)>;
void WriteSheetIndex(const ScriptEnvironment& env, const std::string& crs, const NativePath& path,
                     const SheetEntities& entities = {});

// The drawing register of a section as CSV: a header row, then one row per
// sheet the save script visits, in its order:
//   page, number, drawing, name, row, col, x_min, y_min, x_max, y_max,
//   north, south, east, west (the neighbours' sheet numbers by where they
//   lie on the map, as in the index; empty where the neighbouring cell is
//   no sheet of the script).
// UTF-8 with a byte-order mark (so that Excel reads "Å" right), CRLF line
// ends and quoting as RFC 4180. Fields are parted by ",", or by ";" with the
// numbers written with a decimal comma when env's decimal separator is ","; a
// field holding a "," is quoted there too.
// Loaded, checked and written as WriteSheetIndex; with entities a last
// column "entities" holds each sheet's count of the drawing's entities.
void WriteDrawingRegister(const ScriptEnvironment& env, const NativePath& path, const SheetEntities& entities = {});

// The EPSG code of "EPSG:N" (N of 1 to 6 digits, "epsg" in any case); nullopt
// for anything else.
std::optional<int> EpsgCode(std::string_view crs);

}  // namespace tessarin
