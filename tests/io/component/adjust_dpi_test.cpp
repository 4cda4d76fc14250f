// Square pixels after a load: AdjustDpi resizes the shorter side to the
// finer resolution, by nearest neighbour in the picture's own format or by
// fast linear interpolation in 24-bit colour, and brings the alpha channel
// along.

#include <gtest/gtest.h>

#include "core/resample/resample_fast.h"
#include "io/component/vevuzizio.h"

namespace {

void Prepare(TVevuzIzIO& IO, int32_t W, int32_t H, TIEPixelFormat Format, int32_t DpiX, int32_t DpiY)
{
    ASSERT_TRUE(IO.IEBitmap->Allocate(W, H, Format));
    IO.Params->Width = W;
    IO.Params->Height = H;
    IO.Params->SetDpiX(DpiX);
    IO.Params->SetDpiY(DpiY);
    IO.Aborting = false;
}

}  // namespace

TEST(AdjustDpi, ResizesTheShorterSideToTheFinerResolution)
{
    struct Case {
        int32_t W, H, DpiX, DpiY;
        bool Filtered;
        TIEPixelFormat Format, WantFormat;
        int32_t WantW, WantH, WantDpi;
    };
    const Case Cases[] = {
        // Wider than high: the height follows DpiX.
        {400, 300, 200, 100, false, ie8g, ie8g, 400, 600, 200},
        {400, 300, 100, 200, true, ie8g, ie24RGB, 400, 150, 100},
        // Not wider: the width follows DpiY.
        {300, 400, 300, 200, false, ieRGB48, ieRGB48, 200, 400, 200},
        {300, 300, 72, 96, true, ie24RGB, ie24RGB, 400, 300, 96},
        {100, 100, 200, 100, false, ie1g, ie1g, 50, 100, 100},
        // A side never goes below one pixel.
        {5, 1, 1, 600, false, ie24RGB, ie24RGB, 5, 1, 1},
    };
    for (const Case& C : Cases) {
        TVevuzIzIO IO(nullptr);
        IO.FilteredAdjustDPI = C.Filtered;
        Prepare(IO, C.W, C.H, C.Format, C.DpiX, C.DpiY);
        IO.AdjustDpi();
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.IEBitmap->GetWidth(), C.WantW) << C.W << "x" << C.H;
        EXPECT_EQ(IO.IEBitmap->GetHeight(), C.WantH) << C.W << "x" << C.H;
        EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), C.WantFormat);
        EXPECT_EQ(IO.Params->Width, C.WantW);
        EXPECT_EQ(IO.Params->Height, C.WantH);
        EXPECT_EQ(IO.Params->DpiX(), C.WantDpi);
        EXPECT_EQ(IO.Params->DpiY(), C.WantDpi);
    }
}

TEST(AdjustDpi, PixelsAndAlphaAreResampledNotJustResized)
{
    for (bool Filtered : {false, true}) {
        TVevuzIzIO IO(nullptr);
        IO.FilteredAdjustDPI = Filtered;
        Prepare(IO, 6, 2, ie24RGB, 200, 100);
        for (int32_t X = 0; X < 6; ++X) {
            IO.IEBitmap->SetPixelRGB(X, 0, 0x0000FF);  // blue row on top
            IO.IEBitmap->SetPixelRGB(X, 1, 0xFF0000);  // red row below
            IO.IEBitmap->SetAlpha(X, 0, 0);
            IO.IEBitmap->SetAlpha(X, 1, 255);
        }
        IO.AdjustDpi();
        ASSERT_FALSE(IO.Aborting);
        ASSERT_EQ(IO.IEBitmap->GetHeight(), 4);
        // The top stays blue and transparent, the bottom red and opaque.
        EXPECT_EQ(IO.IEBitmap->GetPixelRGB(3, 0), (TRGB{255, 0, 0})) << Filtered;
        EXPECT_EQ(IO.IEBitmap->GetPixelRGB(3, 3), (TRGB{0, 0, 255})) << Filtered;
        ASSERT_TRUE(IO.IEBitmap->HasAlphaChannel());
        EXPECT_EQ(IO.IEBitmap->GetAlphaChannel()->GetHeight(), 4);
        EXPECT_EQ(IO.IEBitmap->GetAlpha(3, 0), 0) << Filtered;
        EXPECT_EQ(IO.IEBitmap->GetAlpha(3, 3), 255) << Filtered;
    }
}

TEST(AdjustDpi, NothingToDoAndNoMemory)
{
    // Square pixels, unknown resolutions: nothing changes.
    for (auto [DpiX, DpiY] : {std::pair{150, 150}, std::pair{0, 300}, std::pair{300, -1}}) {
        TVevuzIzIO IO(nullptr);
        Prepare(IO, 7, 3, ie24RGB, DpiX, DpiY);
        IO.AdjustDpi();
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.IEBitmap->GetHeight(), 3);
    }
    // A resolution ratio that would need a picture beyond any memory: the
    // bitmap ends empty and the abort flag says so.
    TVevuzIzIO IO(nullptr);
    Prepare(IO, 60000, 2, ie24RGB, 2000000000, 1);
    IO.AdjustDpi();
    EXPECT_TRUE(IO.Aborting);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
}
