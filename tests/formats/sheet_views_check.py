"""Compares the neighbour marks and the drawing register of one section across
the save script, the DXF (read by ezdxf), the SVG picture, the GeoJSON index
and the register in both of its forms (read by Python's csv module).

Usage: /usr/bin/python3 sheet_views_check.py SAVE.scr DRAWING.dxf PICTURE.svg
           INDEX.geojson REGISTER_COMMA.csv REGISTER_SEMICOLON.csv BLOCK
Prints each disagreement and exits 1 when there is any; exit 3 without ezdxf.
"""
import csv
import json
import math
import sys

try:
    from ezdxf import recover
except ImportError:
    print("ezdxf is not installed", file=sys.stderr)
    sys.exit(3)

faults = []


def check(ok, what):
    if not ok:
        faults.append(what)


def script_sheets(path, block):
    """Per sheet: its number (the stamp's value), SAVEAS name and neighbour marks."""
    lines = open(path, "rb").read().decode("cp1252").split("\r\n")
    sheets = []
    for i, line in enumerate(lines):
        if line.startswith("; RUTA: "):
            sheets.append({"name": line[8:], "marks": []})
        elif line == "-INSERT " + block:
            point, _, _, rotation, value = lines[i + 1].split(" ", 4)
            x, y = point.split(",")
            sheets[-1]["marks"].append((float(x), float(y), float(rotation), value))
        elif line.startswith("-INSERT ") and sheets and "stamp" not in sheets[-1] and i > 0 \
                and lines[i - 1] == "UCS World":
            sheets[-1]["stamp"] = lines[i + 1].split(" ", 4)[4]
        elif line.startswith("SAVEAS  "):
            sheets[-1]["drawing"] = line[8:]
    return sheets


def main(scr, dxf, svg, geojson, comma, semicolon, block):
    sheets = script_sheets(scr, block)
    marks = sorted(m for s in sheets for m in s["marks"])
    check(marks, "the script inserts no neighbour mark")

    # The DXF: the same insertions, points, turns and values, in model space.
    doc, auditor = recover.readfile(dxf)
    check(not auditor.errors, "ezdxf's auditor: %s" % [e.message for e in auditor.errors])
    drawn = sorted((e.dxf.insert.x, e.dxf.insert.y, e.dxf.rotation % 360, e.attribs[0].dxf.text)
                   for e in doc.modelspace().query("INSERT") if e.dxf.name == block)
    check(len(drawn) == len(marks) and all(
        math.isclose(a[0], b[0]) and math.isclose(a[1], b[1]) and a[2] == b[2] and a[3] == b[3]
        for a, b in zip(drawn, marks)), "DXF marks %s, script %s" % (drawn, marks))

    # The SVG: each mark's value drawn once per mark.
    picture = open(svg, encoding="utf-8").read()
    for value in set(m[3] for m in marks):
        shown = picture.count(">%s</text>" % value)
        wanted = sum(1 for m in marks if m[3] == value)
        check(shown >= wanted, "SVG shows %r %d times, the script marks it %d times" % (value, shown, wanted))

    # The index: neighbours are sheets of the index that lie beside the sheet
    # on that side of the map (north is +y), with their numbers; null where
    # there is none.
    features = json.load(open(geojson, encoding="utf-8"))["features"]
    by_name = {f["properties"]["name"]: f["properties"] for f in features}
    box = {}
    for f in features:
        xs = [c[0] for c in f["geometry"]["coordinates"][0]]
        ys = [c[1] for c in f["geometry"]["coordinates"][0]]
        box[f["properties"]["name"]] = (min(xs), min(ys), max(xs), max(ys))

    def lies(side, a, b):
        """Whether box b shares the side of box a that faces that way."""
        (ax0, ay0, ax1, ay1), (bx0, by0, bx1, by1) = a, b
        if side in ("east", "west"):
            return (ay0, ay1) == (by0, by1) and (bx0 == ax1 if side == "east" else bx1 == ax0)
        return (ax0, ax1) == (bx0, bx1) and (by0 == ay1 if side == "north" else by1 == ay0)

    steps = ("north", "south", "east", "west")
    for f in features:
        p = f["properties"]
        check(all(len(k) <= 10 for k in p), "%s: a field name longer than a shapefile takes" % list(p))
        for side in steps:
            other = p[side]
            if other is None:
                check(p[side + "_nr"] is None, "%s: %s_nr without a neighbour" % (p["name"], side))
                check(not any(lies(side, box[p["name"]], box[q]) for q in box),
                      "%s: the sheet to its %s is not named" % (p["name"], side))
                continue
            q = by_name.get(other)
            check(q is not None, "%s: %s neighbour %s is no sheet of the index" % (p["name"], side, other))
            if q is not None:
                check(lies(side, box[p["name"]], box[other]),
                      "%s: %s neighbour %s does not lie to its %s" % (p["name"], side, other, side))
                check(p[side + "_nr"] == q["number"], "%s: %s_nr" % (p["name"], side))

    # The register, in both forms, against the script and the index.
    with open(comma, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.DictReader(f))
    with open(semicolon, newline="", encoding="utf-8-sig") as f:
        semi = list(csv.DictReader(f, delimiter=";"))
    check(open(comma, "rb").read(3) == b"\xef\xbb\xbf", "the register has no byte-order mark")
    check([r["drawing"] for r in rows] == [s["drawing"] for s in sheets], "register drawings differ from SAVEAS")
    check([r["number"] for r in rows] == [s["stamp"] for s in sheets], "register numbers differ from the stamps")
    check([r["page"] for r in rows] == [str(i + 1) for i in range(len(sheets))], "register pages")
    # A spreadsheet told to part fields at ";" and "," alike (LibreOffice
    # offers both) still finds each field where it is: every "," is quoted.
    header = None
    for line in open(semicolon, encoding="utf-8-sig").read().split("\r\n")[:-1]:
        fields, quoted, field = [], False, ""
        for c in line:
            if c == '"':
                quoted = not quoted
            elif c in ";," and not quoted:
                fields.append(field)
                field = ""
                continue
            field += c
        fields.append(field)
        header = header or len(fields)
        check(len(fields) == header, "parted at ';' and ',' the row %r has %d fields" % (line, len(fields)))
    for r, s in zip(semi, rows):
        for key in s:
            wanted = s[key].replace(".", ",") if key in ("x_min", "y_min", "x_max", "y_max") else s[key]
            check(r[key] == wanted, "the ';' register's %s %r, the ',' one's %r" % (key, r[key], s[key]))
    for r, f in zip(rows, features):
        p = f["properties"]
        xs = [c[0] for c in f["geometry"]["coordinates"][0]]
        ys = [c[1] for c in f["geometry"]["coordinates"][0]]
        check([float(r[k]) for k in ("x_min", "y_min", "x_max", "y_max")] == [min(xs), min(ys), max(xs), max(ys)],
              "%s: the register's outline differs from the index's" % p["name"])
        for side in steps:
            check(r[side] == (p[side + "_nr"] or ""), "%s: register %s %r, index %r" % (p["name"], side, r[side],
                                                                                     p[side + "_nr"]))
        # Each mark of the sheet faces the side the register names its value on.
        sheet = next(s for s in sheets if s["name"] == p["name"])
        check(sorted(m[3] for m in sheet["marks"]) == sorted(r[side] for side in steps if r[side]),
              "%s: marks %s, register neighbours" % (p["name"], [m[3] for m in sheet["marks"]]))
        facing = {0: "east", 90: "north", 180: "west", 270: "south"}
        for m in sheet["marks"]:
            side = facing.get(int(m[2]) % 360)
            check(side is not None and r[side] == m[3],
                  "%s: the mark %r faces %s, where the register names %r" % (p["name"], m[3], side,
                                                                             side and r[side]))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main(*sys.argv[1:8])
