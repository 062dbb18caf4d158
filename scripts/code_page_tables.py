#!/usr/bin/python3
"""Writes src/dxf_in/code_page_tables.inc: the ANSI code pages AutoCAD names
in $DWGCODEPAGE, as Python's codecs have them (Unicode's mappings of the
Windows code pages). Run again only to add a code page."""
import sys

SINGLE = [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]
DOUBLE = [932, 936, 949, 950]


def single(cp):
    out = []
    for b in range(0x80, 0x100):
        try:
            c = bytes([b]).decode("cp%d" % cp)
            out.append(ord(c))
        except UnicodeDecodeError:
            out.append(0xFFFD)
    return out


def double(cp):
    enc = "cp%d" % cp
    firsts, leads = [], []
    for b in range(0x80, 0x100):
        try:
            firsts.append(ord(bytes([b]).decode(enc)))
        except UnicodeDecodeError:
            firsts.append(0)  # a lead byte or unassigned
    table = []
    for lead in range(0x81, 0xFF):
        row = []
        any_ = False
        for trail in range(0x40, 0x100):
            try:
                c = bytes([lead, trail]).decode(enc)
                row.append(ord(c) if len(c) == 1 else 0)
                any_ = any_ or len(c) == 1
            except UnicodeDecodeError:
                row.append(0)
        if any_ and firsts[lead - 0x80] == 0:
            leads.append(lead)
            table.extend(row)
    return firsts, leads, table


def numbers(values, indent="    "):
    lines, line = [], indent
    for v in values:
        item = "%d," % v
        if len(line) + len(item) > 110:
            lines.append(line.rstrip())
            line = indent
        line += item
    lines.append(line.rstrip())
    return "\n".join(lines)


out = ["// Made by scripts/code_page_tables.py; not edited by hand.", ""]
for cp in SINGLE:
    out.append("constexpr char16_t kCp%dHigh[128] = {\n%s\n};" % (cp, numbers(single(cp))))
for cp in DOUBLE:
    firsts, leads, table = double(cp)
    out.append("constexpr char16_t kCp%dHigh[128] = {\n%s\n};" % (cp, numbers(firsts)))
    out.append("constexpr unsigned char kCp%dLeads[%d] = {\n%s\n};" % (cp, len(leads), numbers(leads)))
    out.append("constexpr char16_t kCp%dTrails[%d] = {\n%s\n};" % (cp, len(table), numbers(table)))
out.append("")
open(sys.argv[1] if len(sys.argv) > 1 else "src/dxf_in/code_page_tables.inc", "w").write("\n".join(out))
