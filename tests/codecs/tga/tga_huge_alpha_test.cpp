// A run-length Targa file holds 128 pixels in five bytes: a few megabytes
// give a true picture of a hundred million pixels with alpha. Its alpha is
// held as its pixels are: read into the bitmap's alpha channel, kept in a
// temporary file with the picture, never as a plane in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codecs/tga/ietgafil.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "tests/codecs/common/measured_child.h"
#include "tests/io/claims/huge_pictures.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using hugepic::Bytes;

using measured_child::TRgba;

// A top-down 32-bit run-length Targa file, runs of up to 128 pixels.
Bytes TgaRle32(uint16_t W, uint16_t H)
{
    Bytes File = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    hugepic::Put16LE(File, W);
    hugepic::Put16LE(File, H);
    File.push_back(32);
    File.push_back(0x28);  // top-down, eight alpha bits
    for (int64_t Y = 0; Y < H; ++Y)
        for (int64_t X = 0; X < W;) {
            const TRgba P = measured_child::HalvesPixelAt(W, H, X, Y);
            int64_t Run = 1;
            while (Run < 128 && X + Run < W) {
                const TRgba Q = measured_child::HalvesPixelAt(W, H, X + Run, Y);
                if (Q.R != P.R || Q.A != P.A)
                    break;
                ++Run;
            }
            File.insert(File.end(), {uint8_t(0x80 | (Run - 1)), P.B, P.G, P.R, P.A});
            X += Run;
        }
    return File;
}

}  // namespace

// The read as the library's load does it.
TEST(TgaHugeAlpha, DISABLED_Reader)
{
    measured_child::ServeMaskReader([](TStream& File, TIEBitmap& Bitmap, TIEProgressRecord& Progress, auto& Mask) {
        TIOParamsVals Params(nullptr);
        TgaDecodeStream(&File, &Bitmap, Params, Progress, false, Mask, false);
    });
}

// 100 million pixels: a plane of their alpha alone would take 100 MB.
TEST(TgaHugeAlpha, ItsAlphaIsHeldAsItsPixelsAre)
{
    constexpr uint16_t W = 10000, H = 10000;
    ScratchDir Scratch;
    ASSERT_TRUE(peer::WriteFileBytes(Scratch / "huge.tga", TgaRle32(W, H)));
    measured_child::ExpectHeldWithin("TgaHugeAlpha.DISABLED_Reader", Scratch / "huge.tga", Scratch.Path(), W, H,
                                     40 * 1024, [](int32_t X, int32_t Y) {
                                         const TRgba P = measured_child::HalvesPixelAt(W, H, X, Y);
                                         return measured_child::PixelText(P.R, P.G, P.B, P.A);
                                     });
}
