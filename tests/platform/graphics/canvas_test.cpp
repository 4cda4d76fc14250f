/*
 * Draws on small in-memory bitmaps through their canvas and reads the pixels back, so the
 * expectations are exact colours, bounding boxes and pixel counts instead of stored pictures. Most
 * tests build a fresh white surface, set pen, brush or font, make one or a few drawing calls, and
 * then ask the surface for the extent, count or mask of one colour. The curved shapes share a
 * table of boxes and one checker, which tests the rules that hold for any such outline. Reading
 * back goes through the same canvas as drawing, so a test that moves the origin has to set it back
 * before it measures. The text tests compare against widths and heights measured at run time,
 * because glyph sizes depend on the font.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {
// A white 32-bit bitmap to draw on.
struct Surface {
    // The white brush used for clearing stays selected and the pen is left at its default. Tests
    // that count clBlack without setting a pen rely on that default, and their shapes fill white
    // on white, so only the outline shows in the mask.
    explicit Surface(int w = 12, int h = 12, TPixelFormat f = pf32bit)
    {
        bmp.SetPixelFormat(f);
        bmp.SetSize(w, h);
        // The canvas is obtained from the bitmap and is not deleted here; c is of use only while
        // bmp of the same Surface lives.
        c = bmp.Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(Rect(0, 0, w, h));
    }
    // The pixels of one colour as a picture: '#' where the pixel has `color`.
    std::string Mask(TColor color)
    {
        // A row takes Width() + 1 characters because of the newline, so pixel (x, y) sits at y *
        // (Width() + 1) + x. Tests that cut one row out of the string depend on this.
        std::string s;
        for (int y = 0; y < bmp.Height(); ++y) {
            for (int x = 0; x < bmp.Width(); ++x)
                s += c->Pixels(x, y) == color ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    // Bounding box of one colour with right and bottom exclusive, as in the rectangles passed to
    // the canvas: a single pixel at (9, 10) gives (9, 10, 11 - 1, 11), that is 10 and 11 as its
    // far edges.
    TRect Extent(TColor color)
    {
        // Starts inside out, with left and top beyond these surfaces and right and bottom at -1,
        // so the first matching pixel sets all four sides.
        TRect r{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                if (c->Pixels(x, y) == color) {
                    r.Left = std::min(r.Left, x);
                    r.Top = std::min(r.Top, y);
                    r.Right = std::max(r.Right, x + 1);
                    r.Bottom = std::max(r.Bottom, y + 1);
                }
        // Right is still -1 only if no pixel matched; the empty result is then TRect{}, which the
        // "draws nothing" cases compare with.
        return r.Right < 0 ? TRect{} : r;
    }
    int Count(TColor color)
    {
        int n = 0;
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                n += c->Pixels(x, y) == color;
        return n;
    }
    TBitmap bmp;
    TCanvas* c = nullptr;
};
}  // namespace

// Checks extent and count together: the extent catches a shape that is shifted or one pixel too
// large, the count catches gaps and extra pixels inside that extent.
TEST(CanvasShapes, RightAndBottomAreExclusive)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; they get
        // the canvas as their argument.
        void (*draw)(TCanvas&);
        TRect extent;
        int count;
    };
    // The counts follow from exclusive edges. Rectangle(1, 1, 5, 4) is 4 by 3, so its outline has
    // 2 * 4 + 2 * 3 - 4 = 10 pixels, and with a clear pen the fill shrinks to 3 by 2 = 6. The
    // polyline paints x 1 to 3 on row 1, then y 1 to 3 in column 4: 6 pixels, without its last
    // point (4, 4). The backward line starts on 7 and stops before 2, so it covers 3 to 7.
    const Case cases[] = {
        {"FillRect", [](TCanvas& c) { c.Brush()->SetColor(clRed); c.FillRect(Rect(2, 3, 6, 5)); }, Rect(2, 3, 6, 5), 8},
        {"FrameRect", [](TCanvas& c) { c.Brush()->SetColor(clRed); c.FrameRect(Rect(2, 2, 6, 6)); }, Rect(2, 2, 6, 6), 12},
        {"Rectangle outline",
         [](TCanvas& c) { c.Pen()->SetColor(clRed); c.Brush()->SetStyle(bsClear); c.Rectangle(1, 1, 5, 4); },
         Rect(1, 1, 5, 4), 10},
        {"Rectangle clear pen fills one less",
         [](TCanvas& c) { c.Pen()->SetStyle(psClear); c.Brush()->SetColor(clRed); c.Rectangle(1, 1, 5, 4); },
         Rect(1, 1, 4, 3), 6},
        {"LineTo leaves out the end", [](TCanvas& c) { c.Pen()->SetColor(clRed); c.MoveTo(2, 4); c.LineTo(7, 4); },
         Rect(2, 4, 7, 5), 5},
        {"LineTo backwards", [](TCanvas& c) { c.Pen()->SetColor(clRed); c.MoveTo(7, 4); c.LineTo(2, 4); },
         Rect(3, 4, 8, 5), 5},
        {"diagonal LineTo", [](TCanvas& c) { c.Pen()->SetColor(clRed); c.MoveTo(1, 1); c.LineTo(5, 5); },
         Rect(1, 1, 5, 5), 4},
        {"Polyline", [](TCanvas& c) { c.Pen()->SetColor(clRed); c.Polyline({{1, 1}, {4, 1}, {4, 4}}); },
         Rect(1, 1, 5, 4), 6},
        {"SetPixels", [](TCanvas& c) { c.SetPixels(9, 10, clRed); }, Rect(9, 10, 10, 11), 1},
        {"empty FillRect", [](TCanvas& c) { c.Brush()->SetColor(clRed); c.FillRect(Rect(5, 5, 5, 9)); }, TRect{}, 0},
        {"clear brush FillRect", [](TCanvas& c) { c.Brush()->SetColor(clRed); c.Brush()->SetStyle(bsClear); c.FillRect(Rect(0, 0, 5, 5)); }, TRect{}, 0},
    };
    // A new surface for every row keeps pen, brush and pen position of one case from reaching the
    // next.
    for (const Case& k : cases) {
        Surface s;
        k.draw(*s.c);
        EXPECT_EQ(s.Extent(clRed), k.extent) << k.what << "\n" << s.Mask(clRed);
        EXPECT_EQ(s.Count(clRed), k.count) << k.what << "\n" << s.Mask(clRed);
    }
}

// The outline lies on the outermost pixels of the box and the fill starts one pixel further in:
// the 5 by 4 box leaves a 3 by 2 interior from (3, 3).
TEST(CanvasShapes, RectangleFillsInsideTheOutline)
{
    Surface s;
    s.c->Pen()->SetColor(clBlue);
    s.c->Brush()->SetColor(clRed);
    s.c->Rectangle(Rect(2, 2, 7, 6));
    EXPECT_EQ(s.Extent(clBlue), Rect(2, 2, 7, 6));
    EXPECT_EQ(s.Extent(clRed), Rect(3, 3, 6, 5));
}

TEST(CanvasShapes, InsideFramePenStaysInside)
{
    Surface s;
    s.c->Pen()->SetColor(clBlue);
    s.c->Pen()->SetWidth(2);
    s.c->Pen()->SetStyle(psInsideFrame);
    s.c->Brush()->SetStyle(bsClear);
    s.c->Rectangle(Rect(1, 1, 9, 8));
    EXPECT_EQ(s.Extent(clBlue), Rect(1, 1, 9, 8));
    // The box is 8 by 7. A pen 2 wide takes 4 off both dimensions, leaving a hole of 4 by 3, so 56
    // - 12 = 44 pixels are blue.
    EXPECT_EQ(s.Count(clBlue), 8 * 7 - 4 * 3);
}

namespace {
// The boxes the curved shapes are tried on: even and odd sizes, the
// smallest ones, a single row or column, and corners given the wrong way.
struct CurveBox {
    const char* what;
    int x1, y1, x2, y2;
};
const CurveBox kCurveBoxes[] = {
    {"even by even", 2, 2, 22, 12}, {"odd by odd", 1, 1, 12, 10},   {"odd by even", 3, 2, 10, 8},
    {"even by odd", 2, 3, 18, 14},  {"circle", 4, 1, 17, 14},       {"2 by 2", 4, 4, 6, 6},
    {"3 by 3", 4, 4, 7, 7},         {"4 by 4", 4, 4, 8, 8},         {"one row", 2, 5, 12, 6},
    {"one column", 5, 2, 6, 10},    {"two rows", 2, 5, 20, 7},      {"reversed", 22, 12, 2, 2},
    {"reversed x", 12, 1, 1, 10},
};

// Puts the corners in order, so that the reversed box 22, 12, 2, 2 is expected to cover 2, 2, 22,
// 12. The drawing calls still get the corners as listed; only the expectation is sorted, since
// CheckCurve tests x >= Left and x < Right.
TRect Normal(const CurveBox& b)
{
    return Rect(std::min(b.x1, b.x2), std::min(b.y1, b.y2), std::max(b.x1, b.x2), std::max(b.y1, b.y2));
}

// Checks a drawn shape: the outline (blue) spans exactly Box, nothing else
// is painted outside it, the fill (red) never touches an unpainted pixel,
// the outline is 8-connected, and the picture is mirror-symmetric.
void CheckCurve(Surface& s, const TRect& box, const std::string& what)
{
    // Built once and added to the failure messages, so a failing pixel is reported with the whole
    // outline and fill.
    const std::string picture = what + "\n" + s.Mask(clBlue) + "\n" + s.Mask(clRed);
    EXPECT_EQ(s.Extent(clBlue), box) << picture;
    const int w = s.bmp.Width(), h = s.bmp.Height();
    // Reads white beyond the surface. Neighbour lookups at the border need no checks of their own,
    // and the walk over the outline further down stops there.
    auto At = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? clWhite : s.c->Pixels(x, y); };
    int blue = 0;
    std::vector<std::pair<int, int>> start;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor v = At(x, y);
            const bool inside = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
            if (!inside) {
                EXPECT_EQ(v, clWhite) << x << "," << y << " " << picture;
            }
            if (v == clRed) {
                // Only the four direct neighbours count. The outline may step diagonally, so a red
                // pixel may have a white one at its corner without the fill having escaped.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    EXPECT_NE(At(x + dx, y + dy), clWhite) << "fill leaks at " << x << "," << y << " " << picture;
                }
            }
            // Seeds the connectivity walk with the first blue pixel in reading order; the same
            // vector then serves as the stack of that walk.
            if (v == clBlue && start.empty())
                start.push_back({x, y});
            blue += v == clBlue;
            // Mirror images across the box's middle column and row.
            const int mx = box.Left + box.Right - 1 - x, my = box.Top + box.Bottom - 1 - y;
            if (inside) {
                EXPECT_EQ(v, At(mx, y)) << x << "," << y << " " << picture;
                EXPECT_EQ(v, At(x, my)) << x << "," << y << " " << picture;
            }
        }
    // Every outline pixel is reached from the first through its 8 neighbours.
    std::vector<bool> seen(size_t(w * h));
    int reached = 0;
    while (!start.empty()) {
        auto [x, y] = start.back();
        start.pop_back();
        // The colour test must come first: for coordinates off the surface At gives white, and the
        // index into seen, which could be negative or wrap into another row, is never computed. A
        // pixel can be on the stack several times, so repeats are dropped here when popped.
        if (At(x, y) != clBlue || seen[size_t(y * w + x)])
            continue;
        seen[size_t(y * w + x)] = true;
        ++reached;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                start.push_back({x + dx, y + dy});
    }
    // A gap in the outline leaves blue pixels that the walk cannot get to, so fewer are reached
    // than were counted. With no blue at all both are 0, and the extent check above fails instead.
    EXPECT_EQ(reached, blue) << "outline broken " << picture;
}
}  // namespace

TEST(CanvasShapes, EllipseOutlineCoversExactlyTheBox)
{
    for (const CurveBox& b : kCurveBoxes) {
        Surface s(26, 16);
        s.c->Pen()->SetColor(clBlue);
        s.c->Brush()->SetColor(clRed);
        s.c->Ellipse(b.x1, b.y1, b.x2, b.y2);
        CheckCurve(s, Normal(b), b.what);
        // The corners of a box big enough to curve stay clear.
        const TRect n = Normal(b);
        // In the smaller boxes, such as 2 by 2, 3 by 3 or a single row, there is no room to round
        // anything off, so nothing is demanded of the corner.
        if (n.Width() >= 4 && n.Height() >= 4) {
            EXPECT_EQ(s.c->Pixels(n.Left, n.Top), clWhite) << b.what;
        }
    }
}

TEST(CanvasShapes, RoundRectOutlineCoversExactlyTheBox)
{
    for (const CurveBox& b : kCurveBoxes) {
        // 100 is larger than any box in the table, so it tests that corners are limited to the
        // box; 1 tests corners too small to round much.
        for (int corner : {1, 4, 7, 100}) {
            Surface s(26, 16);
            s.c->Pen()->SetColor(clBlue);
            s.c->Brush()->SetColor(clRed);
            s.c->RoundRect(b.x1, b.y1, b.x2, b.y2, corner, corner);
            CheckCurve(s, Normal(b), std::string(b.what) + " corner " + std::to_string(corner));
        }
    }
    // Corners as large as the box make the ellipse; tiny ones the rectangle.
    Surface round(26, 16), ellipse(26, 16), square(26, 16), rect(26, 16);
    // The corner size 20 by 10 equals the box, 22 - 2 by 12 - 2, so the four quarter curves meet
    // and no straight side is left.
    round.c->RoundRect(2, 2, 22, 12, 20, 10);
    ellipse.c->Ellipse(2, 2, 22, 12);
    EXPECT_EQ(round.Mask(clBlack), ellipse.Mask(clBlack));
    square.c->RoundRect(2, 2, 22, 12, 0, 0);
    rect.c->Rectangle(2, 2, 22, 12);
    EXPECT_EQ(square.Mask(clBlack), rect.Mask(clBlack));
    // Corners 6 pixels wide leave one corner pixel clear on each end of the
    // top and a straight run between.
    Surface sides(26, 16);
    sides.c->RoundRect(2, 2, 22, 12, 6, 6);
    // Cuts out row 2, the top of the box; a row is 26 pixels and a newline, hence 27. Columns 0
    // and 1 lie outside, 2 and 21 are the clear corner pixels, and 3 to 20 are the 18 outline
    // pixels.
    EXPECT_EQ(sides.Mask(clBlack).substr(2 * 27, 26), "...##################.....");
}

TEST(CanvasShapes, CurvedShapesPaintEachPixelOnce)
{
    // An exclusive-or pen undoes itself only if no pixel is painted twice;
    // the dotted pen's dots lie on the solid outline.
    for (const CurveBox& b : kCurveBoxes) {
        Surface s(26, 16), solid(26, 16);
        s.c->Pen()->SetColor(clWhite);
        s.c->Pen()->SetMode(pmXor);
        s.c->Brush()->SetStyle(bsClear);
        s.c->Ellipse(b.x1, b.y1, b.x2, b.y2);
        solid.c->Ellipse(b.x1, b.y1, b.x2, b.y2);
        // White exclusive-or white is black, so a pixel painted once shows as black, while one
        // painted twice would be white again and missing when compared with the solid outline.
        EXPECT_EQ(s.Mask(clBlack), solid.Mask(clBlack)) << b.what;
        // The two equal RoundRect calls cancel each other while the first ellipse is still on the
        // surface; the Ellipse after them then cancels that one, leaving no black.
        s.c->RoundRect(b.x1, b.y1, b.x2, b.y2, 5, 5);
        s.c->RoundRect(b.x1, b.y1, b.x2, b.y2, 5, 5);
        s.c->Ellipse(b.x1, b.y1, b.x2, b.y2);
        EXPECT_EQ(s.Count(clBlack), 0) << b.what;
    }
    Surface dotted(26, 16), solid(26, 16);
    dotted.c->Pen()->SetStyle(psDot);
    dotted.c->Ellipse(1, 1, 25, 15);
    solid.c->Ellipse(1, 1, 25, 15);
    const std::string d = dotted.Mask(clBlack), full = solid.Mask(clBlack);
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i] == '#') {
            EXPECT_EQ(full[i], '#') << i;
        }
    // The dotted pen is on for 3 pixels of 6, so about half of the outline is painted. The margin
    // of a tenth either way allows for an outline whose length is not a multiple of 6.
    EXPECT_GT(dotted.Count(clBlack), solid.Count(clBlack) * 4 / 10);
    EXPECT_LT(dotted.Count(clBlack), solid.Count(clBlack) * 6 / 10);
}

TEST(CanvasShapes, CurvedShapesWithWidePensAndClearPens)
{
    struct Case {
        const char* what;
        int width;
        TPenStyle style;
        bool round;
        TRect extent;
    };
    // A 3-pixel pen reaches a pixel past the one-pixel outline on every
    // side; inside a frame it keeps to the box.
    const Case cases[] = {
        {"ellipse pen 3", 3, psSolid, false, Rect(3, 3, 21, 13)},
        {"ellipse inside frame 3", 3, psInsideFrame, false, Rect(4, 4, 20, 12)},
        {"ellipse inside frame 2", 2, psInsideFrame, false, Rect(4, 4, 20, 12)},
        {"round rect pen 3", 3, psSolid, true, Rect(3, 3, 21, 13)},
        {"round rect inside frame 3", 3, psInsideFrame, true, Rect(4, 4, 20, 12)},
    };
    for (const Case& k : cases) {
        Surface s(26, 16);
        s.c->Pen()->SetColor(clBlue);
        s.c->Pen()->SetWidth(k.width);
        s.c->Pen()->SetStyle(k.style);
        s.c->Brush()->SetColor(clRed);
        if (k.round)
            s.c->RoundRect(4, 4, 20, 12, 6, 6);
        else
            s.c->Ellipse(4, 4, 20, 12);
        EXPECT_EQ(s.Extent(clBlue), k.extent) << k.what << "\n" << s.Mask(clBlue);
        // The middle of the box must still be filled, so a wide pen may not cover the interior.
        EXPECT_EQ(s.c->Pixels(12, 8), clRed) << k.what;
    }
    // With a clear pen the filled shape ends one pixel before right and
    // bottom, as the clear-pen rectangle does.
    Surface s(26, 16);
    s.c->Pen()->SetStyle(psClear);
    s.c->Brush()->SetColor(clRed);
    s.c->Ellipse(2, 2, 22, 12);
    EXPECT_EQ(s.Extent(clRed), Rect(2, 2, 21, 11)) << s.Mask(clRed);
}

TEST(CanvasShapes, HugeEllipseDrawsOnlyWhatShows)
{
    // The top of an ellipse far wider and taller than the surface: a flat
    // run along row 3 and nothing below the curve's edge.
    Surface s(26, 16);
    s.c->Pen()->SetColor(clBlue);
    s.c->Brush()->SetColor(clRed);
    // The box is 2000000000 pixels wide and high, which fits a 32-bit int while twice that does
    // not. With a radius of 1000000000 the curve drops by far less than a millionth of a pixel
    // over 26 columns, so the visible part is exactly row 3.
    s.c->Ellipse(-1000000000, 3, 1000000000, 2000000003);
    EXPECT_EQ(s.Extent(clBlue), Rect(0, 3, 26, 4)) << s.Mask(clBlue);
    EXPECT_EQ(s.Extent(clRed), Rect(0, 4, 26, 16));
    Surface dotted(26, 16);
    dotted.c->Pen()->SetStyle(psDot);
    dotted.c->Ellipse(-1000000000, 3, 1000000000, 2000000003);
    // 26 columns hold four periods of 6, giving 12 painted pixels; the 2 columns left over add 0
    // to 2, depending on where in the pattern the visible part begins.
    EXPECT_GE(dotted.Count(clBlack), 12);
    EXPECT_LE(dotted.Count(clBlack), 14);
}

TEST(CanvasShapes, DottedPenAlternatesRunsOfThree)
{
    Surface s(12, 1);
    s.c->Pen()->SetColor(clRed);
    s.c->Pen()->SetStyle(psDot);
    s.c->MoveTo(0, 0);
    s.c->LineTo(12, 0);
    // The pattern begins with a run of painted pixels at the MoveTo point. The end point 12 is not
    // painted, so the line is exactly the 12 columns of the surface.
    EXPECT_EQ(s.Mask(clRed), "###...###...\n");
}

// Polygon points are pixels on the outline, so the point at 8 gives an exclusive edge of 9, unlike
// the far corner of Rectangle. The last point is joined to the first without being repeated: if
// column 1 were not outlined, the red extent could not start at 2.
TEST(CanvasShapes, PolygonFillsAndOutlines)
{
    Surface s;
    s.c->Pen()->SetColor(clBlue);
    s.c->Brush()->SetColor(clRed);
    s.c->Polygon({{1, 1}, {8, 1}, {8, 8}, {1, 8}});
    EXPECT_EQ(s.Extent(clBlue), Rect(1, 1, 9, 9));
    EXPECT_EQ(s.Extent(clRed), Rect(2, 2, 8, 8));
}

TEST(CanvasShapes, XorPenModeInverts)
{
    Surface s;
    s.c->Pen()->SetColor(clWhite);
    s.c->Pen()->SetMode(pmXor);
    s.c->MoveTo(0, 0);
    s.c->LineTo(4, 0);
    // White on white under exclusive-or gives black. Drawing the same line again restores the
    // white, which works because both passes cover the same 4 pixels, x 0 to 3.
    EXPECT_EQ(s.Count(clBlack), 4);
    s.c->MoveTo(0, 0);
    s.c->LineTo(4, 0);
    EXPECT_EQ(s.Count(clBlack), 0);
}

// The excluded square is 8 by 8, so 144 - 64 pixels are filled. After RestoreDC the clip is gone,
// but the second fill must still be red although that brush was chosen after SaveDC: restoring
// must not bring the old brush back.
TEST(CanvasClip, ExcludeAndRestore)
{
    Surface s;
    const int saved = s.c->SaveDC();
    s.c->ExcludeClipRect(Rect(2, 2, 10, 10));
    s.c->Brush()->SetColor(clRed);
    s.c->FillRect(Rect(0, 0, 12, 12));
    EXPECT_EQ(s.Count(clRed), 144 - 64);
    s.c->RestoreDC(saved);
    s.c->FillRect(Rect(0, 0, 12, 12));
    EXPECT_EQ(s.Count(clRed), 144);
}

TEST(CanvasClip, RegionAndClipRect)
{
    Surface s;
    TRegion r(Rect(3, 3, 5, 5));
    s.c->SelectClipRegion(&r);
    EXPECT_EQ(s.c->ClipRect(), Rect(3, 3, 5, 5));
    s.c->Brush()->SetColor(clRed);
    s.c->FillRect(Rect(0, 0, 12, 12));
    EXPECT_EQ(s.Extent(clRed), Rect(3, 3, 5, 5));
    // A null region removes clipping altogether; ClipRect then reports the whole surface, not an
    // empty rectangle.
    s.c->SelectClipRegion(nullptr);
    EXPECT_EQ(s.c->ClipRect(), Rect(0, 0, 12, 12));
}

// The origin is added to drawing coordinates: (4, 0) with origin (-2, 3) lands on bitmap pixel (2,
// 3). Pixels goes through the origin as well, so it finds the red at (4, 0).
TEST(CanvasState, ViewportOriginMovesDrawing)
{
    Surface s;
    s.c->SetViewportOrg(-2, 3);
    s.c->Brush()->SetColor(clRed);
    s.c->FillRect(Rect(4, 0, 6, 2));
    EXPECT_EQ(s.c->Pixels(4, 0), clRed);
    // Extent walks bitmap coordinates through Pixels, so the origin has to be back at zero before
    // it is asked.
    s.c->SetViewportOrg(0, 0);
    EXPECT_EQ(s.Extent(clRed), Rect(2, 3, 4, 5));
}

TEST(CanvasState, WorldTransformFlipsRows)
{
    // Bottom-up drawing as a row-order flip through the world transform.
    Surface s(4, 4);
    // The fourth and sixth values give y' = -y + 3, where 3 is the height less one, so row 0
    // becomes row 3 while x is unchanged.
    s.c->SetWorldTransform(1, 0, 0, -1, 0, 3);
    s.c->SetPixels(1, 0, clRed);
    s.c->ResetWorldTransform();
    EXPECT_EQ(s.c->Pixels(1, 3), clRed);
}

TEST(CanvasBlit, RasterOperations)
{
    struct Case {
        uint32_t rop;
        TColor dst;
        TColor src;
        TColor result;
    };
    const Case cases[] = {
        {SRCCOPY, 0x0F0F0F, 0x336699, 0x336699},     {SRCAND, 0x0F0F0F, 0x336699, 0x030609},
        {SRCPAINT, 0x0F0F0F, 0x336699, 0x3F6F9F},    {SRCINVERT, 0x0F0F0F, 0x336699, 0x3C6996},
        {NOTSRCCOPY, 0x0F0F0F, 0x336699, 0xCC9966},  {MERGEPAINT, 0x0F0F0F, 0x336699, 0xCF9F6F},
        {SRCERASE, 0x0F0F0F, 0x336699, 0x306090},    {DSTINVERT, 0x0F0F0F, 0x336699, 0xF0F0F0},
        {BLACKNESS, 0x0F0F0F, 0x336699, 0x000000},   {WHITENESS, 0x0F0F0F, 0x336699, 0xFFFFFF},
        {0x00B8074A, 0x0F0F0F, 0x336699, 0xCF9F6F},  // PSDPxax with a white brush: D or not S
    };
    for (const Case& k : cases) {
        for (TPixelFormat f : {pf32bit, pf24bit}) {
            Surface d(2, 2, f), s(2, 2);
            d.c->Brush()->SetColor(k.dst);
            d.c->FillRect(Rect(0, 0, 2, 2));
            // The brush is the pattern operand of a raster operation, so it must be white again
            // after filling with the destination colour. The last row of the table depends on it;
            // the others combine only source and destination, or neither.
            d.c->Brush()->SetColor(clWhite);
            s.c->Brush()->SetColor(k.src);
            s.c->FillRect(Rect(0, 0, 2, 2));
            EXPECT_TRUE(BitBlt(*d.c, 0, 0, 1, 1, s.c, 0, 0, k.rop));
            EXPECT_EQ(d.c->Pixels(0, 0), k.result) << std::hex << k.rop << " format " << f;
            // Only one pixel is copied, so the diagonal neighbour must keep the destination colour
            // even for operations that ignore the source.
            EXPECT_EQ(d.c->Pixels(1, 1), k.dst) << std::hex << k.rop;
        }
    }
}

TEST(CanvasBlit, MonochromeSourceTakesTextAndBackgroundColours)
{
    TBitmap mask;
    mask.SetMonochrome(true);
    mask.SetSize(2, 1);
    // The highest bit of a byte is the leftmost pixel, so 0x40 leaves pixel 0 clear and sets pixel
    // 1. A clear bit then takes the font colour of the destination, a set bit its brush colour.
    mask.ScanLine(0)[0] = 0x40;  // pixel 1 set
    Surface d(2, 1);
    d.c->Font()->SetColor(clRed);
    d.c->Brush()->SetColor(clBlue);
    BitBlt(*d.c, 0, 0, 2, 1, mask.Canvas(), 0, 0, SRCCOPY);
    EXPECT_EQ(d.c->Pixels(0, 0), clRed);
    EXPECT_EQ(d.c->Pixels(1, 0), clBlue);
}

// Here the brush of the source canvas decides: a source pixel equal to its colour becomes a set
// bit, any other a clear one. Only pixel 1 is olive, giving 0x40.
TEST(CanvasBlit, ColourToMonochromeKeysOnTheSourceBackground)
{
    Surface src(3, 1);
    src.c->SetPixels(1, 0, clOlive);
    src.c->Brush()->SetColor(clOlive);
    TBitmap mask;
    mask.SetMonochrome(true);
    mask.SetSize(3, 1);
    BitBlt(*mask.Canvas(), 0, 0, 3, 1, src.c, 0, 0, SRCCOPY);
    // Three pixels use the top three bits; 0xE0 leaves the unused bits of the byte out of the
    // comparison.
    EXPECT_EQ(mask.ScanLine(0)[0] & 0xE0, 0x40);
}

TEST(CanvasBlit, NegativeExtentsMirror)
{
    Surface src(3, 1);
    src.c->SetPixels(0, 0, clRed);
    Surface d(3, 1);
    // A width of -3 starting at x = 2 runs leftwards over columns 2, 1 and 0, so source column 0
    // ends up at 2.
    StretchBlt(*d.c, 2, 0, -3, 1, src.c, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(d.c->Pixels(2, 0), clRed);
    EXPECT_EQ(d.c->Pixels(0, 0), clWhite);
}

TEST(CanvasBlit, CopiesOfPartsReadJustTheirSourcePixelsInEveryFormat)
{
    // A 7 x 5 source of distinct colours; copies of rectangles inside it,
    // across its edges and beyond them, straight and mirrored, one after
    // another into a white 32-bit surface: each destination pixel is its
    // source pixel, black where the source rectangle leaves the picture,
    // and nothing outside the destination rectangle changes.
    struct Copy {
        int x, y, w, h, sx, sy, sw, sh;
    };
    const Copy copies[] = {
        {0, 0, 7, 5, 0, 0, 7, 5},    {1, 2, 3, 2, 2, 1, 3, 2},     {0, 0, 4, 3, -2, -1, 4, 3},
        {3, 2, 6, 4, 4, 3, 6, 4},    {0, 0, 9, 7, -1, -1, 9, 7},   {5, 0, -4, 3, 1, 1, 4, 3},
        {0, 4, 5, -3, 0, 0, 5, 3},   {6, 4, -7, -5, 0, 0, 7, 5},   {1, 1, 3, 3, 5, 3, 3, 3},
        {2, 0, 3, 2, 20, 20, 3, 2},
    };
    for (TPixelFormat f : {pf24bit, pf32bit, pf16bit, pf8bit}) {
        TBitmap src;
        src.SetPixelFormat(f);
        src.SetSize(7, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                src.Canvas()->SetPixels(x, y, RGB(uint8_t(30 * x + 5), uint8_t(50 * y + 3), uint8_t(17 * (x + y))));
        // Takes the expected colour from the source bitmap, not from the RGB formula, since a
        // 16-bit or 8-bit bitmap may hold only an approximation of what was written.
        auto sourceAt = [&](int x, int y) {
            return x < 0 || y < 0 || x >= 7 || y >= 5 ? clBlack : src.Canvas()->Pixels(x, y);
        };
        for (TPixelFormat df : {pf32bit, pf24bit}) {
            Surface d(10, 8, df);
            for (const Copy& k : copies) {
                // The surface is shared by the copies, so it is whitened before each one;
                // otherwise pixels from an earlier copy would look like writes outside the
                // rectangle.
                d.c->Brush()->SetColor(clWhite);
                d.c->FillRect(Rect(0, 0, 10, 8));
                // A mirrored copy has a negative destination size and a positive source size, so
                // it never compares equal and goes to StretchBlt, while straight copies go to
                // BitBlt.
                if (k.w == k.sw && k.h == k.sh)
                    ASSERT_TRUE(BitBlt(*d.c, k.x, k.y, k.w, k.h, src.Canvas(), k.sx, k.sy, SRCCOPY));
                else
                    ASSERT_TRUE(StretchBlt(*d.c, k.x, k.y, k.w, k.h, src.Canvas(), k.sx, k.sy, k.sw, k.sh, SRCCOPY));
                // A negative size includes its starting pixel and extends left or up from it: x =
                // 5 with w = -4 covers columns 2 to 5, so left is 5 - 4 + 1 = 2.
                const int left = k.w < 0 ? k.x + k.w + 1 : k.x, top = k.h < 0 ? k.y + k.h + 1 : k.y;
                const int w = std::abs(k.w), h = std::abs(k.h);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 10; ++x) {
                        const int i = x - left, j = y - top;
                        TColor want = clWhite;
                        // In that mirrored copy sx is 1, so destination column 2 (i = 0) must show
                        // source column 1 + 4 - 1 = 4, and column 5 (i = 3) source column 1.
                        if (i >= 0 && j >= 0 && i < w && j < h)
                            want = sourceAt(k.sx + (k.w < 0 ? w - 1 - i : i), k.sy + (k.h < 0 ? h - 1 - j : j));
                        ASSERT_EQ(d.c->Pixels(x, y), want) << "format " << f << " into " << df << " copy to " << k.x
                                                           << "," << k.y << " " << k.w << "x" << k.h << " at " << x << ","
                                                           << y;
                    }
            }
        }
    }
}

TEST(CanvasBlit, CopiesKeepToTheClipAndTheViewportOrigin)
{
    // Into 24-bit and 32-bit bitmaps alike: the copy lands moved by the
    // origin and only inside the clipping rectangle.
    Surface src(4, 4);
    src.c->Brush()->SetColor(clRed);
    src.c->FillRect(Rect(0, 0, 4, 4));
    for (TPixelFormat f : {pf24bit, pf32bit}) {
        Surface d(8, 8, f);
        // Has to be drawn before the clip is set, because (7, 7) lies outside it.
        d.c->SetPixels(7, 7, clBlue);  // drawn before, kept after
        // Set while the origin is still zero and expected to stay at the same bitmap pixels when
        // the origin moves. The copy lands on 1 to 4 in both directions and the clip starts at 2,
        // so 3 by 3 = 9 pixels are painted.
        d.c->IntersectClipRect(Rect(2, 2, 5, 8));
        d.c->SetViewportOrg(1, 1);
        ASSERT_TRUE(BitBlt(*d.c, 0, 0, 4, 4, src.c, 0, 0, SRCCOPY));
        d.c->SetViewportOrg(0, 0);
        EXPECT_EQ(d.Extent(clRed), Rect(2, 2, 5, 5)) << "format " << f;
        EXPECT_EQ(d.Count(clRed), 9) << "format " << f;
        EXPECT_EQ(d.c->Pixels(6, 6), clWhite);
        // This pixel and the white one before it are outside the clip still in force, so reading
        // pixels must not be restricted by it.
        EXPECT_EQ(d.c->Pixels(7, 7), clBlue);
    }
}

TEST(CanvasBlit, CopyWithinOneBitmapMovesTheOldPixels)
{
    // Scrolling a 24-bit picture by copying it onto itself, overlapping.
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            b.Canvas()->SetPixels(x, y, RGB(uint8_t(40 * x), uint8_t(60 * y), 7));
    // Source and destination overlap, so copying row by row from the top without a buffer would
    // read rows already overwritten. Pixel (2, 2) must get the old (1, 1), RGB(40, 60, 7), and not
    // the colour of (0, 0) carried down twice.
    ASSERT_TRUE(BitBlt(*b.Canvas(), 1, 1, 5, 3, b.Canvas(), 0, 0, SRCCOPY));
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 6; ++x)
            ASSERT_EQ(b.Canvas()->Pixels(x, y), RGB(uint8_t(40 * (x - 1)), uint8_t(60 * (y - 1)), 7)) << x << "," << y;
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), RGB(0, 0, 7));
}

// At twice the size, source column 0 fills destination columns 0 and 1, and column 1 fills 2 and
// 3. Blended colours at the join would be neither red nor blue and would shrink one of the
// extents.
TEST(CanvasBlit, StretchIsNearestNeighbour)
{
    Surface src(2, 1);
    src.c->SetPixels(0, 0, clRed);
    src.c->SetPixels(1, 0, clBlue);
    Surface d(4, 2);
    StretchBlt(*d.c, 0, 0, 4, 2, src.c, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(d.Extent(clRed), Rect(0, 0, 2, 2));
    EXPECT_EQ(d.Extent(clBlue), Rect(2, 0, 4, 2));
}

TEST(CanvasBlit, TransparentDrawLeavesTheKeyColourOut)
{
    TBitmap pic;
    pic.SetPixelFormat(pf24bit);
    pic.SetSize(2, 1);
    pic.Canvas()->SetPixels(0, 0, clOlive);
    pic.Canvas()->SetPixels(1, 0, clRed);
    pic.SetTransparent(true);
    pic.SetTransparentColor(clOlive);
    Surface d(2, 1);
    d.c->Draw(0, 0, pic);
    EXPECT_EQ(d.c->Pixels(0, 0), clWhite);
    EXPECT_EQ(d.c->Pixels(1, 0), clRed);
}

TEST(CanvasBlit, TransparentStretchBltUsesTheMask)
{
    Surface src(2, 1);
    src.c->Brush()->SetColor(clRed);
    src.c->FillRect(Rect(0, 0, 2, 1));
    TBitmap mask;
    mask.SetMonochrome(true);
    mask.SetSize(2, 1);
    // A set mask bit leaves the destination alone and a clear one lets the picture through. The
    // mask is stretched along with the picture, so the one set bit protects two destination
    // columns.
    mask.ScanLine(0)[0] = 0x80;  // pixel 0 transparent
    Surface d(4, 1);
    TransparentStretchBlt(*d.c, 0, 0, 4, 1, *src.c, 0, 0, 2, 1, *mask.Canvas(), 0, 0);
    EXPECT_EQ(d.Mask(clRed), "..##\n");
}

TEST(CanvasBlit, DrawEdgeColoursAndAdjust)
{
    Surface s(6, 6);
    TRect r = Rect(0, 0, 6, 6);
    // The edge is two pixels thick, an outer and an inner line. BF_ADJUST shrinks r by both, which
    // is how 0, 0, 6, 6 becomes 2, 2, 4, 4, and BF_MIDDLE fills what remains with the button face
    // colour.
    DrawEdge(*s.c, r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
    EXPECT_EQ(r, Rect(2, 2, 4, 4));
    EXPECT_EQ(s.c->Pixels(0, 0), ColorToRGB(cl3DLight));
    EXPECT_EQ(s.c->Pixels(5, 5), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(s.c->Pixels(1, 1), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(s.c->Pixels(4, 4), ColorToRGB(clBtnShadow));
    EXPECT_EQ(s.c->Pixels(2, 2), ColorToRGB(clBtnFace));
}

TEST(CanvasBlit, FocusRectTwiceRestores)
{
    Surface s(6, 6);
    DrawFocusRect(*s.c, Rect(0, 0, 6, 6));
    // The border of a 6 by 6 rectangle has 20 pixels and alternate ones are inverted, which makes
    // 10. Inverting them again brings the white back.
    EXPECT_EQ(s.Count(clBlack), 10);
    DrawFocusRect(*s.c, Rect(0, 0, 6, 6));
    EXPECT_EQ(s.Count(clBlack), 0);
}

TEST(CanvasText, MeasuresAndDrawsInTheFontColour)
{
    Surface s(60, 20);
    s.c->Font()->SetName("Arial");
    s.c->Font()->SetSize(10);
    s.c->Font()->SetColor(clRed);
    // With a clear brush only the glyphs are painted, so the red extent measures the text and not
    // its cells.
    s.c->Brush()->SetStyle(bsClear);
    const TSize ext = s.c->TextExtent("Hello");
    EXPECT_GT(ext.cx, 20);
    EXPECT_EQ(ext.cy, s.c->TextMetrics().tmHeight);
    s.c->TextOut(2, 1, "Hello");
    const TRect drawn = s.Extent(clRed);
    EXPECT_GE(drawn.Left, 2);
    // These are limits, not equalities, since glyphs need not touch the sides of their cells. The
    // pen position is exact: it moves right by the measured width and keeps its y.
    EXPECT_LE(drawn.Right, 2 + ext.cx);
    EXPECT_GE(drawn.Top, 1);
    EXPECT_LE(drawn.Bottom, 1 + ext.cy);
    EXPECT_EQ(s.c->PenPos(), (TPoint{2 + ext.cx, 1}));
    EXPECT_TRUE(s.c->TextMetrics().tmPitchAndFamily & TMPF_TRUETYPE);
}

TEST(CanvasText, OpaqueBrushFillsTheTextCells)
{
    Surface s(60, 20);
    s.c->Brush()->SetColor(clBlue);
    const TSize ext = s.c->TextExtent("ab");
    s.c->TextOut(3, 2, "ab");
    EXPECT_EQ(s.Extent(clBlue), Bounds(3, 2, ext.cx, ext.cy));
}

TEST(CanvasText, TextRectFillsAndClips)
{
    Surface s(60, 20);
    s.c->Brush()->SetColor(clBlue);
    s.c->Font()->SetColor(clRed);
    s.c->TextRect(Rect(5, 5, 12, 15), 5, 5, "WWWWWWWW");
    EXPECT_LE(s.Extent(clRed).Right, 12);
    // The rectangle is 7 by 10, much narrower than the eight letters. Blue and red must add up to
    // 70, so a pixel of a third colour inside it would make the sum fall short.
    EXPECT_EQ(s.Count(clBlue) + s.Count(clRed), 7 * 10);
}

TEST(CanvasText, DrawTextCalcRect)
{
    TCanvas c;  // measuring needs no surface
    const int h = c.TextHeight("X");
    const int w = c.TextWidth("one two");
    TRect r = Rect(10, 10, 1000, 10);
    // Measuring keeps the top left corner and replaces right and bottom with the size of the text;
    // the return value is the height.
    EXPECT_EQ(c.DrawText("one two", r, DT_CALCRECT), h);
    EXPECT_EQ(r, Rect(10, 10, 10 + w, 10 + h));

    // One pixel too narrow for the whole text, which forces a break at the space. The resulting
    // width is that of the wider word, without the space.
    r = Rect(0, 0, w - 1, 0);
    EXPECT_EQ(c.DrawText("one two", r, DT_CALCRECT | DT_WORDBREAK), 2 * h);
    EXPECT_EQ(r.Right, std::max(c.TextWidth("one"), c.TextWidth("two")));

    r = Rect(0, 0, 100, 0);
    // A carriage return followed by a line feed is one break, so there are three lines. With
    // DT_SINGLELINE, below, breaks do not add height.
    EXPECT_EQ(c.DrawText("a\nb\r\nc", r, DT_CALCRECT), 3 * h);
    r = Rect(0, 0, 100, 0);
    EXPECT_EQ(c.DrawText("a\nb", r, DT_CALCRECT | DT_SINGLELINE), h);

    r = Rect(0, 0, 100, 0);
    c.DrawText("&File", r, DT_CALCRECT);
    // The ampersand is a prefix for the letter after it and takes no width, unless DT_NOPREFIX
    // makes it ordinary text.
    EXPECT_EQ(r.Right, c.TextWidth("File"));
    r = Rect(0, 0, 100, 0);
    c.DrawText("&File", r, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(r.Right, c.TextWidth("&File"));

    r = Rect(0, 0, 100, 0);
    EXPECT_EQ(c.DrawText("", r, DT_CALCRECT), 0);
    EXPECT_EQ(r, Rect(0, 0, 0, 0));

    r = Rect(0, 0, 100, 0);
    c.DrawText("a\tb", r, DT_CALCRECT | DT_EXPANDTABS);
    // Tab stops are 8 average character widths apart. The letter before the tab is narrower than
    // that, so the next one starts exactly on the first stop.
    EXPECT_EQ(r.Right, 8 * c.TextMetrics().tmAveCharWidth + c.TextWidth("b"));

    r = Rect(0, 0, c.TextWidth("abcdef"), 0);
    // The measured width is that of the shortened text, which must fit the width passed in; how
    // many letters remain is left open.
    c.DrawText("abcdefghijklmnop", r, DT_CALCRECT | DT_END_ELLIPSIS | DT_SINGLELINE);
    EXPECT_LE(r.Right, c.TextWidth("abcdef"));
}

TEST(CanvasText, WordBreakSplitsChineseBetweenCharacters)
{
    TCanvas c;
    c.Font()->SetName("SimSun");
    const std::string text = "请选择要转换的图片，然后按转换。";
    const int h = c.TextHeight(text);
    const int one = c.TextWidth("图");
    // Stops the test if the character measures nothing, because the rectangles below are multiples
    // of this width.
    ASSERT_GT(one, 0);

    // Five characters to a line: the sixteen make four lines, none wider
    // than the rectangle.
    TRect r = Rect(0, 0, 5 * one, 0);
    // The full stop may not begin a line either: the third line would hold five characters and
    // leave it alone on the fourth, so the character before it moves down too. The count remains
    // four lines.
    EXPECT_EQ(c.DrawText(text, r, DT_CALCRECT | DT_WORDBREAK), 4 * h);
    EXPECT_LE(r.Right, 5 * one);

    // A comma does not start a line: "片，" moves down together.
    r = Rect(0, 0, 9 * one, 0);
    // Nine characters would fit, but the tenth is the comma, so the first line ends after eight.
    // The other eight, punctuation included, make the second line.
    EXPECT_EQ(c.DrawText(text, r, DT_CALCRECT | DT_WORDBREAK), 2 * h);
    EXPECT_EQ(r.Right, c.TextWidth("请选择要转换的图"));

    // Latin words among Chinese still break only at their ends.
    r = Rect(0, 0, c.TextWidth("PDF文") + 1, 0);
    // The first two characters and the Latin word together are too wide, so the word moves whole
    // to the next line. There it fits with one more character, and that line is the widest.
    c.DrawText("转换PDF文件", r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(r.Right, c.TextWidth("PDF文"));
}

TEST(CanvasText, DrawTextPlacesLines)
{
    Surface s(100, 40);
    s.c->Font()->SetColor(clRed);
    s.c->Brush()->SetStyle(bsClear);
    const int w = s.c->TextWidth("ab");
    const int h = s.c->TextHeight("ab");
    TRect r = Rect(0, 0, 100, 40);
    // For bottom-aligned text the result is the distance from the top of the rectangle to the
    // bottom of the text, here the full 40 and not the line height.
    EXPECT_EQ(s.c->DrawText("ab", r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE), 40);
    const TRect e = s.Extent(clRed);
    EXPECT_LE(e.Right, 100);
    EXPECT_GE(e.Left, 100 - w);
    EXPECT_GE(e.Top, 40 - h);

    Surface t(100, 40);
    t.c->Font()->SetColor(clRed);
    t.c->Brush()->SetStyle(bsClear);
    r = Rect(0, 0, 100, 40);
    t.c->DrawText("ab", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const TRect m = t.Extent(clRed);
    // Centred text starts at half of the free space, (100 - w) / 2, and cannot reach further right
    // than its measured width from there.
    EXPECT_GE(m.Left, (100 - w) / 2);
    EXPECT_LE(m.Right, (100 - w) / 2 + w);
    EXPECT_GE(m.Top, (40 - h) / 2);
}

TEST(CanvasText, FontSizeAndHeight)
{
    TFont f;
    // A negative height is the character height without the leading above it. The pairs fit 96
    // pixels per inch: 8 points are 10.67, rounded to 11, and 9 points are exactly 12.
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Size(), 8);
    f.SetSize(9);
    EXPECT_EQ(f.Height(), -12);
    int changes = 0;
    // Attached after the size is already 9, so the repeated SetSize(9) must not notify and only
    // the change to bold is counted.
    f.OnChange = [&](TObject*) { ++changes; };
    f.SetSize(9);
    f.SetStyle({fsBold});
    EXPECT_EQ(changes, 1);
    TFont g;
    g.Assign(f);
    EXPECT_TRUE(g.SameAs(f));
}

TEST(CanvasText, TurnedTextRunsUpwards)
{
    Surface s(40, 80);
    s.c->Font()->SetColor(clRed);
    // Orientation is in tenths of a degree, counter-clockwise, so 900 makes the text run straight
    // up. It starts near the bottom, at y = 75, of a surface made taller than wide to hold it.
    s.c->Font()->SetOrientation(900);
    s.c->Brush()->SetStyle(bsClear);
    s.c->TextOut(5, 75, "Hello");
    const TRect e = s.Extent(clRed);
    EXPECT_GT(e.Height(), e.Width());
    EXPECT_LE(e.Bottom, 76);
}
