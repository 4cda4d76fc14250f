// Filtered drawing: 1-bit and 24-bit sources resampled to the destination
// size before they are drawn, and the same for the stretched copy.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "tests/core/render/render_test_support.h"

namespace {

TEST(RenderFiltered, UniformPicturesStayUniformUnderEveryFilter)
{
    const TRGB Colour{30, 140, 250};
    TIEBitmap Src(23, 17, ie24RGB);
    FillRGB(Src, Colour);
    for (int F = rfTriangle; F <= rfProjectWB; ++F) {
        if (F == rfProjectBW || F == rfProjectWB)
            continue;  // 24-bit sources project to 1 bit
        for (const auto& Size : {std::pair{50, 41}, std::pair{9, 7}}) {
            TIEBitmap Dst;
            MakeDest(Dst, 60, 50);
            Render(Src, Dst, 3, 2, Size.first, Size.second, 0, 0, 23, 17, {.Filter = TResampleFilter(F)});
            for (int32_t Y = 0; Y < 50; ++Y)
                for (int32_t X = 0; X < 60; ++X) {
                    const bool Inside = X >= 3 && X < 3 + Size.first && Y >= 2 && Y < 2 + Size.second;
                    ASSERT_EQ(Dst.GetPixelRGB(X, Y), Inside ? Colour : Sentinel)
                        << "filter " << F << " at " << X << "," << Y << " size " << Size.first;
                }
        }
    }
}

TEST(RenderFiltered, ClipTransparencyAndAlphaSurviveTheResampling)
{
    TIEBitmap Src(20, 20, ie24RGB);
    FillRGB(Src, TRGB{200, 200, 200});
    Src.GetAlphaChannel()->Fill(128);
    const TIERectangle Clip{10, 10, 19, 19};
    TIEBitmap Dst;
    MakeDest(Dst, 40, 40, TRGB{0, 0, 0});
    Render(Src, Dst, 0, 0, 40, 40, 0, 0, 20, 20,
           {.Clip = &Clip, .UseAlpha = true, .Transparency = 200, .Filter = rfTriangle});
    EXPECT_EQ(Dst.GetPixelRGB(15, 15).g, (128 * 200) >> 8);  // min(200, 128) of 200
    EXPECT_EQ(Dst.GetPixelRGB(9, 15), (TRGB{0, 0, 0}));
    EXPECT_EQ(Dst.GetPixelRGB(20, 15), (TRGB{0, 0, 0}));
}

TEST(RenderFiltered, ShrinkingOneBitPicturesKeepsThinLines)
{
    // White with one black column: shrunk four times, a plain filter turns
    // the line grey, keeping black keeps it black, keeping white drops it.
    TIEBitmap Src(64, 16, ie1g);
    Src.Fill(1);
    for (int32_t Y = 0; Y < 16; ++Y)
        Src.GetScanline(Y)[4] = 0x7F;  // column 32 black
    struct TCase {
        TResampleFilter Filter;
        uint8_t LineMin, LineMax;
    } Cases[] = {{rfTriangle, 1, 254}, {rfFastLinear, 1, 254}, {rfProjectBW, 0, 0}, {rfProjectWB, 255, 255}};
    for (const TCase& C : Cases) {
        TIEBitmap Dst;
        MakeDest(Dst, 16, 4);
        Render(Src, Dst, 0, 0, 16, 4, 0, 0, 64, 16, {.Filter = C.Filter});
        uint8_t Darkest = 255;
        for (int32_t X = 0; X < 16; ++X) {
            const TRGB P = Dst.GetPixelRGB(X, 2);
            ASSERT_TRUE(P.r == P.g && P.g == P.b) << "filter " << int(C.Filter);
            Darkest = std::min(Darkest, P.g);
        }
        EXPECT_GE(Darkest, C.LineMin) << "filter " << int(C.Filter);
        EXPECT_LE(Darkest, C.LineMax) << "filter " << int(C.Filter);
        EXPECT_EQ(Dst.GetPixelRGB(0, 2), (TRGB{255, 255, 255})) << "filter " << int(C.Filter);
    }
}

TEST(RenderFiltered, SinglePixelsAndHugeZoomsStaySmall)
{
    // One pixel has nothing to filter: it fills the rectangle.
    TIEBitmap One(1, 1, ie24RGB);
    One.SetPixelRGB(0, 0, 0x112233);
    TIEBitmap Dst;
    MakeDest(Dst, 10, 10);
    Render(One, Dst, 2, 2, 5, 5, 0, 0, 1, 1, {.Filter = rfLanczos3});
    EXPECT_EQ(Dst.GetPixelRGB(4, 4), (TRGB{0x33, 0x22, 0x11}));
    EXPECT_EQ(Dst.GetPixelRGB(7, 7), Sentinel);

    // A zoom of millions resamples only what lands inside the destination.
    TIEBitmap Src(8, 8, ie24RGB);
    FillRGB(Src, TRGB{9, 8, 7});
    MakeDest(Dst, 10, 10);
    Render(Src, Dst, -1000000000, -1000000000, 2000000000, 2000000000, 0, 0, 8, 8, {.Filter = rfTriangle});
    EXPECT_EQ(Dst.GetPixelRGB(5, 5), (TRGB{9, 8, 7}));
    MakeDest(Dst, 10, 10);
    Src.StretchRectTo(&Dst, -1000000000, -1000000000, 2000000000, 2000000000, 0, 0, 8, 8, rfBicubic, 255);
    EXPECT_EQ(Dst.GetPixelRGB(5, 5), (TRGB{9, 8, 7}));
}

TEST(RenderFiltered, StretchedCopyCarriesTheResampledAlpha)
{
    TIEBitmap Src(12, 12, ie24RGB);
    FillRGB(Src, TRGB{50, 60, 70});
    Src.GetAlphaChannel()->Fill(200);
    TIEBitmap Dst;
    MakeDest(Dst, 30, 30);
    Src.StretchRectTo(&Dst, 0, 0, 30, 30, 0, 0, 12, 12, rfMitchell, 120);
    EXPECT_EQ(Dst.GetPixelRGB(17, 13), (TRGB{50, 60, 70}));
    EXPECT_EQ(Dst.GetAlphaChannel()->GetPixel8(17, 13), 120);
    // Other formats are converted on the way, so they paint too.
    TIEBitmap Grey(12, 12, ie8g);
    Grey.Fill(90);
    MakeDest(Dst, 30, 30);
    Grey.StretchRectTo(&Dst, 0, 0, 30, 30, 0, 0, 12, 12, rfTriangle, 255);
    EXPECT_EQ(Dst.GetPixelRGB(17, 13), (TRGB{90, 90, 90}));
}

}  // namespace
