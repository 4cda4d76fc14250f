// A small deflate-coded TIFF can hold a true picture of a hundred million
// pixels with an alpha sample. Its alpha is held as its pixels are: read
// into the bitmap's alpha channel, kept in a temporary file with the
// picture, never as a plane in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codecs/tiff/tiffilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "tests/codecs/common/measured_child.h"
#include "tests/io/claims/huge_pictures.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using hugepic::Bytes;

// The RGBA of pixel (X, Y): an opaque top half; below it a cut-out third
// on the left and a half-transparent rest.
struct TRgba {
    uint8_t R, G, B, A;
};

TRgba PixelAt(int64_t W, int64_t H, int64_t X, int64_t Y)
{
    if (Y < H / 2)
        return {10, 20, 30, 255};
    return X < W / 3 ? TRgba{200, 100, 50, 0} : TRgba{60, 70, 80, 128};
}

// An RGBA TIFF with unassociated alpha, 8 bits a sample, one deflate strip.
Bytes TiffRgbaDeflate(uint32_t W, uint32_t H)
{
    const Bytes Strip = hugepic::Deflated(H, [&](int64_t Y, Bytes& Row) {
        Row.resize(size_t(W) * 4);
        for (int64_t X = 0; X < W; ++X) {
            const TRgba P = PixelAt(W, H, X, Y);
            uint8_t* Out = &Row[size_t(X) * 4];
            Out[0] = P.R;
            Out[1] = P.G;
            Out[2] = P.B;
            Out[3] = P.A;
        }
    });
    Bytes File{'I', 'I', 42, 0};
    const uint32_t Bits = 8, Data = Bits + 8, Ifd = Data + uint32_t(Strip.size());
    hugepic::Put32LE(File, Ifd);
    for (int i = 0; i < 4; ++i)
        hugepic::Put16LE(File, 8);
    File.insert(File.end(), Strip.begin(), Strip.end());
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    const TEntry Entries[] = {
        {256, 4, 1, W},
        {257, 4, 1, H},
        {258, 3, 4, Bits},
        {259, 3, 1, 8},  // deflate
        {262, 3, 1, 2},  // RGB
        {273, 4, 1, Data},
        {277, 3, 1, 4},
        {278, 4, 1, H},
        {279, 4, 1, uint32_t(Strip.size())},
        {338, 3, 1, 2},  // unassociated alpha
    };
    hugepic::Put16LE(File, uint16_t(std::size(Entries)));
    for (const TEntry& E : Entries) {
        hugepic::Put16LE(File, E.Tag);
        hugepic::Put16LE(File, E.Type);
        hugepic::Put32LE(File, E.Count);
        if (E.Type == 3 && E.Count == 1) {
            hugepic::Put16LE(File, E.Value);
            hugepic::Put16LE(File, 0);
        } else {
            hugepic::Put32LE(File, E.Value);
        }
    }
    hugepic::Put32LE(File, 0);
    return File;
}

}  // namespace

// The read as the library's load does it: a mask the reader hands back
// goes into the bitmap's alpha channel.
TEST(TiffHugeAlpha, DISABLED_Reader)
{
    measured_child::Serve([](TStream& File, TIEBitmap& Bitmap) {
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        std::unique_ptr<TIEMask> Mask;
        int32_t Pages = 0;
        TiffDecodeStream(&Bitmap, &File, Pages, &Params, Progress, false, Mask, false, false, false);
        if (Mask && !Bitmap.IsEmpty())
            Bitmap.GetAlphaChannel()->CopyFromMask(Mask.get());
        return Aborting;
    });
}

// 100 million pixels from a file of under a megabyte: a plane of their
// alpha alone would take 100 MB.
TEST(TiffHugeAlpha, ItsAlphaIsHeldAsItsPixelsAre)
{
    constexpr uint32_t W = 10000, H = 10000;
    constexpr int64_t BoundKb = 40 * 1024;
    const std::vector<std::pair<int32_t, int32_t>> Points = {
        {0, 0}, {W - 1, H / 2 - 1}, {0, H / 2}, {W / 3 - 1, H - 1}, {W / 3, H / 2}, {W - 1, H - 1}};
    ScratchDir Scratch;
    const Bytes File = TiffRgbaDeflate(W, H);
    ASSERT_LT(File.size(), size_t(1) << 20);
    ASSERT_TRUE(peer::WriteFileBytes(Scratch / "huge.tif", File));
    measured_child::TReport Report;
    ASSERT_TRUE(measured_child::Run("TiffHugeAlpha.DISABLED_Reader", Scratch / "huge.tif", Scratch.Path(), Points,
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
