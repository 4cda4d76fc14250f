#pragma once

// Asking scipy.ndimage (python3-scipy) for the same filtering: the test
// writes its picture as a PGM or PPM file, a small script filters it and
// writes its result as raw float64 samples in the picture's byte order
// (rows top first; blue, green, red within a pixel).

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "peer_tools.h"

namespace peer {

// Debian's interpreter, the one python3-scipy installs for.
inline const char* kScipyPython = "/usr/bin/python3";

// Reads the PNM file named by argv[1] into `image` (H x W, or H x W x 3 in
// the order blue, green, red) as float64; the script's own lines follow and
// leave their answer in `result`, written to argv[2].
inline const char* kScipyPrologue = R"PY(
import sys
import numpy as np
import scipy.ndimage as ndi
data = open(sys.argv[1], 'rb').read()
fields = data.split(maxsplit=4)
magic, width, height = fields[0], int(fields[1]), int(fields[2])
pixels = np.frombuffer(fields[4], dtype=np.uint8)
if magic == b'P6':
    image = pixels.reshape(height, width, 3)[:, :, ::-1].astype(np.float64)
else:
    image = pixels.reshape(height, width).astype(np.float64)
args = sys.argv[3:]
)PY";

// Runs Script (after the prologue) on Picture with Args; the answer has one
// float64 per byte of the picture's pixels. Empty when scipy failed.
inline std::vector<double> AskScipy(TIEBitmap& Picture, const std::string& Script, const std::string& Args)
{
    char Dir[] = "/tmp/quire-scipy-XXXXXX";
    if (!mkdtemp(Dir))
        return {};
    const std::string Base = Dir;
    std::ofstream(Base + "/ask.py") << kScipyPrologue << Script
                                    << "\nopen(sys.argv[2], 'wb').write(np.ascontiguousarray(result, dtype=np.float64).tobytes())\n";
    std::vector<double> Answer;
    if (WritePnm(Picture, Base + "/in.pnm") &&
        RunQuiet(std::string(kScipyPython) + " " + Base + "/ask.py " + Base + "/in.pnm " + Base + "/out.bin " + Args)) {
        const Bytes Raw = ReadFileBytes(Base + "/out.bin");
        Answer.resize(Raw.size() / sizeof(double));
        std::memcpy(Answer.data(), Raw.data(), Answer.size() * sizeof(double));
    }
    for (const char* Name : {"/ask.py", "/in.pnm", "/out.bin"})
        std::remove((Base + Name).c_str());
    rmdir(Dir);
    return Answer;
}

}  // namespace peer
