#pragma once

// A large JPEG 2000 picture in one tile, made by opj_compress from a PPM the
// test writes: its decode is one long call of the library, which takes
// seconds (under the sanitizers too, since OpenJPEG itself is not
// instrumented). Made once per test program, in a folder of its own that
// goes at the program's end.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace j2ktest {

constexpr int32_t LargeWidth = 4800, LargeHeight = 3600;

// The sample of channel C at (X, Y): smooth ramps with a fine ripple, so
// that every code block holds something to decode.
inline uint8_t LargeSample(int32_t X, int32_t Y, int32_t C)
{
    switch (C) {
    case 0:
        return uint8_t(X * 255 / LargeWidth + ((X ^ Y) & 7));
    case 1:
        return uint8_t(Y * 255 / LargeHeight + ((X * 3 + Y) & 7));
    default:
        return uint8_t((X + Y) * 255 / (LargeWidth + LargeHeight) + ((X + Y * 5) & 7));
    }
}

// The picture's path (a lossy code stream, .j2k, one tile, the default six
// resolutions); empty, with a test failure, when it could not be made.
// Callers check the peer tool first (REQUIRE_PEER_TOOL("opj_compress")).
inline std::string LargeOneTilePicture()
{
    static ScratchDir Dir;
    static const std::string Made = [] {
        const std::string Ppm = Dir / "large.ppm", Out = Dir / "large.j2k";
        {
            std::FILE* F = std::fopen(Ppm.c_str(), "wb");
            if (F == nullptr)
                return std::string();
            std::fprintf(F, "P6\n%d %d\n255\n", LargeWidth, LargeHeight);
            std::vector<uint8_t> Row(size_t(LargeWidth) * 3);
            for (int32_t Y = 0; Y < LargeHeight; ++Y) {
                for (int32_t X = 0; X < LargeWidth; ++X)
                    for (int32_t C = 0; C < 3; ++C)
                        Row[size_t(X) * 3 + C] = LargeSample(X, Y, C);
                std::fwrite(Row.data(), 1, Row.size(), F);
            }
            std::fclose(F);
        }
        int Status = -1;
        peer::RunTool("opj_compress -i '" + Ppm + "' -o '" + Out + "' -r 20", &Status);
        std::remove(Ppm.c_str());
        return Status == 0 ? Out : std::string();
    }();
    EXPECT_FALSE(Made.empty()) << "opj_compress could not make the large picture";
    return Made;
}

}  // namespace j2ktest
