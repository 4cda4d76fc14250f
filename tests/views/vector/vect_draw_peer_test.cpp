// Objects burnt into a picture against the same primitives drawn by
// ImageMagick's -draw: the antialiased rasterisers differ by a pixel here
// and there, so the two must agree on ink, centre and placement.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/logfont.h"
#include "vect_draw_support.h"

using namespace vect_draw_test;

namespace {

// Compares two renderings of one shape as darkness maps of W x H pixels. Burn puts objects into an
// off-screen view, draws them into a separate white bitmap and turns that into a TInk, while
// MagickInk gets a TInk from a convert command. SameShape then weighs the two maps by total ink,
// centre and coverage. Both sides take their size from W and H, because the maps are compared at
// equal pixel coordinates.
constexpr int32_t W = 96, H = 72;

// The objects burnt into a white W x H picture.
TInk Burn(const std::vector<TVectObject>& Objects)
{
    auto View = OffscreenVect(W, H, W, H);
    for (const TVectObject& O : Objects)
        View->AddObjectFrom(O);
    TIEBitmap Picture(W, H, ie24RGB);
    // White counts as zero ink and black as 255, so on this background the total measures nothing
    // but what the objects drew.
    Picture.Fill(double(clWhite));
    View->RenderObjectsTo(&Picture, true, hobjAll);
    return InkOf(Picture);
}

TVectObject Polyline(const std::vector<TPoint>& Points, bool Closed, bool Filled)
{
    TVectObject O = MakeObj(vokPolyline, 0, 0, 0, 0);
    O.PolyPoints = Points;
    // Starting from the first point, not from zero, keeps the bounds tight for shapes away from
    // the origin, so Points must not be empty. The open polyline below gets 8,10 to 88,60.
    TRect B{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
    for (const TPoint& P : Points) {
        B.Left = std::min(B.Left, P.X);
        B.Top = std::min(B.Top, P.Y);
        B.Right = std::max(B.Right, P.X);
        B.Bottom = std::max(B.Bottom, P.Y);
    }
    O.PolyBase = B;
    O.X1 = B.Left;
    O.Y1 = B.Top;
    O.X2 = B.Right;
    O.Y2 = B.Bottom;
    O.PolyClosed = Closed ? 1 : 0;
    if (Filled) {
        O.BrushStyle = bsSolid;
        O.BrushColor = clBlack;
    }
    return O;
}

}  // namespace

TEST(VectDrawPeer, ShapesAgreeWithImageMagick)
{
    REQUIRE_PEER_TOOL("convert");
    auto Filled = [](TVectObject O) {
        O.BrushStyle = bsSolid;
        O.BrushColor = clBlack;
        return O;
    };
    // ImageMagick fills with black by default, so without "-fill none" the outlines would come out
    // as solid shapes.
    const std::string Stroke = "-fill none -stroke black -strokewidth 1";
    // Ellipses are given by corners on our side and by centre and radii on the other: 10,10 to
    // 80,60 becomes centre 45,35 with radii 35,25.
    struct Case {
        const char* Name;
        std::vector<TVectObject> Objects;
        std::string Options, Draw;
    } Cases[] = {
        {"slanted line", {MakeObj(vokLine, 10, 10, 80, 55)}, Stroke, "line 10,10 80,55"},
        {"line drawn backwards", {MakeObj(vokLine, 85, 20, 12, 30)}, Stroke, "line 85,20 12,30"},
        {"wide line with round ends", {MakeObj(vokLine, 15, 36, 80, 36, 7)},
         "-fill none -stroke black -strokewidth 7", "stroke-linecap round line 15,36 80,36"},
        {"box outline", {MakeObj(vokBox, 12, 8, 70, 50)}, Stroke, "rectangle 12,8 70,50"},
        {"filled box", {Filled(MakeObj(vokBox, 20, 15, 60, 44))}, "-fill black -stroke black -strokewidth 1",
         "rectangle 20,15 60,44"},
        {"ellipse outline", {MakeObj(vokEllipse, 10, 10, 80, 60)}, Stroke, "ellipse 45,35 35,25 0,360"},
        {"filled ellipse", {Filled(MakeObj(vokEllipse, 20, 12, 60, 52))}, "-fill black -stroke black -strokewidth 1",
         "ellipse 40,32 20,20 0,360"},
        {"open polyline", {Polyline({{8, 60}, {30, 10}, {55, 50}, {88, 12}}, false, false)}, Stroke,
         "polyline 8,60 30,10 55,50 88,12"},
        {"closed filled polygon", {Polyline({{10, 10}, {80, 20}, {50, 65}}, true, true)},
         "-fill black -stroke black -strokewidth 1", "polygon 10,10 80,20 50,65"},
        {"two objects, later over earlier",
         {MakeObj(vokBox, 5, 5, 40, 40), MakeObj(vokLine, 5, 60, 90, 60)},
         Stroke,
         "rectangle 5,5 40,40 line 5,60 90,60"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Peer = MagickInk(W, H, C.Options + " -draw '" + C.Draw + "'");
        // MagickInk returns nothing when convert fails or sends the wrong number of bytes, so this
        // must come before Peer is dereferenced.
        ASSERT_TRUE(Peer.has_value());
        EXPECT_TRUE(SameShape(Burn(C.Objects), *Peer));
    }
}

TEST(VectDrawPeer, TextBoxAgreesWithImageMagick)
{
    REQUIRE_PEER_TOOL("convert", "font:LiberationSans-Regular");
    // A framed, centred text box: its frame where ImageMagick puts the same
    // rectangle, its text centred in it with as much ink as ImageMagick
    // gives the same words in the same font.
    TVectObject O = MakeObj(vokText, 6, 14, 90, 58);
    O.Text = U"Quire";
    O.TextAlign = 2;
    LOGFONTA F;
    // A negative height asks for the character height without leading: 22 pixels, which equals
    // "-pointsize 22" at ImageMagick's default 72 dots per inch.
    F.lfHeight = -22;
    std::snprintf(F.lfFaceName, sizeof F.lfFaceName, "Liberation Sans");
    O.Font = F;
    const TInk Ours = Burn({O});
    const auto Peer = MagickInk(W, H, "-fill none -stroke black -strokewidth 1 -draw 'rectangle 6,14 90,58'");
    // The words are drawn apart from the frame, and just their total ink is used, so the position
    // 4,40 need not match ours.
    const auto PeerText =
        MagickInk(W, H, "-stroke none -fill black -font LiberationSans-Regular -pointsize 22 -draw 'text 4,40 Quire'");
    ASSERT_TRUE(Peer.has_value() && PeerText.has_value());
    // The frame alone agrees closely.
    auto FrameOf = [](const TInk& I) {
        // Blanks columns 8 to 88 and rows 16 to 56 in a copy. That starts two pixels inside the
        // frame 6,14 to 90,58, so the stroke and its soft edge survive while the text goes.
        TInk F = I;
        for (int32_t Y = 16; Y < 57; ++Y)
            for (int32_t X = 8; X < 89; ++X)
                F.V[size_t(Y) * F.W + X] = 0;
        return F;
    };
    EXPECT_TRUE(SameShape(FrameOf(Ours), FrameOf(*Peer)));
    // The text: ink inside the frame, centred in it both ways.
    auto TextBox = [](const TInk& I) {
        double SX = 0, SY = 0, S = 0;
        for (int32_t Y = 16; Y < 57; ++Y)
            for (int32_t X = 8; X < 89; ++X) {
                SX += X * I.At(X, Y);
                SY += Y * I.At(X, Y);
                S += I.At(X, Y);
            }
        // Returns total, mean X and mean Y weighted by ink; the floor of 1 avoids dividing by zero
        // in an empty area.
        return std::array<double, 3>{S, SX / std::max(S, 1.0), SY / std::max(S, 1.0)};
    };
    const auto T = TextBox(Ours);
    // 5100 is the ink of twenty fully black pixels.
    ASSERT_GT(T[0], 255 * 20) << "no text inside the frame";
    // The frame's middle is (6 + 90) / 2 = 48 across and (14 + 58) / 2 = 36 down.
    EXPECT_NEAR(T[1], 48, 3) << "centred across";
    EXPECT_NEAR(T[2], 36, 4) << "centred down";
    EXPECT_NEAR(T[0], PeerText->Total(), 0.25 * PeerText->Total()) << "as much ink as the same words in the same font";
}
