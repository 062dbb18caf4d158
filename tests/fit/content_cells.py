"""The cells of a grid that hold a drawing's content, from ezdxf's flattened
primitives (ezdxf.disassemble), for the test to compare with its own.

Usage: /usr/bin/python3 content_cells.py FILE.dxf N

Lays an N x N grid over the content (its corner off the extent by an odd
fraction of a cell) and prints
  grid XO YO XD YD N N
  sure C R        a cell the content certainly enters (deeper than EPS)
  possible C R    a cell it may enter (it comes within EPS of it)
so that flattening and rounding may differ by EPS. Texts (whose boxes
depend on fonts) and what has no finite outline are left out, a mesh (a wide
polyline's band, a 3D face) is its faces, each an area; layers that
are off or frozen never count, and a block's content on layer 0 takes its
insertion's layer. Exit status 3 when ezdxf is missing.
"""
import math
import sys

try:
    import ezdxf
    from ezdxf import disassemble
except ImportError:
    print("ezdxf is not installed", file=sys.stderr)
    sys.exit(3)

LEFT_OUT = {"TEXT", "MTEXT", "ATTRIB", "ATTDEF", "XLINE", "RAY", "MESH", "IMAGE", "PDFUNDERLAY", "3DSOLID",
            "REGION", "BODY", "ACAD_TABLE", "MULTILEADER", "MLEADER", "TOLERANCE", "SHAPE", "MLINE", "VIEWPORT",
            "POLYFACE", "POLYMESH", "OLE2FRAME", "ACAD_PROXY_ENTITY"}
NESTED = {"INSERT", "DIMENSION", "LARGE_RADIAL_DIMENSION", "ARC_DIMENSION", "LEADER"}
AREAS = {"HATCH", "SOLID", "TRACE", "3DFACE", "WIPEOUT", "MPOLYGON"}


def closed(e):
    t = e.dxftype()
    if t == "CIRCLE":
        return True
    if t == "LWPOLYLINE":
        return e.closed
    if t == "POLYLINE":
        return e.is_closed
    if t == "ELLIPSE":
        return abs((e.dxf.end_param - e.dxf.start_param) % (2 * math.pi)) < 1e-9
    if t == "SPLINE":
        return e.closed
    return False


def leaves(entities, layer_of_zero, out):
    for e in entities:
        t = e.dxftype()
        if t in LEFT_OUT:
            continue
        layer = e.dxf.get("layer", "0")
        if layer == "0" and layer_of_zero is not None:
            layer = layer_of_zero
        if t in NESTED and t != "LEADER":
            try:
                inner = list(e.virtual_entities())
            except Exception:
                continue
            leaves(inner, layer, out)
            continue
        kind = "area" if t in AREAS else "closed" if closed(e) else "point" if t == "POINT" else "path"
        if t == "LEADER":
            out.append((layer, kind, [(v[0], v[1]) for v in e.vertices]))
            continue
        for p in disassemble.to_primitives([e], max_flattening_distance=0.001):
            if p.mesh is not None:
                # A mesh (a wide polyline's band, a 3D face): each face an area.
                vs = p.mesh.vertices
                for face in p.mesh.faces:
                    out.append((layer, "area", [(vs[i].x, vs[i].y) for i in face]))
                continue
            pts = [(v.x, v.y) for v in p.vertices()]
            if pts:
                out.append((layer, kind, pts))


def segment_enters(a, b, lo, hi):
    """Whether segment a-b has a part of positive length inside the open box."""
    t0, t1 = 0.0, 1.0
    for k in range(2):
        d = b[k] - a[k]
        if d == 0:
            if not (lo[k] < a[k] < hi[k]):
                return False
            continue
        ta, tb = (lo[k] - a[k]) / d, (hi[k] - a[k]) / d
        if ta > tb:
            ta, tb = tb, ta
        t0, t1 = max(t0, ta), min(t1, tb)
    return t1 > t0


def inside(p, ring):
    x, y = p
    hit = False
    for i in range(len(ring)):
        (ax, ay), (bx, by) = ring[i], ring[(i + 1) % len(ring)]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def main(path, n):
    doc = ezdxf.readfile(path)
    layers = {l.dxf.name.upper(): l for l in doc.layers}

    def usable(name):
        l = layers.get(name.upper())
        return l is None or (l.is_on() and not l.is_frozen())

    def thawed(name):
        l = layers.get(name.upper())
        return l is None or not l.is_frozen()

    pieces = []
    for e in doc.modelspace():
        if e.dxftype() in LEFT_OUT or not thawed(e.dxf.get("layer", "0")):
            continue
        found = []
        leaves([e], None, found)
        pieces += [p for p in found if usable(p[0])]
    xs = [x for _, _, pts in pieces for x, _ in pts]
    ys = [y for _, _, pts in pieces for _, y in pts]
    w, h = max(xs) - min(xs) or 1, max(ys) - min(ys) or 1
    xd, yd = w * 1.1 / n, h * 1.1 / n
    xo, yo = min(xs) - 0.037 * xd, min(ys) - 0.041 * yd
    print("grid %r %r %r %r %d %d" % (xo, yo, xd, yd, n, n))
    eps = 0.01
    sure, possible = set(), set()
    for _, kind, pts in pieces:
        uv = [((x - xo) / xd, (y - yo) / yd) for x, y in pts]
        ring = kind in ("closed", "area")
        segs = list(zip(uv, uv[1:])) + ([(uv[-1], uv[0])] if ring and len(uv) > 2 else [])
        if len(uv) == 1:
            segs = [(uv[0], uv[0])]
        for a, b in segs:
            c0, c1 = max(0, math.floor(min(a[0], b[0]) - eps)), min(n - 1, math.floor(max(a[0], b[0]) + eps))
            r0, r1 = max(0, math.floor(min(a[1], b[1]) - eps)), min(n - 1, math.floor(max(a[1], b[1]) + eps))
            for c in range(c0, c1 + 1):
                for r in range(r0, r1 + 1):
                    if a == b:
                        deep = c + eps < a[0] < c + 1 - eps and r + eps < a[1] < r + 1 - eps
                        near = c - eps < a[0] < c + 1 + eps and r - eps < a[1] < r + 1 + eps
                    else:
                        deep = segment_enters(a, b, (c + eps, r + eps), (c + 1 - eps, r + 1 - eps))
                        near = segment_enters(a, b, (c - eps, r - eps), (c + 1 + eps, r + 1 + eps))
                    if deep:
                        sure.add((c, r))
                    if near:
                        possible.add((c, r))
        if ring and len(uv) > 2:
            us, vs = [p[0] for p in uv], [p[1] for p in uv]
            for c in range(max(0, math.floor(min(us))), min(n - 1, math.floor(max(us))) + 1):
                for r in range(max(0, math.floor(min(vs))), min(n - 1, math.floor(max(vs))) + 1):
                    if inside((c + 0.5, r + 0.5), uv):
                        sure.add((c, r))
                        possible.add((c, r))
    for c, r in sorted(sure):
        print("sure %d %d" % (c, r))
    for c, r in sorted(possible):
        print("possible %d %d" % (c, r))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
