// Objects drawn supersampled where the canvas cannot smooth them: at twice
// the size into the composition buffer and shrunk onto the destination, so
// that edges take intermediate values while every object stays where it is.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "vect_draw_support.h"
#include "views/canvas/iegdiplus.h"

using namespace vect_draw_test;

namespace {

// View and picture share this size, so looks taken from a burnt-in picture and from the painted
// screen are measured on the same pixel grid.
constexpr int32_t W = 80, H = 60;

// Whether the smoothing canvas is there, for as long as the guard lives.
class TSmoothingCanvas {
public:
    // Was is initialised before the body runs, so it holds the state from before the switch. The
    // destructor puts that back even when an assertion leaves the test early; otherwise the global
    // setting would leak into later tests.
    explicit TSmoothingCanvas(bool Usable) : Was(GdiPlusUsable()) { SetGdiPlusUsable(Usable); }
    ~TSmoothingCanvas() { SetGdiPlusUsable(Was); }
    // A copy would run the destructor a second time and could restore the old state while the
    // first guard is still in use.
    TSmoothingCanvas(const TSmoothingCanvas&) = delete;
    TSmoothingCanvas& operator=(const TSmoothingCanvas&) = delete;

private:
    bool Was;
};

// The grey levels of a drawing and the centre of its ink.
struct TLook {
    std::set<uint8_t> Levels;
    double CX = 0, CY = 0, Ink = 0;
};

// The centre is the mean pixel position weighted by ink: two equally dark pixels at X = 10 and X =
// 20 give CX = 15. On a blank picture the division is skipped and the centre stays at 0, 0.
TLook LookOf(TIEBitmap& P)
{
    TLook L;
    const TInk I = InkOf(P);
    double SX = 0, SY = 0;
    for (int32_t Y = 0; Y < I.H; ++Y)
        for (int32_t X = 0; X < I.W; ++X) {
            // Green alone is read, so a level describes the whole pixel only while the drawing is
            // grey.
            L.Levels.insert(P.GetPixelAsRGB(X, Y).g);
            SX += X * I.At(X, Y);
            SY += Y * I.At(X, Y);
            L.Ink += I.At(X, Y);
        }
    if (L.Ink > 0) {
        L.CX = SX / L.Ink;
        L.CY = SY / L.Ink;
    }
    return L;
}

// What the view shows after a repaint, as a picture.
TLook ShownLook(TVevuzIzVect& V)
{
    // The view paints into a platform bitmap, whose pixels are then copied into a TIEBitmap
    // because LookOf reads only that type.
    TBitmap Bmp;
    Bmp.SetPixelFormat(pf24bit);
    Bmp.SetSize(V.Width(), V.Height());
    V.PaintTo(*Bmp.Canvas(), 0, 0);
    TIEBitmap P(V.Width(), V.Height(), ie24RGB);
    for (int32_t Y = 0; Y < P.GetHeight(); ++Y)
        for (int32_t X = 0; X < P.GetWidth(); ++X)
            P.SetPixelRGB(X, Y, ColorToRGB(Bmp.Canvas()->Pixels(X, Y)));
    return LookOf(P);
}

::testing::AssertionResult SamePlace(const TLook& A, const TLook& B)
{
    // Smoothing may redistribute ink along the edges but must not shift the shape, so the centres
    // may differ by half a pixel at most.
    if (std::hypot(A.CX - B.CX, A.CY - B.CY) > 0.5)
        return ::testing::AssertionFailure()
               << "centre (" << A.CX << ", " << A.CY << ") against (" << B.CX << ", " << B.CY << ")";
    // The allowance is relative to B, which the callers make the plain drawing: with B.Ink at 100,
    // A may lie between 70 and 130.
    if (std::abs(A.Ink - B.Ink) > 0.3 * B.Ink)
        return ::testing::AssertionFailure() << "ink " << A.Ink << " against " << B.Ink;
    return ::testing::AssertionSuccess();
}

struct TShapeCase {
    const char* Name;
    TVectObject Obj;
    bool TwoLevelsPlain;  // drawn without supersampling, only black and white
};

std::vector<TShapeCase> Shapes()
{
    std::vector<TShapeCase> Cases{
        {"diagonal line", MakeObj(vokLine, 5, 5, 75, 41), true},
        {"odd-placed ellipse", MakeObj(vokEllipse, 13, 9, 62, 47, 2), true},
        {"box with a shadow", MakeObj(vokBox, 21, 15, 50, 40), false},
    };
    // The soft shadow can bring greys of its own even without supersampling, so this case makes no
    // two-level claim about the plain drawing.
    Cases[2].Obj.BrushStyle = bsSolid;
    Cases[2].Obj.BrushColor = clBlack;
    Cases[2].Obj.SoftShadow.Enabled = true;
    Cases[2].Obj.SoftShadow.OffsetX = 5;
    Cases[2].Obj.SoftShadow.OffsetY = 5;
    Cases[2].Obj.SoftShadow.Radius = 2;
    return Cases;
}

bool HasGreys(const std::set<uint8_t>& Levels)
{
    // Both bounds are exclusive, so only levels 31 to 224 count; values close to black or white
    // are not taken as proof of smoothed edges.
    for (uint8_t L : Levels)
        if (L > 30 && L < 225)
            return true;
    return false;
}

}  // namespace

TEST(VectSupersample, BurnInWithoutTheSmoothingCanvasIsSupersampledInPlace)
{
    TSmoothingCanvas Canvas(false);
    for (const TShapeCase& C : Shapes()) {
        SCOPED_TRACE(C.Name);
        auto View = OffscreenVect(W, H, W, H);
        View->AddObjectFrom(C.Obj);
        // Both pictures start white and receive the same object from the same view, leaving the
        // antialias argument as the only difference between them.
        TIEBitmap Smooth(W, H, ie24RGB), Plain(W, H, ie24RGB);
        Smooth.Fill(double(clWhite));
        Plain.Fill(double(clWhite));
        View->RenderObjectsTo(&Smooth, true, hobjAll);
        View->RenderObjectsTo(&Plain, false, hobjAll);
        const TLook S = LookOf(Smooth), P = LookOf(Plain);
        EXPECT_TRUE(HasGreys(S.Levels)) << "supersampled edges take intermediate values";
        if (C.TwoLevelsPlain) {
            EXPECT_EQ(P.Levels, (std::set<uint8_t>{0, 255}));
        }
        EXPECT_TRUE(SamePlace(S, P));
    }
}

TEST(VectSupersample, ScreenDrawingFollowsTheSettingAndTheSmoothing)
{
    TSmoothingCanvas Canvas(false);
    for (const TShapeCase& C : Shapes()) {
        SCOPED_TRACE(C.Name);
        auto View = OffscreenVect(W, H, W, H);
        View->AddObjectFrom(C.Obj);
        View->SetObjAntialias(true);
        // Smoothing is requested, but with neither the canvas nor supersampling to provide it the
        // edges stay hard. This look is the baseline for both comparisons below.
        View->SetSupersampleObjects(false);
        const TLook Plain = ShownLook(*View);
        View->SetSupersampleObjects(true);
        const TLook Smooth = ShownLook(*View);
        if (C.TwoLevelsPlain) {
            EXPECT_EQ(Plain.Levels, (std::set<uint8_t>{0, 255}));
        }
        EXPECT_TRUE(HasGreys(Smooth.Levels));
        EXPECT_TRUE(SamePlace(Smooth, Plain));
        // Without smoothing the objects go through the buffer at their own
        // size, and look as if drawn directly.
        View->SetObjAntialias(false);
        // Supersampling is still switched on here; only the smoothing is off, so this goes through
        // the buffer without enlargement.
        const TLook Unsmoothed = ShownLook(*View);
        EXPECT_EQ(Unsmoothed.Levels, Plain.Levels);
        EXPECT_DOUBLE_EQ(Unsmoothed.Ink, Plain.Ink);
        EXPECT_DOUBLE_EQ(Unsmoothed.CX, Plain.CX);
        EXPECT_DOUBLE_EQ(Unsmoothed.CY, Plain.CY);
    }
}

TEST(VectSupersample, TheSmoothingCanvasMakesSupersamplingNeedless)
{
    TSmoothingCanvas Canvas(true);
    auto View = OffscreenVect(W, H, W, H);
    View->AddObjectFrom(MakeObj(vokLine, 5, 5, 75, 41));
    View->SetObjAntialias(true);
    View->SetSupersampleObjects(false);
    // The canvas smooths the line by itself here, so this look already has greys before
    // supersampling is switched on.
    const TLook Direct = ShownLook(*View);
    View->SetSupersampleObjects(true);
    const TLook Setting = ShownLook(*View);
    EXPECT_TRUE(HasGreys(Direct.Levels));
    // Equal levels and equal ink show that the setting changes nothing once the canvas does the
    // smoothing.
    EXPECT_EQ(Setting.Levels, Direct.Levels);
    EXPECT_DOUBLE_EQ(Setting.Ink, Direct.Ink);
}
