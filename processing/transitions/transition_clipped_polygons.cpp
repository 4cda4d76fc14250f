// Region-clipped effects made of polygons: diagonal, arrow, bow-tie,
// starburst and diamond wipes, the diagonal crosses, zigzag bands, sweeps,
// rotating shapes and the grids of growing squares, triangles and diamonds.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "processing/transitions/transition_clipped_families.h"

// Draws the polygons of one table entry, sized so that they just cover the frame at 100 percent.
// Poly cuts them to the frame, so points may lie far outside it.
void PolygonWipe(const TTransitionCall& C, int32_t Entry)
{
    const TClipMeasures M = Measure(C);
    const int32_t W = M.W, H = M.H, w = M.w, h = M.h, hx = M.hx, hy = M.hy;
    const TRect& F = M.Frame;
    TRevealMask Mask(W, H);
    switch (Entry) {
    case 132:
        // The legs are twice the scaled size because the slanted side must reach the opposite
        // corner. At 50 percent they equal W and H, which covers half the frame; at 100 percent
        // the side passes through (W, H).
        Mask.Add(Poly(F, {0, 0, 2 * w, 0, 0, 2 * h}));
        break;
    case 133:
        Mask.Add(Poly(F, {W, 0, W - 2 * w, 0, W, 2 * h}));
        break;
    case 134:
        Mask.Add(Poly(F, {0, H, 2 * w, H, 0, H - 2 * h}));
        break;
    case 135:
        Mask.Add(Poly(F, {W, H, W - 2 * w, H, W, H - 2 * h}));
        break;
    case 136:
        // The two triangles grow from opposite edges and meet on the diagonal from top left to
        // bottom right.
        Mask.Add(Poly(F, {W, 0, 0, 0, W, h}));
        Mask.Add(Poly(F, {W, H, 0, H, 0, H - h}));
        break;
    case 137:
        Mask.Add(Poly(F, {0, H, 0, 0, w, H}));
        Mask.Add(Poly(F, {W, H, W, 0, W - w, 0}));
        break;
    case 140:
        // Each triangle has its tip in the centre and opens along one edge from a corner,
        // clockwise here and counterclockwise in 141. At 100 percent each fills its quarter.
        Mask.Add(Poly(F, {hx, hy, 0, 0, w, 0}));
        Mask.Add(Poly(F, {hx, hy, 0, H, 0, H - h}));
        Mask.Add(Poly(F, {hx, hy, W, H, W - w, H}));
        Mask.Add(Poly(F, {hx, hy, W, 0, W, h}));
        break;
    case 141:
        Mask.Add(Poly(F, {hx, hy, 0, 0, 0, h}));
        Mask.Add(Poly(F, {hx, hy, 0, H, w, H}));
        Mask.Add(Poly(F, {hx, hy, W, H, W, H - h}));
        Mask.Add(Poly(F, {hx, hy, W, 0, W - w, 0}));
        break;
    case 170:
        // At 100 percent the base is twice the frame's height and the tip lies at 2 * W, so the
        // arrow has narrowed to exactly H at the right edge.
        Mask.Add(Poly(F, {0, hy - h, 2 * w, hy, 0, hy + h}));
        break;
    case 171:
        Mask.Add(Poly(F, {W, hy - h, W - 2 * w, hy, W, hy + h}));
        break;
    case 172:
        Mask.Add(Poly(F, {hx - w, 0, hx, 2 * h, hx + w, 0}));
        break;
    case 173:
        Mask.Add(Poly(F, {hx - w, H, hx, H - 2 * h, hx + w, H}));
        break;
    case 174:
        Mask.Add(Poly(F, {0, hy - h, w, hy, 0, hy + h}));
        Mask.Add(Poly(F, {W, hy - h, W - w, hy, W, hy + h}));
        break;
    case 175:
        Mask.Add(Poly(F, {hx - w, 0, hx, 2 * h, hx + w, 0}));
        Mask.Add(Poly(F, {hx - w, H, hx, H - 2 * h, hx + w, H}));
        break;
    case 180:
        Mask.Add(Poly(F, {hx - w, hy, hx, hy - h, hx + w, hy, hx, hy + h}));
        break;
    case 181:
        Mask.AddRect(F);
        // The diamond's half width is W - w: it covers the frame at 0 percent and is gone at 100.
        // Toggling takes it out only because the whole frame was added before.
        Mask.Toggle(Poly(F, {w - hx, hy, hx, h - hy, 3 * hx - w, hy, hx, 3 * hy - h}));
        break;
    default:
        // Leaves the frame untouched for an entry without a case.
        return;
    }
    RevealTo(C, Mask);
}

void DiagonalCross(const TTransitionCall& C, bool FromCenter)
{
    const TClipMeasures M = Measure(C);
    const int32_t W = M.W, H = M.H, hx = M.hx, hy = M.hy;
    // From the centre, the triangles start at full size and shrink: for W = 100, a falls from 50
    // to 20 at 60 percent. Otherwise they grow from the edges until their tips meet in the centre.
    const int32_t a = FromCenter ? (W - M.w) / 2 : M.w / 2;
    const int32_t b = FromCenter ? (H - M.h) / 2 : M.h / 2;
    const TRect& F = M.Frame;
    const TTransitionRegion Triangles[4] = {Poly(F, {0, hy - b, a, hy, 0, hy + b}),
                                            Poly(F, {W, hy - b, W - a, hy, W, hy + b}),
                                            Poly(F, {hx - a, 0, hx, b, hx + a, 0}),
                                            Poly(F, {hx - a, H, hx, H - b, hx + a, H})};
    TRevealMask Mask(W, H);
    if (FromCenter) {
        // The frame with the four edge triangles taken out one by one.
        Mask.AddRect(F);
        // The triangles must not overlap, since a pixel toggled twice would be covered again.
        for (const TTransitionRegion& T : Triangles)
            Mask.Toggle(T);
    } else {
        for (const TTransitionRegion& T : Triangles)
            Mask.Add(T);
    }
    RevealTo(C, Mask);
}

void Zigzag(const TTransitionCall& C, bool Vertical, bool Shrinking)
{
    // The shrinking bands run the growing band backwards and show the old
    // picture through it over the new one.
    const TClipMeasures M = Measure(C, Shrinking);
    const int32_t Step = Vertical ? M.H / 10 : M.W / 10;
    const int32_t Amp = Vertical ? M.W / 10 : M.H / 10;
    const int32_t Centre = Vertical ? M.hx : M.hy;
    // B is half the band's thickness. At 0 percent it is 0 and the two edges coincide. At 100
    // percent with H = 200, Amp is 20 and B is 120, so T0 is 0 and U1 is 200: even the inner bends
    // lie on the frame's edges.
    const int32_t B = MulDiv(Amp, M.P, 100) + (Vertical ? M.w : M.h) / 2;
    const int32_t T0 = Centre + Amp - B, T1 = Centre - Amp - B, U0 = Centre + Amp + B, U1 = Centre - Amp + B;
    std::vector<TPoint> Points(24);
    // Twelve points rather than eleven make up for the rounded-down step: a width of 105 gives
    // steps of 10 and a last point at 110.
    for (int32_t K = 0; K < 12; ++K) {
        const int32_t Along = K * Step;
        const int32_t Near = K % 2 == 0 ? T0 : T1;
        const int32_t Far = K % 2 == 0 ? U0 : U1;
        Points[size_t(K)] = Vertical ? TPoint{Near, Along} : TPoint{Along, Near};
        // The far edge is stored backwards, so that the 24 points go round the band in one outline
        // without crossing.
        Points[size_t(23 - K)] = Vertical ? TPoint{Far, Along} : TPoint{Along, Far};
    }
    TRevealMask Mask(M.W, M.H);
    Mask.Add(TTransitionRegion::FromPolygon(Points, pfrWinding, M.Frame));
    if (Shrinking) {
        // The new picture must go down first, as it covers the whole frame and would wipe out the
        // band of the old one.
        TRevealMask All(M.W, M.H);
        All.AddRect(M.Frame);
        All.Reveal(C.Frame, C.To);
        Mask.Reveal(C.Frame, C.From);
    } else {
        RevealTo(C, Mask);
    }
}

void Sweep(const TTransitionCall& C, bool Clockwise)
{
    const TClipMeasures M = Measure(C);
    // Half the frame's diagonal, rounded up, so that the fan reaches the corners: 30 and 40 give
    // 50.
    const int32_t Radius = int32_t(std::ceil(std::sqrt(double(M.hx) * M.hx + double(M.hy) * M.hy)));
    // Straight up, as y grows downwards; for the same reason a growing angle turns clockwise. At
    // 25 percent Turn is pi / 2 and the clockwise end points right.
    const double Start = -std::numbers::pi / 2;
    const double Turn = M.P * std::numbers::pi / 50;
    // The fan's last point stops one step short of the end angle, so the
    // last frame leaves a thin sliver (3.6 degrees) of the old picture.
    TRevealMask Mask(M.W, M.H);
    Mask.Add(FanRegion(M.hx, M.hy, Radius, M.P, Clockwise ? Start + Turn : Start - Turn, Start, M.Frame));
    RevealTo(C, Mask);
}

void Rotation(const TTransitionCall& C, int32_t Kind, bool Clockwise)
{
    const TClipMeasures M = Measure(C);
    const int32_t hx = M.hx, hy = M.hy, w = M.w, h = M.h;
    // One full turn over the whole transition, so the shape is upright again at 100 percent, when
    // the rectangle has the frame's size and fills it.
    const double Angle = (Clockwise ? 1 : -1) * M.P * std::numbers::pi / 50;
    std::vector<TPoint> Points;
    int32_t CX = hx, CY = hy;
    if (Kind == 1) {
        // A four-pointed star.
        Points = {{hx - 2 * w, hy}, {hx - w / 2, hy - h / 2}, {hx, hy - 2 * h}, {hx + w / 2, hy - h / 2},
                  {hx + 2 * w, hy}, {hx + w / 2, hy + h / 2}, {hx, hy + 2 * h}, {hx - w / 2, hy + h / 2}};
    } else {
        Points = {{hx - w / 2, hy - h / 2}, {hx + w / 2, hy - h / 2}, {hx + w / 2, hy + h / 2}, {hx - w / 2, hy + h / 2}};
        if (Kind == 2) {
            // The spiralling rectangle turns about (w, h) instead.
            CX = w;
            CY = h;
        }
    }
    // The angle stands between the two centre coordinates; swapped arguments would still compile,
    // through implicit conversion.
    RotatePoints(Points, int32_t(Points.size()) - 1, CX, Angle, CY);
    TRevealMask Mask(M.W, M.H);
    Mask.Add(TTransitionRegion::FromPolygon(Points, pfrWinding, M.Frame));
    RevealTo(C, Mask);
}

namespace {

// Calls Cell(x, y) for x = c, 3c, 5c, ... while x - c < Width and the same
// for y with Height.
template <typename Fn>
void ForGrid(int32_t CW, int32_t CH, int64_t Width, int64_t Height, Fn Cell)
{
    // CW and CH are half cell sizes and must be above 0, or the loops never end. A width of 100
    // with CW 11 gives centres 11, 33, 55, 77 and 99.
    for (int64_t X = CW; X - CW < Width; X += 2 * int64_t(CW))
        for (int64_t Y = CH; Y - CH < Height; Y += 2 * int64_t(CH))
            Cell(int32_t(X), int32_t(Y));
}

}  // namespace

void GridSquares(const TTransitionCall& C)
{
    const TClipMeasures M = Measure(C);
    // The added 1 keeps the cell above 0 for ForGrid on tiny frames.
    const int32_t Cell = std::min(M.W, M.H) / 10 + 1;
    const int32_t A = MulDiv(Cell, M.P, 100);
    TRevealMask Mask(M.W, M.H);
    ForGrid(Cell, Cell, M.W, M.H, [&](int32_t X, int32_t Y) { Mask.AddRect(TRect{X - A, Y - A, X + A, Y + A}); });
    RevealTo(C, Mask);
}

void GridTriangles(const TTransitionCall& C)
{
    const TClipMeasures M = Measure(C);
    const int32_t CW = M.W / 10 + 1, CH = M.H / 10 + 1;
    // At 100 percent these are twice the cell's half sizes. A triangle then covers the upper half
    // of its cell, and the one in the row below starts at this cell's centre and covers the lower
    // half.
    const int32_t DX = MulDiv(CW, M.P, 50), DY = MulDiv(CH, M.P, 50);
    TRevealMask Mask(M.W, M.H);
    // The rows run one cell past the bottom: the triangles point down and
    // the last row's tips reach up into the frame.
    ForGrid(CW, CH, M.W, int64_t(M.H) + CH, [&](int32_t X, int32_t Y) {
        Mask.Add(Poly(M.Frame, {X - DX, Y - DY, X, Y + DY, X + DX, Y - DY}));
    });
    RevealTo(C, Mask);
}

void GridDiamonds(const TTransitionCall& C)
{
    const TClipMeasures M = Measure(C);
    const int32_t Cell = std::min(M.W, M.H) / 10 + 1;
    // Reaches twice the half size, because a diamond of only Cell would touch the middles of the
    // cell's sides and leave its corners open.
    const int32_t A = MulDiv(Cell, M.P, 50);
    TRevealMask Mask(M.W, M.H);
    ForGrid(Cell, Cell, M.W, M.H,
            [&](int32_t X, int32_t Y) { Mask.Add(Poly(M.Frame, {X - A, Y, X, Y - A, X + A, Y, X, Y + A})); });
    RevealTo(C, Mask);
}

void TriangularWipe(const TTransitionCall& C)
{
    const TClipMeasures M = Measure(C);
    int32_t N = MulDiv(std::max(M.W, M.H), C.Extra, 90);
    // N is at least 1, as the cell sizes below are divided by it. A longer side of 900 with Extra
    // 9 gives 90, then 45.
    N = N <= 1 ? 1 : N / 2;
    // No more grid points than pixels along the longer side, whatever
    // Extra asks for.
    N = std::min(N, std::max(std::max(M.W, M.H), 1));
    const int32_t WC = M.W / N, HC = M.H / N, wc = M.w / N, hc = M.h / N;
    TRevealMask Mask(M.W, M.H);
    for (int32_t I = N; I >= 0; --I)
        for (int32_t J = N; J >= 0; --J) {
            const int32_t X = J * WC, Y = I * HC;
            // The slanted side runs through the grid point, so at 100 percent each triangle fills
            // the cell above and to the left of its point.
            Mask.Add(Poly(M.Frame, {X - wc, Y - hc, X + wc, Y - hc, X - wc, Y + hc}));
        }
    RevealTo(C, Mask);
}
