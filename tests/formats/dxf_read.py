"""Reads a DXF file with ezdxf's recovering loader and prints what it found.

Usage: /usr/bin/python3 dxf_read.py FILE.dxf

Prints, one item a line:
  audit errors N / audit fixes N, then each one
  version AC1015 / codepage ANSI_1252 / handseed H / handles ok|...
  LINE x1,y1 x2,y2 / TEXT x,y height rotation halign valign text
  INSERT block x,y value|value... (model) or PSINSERT (the first paper space)
  LAYOUT name view x,y height h (each viewport of every later layout) and
  LAYOUTINSERT name layer block x,y value|value... (its insertions)
  layer NAME colour
Exit status 3 when ezdxf is missing.
"""
import sys

try:
    import ezdxf
    from ezdxf import recover
except ImportError:
    print("ezdxf is not installed", file=sys.stderr)
    sys.exit(3)


def num(v):
    return ("%.10g" % v)


def main(path):
    doc, auditor = recover.readfile(path)
    print("audit errors %d" % len(auditor.errors))
    for e in auditor.errors:
        print("  error %s: %s" % (e.code, e.message))
    print("audit fixes %d" % len(auditor.fixes))
    for e in auditor.fixes:
        print("  fix %s: %s" % (e.code, e.message))
    print("version %s" % doc.dxfversion)
    print("codepage %s" % doc.header.get("$DWGCODEPAGE", ""))
    seed = int(doc.header.get("$HANDSEED", "0"), 16)
    # The file's own handles (ezdxf adds some of its own when it loads).
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    highest = max(int(lines[i + 1].strip(), 16) for i in range(2, len(lines) - 1, 2)
                  if lines[i].strip() in (b"5", b"105") and lines[i - 1].strip() != b"$HANDSEED")
    print("handseed %s" % ("above every handle" if seed > highest else "too low: %x <= %x" % (seed, highest)))
    for layer in doc.layers:
        print("layer %s %d" % (layer.dxf.name, layer.dxf.color))
    for block in doc.blocks:
        if block.name.startswith("*"):
            continue
        tags = [a.dxf.tag for a in block.query("ATTDEF")]
        print("block %s %s" % (block.name, ",".join(tags)))
    papers = [doc.layouts.get(n) for n in doc.layouts.names_in_taborder() if n != "Model"]
    for layout in papers[1:]:
        for e in layout:
            if e.dxftype() == "VIEWPORT":
                c = e.dxf.view_center_point
                print("LAYOUT %s view %s,%s height %s" % (layout.name, num(c.x), num(c.y), num(e.dxf.view_height)))
            elif e.dxftype() == "INSERT":
                values = "|".join(a.dxf.text for a in e.attribs)
                print("LAYOUTINSERT %s %s %s %s,%s %s" % (layout.name, e.dxf.layer, e.dxf.name, num(e.dxf.insert.x),
                                                         num(e.dxf.insert.y), values))
    for space, prefix in ((doc.modelspace(), ""), (papers[0], "PS")):
        for e in space:
            t = e.dxftype()
            layer = e.dxf.layer
            if t == "LINE":
                print("%s %s %s,%s %s,%s" % (t, layer, num(e.dxf.start.x), num(e.dxf.start.y),
                                               num(e.dxf.end.x), num(e.dxf.end.y)))
            elif t == "TEXT":
                at = e.dxf.align_point if (e.dxf.halign or e.dxf.valign) else e.dxf.insert
                print("%s %s %s,%s %s %s %d %d %s" % (t, layer, num(at.x), num(at.y), num(e.dxf.height),
                                                      num(e.dxf.rotation), e.dxf.halign, e.dxf.valign, e.dxf.text))
            elif t == "INSERT":
                values = "|".join(a.dxf.text for a in e.attribs)
                print("%s%s %s %s %s,%s %s" % (prefix, t, layer, e.dxf.name, num(e.dxf.insert.x),
                                              num(e.dxf.insert.y), values))
            else:
                print("%s%s %s" % (prefix, t, layer))


if __name__ == "__main__":
    main(sys.argv[1])
