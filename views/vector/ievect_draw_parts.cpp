// The arithmetic of vector-object drawing (see ievect_draw_parts.h).

#include "views/vector/ievect_draw_parts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geometry/vector_geometry.h"
#include "platform/system/rounding.h"

namespace {

// Kept as a plain double so that the angle formulas below stay in double arithmetic.
constexpr double Pi = std::numbers::pi;

// Whole-unit, half-unit and tenth ticks at zoom 1.
constexpr double WholeTick = 12, HalfTick = 8, TenthTick = 6;
// A level of ticks is drawn only when its ticks lie this far apart.
constexpr double MinTickSpacing = 2;
// How far a tick's label may reach from its foot (tick, gap, text).
constexpr double LabelReach = 80;

}  // namespace

// The part [Lo, Hi] of the segment's parameter 0..1 that lies in the
// rectangle; false when none does.
bool ClipParameter(double X1, double Y1, double X2, double Y2, double Left, double Top, double Right, double Bottom,
                   double& Lo, double& Hi)
{
    // Each rectangle edge narrows the parameter range in turn: P is how fast the segment moves
    // outward across the edge, Q how far inside it the start lies. With X from 0 to 100 and an X
    // range of 25 to 50, the left edge gives R = -25 / -100 and Lo = 0.25, the right edge 50 / 100
    // and Hi = 0.5.
    Lo = 0;
    Hi = 1;
    const double DX = X2 - X1, DY = Y2 - Y1;
    const double P[4] = {-DX, DX, -DY, DY};
    const double Q[4] = {X1 - Left, Right - X1, Y1 - Top, Bottom - Y1};
    for (int I = 0; I < 4; ++I) {
        // The segment runs parallel to this edge, so there is nothing to divide by: it is either
        // wholly outside or not limited here. A segment of no length takes this path four times
        // and keeps 0..1 when its point is inside.
        if (P[I] == 0) {
            if (Q[I] < 0)
                return false;
            continue;
        }
        const double R = Q[I] / P[I];
        if (P[I] < 0)
            Lo = std::max(Lo, R);
        else
            Hi = std::min(Hi, R);
    }
    // Equality counts as a hit, so a segment that only touches a corner is kept.
    return Lo <= Hi;
}

int32_t HoldDrawable(long double V)
{
    // NaN would pass through the clamp, and its conversion to an integer is undefined; infinities
    // are caught by the clamp.
    if (std::isnan(V))
        return 0;
    return int32_t(std::clamp<long double>(std::trunc(V), -VectDrawLimit, VectDrawLimit));
}

double HoldZoom(double Zoom)
{
    // Zero, negative and non-finite zooms count as no zoom at all, since the clamp below would
    // turn a zero into a tiny but real scale.
    if (!std::isfinite(Zoom) || Zoom <= 0)
        return 1.0;
    return std::clamp(Zoom, 1e-4, 1e4);
}

bool ArrowHeadTriangle(uint8_t Shape, TPoint T, TPoint O, int32_t W, int32_t L, std::array<TPoint, 3>& Out)
{
    if (Shape != 1 && Shape != 2)
        return false;
    // Widened before subtracting, so that far apart 32-bit coordinates cannot overflow.
    const double DX = double(O.X) - T.X, DY = double(O.Y) - T.Y;
    const double Len = std::hypot(DX, DY);
    if (Len == 0)
        return false;
    // Needs the zero-length exit above, as it divides by Len.
    const double UX = DX / Len, UY = DY / Len;
    // The side direction, perpendicular to the line.
    const double NX = -UY, NY = UX;
    const double Half = double(W) / 2;
    // B lies L pixels from T towards O. With T (0,0), O (10,0), W 4 and L 6, shape 2 gives (0,0),
    // (6,2), (6,-2) and shape 1 gives (0,2), (0,-2), (6,0).
    const double BX = T.X + UX * L, BY = T.Y + UY * L;
    auto At = [](double X, double Y) { return TPoint{HoldDrawable(X), HoldDrawable(Y)}; };
    if (Shape == 2)
        Out = {At(T.X, T.Y), At(BX + NX * Half, BY + NY * Half), At(BX - NX * Half, BY - NY * Half)};
    else
        Out = {At(T.X + NX * Half, T.Y + NY * Half), At(T.X - NX * Half, T.Y - NY * Half), At(BX, BY)};
    return true;
}

TRect LineLabelBox(TPoint P, TPoint Q, int32_t TextWidth, int32_t TextHeight)
{
    TRect R;
    // Each axis is decided on its own, and equal coordinates put the box to the right or below. P
    // (10,10), Q (50,0) and a 30 by 12 text give Left -20, Top 10, Right 10, Bottom 22.
    R.Left = P.X < Q.X ? P.X - TextWidth : P.X;
    R.Top = P.Y < Q.Y ? P.Y - TextHeight : P.Y;
    R.Right = R.Left + TextWidth;
    R.Bottom = R.Top + TextHeight;
    return R;
}

TPoint TextOffsetInBox(uint8_t Align, double Angle, int32_t TextWidth, int32_t TextHeight, int32_t BoxWidth,
                       int32_t BoxHeight, int32_t PenAllowance)
{
    // On a screen whose Y grows downwards the turned text's width runs along (C, -S) and its
    // height along (S, C); the offsets below are built from these two vectors.
    const double S = std::sin(Angle), C = std::cos(Angle);
    TPoint Offset;
    switch (Align) {
    case 0:
        // At a negative angle the text's lower left corner leans left of its origin by this much.
        Offset.X = std::abs(Trunc(S * TextHeight)) + PenAllowance;
        break;
    case 1:
        Offset.X = Trunc(BoxWidth - C * TextWidth) - PenAllowance;
        break;
    default:
        // Centres the turned extent, width and height shares together. At angle 0 a text 40 wide
        // in a box 100 wide gets 30, where right alignment with an allowance of 2 gets 58.
        Offset.X = Trunc(BoxWidth - C * TextWidth - S * TextHeight) / 2;
        break;
    }
    // The vertical position is centred for every alignment.
    Offset.Y = Trunc(S * TextWidth + BoxHeight - C * TextHeight) / 2;
    return Offset;
}

std::vector<TCurveLetter> WalkCurve(std::span<const std::array<double, 2>> Points, size_t LetterCount)
{
    std::vector<TCurveLetter> Letters;
    if (Points.size() < 2 || LetterCount == 0)
        return Letters;
    double PathLength = 0;
    for (size_t K = 1; K < Points.size(); ++K)
        PathLength += std::hypot(Points[K][0] - Points[K - 1][0], Points[K][1] - Points[K - 1][1]);
    // Cut down, so a remainder may stay unused at the end: a straight path of 35 with 3 letters
    // gives a spacing of 11, letters starting at 0, 11 and 22, and 2 left over. A path shorter
    // than the letter count gives 0.
    const double Spacing = std::trunc(PathLength / double(LetterCount));
    double PX = Points[0][0], PY = Points[0][1], Run = 0;
    size_t Next = 0;
    for (size_t K = 1; K < Points.size() && Next < LetterCount; ++K) {
        const double QX = Points[K][0], QY = Points[K][1];
        // Run still holds what the previous piece left over, so short pieces add up until a letter
        // fits.
        Run += std::hypot(QX - PX, QY - PY);
        // Each pass places or skips one letter, so the loop ends with the text.
        while (Run >= Spacing && Next < LetterCount) {
            // Run can be 0 here only when Spacing is 0 too; the letter is skipped because the step
            // below would divide 0 by 0.
            if (Run == 0) {
                ++Next;
                continue;
            }
            const double NX = PX + (QX - PX) * Spacing / Run, NY = PY + (QY - PY) * Spacing / Run;
            Letters.push_back({Next++, PX, PY, NX, NY});
            PX = NX;
            PY = NY;
            Run -= Spacing;
        }
        // The next piece starts at its own vertex, while the unused length stays in Run.
        PX = QX;
        PY = QY;
    }
    return Letters;
}

int32_t LetterEscapement(double FromX, double FromY, double ToX, double ToY)
{
    const double DX = ToX - FromX, DY = ToY - FromY;
    // Avoids dividing by a DX near 0. Y grows downwards, so a positive DY points down and gives
    // 2700; a step of no length gives 900.
    if (std::abs(DX) < 0.01)
        return DY > 0 ? 2700 : 900;
    // The arctangent covers only the right half of the circle, so leftward steps get half a turn
    // more. A step of (-10, -10) gives -45 + 180 = 135 degrees, returned as 1350.
    double A = std::atan(-DY / DX);
    if (DX < 0)
        A += Pi;
    return Trunc(A * 1800 / Pi + 0.5);
}

std::vector<TRulerTick> PlanRulerTicks(double X1, double Y1, double X2, double Y2, double Units, double Zoom,
                                       const TRect& Visible)
{
    std::vector<TRulerTick> Ticks;
    const double Length = std::hypot(X2 - X1, Y2 - Y1);
    // Written as negated comparisons so that NaN is refused as well.
    if (!(Length > 0) || !std::isfinite(Length) || !(Units > 0) || !std::isfinite(Units))
        return Ticks;
    Zoom = HoldZoom(Zoom);
    // Pixels between tenths. A length of 300 over 10 units gives 3 and every tenth is kept; over
    // 50 units it gives 0.6, and only every fifth, 3 pixels apart, remains.
    const double Tenth = Length / (Units * 10);
    int64_t Step;
    if (Tenth >= MinTickSpacing)
        Step = 1;
    else if (Tenth * 5 >= MinTickSpacing)
        Step = 5;
    else if (Tenth * 10 >= MinTickSpacing)
        Step = 10;
    else
        return Ticks;
    // The zoom stretches tick lengths and this margin, never the spacing along the line.
    const double Reach = WholeTick * Zoom + LabelReach;
    double Lo, Hi;
    if (!ClipParameter(X1, Y1, X2, Y2, Visible.Left - Reach, Visible.Top - Reach, Visible.Right + Reach,
                       Visible.Bottom + Reach, Lo, Hi))
        return Ticks;
    const double UX = (X2 - X1) / Length, UY = (Y2 - Y1) / Length;
    int64_t First = int64_t(std::ceil(Lo * Length / Tenth));
    // Rounded up to a multiple of Step, so that halves and whole units stay on their places in the
    // count: 7 with a step of 5 becomes 10.
    First = (First + Step - 1) / Step * Step;
    const int64_t Last = int64_t(std::floor(Hi * Length / Tenth));
    // Half a pixel of slack lets feet pass that rounding puts just outside the line's box.
    const double MinX = std::min(X1, X2) - 0.5, MaxX = std::max(X1, X2) + 0.5;
    const double MinY = std::min(Y1, Y2) - 0.5, MaxY = std::max(Y1, Y2) + 0.5;
    for (int64_t K = First; K <= Last; K += Step) {
        const double Walked = double(K) * Tenth;
        // The end point itself gets no tick, so a ruler of 10 units has its last whole tick at 9.
        if (Walked >= Length)
            break;
        const double FX = X1 + UX * Walked, FY = Y1 + UY * Walked;
        if (FX < MinX || FX > MaxX || FY < MinY || FY > MaxY)
            continue;
        // K counts tenths: 30 is a labelled tick of 3 units, 25 an unlabelled half tick.
        TRulerTick Tick{FX, FY, 0, K % 10 == 0, K / 10};
        Tick.Length = Trunc((K % 10 == 0 ? WholeTick : K % 5 == 0 ? HalfTick : TenthTick) * Zoom);
        Ticks.push_back(Tick);
    }
    return Ticks;
}

TRulerLabel PlaceRulerLabel(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t RulerType, bool Upright,
                            const std::string& Text, int32_t TextWidth)
{
    const double D = double(DirectionAngle(X1, Y1, X2, Y2));
    // The lower bound sits just under a quarter turn, so that a vertical line still counts as
    // turned after rounding.
    const bool Turned = Upright && D >= 1.5707953 && D <= 3 * Pi / 2;
    const double Length = std::hypot(double(X2) - X1, double(Y2) - Y1);
    // The line's direction on the screen (DirectionAngle counts upwards).
    const double LX = std::cos(D), LY = -std::sin(D);
    TRulerLabel L;
    L.DirX = Turned ? -LX : LX;
    L.DirY = Turned ? -LY : LY;
    const double TextAngle = Turned ? D - Pi : D;
    // Adding a full turn before the remainder keeps the result from going negative: -90 degrees
    // becomes 2700.
    L.Escapement = Trunc(std::fmod(TextAngle * 1800 / Pi + 3600, 3600));
    const double TW = TextWidth;
    switch (RulerType) {
    case 1:
        L.Text = " " + Text;
        // A turned label reads from the second point back towards the first, so its reading start
        // is at X2, Y2.
        L.X = Turned ? X2 : X1;
        L.Y = Turned ? Y2 : Y1;
        break;
    case 3:
        L.Text = Text + " ";
        L.X = (Turned ? X2 : X1) + L.DirX * (Length - TW);
        L.Y = (Turned ? Y2 : Y1) + L.DirY * (Length - TW);
        break;
    default: {
        L.Text = Text;
        // Measured from the first point along the reading direction. For a length of 100 and a
        // text of 40, the upright label starts at 30 and ends at 70; the turned one starts at 70
        // and reads back to 30.
        const double Along = Turned ? -(Length + TW) / 2 : (Length - TW) / 2;
        L.X = X1 + L.DirX * Along;
        L.Y = Y1 + L.DirY * Along;
        break;
    }
    }
    return L;
}

double AngleValueDegrees(const TPoint& First, const TPoint& Vertex, const TPoint& Third, bool ShowInner)
{
    const double V = double(AngleAtVertex(First, Vertex, Third) * 180.0L / std::numbers::pi_v<long double>);
    // Exactly 180 stays 180 either way; 270 becomes 90.
    return ShowInner && V >= 180 ? 360 - V : V;
}

int64_t IntSqrt(int64_t V)
{
    if (V <= 0)
        return 0;
    // A double cannot hold every 64-bit value exactly, so the root may come out slightly off; the
    // two loops move it until R squared is at most V and the next square is above it.
    int64_t R = int64_t(std::sqrt(double(V)));
    while (R > 0 && R * R > V)
        --R;
    while ((R + 1) * (R + 1) <= V)
        ++R;
    return R;
}
