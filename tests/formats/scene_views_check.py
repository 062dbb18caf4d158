"""Compares the texts of an SVG picture with those of a DXF drawing of the
same section (read by ezdxf): each text of the model, with its value, point,
turn and height, must be in both. The SVG leaves out a value drawn again at
the same point by the insertion after (a border block over its cross), so
texts are compared as sets.

Usage: /usr/bin/python3 scene_views_check.py PICTURE.svg DRAWING.dxf
Prints each disagreement and exits 1 when there is any; exit 3 without ezdxf.
"""
import math
import re
import sys
import xml.etree.ElementTree as ET

try:
    from ezdxf import recover
except ImportError:
    print("ezdxf is not installed", file=sys.stderr)
    sys.exit(3)

SVG = "{http://www.w3.org/2000/svg}"
FONT_PER_HEIGHT = 1.4


def multiply(m, n):
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = n
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2, a * e2 + c * f2 + e, b * e2 + d * f2 + f)


def parse_transform(text):
    m = (1, 0, 0, 1, 0, 0)
    for name, args in re.findall(r"(\w+)\(([^)]*)\)", text or ""):
        v = [float(x) for x in args.replace(",", " ").split()]
        if name == "matrix":
            n = tuple(v)
        elif name == "translate":
            n = (1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0)
        elif name == "scale":
            n = (v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0)
        elif name == "rotate":
            r = math.radians(v[0])
            n = (math.cos(r), math.sin(r), -math.sin(r), math.cos(r), 0, 0)
        else:
            raise ValueError(name)
        m = multiply(m, n)
    return m


def length(value, em):
    if value is None:
        return 0.0
    return float(value[:-2]) * em if value.endswith("em") else float(value)


def svg_texts(path):
    root = ET.parse(path).getroot()
    model = next(g for g in root.findall(SVG + "g") if (g.get("transform") or "").replace(" ", "") == "scale(1-1)")
    texts = []

    def walk(node, m, font):
        for child in node:
            cm = multiply(m, parse_transform(child.get("transform")))
            cfont = float(child.get("font-size", font))
            if child.tag == SVG + "text":
                # dx and dy place a value against its insertion; alone, dy
                # shifts a justified text to its alignment, as the DXF's
                # alignment point stands before it.
                placed = child.get("dx") is not None
                x = float(child.get("x", 0)) + (length(child.get("dx"), cfont) if placed else 0)
                y = float(child.get("y", 0)) + (length(child.get("dy"), cfont) if placed else 0)
                a, b, c, d, e, f = cm
                point = (a * x + c * y + e, b * x + d * y + f)
                turn = math.degrees(math.atan2(b, a)) % 360
                height = cfont * math.hypot(c, d) / FONT_PER_HEIGHT
                value = "".join(child.itertext())
                if value.strip():
                    texts.append((value, point[0], point[1], turn, height))
            else:
                walk(child, cm, cfont)

    walk(model, (1, 0, 0, 1, 0, 0), 16.0)
    return texts


def dxf_texts(path):
    doc, auditor = recover.readfile(path)
    texts = []

    def add(e):
        justified = e.dxf.get("halign", 0) or e.dxf.get("valign", 0)
        p = e.dxf.align_point if justified else e.dxf.insert
        if e.dxf.text.strip():
            texts.append((e.dxf.text, p.x, p.y, e.dxf.get("rotation", 0) % 360, e.dxf.height))

    msp = doc.modelspace()
    for t in msp.query("TEXT"):
        add(t)
    for i in msp.query("INSERT"):
        for a in i.attribs:
            add(a)
    return texts, auditor


def near(a, b):
    if a[0] != b[0]:
        return False
    turn = abs(a[3] - b[3]) % 360
    return all(abs(x - y) <= 1e-4 * max(1.0, abs(x)) for x, y in zip(a[1:3] + a[4:], b[1:3] + b[4:])) and \
        min(turn, 360 - turn) < 1e-4


def main(svg, dxf):
    faults = []
    pictured = svg_texts(svg)
    drawn, auditor = dxf_texts(dxf)
    if auditor.errors:
        faults.append("ezdxf's auditor: %s" % [e.message for e in auditor.errors])

    def index(texts):
        by = {}
        for t in texts:
            by.setdefault((t[0], round(t[1])), []).append(t)
        return by

    def missing(texts, other):
        by = index(other)
        out = []
        for t in texts:
            candidates = [u for k in (-1, 0, 1) for u in by.get((t[0], round(t[1]) + k), [])]
            if not any(near(t, u) for u in candidates):
                out.append(t)
        return out

    for t in missing(pictured, drawn)[:10]:
        faults.append("in the SVG, not the DXF: %r at %.6g,%.6g turned %.6g, %.6g high" % t)
    for t in missing(drawn, pictured)[:10]:
        faults.append("in the DXF, not the SVG: %r at %.6g,%.6g turned %.6g, %.6g high" % t)
    if len(pictured) < 5:
        faults.append("the SVG holds only %d texts" % len(pictured))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main(*sys.argv[1:3])
