// Reading a small embedded preview (the reader's EXIF-thumbnail mode):
// a page larger than 400 pixels on either side is refused, one of 400 is
// read; the same pages read as ordinary pages, or for their parameters
// alone, are not refused.

#include <gtest/gtest.h>

#include "core/streams/iestreams.h"
#include "tests/codecs/tiff/tiff_test_support.h"

namespace {

using namespace tifftest;

// An uncompressed grey page of W x H written by our writer.
Bytes PreviewLimitPage(int32_t W, int32_t H)
{
    TIEBitmap B(W, H, ie8g);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            B.GetScanline(Y)[X] = uint8_t(X * 3 + Y * 5);
    TIOParamsVals Params(nullptr);
    TMemoryStream Out;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    TiffEncodeStream(&Out, false, &B, Params, Progress);
    EXPECT_FALSE(Aborting);
    const auto* P = static_cast<const uint8_t*>(Out.Memory());
    return Bytes(P, P + Out.GetSize());
}

struct TPreviewRead {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    bool Aborting = false;
};

void ReadPage(const Bytes& Data, bool Preview, bool ParamsOnly, TPreviewRead& R)
{
    TIEMemStream In(Data.data(), int64_t(Data.size()));
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    int32_t Pages = 0;
    std::unique_ptr<TIEMask> Alpha;
    TiffDecodeStream(&R.Bitmap, &In, Pages, &R.Params, Progress, ParamsOnly, Alpha, false, false, Preview);
}

}  // namespace

TEST(TiffPreviewMode, PagesLargerThan400PixelsASideAreRefused)
{
    struct Case {
        int32_t W, H;
        bool Refused;
    } Cases[] = {
        {400, 3, false},
        {401, 3, true},
        {3, 401, true},
        {400, 400, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
        const Bytes Page = PreviewLimitPage(C.W, C.H);

        TPreviewRead Preview;
        ReadPage(Page, true, false, Preview);
        EXPECT_EQ(Preview.Aborting, C.Refused);
        if (C.Refused) {
            EXPECT_TRUE(Preview.Bitmap.IsEmpty());
        } else {
            ASSERT_EQ(Preview.Bitmap.GetWidth(), C.W);
            ASSERT_EQ(Preview.Bitmap.GetHeight(), C.H);
            EXPECT_EQ(Preview.Bitmap.GetPixelRGB(C.W - 1, C.H - 1).g, uint8_t((C.W - 1) * 3 + (C.H - 1) * 5));
        }

        // The size limit is the preview's only: as an ordinary page, and
        // for its parameters, every size reads.
        TPreviewRead Ordinary;
        ReadPage(Page, false, false, Ordinary);
        EXPECT_FALSE(Ordinary.Aborting);
        EXPECT_EQ(Ordinary.Bitmap.GetWidth(), C.W);
        TPreviewRead Facts;
        ReadPage(Page, true, true, Facts);
        EXPECT_FALSE(Facts.Aborting);
        EXPECT_EQ(Facts.Params.Width, C.W);
        EXPECT_EQ(Facts.Params.Height, C.H);
    }
}
