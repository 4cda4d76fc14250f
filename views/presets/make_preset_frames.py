#!/usr/bin/env python3
"""Draws the four preset frame pictures and writes them as PNG data into
preset_frames_data.cpp (and, with --png DIR, as files for a look).

Each picture is a frame around a marked inner area: a wooden frame in 8-bit
RGBA with a soft shadow, a plain mat in 8-bit RGB, a rounded ribbon and a
square passe-partout in 8-bit palette colour. Run again after a change; the
output is checked in so that the build needs no Python."""
import math
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, colour_type, rows, palette=None):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    out += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    return out


def inside(x, y, area):
    l, t, r, b = area
    return l <= x < r and t <= y < b


def wood(width, height, area):
    rows = []
    l, t, r, b = area
    for y in range(height):
        row = []
        for x in range(width):
            if inside(x, y, area):
                row += [0, 0, 0, 0]
                continue
            edge = min(x, y, width - 1 - x, height - 1 - y)
            inner = min(abs(x - l), abs(x - r + 1), abs(y - t), abs(y - b + 1))
            if edge < 4:
                # a soft shadow round the frame
                row += [0, 0, 0, 40 + edge * 40]
                continue
            grain = 0.5 + 0.5 * math.sin((x + 3 * math.sin(y / 7.0)) / 3.0)
            shade = 1.0 - 0.25 * (inner < 3)
            red = int((140 + 40 * grain) * shade)
            green = int((90 + 25 * grain) * shade)
            blue = int((40 + 10 * grain) * shade)
            row += [red, green, blue, 255]
        rows.append(row)
    return png(width, height, 6, rows)


def mat(width, height, area):
    rows = []
    l, t, r, b = area
    for y in range(height):
        row = []
        for x in range(width):
            if inside(x, y, area):
                row += [255, 255, 255]
            elif l - 2 <= x < r + 2 and t - 1 <= y < b + 1:
                row += [70, 70, 70]
            else:
                row += [238, 232, 214]
        rows.append(row)
    return png(width, height, 2, rows)


def ribbon(width, height, area):
    palette = [(255, 255, 255), (30, 80, 160), (90, 140, 210), (200, 220, 245)]
    l, t, r, b = area
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if inside(x, y, area):
                row.append(0)
                continue
            dx = max(l - x, 0, x - r + 1)
            dy = max(t - y, 0, y - b + 1)
            d = math.hypot(dx, dy)
            row.append(1 if d > 10 else (2 if d > 4 else 3))
        rows.append(row)
    return png(width, height, 3, rows, palette)


def passe_partout(width, height, area):
    palette = [(0, 0, 0)] + [(40 + 6 * i, 30 + 5 * i, 20 + 4 * i) for i in range(30)] + [(250, 248, 240)]
    l, t, r, b = area
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if inside(x, y, area):
                row.append(0)
            elif l - 6 <= x < r + 6 and t - 6 <= y < b + 6:
                row.append(31)
            else:
                edge = min(x, y, width - 1 - x, height - 1 - y)
                row.append(1 + min(29, edge * 2))
        rows.append(row)
    return png(width, height, 3, rows, palette)


# Size, marked area and painter of each picture, in list order.
PRESETS = [
    ("frame_wood", 162, 159, (18, 29, 140, 119), wood),
    ("frame_mat", 112, 100, (13, 1, 95, 98), mat),
    ("frame_ribbon", 163, 108, (30, 14, 147, 92), ribbon),
    ("frame_passe_partout", 150, 150, (17, 17, 131, 131), passe_partout),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    png_dir = sys.argv[sys.argv.index("--png") + 1] if "--png" in sys.argv else None
    out = [
        "// Written by make_preset_frames.py: the preset frame pictures as PNG data.",
        '#include "views/presets/preset_frames_data.h"',
        "",
    ]
    entries = []
    for name, w, h, area, paint in PRESETS:
        data = paint(w, h, area)
        if png_dir:
            with open(os.path.join(png_dir, name + ".png"), "wb") as f:
                f.write(data)
        out.append("static const uint8_t %s[%d] = {" % (name, len(data)))
        for i in range(0, len(data), 20):
            out.append("    " + ", ".join(str(v) for v in data[i:i + 20]) + ",")
        out.append("};")
        entries.append("    {%s, %d, {%d, %d, %d, %d}}," % ((name, len(data)) + area))
    out.append("")
    out.append("const TPresetFrameData PresetFrameData[PresetFrameCount] = {")
    out += entries
    out.append("};")
    with open(os.path.join(here, "preset_frames_data.cpp"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
