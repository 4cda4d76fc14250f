/*
 * Lines and arcs are reduced here to what the clipping box can show before the canvas draws them.
 * CanvasLineCut passes a line near the box straight on and otherwise clips it, moving the cut
 * start back to a multiple of the dash period. CanvasArc turns the ellipse into chords, clips each
 * one, and either hands it to CanvasLineCut or, for a one-pixel dashed pen, steps its pixels
 * itself with a running count that carries the pattern from chord to chord. Both read the canvas's
 * pen and clipping rectangle; the arc puts the pen's style and position back.
 */
#include "platform/graphics/canvas_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

// Every one-pixel dash pattern of the canvas repeats within 24 pixels.
constexpr int64_t kDashPeriod = 24;
// Lines that stay this close to the clipping box are drawn as given.
constexpr int64_t kNear = 1 << 16;
// Largest distance between an arc and its chords, in pixels.
constexpr double kFlatness = 0.25;

// The edges are inclusive on all four sides.
struct TBox {
    int64_t L, T, R, B;
    bool Contains(int64_t X, int64_t Y) const { return X >= L && X <= R && Y >= T && Y <= B; }
};

// The canvas's clipping box (logical coordinates) widened by Margin.
TBox ClipBox(TCanvas& Canvas, int64_t Margin)
{
    const TRect C = Canvas.ClipRect();
    return {int64_t(C.Left) - Margin, int64_t(C.Top) - Margin, int64_t(C.Right) + Margin,
            int64_t(C.Bottom) + Margin};
}

// Takes the whole pen width, not half, as the distance ink may lie from the line. A width of 0
// counts as 1, so the least reach is 3; a width of 5 gives 7.
int64_t PenReach(TCanvas& Canvas)
{
    return std::max<int64_t>(Canvas.Pen()->Width(), 1) + 2;
}

// Finds the part of the segment inside the box as fractions T0 to T1 of its length. A level line
// from X 0 to 100 with a box from 25 to 50 gives 0.25 and 0.5. On false the two fractions are only
// half worked out and must not be used.
bool ClipSegment(double X1, double Y1, double X2, double Y2, const TBox& Box, double& T0, double& T1)
{
    T0 = 0;
    T1 = 1;
    const double DX = X2 - X1, DY = Y2 - Y1;
    const double P[4] = {-DX, DX, -DY, DY};
    const double Q[4] = {X1 - double(Box.L), double(Box.R) - X1, Y1 - double(Box.T), double(Box.B) - Y1};
    for (int I = 0; I < 4; ++I) {
        // The segment runs parallel to this edge, so dividing would fail; it is either wholly
        // beyond the edge or not limited by it.
        if (P[I] == 0) {
            if (Q[I] < 0)
                return false;
            continue;
        }
        const double R = Q[I] / P[I];
        // A negative P means the segment enters across this edge, a positive one that it leaves.
        if (P[I] < 0)
            T0 = std::max(T0, R);
        else
            T1 = std::min(T1, R);
        if (T0 > T1)
            return false;
    }
    return true;
}

bool Fits32(int64_t V)
{
    return V >= INT32_MIN && V <= INT32_MAX;
}

// The canvas's one-pixel dash patterns (on, off, ...).
const std::vector<int>& DashPattern(TPenStyle Style)
{
    // Each pattern's sum divides kDashPeriod (24, 6, 24, 24 and 2), which is what lets a line's
    // start move by whole periods without shifting its dashes. A new pattern must keep to this.
    // The empty one means unbroken.
    static const std::vector<int> Solid, Dash{18, 6}, Dot{3, 3}, DashDot{9, 6, 3, 6}, DashDotDot{9, 3, 3, 3, 3, 3},
        Alternate{1, 1};
    switch (Style) {
    case psDash: return Dash;
    case psDot: return Dot;
    case psDashDot: return DashDot;
    case psDashDotDot: return DashDotDot;
    case psAlternate: return Alternate;
    default: return Solid;
    }
}

// Even entries are on, odd ones off. Step 40 in the dash-dot pattern is 16 within the period; less
// 9 and 6 that leaves 1, inside the third entry, so on. The pattern must not be empty, as its sum
// is the divisor.
bool PatternOn(const std::vector<int>& Pattern, int64_t Step)
{
    int64_t Period = 0;
    for (int V : Pattern)
        Period += V;
    int64_t At = Step % Period;
    for (size_t I = 0; I < Pattern.size(); ++I) {
        if (At < Pattern[I])
            return I % 2 == 0;
        At -= Pattern[I];
    }
    return false;
}

}  // namespace

void CanvasLineCut(TCanvas& Canvas, int64_t X1, int64_t Y1, int64_t X2, int64_t Y2)
{
    const TBox Near = ClipBox(Canvas, kNear);
    if (Near.Contains(X1, Y1) && Near.Contains(X2, Y2)) {
        Canvas.MoveTo(int32_t(X1), int32_t(Y1));
        Canvas.LineTo(int32_t(X2), int32_t(Y2));
        return;
    }
    double T0, T1;
    const TBox Box = ClipBox(Canvas, PenReach(Canvas) + kDashPeriod);
    if (ClipSegment(double(X1), double(Y1), double(X2), double(Y2), Box, T0, T1)) {
        // Steps along the major axis, as the canvas steps; the cut start
        // lies a whole number of dash periods from the real one.
        const int64_t DX = X2 - X1, DY = Y2 - Y1;
        const int64_t N = std::max(std::llabs(DX), std::llabs(DY));
        // With N = 1000000 and T0 = 0.5, step 500000 goes back to 499992, which is 20833 periods
        // of 24.
        const int64_t S0 = int64_t(std::floor(T0 * double(N))) / kDashPeriod * kDashPeriod;
        // One step further than the clip needs, because LineTo leaves out its end pixel.
        const int64_t S1 = std::min<int64_t>(N, int64_t(std::ceil(T1 * double(N))) + 1);
        auto At = [&](int64_t S, int64_t& X, int64_t& Y) {
            const long double F = (long double)S / (long double)N;
            X = X1 + int64_t(std::nearbyint((long double)DX * F));
            Y = Y1 + int64_t(std::nearbyint((long double)DY * F));
        };
        int64_t AX, AY, BX, BY;
        At(S0, AX, AY);
        At(S1, BX, BY);
        if (S1 == N) {
            BX = X2;
            BY = Y2;
        }
        if (S1 > S0 && Fits32(AX) && Fits32(AY) && Fits32(BX) && Fits32(BY)) {
            Canvas.MoveTo(int32_t(AX), int32_t(AY));
            Canvas.LineTo(int32_t(BX), int32_t(BY));
        }
    }
    // Done even when nothing was visible, so that a following LineTo starts from the line's real
    // end.
    if (Fits32(X2) && Fits32(Y2))
        Canvas.MoveTo(int32_t(X2), int32_t(Y2));
}

void CanvasArc(TCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
               int32_t Y4)
{
    const int64_t L = std::min(X1, X2), R = std::max(X1, X2), T = std::min(Y1, Y2), B = std::max(Y1, Y2);
    // Beyond this point both half axes are at least 0.5, so Radius below is never zero.
    if (R - L < 2 || B - T < 2 || Canvas.Pen()->Style() == psClear || Canvas.Pen()->Mode() == pmNop)
        return;
    const double CX = double(L + R - 1) / 2, CY = double(T + B - 1) / 2;
    const double RX = double(R - L - 1) / 2, RY = double(B - T - 1) / 2;
    // Parametric angles (y up) of the points where the rays cross.
    auto Param = [&](int32_t X, int32_t Y) { return std::atan2(RX * (CY - double(Y)), RY * (double(X) - CX)); };
    // Scaling by RX and RY turns the ray's direction into the ellipse's own parameter, which
    // differs from the plain angle unless the axes are equal.
    const double Start = Param(X3, Y3);
    double Span = Param(X4, Y4) - Start;
    while (Span <= 0)
        Span += 2 * std::numbers::pi;
    const double Radius = std::max(RX, RY);
    // A chord over the angle Step departs from a circle by about Radius * Step * Step / 8. A
    // radius of 200 gives a step of 0.1, so 63 chords for a full turn.
    const double Step = std::sqrt(8 * kFlatness / Radius);
    const int64_t N = std::clamp<int64_t>(int64_t(std::ceil(Span / Step)), 4, 1 << 22);

    const TBox Box = ClipBox(Canvas, PenReach(Canvas));
    TPen& Pen = *Canvas.Pen();
    const std::vector<int>& Pattern = Pen.Width() <= 1 ? DashPattern(Pen.Style()) : DashPattern(psSolid);
    const TPenStyle Style = Pen.Style();
    const TPoint Saved = Canvas.PenPos();
    int64_t Walked = 0;  // pixels of the arc so far, for the dash pattern
    auto Point = [&](int64_t I, int64_t& X, int64_t& Y) {
        const double A = Start + Span * double(I) / double(N);
        X = int64_t(std::nearbyint(CX + RX * std::cos(A)));
        Y = int64_t(std::nearbyint(CY - RY * std::sin(A)));
    };
    int64_t PX, PY;
    Point(0, PX, PY);
    for (int64_t I = 1; I <= N; ++I) {
        int64_t QX, QY;
        Point(I, QX, QY);
        // Neighbouring points can round to one pixel; such a chord adds nothing to the drawing or
        // to Walked.
        if (QX == PX && QY == PY)
            continue;
        const int64_t Steps = std::max(std::llabs(QX - PX), std::llabs(QY - PY));
        double T0, T1;
        const bool Visible = ClipSegment(double(PX), double(PY), double(QX), double(QY), Box, T0, T1);
        if (Visible && Pattern.empty()) {
            CanvasLineCut(Canvas, PX, PY, QX, QY);
        } else if (Visible) {
            // Pixel by pixel, as the canvas steps a line, each pixel of the
            // pattern's dashes drawn with a solid pen.
            Pen.SetStyle(psSolid);
            int64_t DX = std::llabs(QX - PX), DY = -std::llabs(QY - PY);
            const int64_t SX = PX < QX ? 1 : -1, SY = PY < QY ? 1 : -1;
            int64_t Err = DX + DY, X = PX, Y = PY;
            // The chord's end pixel is left to the next chord, so K takes exactly Steps values and
            // the pattern runs on without a repeat or gap.
            for (int64_t K = 0; !(X == QX && Y == QY); ++K) {
                if (PatternOn(Pattern, Walked + K) && Box.Contains(X, Y)) {
                    Canvas.MoveTo(int32_t(X), int32_t(Y));
                    Canvas.LineTo(int32_t(X + 1), int32_t(Y));
                }
                const int64_t E2 = 2 * Err;
                if (E2 >= DY) {
                    Err += DY;
                    X += SX;
                }
                if (E2 <= DX) {
                    Err += DX;
                    Y += SY;
                }
            }
            Pen.SetStyle(Style);
        }
        // Hidden chords count too, so the dashes do not shift when the clipping box changes.
        Walked += Steps;
        PX = QX;
        PY = QY;
    }
    Canvas.SetPenPos(Saved);
}
