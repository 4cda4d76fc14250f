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

struct TRgba {
    uint8_t R, G, B, A;
};

// An opaque top half; below it a cut-out third on the left and a
// half-transparent rest.
TRgba PixelAt(int64_t W, int64_t H, int64_t X, int64_t Y)
{
    if (Y < H / 2)
        return {10, 20, 30, 255};
    return X < W / 3 ? TRgba{200, 100, 50, 0} : TRgba{60, 70, 80, 128};
}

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
            const TRgba P = PixelAt(W, H, X, Y);
            int64_t Run = 1;
            while (Run < 128 && X + Run < W) {
                const TRgba Q = PixelAt(W, H, X + Run, Y);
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

// The read as the library's load does it: a mask the reader hands back
// goes into the bitmap's alpha channel.
TEST(TgaHugeAlpha, DISABLED_Reader)
{
    measured_child::Serve([](TStream& File, TIEBitmap& Bitmap) {
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        std::unique_ptr<TIEMask> Mask;
        TgaDecodeStream(&File, &Bitmap, Params, Progress, false, Mask, false);
        if (Mask && !Bitmap.IsEmpty())
            Bitmap.GetAlphaChannel()->CopyFromMask(Mask.get());
        return Aborting;
    });
}

// 100 million pixels: a plane of their alpha alone would take 100 MB.
TEST(TgaHugeAlpha, ItsAlphaIsHeldAsItsPixelsAre)
{
    constexpr uint16_t W = 10000, H = 10000;
    constexpr int64_t BoundKb = 40 * 1024;
    const std::vector<std::pair<int32_t, int32_t>> Points = {
        {0, 0}, {W - 1, H / 2 - 1}, {0, H / 2}, {W / 3 - 1, H - 1}, {W / 3, H / 2}, {W - 1, H - 1}};
    ScratchDir Scratch;
    const Bytes File = TgaRle32(W, H);
    ASSERT_TRUE(peer::WriteFileBytes(Scratch / "huge.tga", File));
    measured_child::TReport Report;
    ASSERT_TRUE(measured_child::Run("TgaHugeAlpha.DISABLED_Reader", Scratch / "huge.tga", Scratch.Path(), Points,
                                    Report));
    EXPECT_FALSE(Report.Aborting);
    ASSERT_EQ(Report.Width, int32_t(W));
    ASSERT_EQ(Report.Height, int32_t(H));
    RecordProperty("growth_kb", std::to_string(Report.GrowthKb));
    EXPECT_LT(Report.GrowthKb, BoundKb);
    ASSERT_EQ(Report.Pixels.size(), Points.size());
    for (size_t i = 0; i < Points.size(); ++i) {
        const auto [X, Y] = Points[i];
        const TRgba P = PixelAt(W, H, X, Y);
        EXPECT_EQ(Report.Pixels[i], std::to_string(P.R) + " " + std::to_string(P.G) + " " + std::to_string(P.B) +
                                        " " + std::to_string(P.A))
            << X << "," << Y;
    }
}
