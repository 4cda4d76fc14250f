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

using measured_child::TRgba;

// An RGBA TIFF with unassociated alpha, 8 bits a sample, one deflate strip.
Bytes TiffRgbaDeflate(uint32_t W, uint32_t H)
{
    const Bytes Strip = hugepic::Deflated(H, [&](int64_t Y, Bytes& Row) {
        Row.resize(size_t(W) * 4);
        for (int64_t X = 0; X < W; ++X) {
            const TRgba P = measured_child::HalvesPixelAt(W, H, X, Y);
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

// The read as the library's load does it.
TEST(TiffHugeAlpha, DISABLED_Reader)
{
    measured_child::ServeMaskReader([](TStream& File, TIEBitmap& Bitmap, TIEProgressRecord& Progress, auto& Mask) {
        TIOParamsVals Params(nullptr);
        int32_t Pages = 0;
        TiffDecodeStream(&Bitmap, &File, Pages, &Params, Progress, false, Mask, false, false, false);
    });
}

// 100 million pixels from a file of under a megabyte: a plane of their
// alpha alone would take 100 MB.
TEST(TiffHugeAlpha, ItsAlphaIsHeldAsItsPixelsAre)
{
    constexpr uint32_t W = 10000, H = 10000;
    ScratchDir Scratch;
    const Bytes File = TiffRgbaDeflate(W, H);
    ASSERT_LT(File.size(), size_t(1) << 20);
    ASSERT_TRUE(peer::WriteFileBytes(Scratch / "huge.tif", File));
    measured_child::ExpectHeldWithin("TiffHugeAlpha.DISABLED_Reader", Scratch / "huge.tif", Scratch.Path(), W, H,
                                     40 * 1024, [](int32_t X, int32_t Y) {
                                         const TRgba P = measured_child::HalvesPixelAt(W, H, X, Y);
                                         return measured_child::PixelText(P.R, P.G, P.B, P.A);
                                     });
}
