"""Compares the neighbour marks and the drawing register of one section across
the save script, the DXF (read by ezdxf), the SVG picture, the GeoJSON index
and the register in both of its forms (read by Python's csv module).

Usage: /usr/bin/python3 sheet_views_check.py SAVE.scr DRAWING.dxf PICTURE.svg
           INDEX.geojson REGISTER_COMMA.csv REGISTER_SEMICOLON.csv BLOCK [all]
With "all", each mark's value is clear of every other insertion's values, not
only of those of an insertion at the mark's point.
Prints each disagreement and exits 1 when there is any; exit 3 without ezdxf.
"""
import csv
import json
import math
import re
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


def text_box(e):
    """The corners of what a TEXT or ATTRIB covers: its height for the
    capitals and accents, 0.35 of it for descenders, a character as wide as
    high, placed by its horizontal justification and turned with it."""
    h = e.dxf.height
    width = len(e.dxf.text) * h
    halign = e.dxf.get("halign", 0)
    at = e.dxf.align_point if halign else e.dxf.insert
    left = {0: 0, 1: -width / 2, 2: -width}.get(halign, 0)
    valign = e.dxf.get("valign", 0) if e.dxftype() == "TEXT" else 0
    base = {0: 0, 1: 0.35 * h, 2: -h / 2, 3: -h}.get(valign, 0)
    r = math.radians(e.dxf.get("rotation", 0))
    corners = [(left, base - 0.35 * h), (left + width, base - 0.35 * h), (left + width, base + h), (left, base + h)]
    return [(at.x + x * math.cos(r) - y * math.sin(r), at.y + x * math.sin(r) + y * math.cos(r)) for x, y in corners]


def overlap(a, b):
    """Whether two convex polygons share more than an edge (separating axes)."""
    for poly in (a, b):
        for i in range(len(poly)):
            (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % len(poly)]
            nx, ny = y0 - y1, x1 - x0
            pa = [nx * x + ny * y for x, y in a]
            pb = [nx * x + ny * y for x, y in b]
            slack = 1e-9 * max(1.0, max(abs(v) for v in pa + pb))
            if max(pa) <= min(pb) + slack or max(pb) <= min(pa) + slack:
                return False
    return True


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


def main(scr, dxf, svg, geojson, comma, semicolon, block, clear_of="point"):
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

    # Each mark's value in the DXF: turned with its mark, inside the sheet that
    # inserts it, clear of the sheets' labels, the values of a cross at the
    # mark's point (of every cross with "all") and the other marks' values.
    outlines = {}
    for f in json.load(open(geojson, encoding="utf-8"))["features"]:
        ring = f["geometry"]["coordinates"][0]
        outlines[f["properties"]["name"]] = (min(c[0] for c in ring), min(c[1] for c in ring),
                                             max(c[0] for c in ring), max(c[1] for c in ring))
    owner = {}
    for s in sheets:
        for m in s["marks"]:
            owner[m] = s["name"]
    mark_boxes, other_boxes = [], []
    at_marks = set((round(m[0], 6), round(m[1], 6)) for m in marks)
    for e in doc.modelspace().query("INSERT"):
        for a in e.attribs:
            box = text_box(a)
            if e.dxf.name != block:
                # A cross standing where a mark does.
                if clear_of == "all" or (round(e.dxf.insert.x, 6), round(e.dxf.insert.y, 6)) in at_marks:
                    other_boxes.append((box, a.dxf.text))
                continue
            key = (e.dxf.insert.x, e.dxf.insert.y, e.dxf.rotation % 360, a.dxf.text)
            mine = next((v for k, v in owner.items() if math.isclose(k[0], key[0]) and math.isclose(k[1], key[1])
                         and k[2] == key[2] and k[3] == key[3]), None)
            check(a.dxf.rotation % 360 == e.dxf.rotation % 360,
                  "the value %r is not turned with its mark (%s, %s)" % (a.dxf.text, a.dxf.rotation, e.dxf.rotation))
            if mine is not None:
                x0, y0, x1, y1 = outlines[mine]
                check(all(x0 < x < x1 and y0 < y < y1 for x, y in box),
                      "the mark of %s with %r reaches out of its sheet: %s" % (mine, a.dxf.text, box))
            mark_boxes.append((box, "%s's mark %r" % (mine, a.dxf.text)))
    # The sheets' own labels; the scripts' texts (a cell's name across it) are
    # the drawing's, which a mark lies on as the user's block would.
    for t in doc.modelspace().query("TEXT"):
        if t.dxf.layer == "TESSARIN-SHEETS":
            other_boxes.append((text_box(t), t.dxf.text))
    for i, (box, what) in enumerate(mark_boxes):
        for other, text in other_boxes + mark_boxes[i + 1:]:
            check(not overlap(box, other), "%s overlaps %r" % (what, text))

    # The SVG: each mark's value drawn once per mark, turned with its mark.
    picture = open(svg, encoding="utf-8").read()
    for value in set(m[3] for m in marks):
        shown = picture.count(">%s</text>" % value)
        wanted = sum(1 for m in marks if m[3] == value)
        check(shown >= wanted, "SVG shows %r %d times, the script marks it %d times" % (value, shown, wanted))
    for turn in (90, 180, 270):
        wanted = sum(1 for m in marks if m[2] == turn)
        uses = len(re.findall(r'<use href="#a\d+"[^>]* rotate\(%d\)' % turn, picture))
        texts = len(re.findall(r'<text transform="[^"]* rotate\(-%d\)[^>]*>[^<]*</text>' % turn, picture))
        check(uses == wanted and texts == wanted,
              "SVG turns %d marks and %d values by %d, the script %d marks" % (uses, texts, turn, wanted))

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
    main(*sys.argv[1:9])
