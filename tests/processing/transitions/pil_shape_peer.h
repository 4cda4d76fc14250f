/*
 * Draws one shape per call in a separate Python process and returns it as two masks. DrawShape
 * writes the embedded script to a fresh temporary directory, passes the shape's code, box and
 * canvas size on the command line, and captures what the script prints. It then removes the files
 * and cuts the output in the middle: the filled shape comes first, the band along its outlines
 * second. Calls share no files, since each has its own directory.
 */
#pragma once

// PIL.ImageDraw (python3-pil) drawing the transition shapes: the script
// below builds each shape from the unit outlines and box rules on its own
// and lets PIL fill it, so the C++ shapes are checked against an
// independent construction and an independent rasteriser.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "peer_tools.h"

namespace pilpeer {

// A full path, so the search path has no say in which interpreter runs; that one must have PIL
// installed.
inline const char* kPython = "/usr/bin/python3";

// outline scales unit points by size - 1, so that 1 falls on the last pixel inside the box. For
// codes 2 to 5 and 11 to 14, turns 1 and 3 mirror x, and turns 2 and 3 mirror y. In code 15
// directions run clockwise from straight up: with a square of 100 at the origin the circles are 52
// wide and overlap by 4, and the polygon joins (5, 40), (95, 40) and (50, 100). The code is taken
// modulo 128; 16 to 127 match no branch and leave both masks black with a normal exit.
inline const char* kShapeScript = R"PY("""Draws a transition shape with PIL.ImageDraw from the unit outlines and box
rules, written independently of the C++ code, and prints the mask as raw
bytes (0 or 255, rows top to bottom), then a second mask of the pixels
within about one pixel of the outlines (where two correct rasterisers may
disagree).

usage: shape_peer.py CODE LEFT TOP WIDTH HEIGHT CANVAS_W CANVAS_H
"""
import math
import sys

from PIL import Image, ImageDraw

STAR5 = [(0.5, 0), (0.62, 0.36), (1, 0.36), (0.7, 0.59), (0.81, 0.95), (0.5, 0.73),
         (0.19, 0.95), (0.31, 0.59), (0, 0.36), (0.39, 0.36), (0.5, 0)]
STAR6 = [(0.5, 0), (0.625, 0.25), (0.9, 0.25), (0.75, 0.5), (0.9, 0.75), (0.625, 0.75),
         (0.5, 1), (0.375, 0.75), (0.1, 0.75), (0.25, 0.5), (0.1, 0.25), (0.375, 0.25), (0.5, 0)]
ARROW = [(0, 0), (0.4, 0), (0.3, 0.1), (1, 0.8), (0.8, 1), (0.1, 0.3), (0, 0.4), (0, 0)]
FEATHERED = [(0.85, 1), (0.8, 0.95), (0.8, 0.85), (0.775, 0.825), (0.775, 0.925),
             (0.725, 0.875), (0.725, 0.775), (0.7, 0.75), (0.7, 0.85), (0.65, 0.8),
             (0.65, 0.7), (0.15, 0.2), (0.15, 0.3), (0, 0.15), (0, 0), (0.15, 0),
             (0.3, 0.15), (0.2, 0.15), (0.7, 0.65), (0.8, 0.65), (0.85, 0.7), (0.75, 0.7),
             (0.775, 0.725), (0.875, 0.725), (0.925, 0.775), (0.825, 0.775), (0.85, 0.8),
             (0.95, 0.8), (1, 0.85), (0.85, 0.85), (0.85, 1)]
BOLT = [(1, 0.19), (0.61, 0.01), (0.41, 0.29), (0.49, 0.31), (0.23, 0.55), (0.33, 0.6),
        (0, 1), (0.51, 0.69), (0.46, 0.65), (0.78, 0.45), (0.66, 0.39), (1, 0.19)]
EXPLOSION = [(0.33, 0), (0.5, 0.26), (0.62, 0.11), (0.67, 0.28), (0.99, 0.1), (0.78, 0.35),
             (1, 0.39), (0.84, 0.54), (0.99, 0.66), (0.75, 0.64), (0.78, 0.81), (0.65, 0.71),
             (0.61, 1), (0.51, 0.69), (0.38, 0.89), (0.35, 0.66), (0.17, 0.83), (0.22, 0.59),
             (0, 0.61), (0.19, 0.48), (0.04, 0.37), (0.22, 0.34), (0.16, 0.2), (0.35, 0.25),
             (0.33, 0.01)]


def square(l, t, w, h):
    s = min(w, h)
    return l + (w - s) // 2, t + (h - s) // 2, s, s


def narrow(l, t, w, h, most):
    if most < w:
        return l + (w - most) // 2, t, most, h
    return l, t, w, h


def main():
    code, l, t, w, h, cw, ch = (int(a) for a in sys.argv[1:8])
    img = Image.new("L", (cw, ch), 0)
    d = ImageDraw.Draw(img)
    edge = Image.new("L", (cw, ch), 0)
    e = ImageDraw.Draw(edge)

    def band(pts):
        e.line(pts + [pts[0]], fill=255, width=3, joint="curve")
        for x, y in pts:
            e.ellipse([x - 1.5, y - 1.5, x + 1.5, y + 1.5], fill=255)

    # Boxes are exclusive at right and bottom; PIL's are inclusive.
    def rect(x0, y0, x1, y1):
        if x1 > x0 and y1 > y0:
            d.rectangle([x0, y0, x1 - 1, y1 - 1], fill=255)
            band([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])

    def ellipse(x0, y0, x1, y1):
        if x1 > x0 and y1 > y0:
            d.ellipse([x0, y0, x1 - 1, y1 - 1], fill=255)
            e.ellipse([x0 - 1, y0 - 1, x1, y1], outline=255, width=3)

    def polygon(pts):
        d.polygon(pts, fill=255)
        band(pts)

    def outline(points, box, mx=False, my=False):
        bl, bt, bw, bh = box
        pts = [(bl + round((bw - 1) * (1 - x if mx else x)), bt + round((bh - 1) * (1 - y if my else y)))
               for x, y in points]
        polygon(pts)

    code %= 128
    if code == 0:
        outline(STAR5, square(l, t, w, h))
    elif code == 1:
        outline(STAR6, square(l, t, w, h))
    elif 2 <= code <= 5 or 11 <= code <= 14:
        turn = code - (2 if code <= 5 else 11)
        outline(ARROW if code <= 5 else FEATHERED, square(l, t, w, h), turn in (1, 3), turn >= 2)
    elif code in (6, 7):
        outline(BOLT, narrow(l, t, w, h, h), code == 7)
    elif code in (8, 9):
        outline(EXPLOSION, (l, t, w, h), code == 9, code == 9)
    elif code == 10:
        bl, bt, bw, bh = narrow(l, t, w, h, round(h * 0.75))
        th = min(round(bw * 0.2), round(bh * 0.22))
        x = bl + (bw - th) // 2
        y = bt + round((bh - th) * 0.33)
        rect(x, bt, x + th, bt + bh)
        rect(bl, y, bl + bw, y + th)
    elif code == 15:
        bl, bt, s, _ = square(l, t, w, h)
        dia = s // 2 + 2
        r = dia // 2

        def on_circle(direction, cx, cy):
            a = math.radians(direction - 90)
            return round(math.cos(a) * (r - 1) + cx), round(math.sin(a) * (r - 1) + cy)

        ellipse(bl, bt, bl + dia, bt + dia)
        ellipse(bl + s - dia, bt, bl + s, bt + dia)
        polygon([on_circle(233.14, bl + s // 4, bt + s // 4),
                  on_circle(126.86, bl + s - s // 4, bt + s // 4),
                  (bl + s // 2, bt + s)])
        rect(bl + r, bt + r, bl + s - r, bt + dia)
    sys.stdout.buffer.write(img.tobytes())
    sys.stdout.buffer.write(edge.tobytes())


main()
)PY";

// The shape drawn by PIL on a canvas of CanvasW x CanvasH, one byte per
// pixel, 0 or 255, and the band of pixels along its outlines.
struct TPilShape {
    // Rows run top to bottom without padding, so pixel (X, Y) is at Y * CanvasW + X.
    std::vector<uint8_t> Fill;
    // Laid out like Fill. The outlines are drawn 3 pixels wide, with a small disc on each corner
    // to close the joints. It includes the borders of every part, also where parts overlap inside
    // the shape.
    std::vector<uint8_t> Edge;
};

// Nothing when the script fails.
inline std::optional<TPilShape> DrawShape(int32_t Code, int32_t Left, int32_t Top, int32_t Width,
                                                     int32_t Height, int32_t CanvasW, int32_t CanvasH)
{
    char Dir[] = "/tmp/quire_pil_XXXXXX";
    if (!mkdtemp(Dir))
        return std::nullopt;
    const std::string Script = std::string(Dir) + "/shape.py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python opens it. A failed write shows up later: a missing script gives a nonzero
    // status, and an empty one prints too few bytes.
    std::ofstream(Script) << kShapeScript;
    // Starts as a failure, so a status that is not filled in cannot pass for success.
    int Status = -1;
    // The order must match the script's argument list. For code 10 in a 100 x 100 box at the
    // origin, the width is narrowed to 75 from x = 12, both bars are 15 thick, the upright starts
    // at x = 42 and the crossbar at y = 28.
    const std::string Out = peer::RunCapture(std::string(kPython) + " " + Script + " " + std::to_string(Code) + " " +
                                                 std::to_string(Left) + " " + std::to_string(Top) + " " +
                                                 std::to_string(Width) + " " + std::to_string(Height) + " " +
                                                 std::to_string(CanvasW) + " " + std::to_string(CanvasH),
                                             &Status);
    // The script goes first because rmdir removes only an empty directory. Both calls come before
    // the output is tested, so a failed run is cleaned up too.
    std::remove(Script.c_str());
    rmdir(Dir);
    const size_t Size = static_cast<size_t>(CanvasW) * CanvasH;
    // A canvas of 120 x 90 needs 21600 bytes, 10800 for each mask. The split below relies on this
    // exact length.
    if (Status != 0 || Out.size() != 2 * Size)
        return std::nullopt;
    // Copying into uint8_t turns the byte 255 back into 255 even where char is signed and holds it
    // as -1.
    return TPilShape{std::vector<uint8_t>(Out.begin(), Out.begin() + Size),
                     std::vector<uint8_t>(Out.begin() + Size, Out.end())};
}

}  // namespace pilpeer
