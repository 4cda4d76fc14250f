// Transforms, figures and curved shapes of the EMF player.

#include "io/metafile/emf_geometry.h"

#include <algorithm>
#include <cmath>

// Composes the two so that this one acts first and B second: this one's shift goes through B's
// linear part before B's own is added. Doubling and then a shift of 10 gives Dx = 10, the other
// way round 20.
TEmfMatrix TEmfMatrix::Then(const TEmfMatrix& B) const
{
    TEmfMatrix R;
    R.M11 = M11 * B.M11 + M12 * B.M21;
    R.M12 = M11 * B.M12 + M12 * B.M22;
    R.M21 = M21 * B.M11 + M22 * B.M21;
    R.M22 = M21 * B.M12 + M22 * B.M22;
    R.Dx = Dx * B.M11 + Dy * B.M21 + B.Dx;
    R.Dy = Dx * B.M12 + Dy * B.M22 + B.Dy;
    return R;
}

bool TEmfMatrix::Finite() const
{
    return std::isfinite(M11) && std::isfinite(M12) && std::isfinite(M21) && std::isfinite(M22) &&
           std::isfinite(Dx) && std::isfinite(Dy);
}

void TEmfPath::MoveTo(TEmfPoint P)
{
    // FOps and FPoints run side by side: a move or line owns one point, a cubic three, a close
    // none. The walks below keep their place in FPoints by these counts, so the two must change
    // together.
    FOps.push_back(TOp::Move);
    FPoints.push_back(P);
}

void TEmfPath::LineTo(TEmfPoint P)
{
    FOps.push_back(TOp::Line);
    FPoints.push_back(P);
}

void TEmfPath::CubicTo(TEmfPoint C1, TEmfPoint C2, TEmfPoint P)
{
    FOps.push_back(TOp::Cubic);
    FPoints.push_back(C1);
    FPoints.push_back(C2);
    FPoints.push_back(P);
}

void TEmfPath::Close()
{
    if (!FOps.empty() && FOps.back() != TOp::Close)
        FOps.push_back(TOp::Close);
}

void TEmfPath::Clear()
{
    FOps.clear();
    FPoints.clear();
}

void TEmfPath::Append(const TEmfPath& Other)
{
    FOps.insert(FOps.end(), Other.FOps.begin(), Other.FOps.end());
    FPoints.insert(FPoints.end(), Other.FPoints.begin(), Other.FPoints.end());
}

TEmfPath TEmfPath::Shifted(double DX, double DY) const
{
    TEmfPath R = *this;
    for (TEmfPoint& P : R.FPoints) {
        P.X += DX;
        P.Y += DY;
    }
    return R;
}

TEmfPoint TEmfGrid::Round(TEmfPoint P) const
{
    // Far points keep to numbers the renderer holds.
    constexpr double Far = double(1 << 30);
    // floor(x + 0.5) takes halves upwards on both sides of 0 (2.5 to 3, -2.5 to -2), so equal
    // steps stay equal across it.
    return {std::clamp(std::floor((P.X - X0) * PerUnitX + 0.5), -Far, Far),
            std::clamp(std::floor((P.Y - Y0) * PerUnitY + 0.5), -Far, Far)};
}

TEmfPath TEmfGrid::Snapped(const TEmfPath& Path, double DX, double DY) const
{
    TEmfPath R = Path;
    for (TEmfPoint& P : R.FPoints) {
        const TEmfPoint Q = Round(P);
        P = At(Q.X + DX, Q.Y + DY);
    }
    return R;
}

TEmfPath TEmfPath::AllClosed() const
{
    TEmfPath R;
    size_t At = 0;
    for (const TOp Op : FOps) {
        if (Op == TOp::Move && !R.FOps.empty())
            R.Close();
        R.FOps.push_back(Op);
        const size_t Points = Op == TOp::Cubic ? 3 : Op == TOp::Close ? 0 : 1;
        R.FPoints.insert(R.FPoints.end(), FPoints.begin() + int64_t(At), FPoints.begin() + int64_t(At + Points));
        At += Points;
    }
    R.Close();
    return R;
}

// Walks each figure from its last point back to its first, keeping figures in order and closed
// ones closed. Move A, line B, cubic C1 C2 D becomes move D, cubic C2 C1 B, line A.
TEmfPath TEmfPath::Reversed() const
{
    TEmfPath R;
    size_t Op = 0, At = 0;
    while (Op < FOps.size()) {
        // One figure: a move (or a first line) and the segments after it.
        const size_t FirstOp = Op, FirstPoint = At;
        bool Closed = false;
        for (; Op < FOps.size(); ++Op) {
            if (Op > FirstOp && FOps[Op] == TOp::Move)
                break;
            if (FOps[Op] == TOp::Close) {
                Closed = true;
                ++Op;
                break;
            }
            At += FOps[Op] == TOp::Cubic ? 3 : 1;
        }
        // A close standing alone has no points to turn round, and Op is already past it.
        if (At == FirstPoint) {
            continue;
        }
        R.MoveTo(FPoints[At - 1]);
        // Each segment back from its end to its start, the controls of a
        // cubic swapped.
        size_t End = At;
        for (size_t K = Op; K-- > FirstOp;) {
            const TOp Kind = FOps[K];
            if (Kind == TOp::Close || K == FirstOp)
                continue;
            const size_t Count = Kind == TOp::Cubic ? 3 : 1;
            const size_t Start = End - Count;
            const TEmfPoint From = FPoints[Start - 1];
            if (Kind == TOp::Cubic)
                R.CubicTo(FPoints[Start + 1], FPoints[Start], From);
            else
                R.LineTo(From);
            End = Start;
        }
        if (Closed)
            R.Close();
    }
    return R;
}

std::vector<std::vector<TEmfPoint>> TEmfPath::Polygons() const
{
    std::vector<std::vector<TEmfPoint>> Out;
    size_t At = 0;
    for (const TOp Op : FOps) {
        switch (Op) {
        case TOp::Move:
            Out.emplace_back().push_back(FPoints[At++]);
            break;
        case TOp::Line:
            if (Out.empty())
                Out.emplace_back();
            Out.back().push_back(FPoints[At++]);
            break;
        case TOp::Cubic: {
            // A cubic with no point to start from is skipped, but its three points are passed over
            // to keep At in step.
            if (Out.empty() || Out.back().empty()) {
                At += 3;
                break;
            }
            const TEmfPoint P0 = Out.back().back(), C1 = FPoints[At], C2 = FPoints[At + 1], P3 = FPoints[At + 2];
            At += 3;
            const double Span = std::abs(C1.X - P0.X) + std::abs(C1.Y - P0.Y) + std::abs(C2.X - C1.X) +
                                std::abs(C2.Y - C1.Y) + std::abs(P3.X - C2.X) + std::abs(P3.Y - C2.Y);
            // One step for about 4 units of the control polygon, its length summed along both
            // axes: 100 gives 25 steps, 3 gives the least, 2, and no curve gets more than 64.
            const int Steps = int(std::clamp(Span / 4, 2.0, 64.0));
            for (int I = 1; I <= Steps; ++I) {
                const double T = double(I) / Steps, U = 1 - T;
                const double A = U * U * U, B = 3 * U * U * T, C = 3 * U * T * T, D = T * T * T;
                Out.back().push_back({A * P0.X + B * C1.X + C * C2.X + D * P3.X,
                                      A * P0.Y + B * C1.Y + C * C2.Y + D * P3.Y});
            }
            break;
        }
        case TOp::Close:
            break;
        }
    }
    return Out;
}

namespace {

// The cubic of the elliptic arc from angle A0 to A1 (at most a quarter
// turn) of the ellipse about (CX, CY): angles run counter-clockwise on the
// screen, y down.
void AddArcPiece(TEmfPath& Path, const TEmfMatrix& M, double CX, double CY, double RX, double RY, double A0,
                 double A1)
{
    // The handle length for which the cubic follows the arc closely: about 0.552 for a quarter
    // turn. It is negative when A1 < A0, so the same formulas serve both directions. The path must
    // already stand at A0's point.
    const double K = 4.0 / 3.0 * std::tan((A1 - A0) / 4);
    const double C0 = std::cos(A0), S0 = std::sin(A0), C1 = std::cos(A1), S1 = std::sin(A1);
    const TEmfPoint P1 = M.Apply(CX + RX * (C0 - K * S0), CY - RY * (S0 + K * C0));
    const TEmfPoint P2 = M.Apply(CX + RX * (C1 + K * S1), CY - RY * (S1 - K * C1));
    const TEmfPoint P3 = M.Apply(CX + RX * C1, CY - RY * S1);
    Path.CubicTo(P1, P2, P3);
}

void AddArcAngles(TEmfPath& Path, const TEmfMatrix& M, double CX, double CY, double RX, double RY, double A0,
                  double Sweep, bool Join)
{
    const TEmfPoint First = M.Apply(CX + RX * std::cos(A0), CY - RY * std::sin(A0));
    if (Join && !Path.Empty())
        Path.LineTo(First);
    else
        Path.MoveTo(First);
    // The small allowance keeps rounding from adding a piece: a full turn stays 4. A sweep of 100
    // degrees makes 2 pieces of 50, and one of 0 still makes 1.
    const int Pieces = std::max(1, int(std::ceil(std::abs(Sweep) / (M_PI / 2) - 1e-9)));
    for (int I = 0; I < Pieces; ++I)
        AddArcPiece(Path, M, CX, CY, RX, RY, A0 + Sweep * I / Pieces, A0 + Sweep * (I + 1) / Pieces);
}

}  // namespace

void AddEllipse(TEmfPath& Path, const TEmfMatrix& M, double L, double T, double R, double B)
{
    AddArcAngles(Path, M, (L + R) / 2, (T + B) / 2, std::abs(R - L) / 2, std::abs(B - T) / 2, 0, 2 * M_PI, false);
    Path.Close();
}

void AddRoundRect(TEmfPath& Path, const TEmfMatrix& M, double L, double T, double R, double B, double CornerW,
                  double CornerH)
{
    if (L > R)
        std::swap(L, R);
    if (T > B)
        std::swap(T, B);
    // Corners are capped at half the side, so two never overlap: 30 wide on a side of 10 gives RX
    // = 5. The swaps above keep the sides from being negative.
    const double RX = std::min(std::abs(CornerW) / 2, (R - L) / 2), RY = std::min(std::abs(CornerH) / 2, (B - T) / 2);
    if (!(RX > 0) || !(RY > 0)) {
        Path.MoveTo(M.Apply(L, T));
        Path.LineTo(M.Apply(R, T));
        Path.LineTo(M.Apply(R, B));
        Path.LineTo(M.Apply(L, B));
        Path.Close();
        return;
    }
    // Goes clockwise on the screen from the right end of the top edge, as the plain rectangle's
    // corners do; Close draws the top edge.
    Path.MoveTo(M.Apply(R - RX, T));
    AddArcPiece(Path, M, R - RX, T + RY, RX, RY, M_PI / 2, 0);
    Path.LineTo(M.Apply(R, B - RY));
    AddArcPiece(Path, M, R - RX, B - RY, RX, RY, 0, -M_PI / 2);
    Path.LineTo(M.Apply(L + RX, B));
    AddArcPiece(Path, M, L + RX, B - RY, RX, RY, -M_PI / 2, -M_PI);
    Path.LineTo(M.Apply(L, T + RY));
    AddArcPiece(Path, M, L + RX, T + RY, RX, RY, M_PI, M_PI / 2);
    Path.Close();
}

TEmfPoint AddArc(TEmfPath& Path, const TEmfMatrix& M, double L, double T, double R, double B, TEmfPoint Start,
                 TEmfPoint End, bool Clockwise, bool Join)
{
    const double CX = (L + R) / 2, CY = (T + B) / 2, RX = std::abs(R - L) / 2, RY = std::abs(B - T) / 2;
    // A box without width or height adds nothing to Path and returns its centre.
    if (!(RX > 0) || !(RY > 0))
        return {CX, CY};
    // Dividing by the radii gives the ellipse's own angle for the ray from the centre through the
    // point. With RX = 20, RY = 10 and a point 10 right and 10 up, it is atan2(1, 0.5), about 63
    // degrees, not 45.
    const double A0 = std::atan2(-(Start.Y - CY) / RY, (Start.X - CX) / RX);
    const double A1 = std::atan2(-(End.Y - CY) / RY, (End.X - CX) / RX);
    double Sweep = A1 - A0;
    // The sign of Sweep is the direction, and equal angles make a full turn. From 90 to 0 degrees
    // is -90 clockwise and 270 the other way.
    if (Clockwise) {
        while (Sweep >= 0)
            Sweep -= 2 * M_PI;
    } else {
        while (Sweep <= 0)
            Sweep += 2 * M_PI;
    }
    AddArcAngles(Path, M, CX, CY, RX, RY, A0, Sweep, Join);
    // The end is on the ellipse and not put through M, unlike the points in Path.
    return {CX + RX * std::cos(A1), CY - RY * std::sin(A1)};
}

void AddAngleArc(TEmfPath& Path, const TEmfMatrix& M, double CX, double CY, double Radius, double Start,
                 double Sweep, bool Join)
{
    if (!(Radius > 0) || !std::isfinite(Start) || !std::isfinite(Sweep))
        return;
    // Ten turns at most, so no sweep adds more than 40 cubics.
    AddArcAngles(Path, M, CX, CY, Radius, Radius, Start * M_PI / 180,
                 std::clamp(Sweep, -3600.0, 3600.0) * M_PI / 180, Join);
}
