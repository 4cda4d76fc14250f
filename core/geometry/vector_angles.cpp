// Angles, turn direction, font styles and point rotation of the vector
// geometry.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geometry/vector_geometry.h"
#include "platform/system/rounding.h"
#include "platform/windowing/input/mouse_buttons.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Coordinates differ by up to 2^32, so their products need more than 64 bits.
using Wide = __int128;

// The argument is widened before multiplying; a difference near 2^32 squared would overflow int64.
Wide Sq(int64_t V)
{
    return Wide(V) * V;
}

Wide SquaredLength(const TPoint& A, const TPoint& B)
{
    return Sq(int64_t(B.X) - A.X) + Sq(int64_t(B.Y) - A.Y);
}

// The limits are tested first because converting an out-of-range floating value to an integer is
// undefined. NaN passes both tests, so callers must keep it out.
int32_t Saturate(long double V)
{
    if (V >= 2147483647.0L)
        return 2147483647;
    if (V <= -2147483648.0L)
        return -2147483647 - 1;
    return static_cast<int32_t>(V);
}

}  // namespace

// Rect must already hold a real point: starting from an all-zero rectangle would keep (0, 0)
// inside the bounds.
TRect& GrowBounds(TRect& Rect, int32_t X, int32_t Y)
{
    Rect.Left = std::min(Rect.Left, X);
    Rect.Top = std::min(Rect.Top, Y);
    Rect.Right = std::max(Rect.Right, X);
    Rect.Bottom = std::max(Rect.Bottom, Y);
    return Rect;
}

long double ArcTan2(long double Y, long double X)
{
    return std::atan2(Y, X);
}

long double ArcCosGuarded(long double V)
{
    // NaN compares false with everything, so it needs its own test to stay out of the square root.
    if (std::isnan(V) || V >= 1 || V <= -1)
        return 0;
    return ArcTan2(std::sqrt(1 - V * V), V);
}

long double AngleBetween(const TPoint& P, const TPoint& Q, const TPoint& R)
{
    const long double UX = static_cast<long double>(int64_t(Q.X) - P.X);
    const long double UY = static_cast<long double>(int64_t(Q.Y) - P.Y);
    const long double VX = static_cast<long double>(int64_t(R.X) - Q.X);
    const long double VY = static_cast<long double>(int64_t(R.Y) - Q.Y);
    const long double LU = std::sqrt(UX * UX + UY * UY);
    const long double LV = std::sqrt(VX * VX + VY * VY);
    // An empty vector has no direction, and dividing by its length would give NaN.
    if (LU == 0 || LV == 0)
        return 0;
    const long double C = (UX * VX + UY * VY) / (LU * LV);
    if (std::fabs(C) > 1)
        return 0;
    return ArcCosGuarded(C);
}

long double DirectionAngle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const int64_t DX = int64_t(X2) - X1;
    // Screen y grows downwards, so the subtraction is reversed. From (0, 0) to (0, 5) DY is -5,
    // atan2 gives -pi/2, and adding a full turn makes it 3pi/2.
    const int64_t DY = int64_t(Y1) - Y2;  // up is positive
    if (DX == 0 && DY == 0)
        return 0;
    long double A = ArcTan2(static_cast<long double>(DY), static_cast<long double>(DX));
    if (A < 0)
        A += 2 * kPi;
    // Keeps the range half-open should the addition round up to a full turn.
    return A >= 2 * kPi ? 0 : A;
}

int32_t TurnSide(const TPoint& P, const TPoint& Q, const TPoint& R)
{
    const int64_t D1X = int64_t(Q.X) - P.X, D1Y = int64_t(Q.Y) - P.Y;
    const int64_t D2X = int64_t(R.X) - P.X, D2Y = int64_t(R.Y) - P.Y;
    // The two halves of the cross product are compared, not subtracted. For P (0, 0), Q (1, 0), R
    // (0, 1) they are 1 and 0, so the result is 1: R lies clockwise on the screen.
    const Wide C1 = Wide(D1X) * D2Y;
    const Wide C2 = Wide(D1Y) * D2X;
    if (C1 > C2)
        return 1;
    if (C1 < C2)
        return -1;
    // Reached only for collinear points. A negative product on either axis means R and Q lie on
    // opposite sides of P.
    if (Wide(D1X) * D2X < 0 || Wide(D1Y) * D2Y < 0)
        return -1;
    // R is farther from P than Q is. When P equals Q, any other R gives 1; R equal to Q gives 0.
    return Sq(D1X) + Sq(D1Y) < Sq(D2X) + Sq(D2Y) ? 1 : 0;
}

long double AngleAtVertex(const TPoint& P, const TPoint& Q, const TPoint& R)
{
    const long double QR2 = static_cast<long double>(SquaredLength(Q, R));
    const long double PQ2 = static_cast<long double>(SquaredLength(P, Q));
    const long double PR2 = static_cast<long double>(SquaredLength(P, R));
    // Avoids dividing by zero. With P equal to Q the numerator is also 0, so the cosine is 0 and
    // the angle pi/2.
    const long double PQ = PQ2 == 0 ? 1 : std::sqrt(PQ2);
    const long double QR = QR2 == 0 ? 1 : std::sqrt(QR2);
    // Three points on a line at distances that are not whole numbers give a
    // rounded cosine near -1 or 1, on either side of it: read as pi on one
    // side and undefined on the other. The cross product tells a line
    // exactly, and then the cosine is exactly -1 (Q between) or 1; otherwise
    // it is held to the range so the angle stays defined.
    long double C = std::clamp((QR2 + PQ2 - PR2) / (2 * PQ * QR), -1.0L, 1.0L);
    const int64_t UX = int64_t(P.X) - Q.X, UY = int64_t(P.Y) - Q.Y;
    const int64_t VX = int64_t(R.X) - Q.X, VY = int64_t(R.Y) - Q.Y;
    if (PQ2 != 0 && QR2 != 0 && Wide(UX) * VY == Wide(UY) * VX)
        C = Wide(UX) * VX + Wide(UY) * VY < 0 ? -1 : 1;
    const long double A = ArcCosGuarded(C);
    // For P (0, 0), Q (1, 0), R (1, 1) the cosine is 0 and the angle pi/2; with R at (1, -1)
    // TurnSide gives -1 and the result is 3pi/2.
    return TurnSide(P, Q, R) == -1 ? 2 * kPi - A : A;
}

TFontStyles LogFontStyles(const LOGFONTA* Font)
{
    TFontStyles Styles;
    if (!Font)
        return Styles;
    if (Font->lfWeight >= FW_BOLD)
        Styles.Include(fsBold);
    if (Font->lfItalic)
        Styles.Include(fsItalic);
    if (Font->lfUnderline)
        Styles.Include(fsUnderline);
    if (Font->lfStrikeOut)
        Styles.Include(fsStrikeOut);
    return Styles;
}

void RotatePointsDeg(std::span<TPoint> Points, int32_t N, int32_t CX, int32_t CY, double Angle)
{
    // A negative N would turn into a huge size_t below and rotate the whole array, and an infinite
    // angle would give NaN coordinates that Saturate cannot convert.
    if (N < 0 || Points.empty() || !std::isfinite(Angle))
        return;
    // N is the index of the last point, not a count, so N = 0 rotates one point.
    const size_t Last = std::min(static_cast<size_t>(N), Points.size() - 1);
    // Negated because y grows downwards: (10, 0) turned by 90 about the origin goes to (0, -10),
    // which is up on the screen.
    const long double A = -static_cast<long double>(Angle) * kPi / 180;
    const long double C = std::cos(A);
    const long double S = std::sin(A);
    for (size_t I = 0; I <= Last; ++I) {
        const long double X = static_cast<long double>(int64_t(Points[I].X) - CX);
        const long double Y = static_cast<long double>(int64_t(Points[I].Y) - CY);
        // X and Y were copied before either coordinate is overwritten. The cut applies to the
        // offset, not the sum, so points move toward the centre: an offset of -2.7 becomes -2.
        Points[I].X = Saturate(CX + std::trunc(C * X - S * Y));
        Points[I].Y = Saturate(CY + std::trunc(S * X + C * Y));
    }
}

bool PrimaryButtonDown()
{
    const bool Swapped = MouseButtonsSwapped();
    return MouseButtonIsDown(Swapped ? mbRight : mbLeft);
}
