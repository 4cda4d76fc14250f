// An icon's DIB holds a pixel in as little as two bits (its colour and its
// transparency bit): a file of 25 MB can be a picture of a hundred million
// pixels. Its transparency is held as its pixels are: read into the
// bitmap's alpha channel, kept in a temporary file with the picture, never
// as an 8-bit plane in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codecs/ico/icofilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "tests/codecs/common/measured_child.h"
#include "tests/io/claims/huge_pictures.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using hugepic::Bytes;

constexpr TRGB Light{50, 100, 200}, Dark{30, 20, 10}, Background{3, 2, 1};

// Light above, dark below, and the lower left third transparent.
bool IsLight(int64_t, int64_t H, int64_t, int64_t Y)
{
    return Y < H / 2;
}
bool IsTransparent(int64_t W, int64_t H, int64_t X, int64_t Y)
{
    return Y >= H / 2 && X < W / 3;
}

// A one-image icon file of a 1-bit DIB whose size only its header gives.
Bytes OneBitIcon(uint32_t W, uint32_t H)
{
    const uint32_t RowBytes = (W + 31) / 32 * 4;
    const uint32_t DibBytes = 40 + 8 + 2 * RowBytes * H;
    Bytes File;
    hugepic::Put16LE(File, 0);
    hugepic::Put16LE(File, 1);
    hugepic::Put16LE(File, 1);
    File.insert(File.end(), {0, 0, 2, 0});  // size from the header, two colours
    hugepic::Put16LE(File, 1);
    hugepic::Put16LE(File, 1);
    hugepic::Put32LE(File, DibBytes);
    hugepic::Put32LE(File, 22);
    for (uint32_t V : {40u, W, 2 * H})
        hugepic::Put32LE(File, V);
    hugepic::Put16LE(File, 1);
    hugepic::Put16LE(File, 1);
    for (uint32_t V : {0u, 0u, 0u, 0u, 2u, 0u})
        hugepic::Put32LE(File, V);
    for (TRGB C : {Dark, Light})
        File.insert(File.end(), {C.b, C.g, C.r, 0});
    // Bottom row first: the colours, then the transparency bits.
    for (int Pass = 0; Pass < 2; ++Pass)
        for (int64_t Stored = 0; Stored < H; ++Stored) {
            const int64_t Y = int64_t(H) - 1 - Stored;
            Bytes Row(RowBytes, 0);
            for (int64_t X = 0; X < W; ++X)
                if (Pass == 0 ? IsLight(W, H, X, Y) : IsTransparent(W, H, X, Y))
                    Row[size_t(X >> 3)] |= uint8_t(0x80 >> (X & 7));
            File.insert(File.end(), Row.begin(), Row.end());
        }
    return File;
}

}  // namespace

// The read as the library's load does it.
TEST(IcoHugeAlpha, DISABLED_Reader)
{
    measured_child::ServeMaskReader([](TStream& File, TIEBitmap& Bitmap, TIEProgressRecord& Progress, auto& Mask) {
        TIOParamsVals Params(nullptr);
        Params.IcoBackground = Background;
        IcoDecodeStream(&File, &Bitmap, Params, false, Progress, Mask, false);
    });
}

// 100 million pixels: a plane of their transparency alone would take 100 MB.
TEST(IcoHugeAlpha, ItsTransparencyIsHeldAsItsPixelsAre)
{
    constexpr uint32_t W = 10000, H = 10000;
    ScratchDir Scratch;
    ASSERT_TRUE(peer::WriteFileBytes(Scratch / "huge.ico", OneBitIcon(W, H)));
    measured_child::ExpectHeldWithin("IcoHugeAlpha.DISABLED_Reader", Scratch / "huge.ico", Scratch.Path(), W, H,
                                     40 * 1024, [](int32_t X, int32_t Y) {
                                         const bool Clear = IsTransparent(W, H, X, Y);
                                         const TRGB C = Clear ? Background : IsLight(W, H, X, Y) ? Light : Dark;
                                         return measured_child::PixelText(C.r, C.g, C.b, Clear ? 0 : 255);
                                     });
}
