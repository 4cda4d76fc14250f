#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "tests/views/selection/selection_fixture.h"

// The selection shown in the picture: iesoFilled inverts the selected
// pixels, iesoMarkOuter shades the rest of the current layer.

// Named, so that its helpers keep apart from a unity group's mates.
namespace selectionfill {
namespace {

// A picture of one colour whose channels all differ, so that a swapped
// channel or a wrong blend weight shows.
constexpr uint8_t PicR = 200, PicG = 100, PicB = 50;

std::unique_ptr<TSelView> FillView(int32_t W, int32_t H, int32_t ClientW = 0, int32_t ClientH = 0)
{
    auto V = SelView(W, H, ClientW, ClientH);
    V->GetIEBitmap()->Fill(double(RGB(PicR, PicG, PicB)));
    V->Update();
    return V;
}

// Paints the view the way the platform does; the window shows the outline
// too, the back buffer only what the compositing put there.
struct Painted {
    explicit Painted(TVevuzIzView& V)
    {
        Window.SetPixelFormat(pf24bit);
        Window.SetSize(V.Width(), V.Height());
        V.PaintTo(*Window.Canvas(), 0, 0);
        Back = V.GetBackBufferBitmap();
    }
    TColor WindowAt(int32_t X, int32_t Y) { return Window.Canvas()->Pixels(X, Y); }
    TColor BackAt(int32_t X, int32_t Y) { return Back->Canvas()->Pixels(X, Y); }
    TBitmap Window;
    TBitmap* Back = nullptr;
};

uint8_t Mix(int32_t Over, int32_t Under, int32_t Mode)
{
    const double O = Mode / 255.0;
    return uint8_t(std::lround(O * Over + (1 - O) * Under));
}

// Every back-buffer pixel inside Area against Expected(x, y, selected),
// `selected` read from the mask at the pixel's layer position.
::testing::AssertionResult BackBufferIs(Painted& P, TVevuzIzView& V, const TRect& Area,
                                        const std::function<TColor(int32_t, int32_t, bool)>& Expected)
{
    int32_t Bad = 0;
    std::string First;
    for (int32_t Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int32_t X = Area.Left; X < Area.Right; ++X) {
            const bool Selected = V.SelectionMask()->GetPixel(V.ScreenToBitmapX(X), V.ScreenToBitmapY(Y)) != 0;
            const TColor Want = Expected(X, Y, Selected), Got = P.BackAt(X, Y);
            if (Want != Got && Bad++ < 4) {
                char Buf[64];
                std::snprintf(Buf, sizeof Buf, " (%d,%d %s: %06X not %06X)", X, Y, Selected ? "in" : "out",
                              unsigned(Got), unsigned(Want));
                First += Buf;
            }
        }
    if (Bad == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Bad << " pixels differ, e.g." << First;
}

const TColor Picture = RGB(PicR, PicG, PicB);
const TColor Inverted = RGB(255 - PicR, 255 - PicG, 255 - PicB);

}  // namespace

TEST(SelectionFill, FilledAndMarkedOutsideFollowTheEllipseMask)
{
    struct Case {
        const char* Name;
        TIESelectionOptions Options;
        TColor MarkColor;
        int32_t MarkMode;
        std::function<TColor(int32_t, int32_t, bool)> Expected;
    } Cases[] = {
        {"filled", {iesoFilled}, clWhite, -1,
         [](int32_t, int32_t, bool In) { return In ? Inverted : Picture; }},
        {"blend", {iesoMarkOuter}, clRed, 51,
         [](int32_t, int32_t, bool In) {
             return In ? Picture : RGB(Mix(255, PicR, 51), Mix(0, PicG, 51), Mix(0, PicB, 51));
         }},
        {"opaque", {iesoMarkOuter}, TColor(0x123456), 255,
         [](int32_t, int32_t, bool In) { return In ? Picture : TColor(0x123456); }},
        {"transparent", {iesoMarkOuter}, clBlue, 0, [](int32_t, int32_t, bool) { return Picture; }},
        // The checker is grey whatever the colour, on every other pixel.
        {"checker", {iesoMarkOuter}, clRed, -1,
         [](int32_t X, int32_t Y, bool In) {
             return !In && (X & 1) == (Y & 1) ? RGB(97, 97, 97) : Picture;
         }},
        {"both", {iesoFilled, iesoMarkOuter}, clBlack, 128,
         [](int32_t, int32_t, bool In) {
             return In ? Inverted : RGB(Mix(0, PicR, 128), Mix(0, PicG, 128), Mix(0, PicB, 128));
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto V = FillView(100, 80);
        V->OuterMarkColor = K.MarkColor;
        V->OuterMarkMode = K.MarkMode;
        V->SetSelectionOptions(K.Options);
        V->SelectEllipse(50, 40, 30, 20);
        Painted P(*V);
        ASSERT_NE(P.Back, nullptr);
        EXPECT_TRUE(BackBufferIs(P, *V, Rect(0, 0, 100, 80), K.Expected));
        // The window shows the same away from the outline's dashes: the
        // centre, a corner of the ellipse's box that is not selected, and
        // a point far outside.
        EXPECT_EQ(P.WindowAt(50, 40), K.Expected(50, 40, true));
        EXPECT_EQ(P.WindowAt(24, 16), K.Expected(24, 16, false));
        EXPECT_EQ(P.WindowAt(3, 3), K.Expected(3, 3, false));
    }
}

TEST(SelectionFill, NothingIsMarkedWithoutAVisibleSelection)
{
    struct Case {
        const char* Name;
        std::function<void(TSelView&)> Hide;
    } Cases[] = {
        {"hidden", [](TSelView& V) { V.ShowSelection = false; }},
        {"deselected", [](TSelView& V) { V.Deselect(); }},
        // An ellipse wholly off the picture replaces it with nothing.
        {"empty", [](TSelView& V) { V.SelectEllipse(-100, -100, 10, 10); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto V = FillView(100, 80);
        V->OuterMarkMode = 255;
        V->OuterMarkColor = clRed;
        V->SetSelectionOptions({iesoFilled, iesoMarkOuter});
        V->SelectEllipse(50, 40, 30, 20);
        {
            // The marks are there first, so their going is what is tested.
            Painted Before(*V);
            ASSERT_EQ(Before.BackAt(50, 40), Inverted);
            ASSERT_EQ(Before.BackAt(3, 3), clRed);
        }
        K.Hide(*V);
        V->Update();
        Painted P(*V);
        EXPECT_TRUE(BackBufferIs(P, *V, Rect(0, 0, 100, 80), [](int32_t, int32_t, bool) { return Picture; }));
    }
}

TEST(SelectionFill, MarksScaleWithTheZoomAndStayOnThePicture)
{
    // A 50 x 40 picture in a 120 x 100 client: at 200% it covers
    // (10, 10)..(109, 89), each layer pixel two by two client pixels.
    auto V = FillView(50, 40, 120, 100);
    V->SetSelectionBase(iesbBitmap);
    V->OuterMarkColor = clBlue;
    V->OuterMarkMode = -1;
    V->SetSelectionOptions({iesoFilled, iesoMarkOuter});
    V->SelectEllipse(25, 20, 15, 10);
    V->SetZoom(200);
    Painted P(*V);
    ASSERT_NE(P.Back, nullptr);
    ASSERT_EQ(V->BitmapToScreenX(0), 10);
    ASSERT_EQ(V->BitmapToScreenY(0), 10);
    EXPECT_TRUE(BackBufferIs(P, *V, Rect(10, 10, 110, 90), [](int32_t X, int32_t Y, bool In) {
        if (In)
            return Inverted;
        return (X & 1) == (Y & 1) ? RGB(97, 97, 97) : Picture;
    }));
    // The selection is twice as wide on the screen: layer columns 11 and
    // 38 are selected on the middle row, 8 and 42 are not.
    for (int32_t LX : {11, 38})
        EXPECT_EQ(P.BackAt(10 + 2 * LX + 1, 10 + 2 * 20), Inverted) << LX;
    for (int32_t LX : {8, 42})
        EXPECT_NE(P.BackAt(10 + 2 * LX, 10 + 2 * 20), Inverted) << LX;
    // The background round the picture is not the picture's outside.
    const TColor Background = P.BackAt(2, 2);
    EXPECT_EQ(P.BackAt(3, 2), Background);
    EXPECT_EQ(P.BackAt(2, 3), Background);
    EXPECT_EQ(P.BackAt(115, 95), Background);
}

TEST(SelectionFill, ACompositionLimitedToAClipMarksOnlyInsideIt)
{
    auto V = FillView(100, 80);
    V->OuterMarkColor = clBlack;
    V->OuterMarkMode = 128;
    V->SetSelectionOptions({iesoFilled, iesoMarkOuter});
    V->SelectEllipse(50, 40, 30, 20);
    TIEBitmap Dest;
    Dest.Allocate(100, 80, ie24RGB);
    Dest.SetLocation(ieTBitmap);
    auto Pixels = [&Dest] {
        std::vector<uint8_t> Out;
        for (int32_t Y = 0; Y < Dest.GetHeight(); ++Y)
            Out.insert(Out.end(), Dest.GetScanline(Y), Dest.GetScanline(Y) + 300);
        return Out;
    };
    V->DrawLayers(&Dest, nullptr, true, true, nullptr);
    const std::vector<uint8_t> Whole = Pixels();
    ASSERT_EQ(Dest.GetVclBitmap()->Canvas()->Pixels(50, 40), Inverted);
    // A second pass over part of the picture (the clip crosses the
    // selection's edge) leaves every pixel as the whole pass made it: the
    // part outside the clip is neither inverted back nor shaded twice.
    const TRect Clip = Rect(10, 10, 49, 39);
    V->DrawLayers(&Dest, nullptr, true, true, &Clip);
    EXPECT_TRUE(Pixels() == Whole);
}

}  // namespace selectionfill
