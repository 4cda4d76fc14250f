#pragma once

// Golden frames of the engine's blends, wipes, slides and pushes, computed
// by a small numpy script from the integer formulas (python3-numpy): an
// independent construction of the same frames, not a copy of the C++ code.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "peer_tools.h"

namespace goldenpeer {

// BG takes its arguments in reverse because pixels are stored blue first, and int64 keeps products
// such as 255 * 1024 from wrapping in a byte. Types 7 to 12 use round, which sends halves to the
// even number, the others >> 10, which rounds down: 1.5 columns become 2 or 1. put trims what
// hangs over an edge: type 13 at step 256 with W = 100 starts at x = -75, so the last 25 columns
// of TO land at the left. Slices start at W - c because -c would take the whole width when c is 0.
inline const char* kScript = R"PY("""Frames of the basic transitions from the integer formulas.

usage: golden.py W H BG_R BG_G BG_B FROM.raw TO.raw TYPE:STEP ...
The pictures are W x H, 3 bytes a pixel (blue, green, red), rows top to
bottom without padding; the frames go to stdout one after the other. Every
frame starts from the from picture (a fresh transition).
"""
import sys

import numpy as np

W, H = int(sys.argv[1]), int(sys.argv[2])
BG = np.array([int(sys.argv[5]), int(sys.argv[4]), int(sys.argv[3])], dtype=np.int64)
FROM = np.fromfile(sys.argv[6], dtype=np.uint8).reshape(H, W, 3).astype(np.int64)
TO = np.fromfile(sys.argv[7], dtype=np.uint8).reshape(H, W, 3).astype(np.int64)
RED = np.array([0, 0, 255])


def put(frame, src, x, y, w, h, sx=None, sy=None):
    """Copies src's w x h block at (sx, sy) (default: the same place) to (x, y), cut."""
    sx = x if sx is None else sx
    sy = y if sy is None else sy
    for _ in range(2):
        if x < 0:
            sx -= x; w += x; x = 0
        if y < 0:
            sy -= y; h += y; y = 0
        if sx < 0:
            x -= sx; w += sx; sx = 0
        if sy < 0:
            y -= sy; h += sy; sy = 0
    w = min(w, W - x, W - sx)
    h = min(h, H - y, H - sy)
    if w > 0 and h > 0:
        frame[y:y + h, x:x + w] = src[sy:sy + h, sx:sx + w]


def frame_for(t, s):
    f = FROM.copy()
    if t == 1:
        return (FROM * (1024 - s) + TO * s) >> 10
    if t == 2:
        return (FROM * (1024 - s) + BG * s) >> 10
    if t == 3:
        return (BG * (1024 - s) + TO * s) >> 10
    if t == 4:
        return frame_for(2, 2 * s) if s < 512 else frame_for(3, 2 * s - 1024)
    if t in (5, 6):
        x = (s * W) >> 10
        put(f, TO, 0, 0, x, H)
        if t == 6 and x < W:
            f[:, x] = RED
        return f
    if t in (7, 8):
        x = round(W * (1024 - s) / 1024)
        put(f, TO, x, 0, round(s * W / 1024), H)
        if t == 8 and x < W:
            f[:, x] = RED
        return f
    if t in (9, 10):
        y = round(s * H / 1024)
        put(f, TO, 0, 0, W, y)
        if t == 10 and y < H:
            f[y, :] = RED
        return f
    if t in (11, 12):
        y = round(H * (1024 - s) / 1024)
        put(f, TO, 0, y, W, round(s * H / 1024))
        if t == 12 and y < H:
            f[y, :] = RED
        return f
    if 13 <= t <= 16:
        dx, dy = ((1024 - s) * W) >> 10, ((1024 - s) * H) >> 10
        sign = {13: (-1, -1), 14: (1, -1), 15: (-1, 1), 16: (1, 1)}[t]
        put(f, TO, sign[0] * dx, sign[1] * dy, W, H, 0, 0)
        return f
    if t in (17, 18):
        c = (s * W) >> 10
        left = TO[:, W - c:] if t == 17 else TO[:, :c]
        return np.concatenate([left, FROM[:, :W - c]], axis=1)
    if t in (19, 20):
        c = ((1024 - s) * W) >> 10
        left = FROM[:, W - c:] if t == 19 else FROM[:, :c]
        return np.concatenate([left, TO[:, :W - c]], axis=1)
    if t in (21, 22):
        n = (s * H) >> 10
        top = TO[H - n:] if t == 21 else TO[:n]
        return np.concatenate([top, FROM[:H - n]], axis=0)
    if t == 23:
        n = ((1024 - s) * H) >> 10
        return np.concatenate([FROM[H - n:], TO[:H - n]], axis=0)
    if t == 24:
        n = ((1024 - s) * H) >> 10
        return np.concatenate([FROM[H - n:], TO[n:]], axis=0)
    if t in (27, 28):
        r = s if t == 27 else 1024 - s
        x = W // 2 - ((r * (W // 2)) >> 10)
        y = H // 2 - ((r * (H // 2)) >> 10)
        if t == 27:
            put(f, TO, x, y, (r * W) >> 10, (r * H) >> 10)
        else:
            f = TO.copy()
            put(f, FROM, x, y, (r * W) >> 10, (r * H) >> 10)
        return f
    raise SystemExit("unknown type %d" % t)


out = sys.stdout.buffer
for case in sys.argv[8:]:
    t, s = (int(v) for v in case.split(":"))
    out.write(frame_for(t, s).astype(np.uint8).tobytes())
)PY";

struct TCase {
    // frame_for knows 1 to 24, 27 and 28; any other number ends the script with an error, which
    // loses the frames of all the cases.
    int32_t Type;
    // Progress in 1024ths, from 0 to 1024. In type 1 at step 256, a byte going from 100 to 200
    // becomes (100 * 768 + 200 * 256) >> 10 = 125.
    int32_t Step;
};

// The frames of Cases for the given pictures (W x H, 3 bytes a pixel,
// unpadded rows) and background; nothing when the script fails.
inline std::optional<std::vector<uint8_t>> GoldenFrames(int32_t W, int32_t H, uint8_t R, uint8_t G, uint8_t B,
                                                         const std::vector<uint8_t>& From,
                                                         const std::vector<uint8_t>& To,
                                                         const std::vector<TCase>& Cases)
{
    // mkdtemp writes the final name over the six X, so this has to be a writable array.
    char Dir[] = "/tmp/quire_golden_XXXXXX";
    if (mkdtemp(Dir) == nullptr)
        return std::nullopt;
    const std::string D = Dir;
    // Stays empty unless every step succeeds, so that failures also reach the clean-up below.
    std::optional<std::vector<uint8_t>> Result;
    // Both pictures must hold exactly W * H * 3 bytes, or reshape raises in the script and the run
    // fails.
    if (peer::WriteFileBytes(D + "/golden.py", std::string(kScript)) && peer::WriteFileBytes(D + "/from.raw", From) &&
        peer::WriteFileBytes(D + "/to.raw", To)) {
        std::string Command = "/usr/bin/python3 " + D + "/golden.py " + std::to_string(W) + " " + std::to_string(H) +
                              " " + std::to_string(R) + " " + std::to_string(G) + " " + std::to_string(B) + " " + D +
                              "/from.raw " + D + "/to.raw";
        // The order of the arguments fixes the order of the frames in the result.
        for (const TCase& C : Cases)
            Command += " " + std::to_string(C.Type) + ":" + std::to_string(C.Step);
        int Status = -1;
        std::vector<uint8_t> Out = peer::RunCaptureBytes(Command, &Status);
        // Three cases of 4 x 2 pixels must give 72 bytes. Converting W first makes the whole
        // product size_t. Without cases the result is an empty vector, not nothing.
        if (Status == 0 && Out.size() == size_t(W) * H * 3 * Cases.size())
            Result = std::move(Out);
    }
    std::system(("rm -rf " + D).c_str());
    return Result;
}

}  // namespace goldenpeer
