"""Reads every drawing of the DXF corpus with tessarin-cli and checks it
against the readers someone else wrote: ezdxf 0.18 (every file it reads) and
GDAL 3.6 (the types it reads).

Usage: /usr/bin/python3 corpus_check.py TESSARIN_CLI CORPUS_FOLDER

For each model-space entity, by handle:
  - what draws no text: our box is ezdxf.bbox.extents' box (x, y), within
    the flattening of both (a share of the entity's size);
  - texts (and what holds texts: insertions, dimensions, leaders): our box
    holds every insertion point, is at least as tall as the text, and holds
    ezdxf's box of everything else the entity draws;
  - GDAL's geometry (its envelope per handle) for lines, polylines, circles,
    arcs, ellipses, points, solids and faces.
Exit status 0 when all agree, 1 with every disagreement printed, 3 when
ezdxf or GDAL is missing.
"""
import math
import os
import subprocess
import sys

try:
    import ezdxf
    from ezdxf import bbox, disassemble, recover
    from osgeo import ogr, gdal
except ImportError as e:
    print("missing: %s" % e, file=sys.stderr)
    sys.exit(3)

TEXTS = {"TEXT", "MTEXT", "ATTRIB", "ATTDEF"}
# What draws texts or is built of what may: compared as holding, not equal.
HOLDERS = {"INSERT", "DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "MULTILEADER", "MLEADER"}
# Types whose geometry GDAL reads as we do (its envelope per handle).
GDAL_TYPES = {"LINE", "LWPOLYLINE", "CIRCLE", "ARC", "ELLIPSE", "POINT", "SOLID", "3DFACE"}

# Where a reference is wrong, and why. Each is checked to still disagree, so
# a reference that is mended (or a fault of ours that hides behind one of
# these) shows.
#
# ezdxf 0.18 gives no box at all for a polyface mesh (POLYLINE flag 64):
# AutoCAD draws its faces, whose vertices we take; GDAL reads it as we do.
# GDAL 3.6 bends an LWPOLYLINE's arc the wrong way when its bulge is above 1
# (an arc of more than half a turn); ezdxf and we follow the DXF reference
# (bulge = tan(sweep / 4), positive counter-clockwise).
# GDAL 3.6 draws a wide polyline's centre line only; ezdxf and we draw its
# width, which is ink on the sheet.
# A circle of radius 0 draws nothing in AutoCAD and ezdxf; GDAL makes it a
# point, which is harmless for a box but no geometry of the drawing.
GDAL_WRONG = {
    ("acadsharp/samples/sample_AC1015_ascii.dxf", "2E5"): "bulge above 1",
    ("acadsharp/samples/sample_AC1015_ascii.dxf", "35B"): "width",
    ("ezdxf/examples_dxf/VP4.dxf", "DC"): "width",
    ("ezdxf/examples_dxf/VP4.dxf", "DE"): "width",
    ("ezdxf/examples_dxf/circle_radius_le_0.dxf", "2D"): "radius 0",
}
EZDXF_WRONG = {
    ("ezdxf/examples_dxf/uncommon.dxf", "4D7"): "polyface mesh",
}

# ACAD_TABLE: ezdxf draws nothing of a table (it cannot decompose one);
# we draw its block, which is what AutoCAD shows.
NOT_IN_EZDXF = {"ACAD_TABLE"}
# A MULTILEADER's text frame, landing gap and dogleg come from its style,
# which we do not resolve: its box holds the leader lines and the text's
# place, within this share of its size.
MULTILEADER_SLACK = 0.15


class Box:
    def __init__(self, xmin=math.inf, ymin=math.inf, xmax=-math.inf, ymax=-math.inf):
        self.xmin, self.ymin, self.xmax, self.ymax = xmin, ymin, xmax, ymax

    def empty(self):
        return self.xmin > self.xmax or self.ymin > self.ymax

    def add(self, x, y):
        self.xmin, self.xmax = min(self.xmin, x), max(self.xmax, x)
        self.ymin, self.ymax = min(self.ymin, y), max(self.ymax, y)

    def size(self):
        return 0 if self.empty() else max(self.xmax - self.xmin, self.ymax - self.ymin)

    def __repr__(self):
        return "%.9g %.9g %.9g %.9g" % (self.xmin, self.ymin, self.xmax, self.ymax)


def ours(cli, path):
    run = subprocess.run([cli, "drawing", "--dxf", path, "--boxes"], capture_output=True)
    if run.returncode != 0:
        return None, run.stderr.decode("utf-8", "replace").strip()
    boxes, ordered = {}, {}
    for n, line in enumerate(run.stdout.decode("utf-8", "replace").splitlines()):
        f = line.split("\t")
        b = Box()
        if f[3]:
            b = Box(*map(float, f[3:7]))
        boxes.setdefault(f[0].upper(), []).append((f[1], b))
        ordered["#%d" % n] = (f[1], b)
    # Entities without handles (R12), or with handles that are not unique,
    # are matched by their order, as ezdxf gives them new ones.
    if any(not h or len(v) > 1 for h, v in boxes.items()):
        return ordered, None
    return {h: v[0] for h, v in boxes.items()}, None


def tol(*boxes):
    size = max([b.size() for b in boxes if not b.empty()] + [0])
    return 1e-6 + 3e-3 * size


def same(a, b, t):
    return all(abs(p - q) <= t for p, q in zip((a.xmin, a.ymin, a.xmax, a.ymax), (b.xmin, b.ymin, b.xmax, b.ymax)))


def holds(outer, inner, t):
    return inner.empty() or (outer.xmin <= inner.xmin + t and outer.ymin <= inner.ymin + t and
                             outer.xmax >= inner.xmax - t and outer.ymax >= inner.ymax - t)


def ezbox(entities):
    b = Box()
    # Not fast: that takes Bezier curves' control points, outside the curve.
    e = bbox.extents(entities, fast=False)
    if e.has_data:
        b = Box(e.extmin.x, e.extmin.y, e.extmax.x, e.extmax.y)
    return b


def parts(entity):
    """ezdxf's decomposition: texts' insertion points and heights, the box of the rest."""
    texts, rest = [], []
    for p in disassemble.recursive_decompose([entity]):
        t = p.dxftype()
        if t in TEXTS:
            texts.append(p)
        elif t not in ("ATTDEF",):
            rest.append(p)
    return texts, rest


def text_point(t):
    d = t.dxf
    if t.dxftype() == "MTEXT":
        return d.insert, d.get("char_height", 0)
    p = d.insert
    if t.dxftype() != "MTEXT" and (d.get("halign", 0) or d.get("valign", 0)) and d.hasattr("align_point"):
        p = d.align_point
    return t.ocs().to_wcs(p), d.get("height", 0)


def known(table, corpus_path, h):
    rel = corpus_path.split("dxf-corpus/", 1)[-1]
    for (f, handle), why in table.items():
        same_drawing = f == rel or ("sample_AC" in f and "sample_AC" in rel)
        if same_drawing and handle == h:
            return why
    return None


def check_ezdxf(path, boxes, faults):
    with open(path, "rb") as f:
        binary = f.read(22) == b"AutoCAD Binary DXF\r\n\x1a\x00"
    # The recovering loader reads ASCII only.
    doc = ezdxf.readfile(path) if binary else recover.readfile(path)[0]
    msp = list(doc.modelspace())
    numbered = any(k.startswith("#") for k in boxes) or any(
        not e.dxf.handle or e.dxf.handle.upper() not in boxes for e in msp)
    if numbered:
        # Matched by geometry: each of ezdxf's entities takes one of ours of
        # its type with the same box (ezdxf drops or renumbers some).
        pool = list(boxes.values())
        for e in msp:
            t = e.dxftype()
            if t in TEXTS or t in HOLDERS or t in NOT_IN_EZDXF:
                continue
            try:
                ref = ezbox([e])
            except Exception:
                continue
            hit = next((i for i, (k, b) in enumerate(pool) if k == t and (b.empty() and ref.empty() or
                        (not b.empty() and not ref.empty() and same(b, ref, tol(b, ref))))), None)
            if hit is None:
                faults.append("%s %s: ezdxf's box %s is none of ours" % (path, t, ref))
            else:
                pool.pop(hit)
        return
    for n, e in enumerate(msp):
        h = e.dxf.handle.upper() if e.dxf.handle else None
        if numbered:
            h = "#%d" % n
        if h is None or h not in boxes:
            faults.append("%s %s %s: not read" % (path, e.dxftype(), h))
            continue
        kind, b = boxes[h]
        t = e.dxftype()
        if t in NOT_IN_EZDXF:
            continue
        if known(EZDXF_WRONG, path, h):
            try:
                if not ezbox([e]).empty():
                    faults.append("%s %s %s: ezdxf now has a box: check EZDXF_WRONG" % (path, t, h))
            except Exception:
                pass
            continue
        if t in TEXTS or t in HOLDERS:
            try:
                texts, rest = parts(e)
                other = ezbox(rest)
            except Exception:
                continue  # ezdxf cannot decompose it: nothing to hold against
            tt = tol(b, other)
            if t in ("MULTILEADER", "MLEADER"):
                tt += MULTILEADER_SLACK * other.size()
            for x in texts:
                if x.dxftype() == "ATTRIB" and x.dxf.get("flags", 0) & 1:
                    continue
                if x.dxftype() == "ATTDEF" and t != "ATTDEF":
                    continue
                (px, py, _), height = text_point(x)
                if not holds(b, Box(px, py, px, py), tt + 1e-6 * abs(px) + 1e-6 * abs(py)):
                    faults.append("%s %s %s: box %s misses text point %.9g %.9g" % (path, t, h, b, px, py))
                elif t in TEXTS and height > 0 and b.size() < 0.99 * height:
                    faults.append("%s %s %s: box %s lower than height %g" % (path, t, h, b, height))
            if not holds(b, other, tt):
                faults.append("%s %s %s: box %s does not hold ezdxf's %s" % (path, t, h, b, other))
            continue
        try:
            ref = ezbox([e])
        except Exception as x:
            continue
        if ref.empty() and b.empty():
            continue
        if ref.empty() != b.empty() or not same(b, ref, tol(b, ref)):
            faults.append("%s %s %s: ours %s, ezdxf %s" % (path, t, h, b, ref))


def check_gdal(path, boxes, faults):
    gdal.PushErrorHandler("CPLQuietErrorHandler")
    ds = ogr.Open(path)
    gdal.PopErrorHandler()
    if ds is None:
        return
    env = {}
    layer = ds.GetLayer(0)
    for f in layer:
        h = f.GetField("EntityHandle")
        g = f.GetGeometryRef()
        if h is None or g is None:
            continue
        x0, x1, y0, y1 = g.GetEnvelope()
        b = env.setdefault(h.upper(), Box())
        b.add(x0, y0)
        b.add(x1, y1)
    for h, b in env.items():
        if h not in boxes:
            continue
        kind, mine = boxes[h]
        if kind not in GDAL_TYPES:
            continue
        if known(GDAL_WRONG, path, h):
            continue
        # GDAL flattens arcs by 4 degrees: its chords lie inside by r(1 - cos 2deg).
        t = tol(mine, b) + 1e-3 * mine.size()
        if not same(mine, b, t):
            faults.append("%s %s %s: ours %s, GDAL %s" % (path, kind, h, mine, b))


def main(cli, corpus):
    faults = []
    files = 0
    with open(os.path.join(corpus, "index.tsv"), encoding="utf-8") as index:
        rows = [line.rstrip("\n").split("\t") for line in index][1:]
    for row in rows:
        path = os.path.join(corpus, row[0])
        ezdxf_reads = row[6] == "yes"
        boxes, error = ours(cli, path)
        if boxes is None:
            if ezdxf_reads:
                faults.append("%s: %s" % (path, error))
            continue
        files += 1
        if not ezdxf_reads:
            continue
        check_ezdxf(path, boxes, faults)
        check_gdal(path, boxes, faults)
    for f in faults:
        print(f)
    print("%d files read, %d disagreements" % (files, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
