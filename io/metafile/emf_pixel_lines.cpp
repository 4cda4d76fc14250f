#include "io/metafile/emf_pixel_lines.h"

#include <algorithm>
#include <cmath>

namespace {

// A pixel's centre on the edge of a parallelogram's rows goes to the
// lesser pixel: the rows are moved this much of a pixel towards it, two
// of the renderer's 256ths of a pixel.
constexpr double Lesser = 1.0 / 128;

struct TFigure {
    std::vector<TEmfPoint> Points;  // in pixels, not yet rounded
    bool Closed = false;
};

std::vector<TFigure> Figures(const TEmfPath& Path, const TEmfGrid& Grid)
{
    std::vector<TFigure> Out;
    const auto Pixels = [&](TEmfPoint P) {
        return TEmfPoint{(P.X - Grid.X0) * Grid.PerUnitX, (P.Y - Grid.Y0) * Grid.PerUnitY};
    };
    // A line after a closed figure starts a new one where that one began.
    const auto Open = [&]() -> TFigure& {
        if (!Out.empty() && Out.back().Closed)
            Out.push_back({{Out.back().Points.front()}, false});
        return Out.back();
    };
    const auto& Points = Path.Points();
    size_t At = 0;
    for (const TEmfPath::TOp Op : Path.Ops()) {
        switch (Op) {
        case TEmfPath::TOp::Move:
            Out.push_back({{Pixels(Points[At++])}, false});
            break;
        case TEmfPath::TOp::Line:
            if (Out.empty())
                Out.emplace_back();
            Open().Points.push_back(Pixels(Points[At++]));
            break;
        case TEmfPath::TOp::Cubic: {
            if (Out.empty() || Out.back().Points.empty()) {
                At += 3;
                break;
            }
            TFigure& F = Open();
            const TEmfPoint P0 = F.Points.back(), C1 = Pixels(Points[At]), C2 = Pixels(Points[At + 1]),
                            P3 = Pixels(Points[At + 2]);
            At += 3;
            const double Span = std::hypot(C1.X - P0.X, C1.Y - P0.Y) + std::hypot(C2.X - C1.X, C2.Y - C1.Y) +
                                std::hypot(P3.X - C2.X, P3.Y - C2.Y);
            const int Steps = std::isfinite(Span) ? int(std::clamp(Span, 1.0, 512.0)) : 1;
            for (int I = 1; I <= Steps; ++I) {
                const double T = double(I) / Steps, U = 1 - T;
                const double A = U * U * U, B = 3 * U * U * T, C = 3 * U * T * T, D = T * T * T;
                F.Points.push_back(
                    {A * P0.X + B * C1.X + C * C2.X + D * P3.X, A * P0.Y + B * C1.Y + C * C2.Y + D * P3.Y});
            }
            break;
        }
        case TEmfPath::TOp::Close:
            if (!Out.empty())
                Out.back().Closed = true;
            break;
        }
    }
    return Out;
}

// The steps From to To (of a line from A to B, whole pixels) as a
// parallelogram, in the SVG's units.
void AddSteps(const TEmfPixelPiece& Piece, bool Drawn, const TEmfGrid& Grid, TEmfPoint A, TEmfPoint B, double From,
              double To)
{
    const double DX = B.X - A.X, DY = B.Y - A.Y;
    TEmfPoint Q[4];
    // The edges across lie half a step before each step's pixel.
    const double S0 = From - 0.5, S1 = To - 0.5;
    if (std::abs(DX) >= std::abs(DY)) {
        const double Along = DX > 0 ? 1 : -1, Slope = DY / std::abs(DX);
        const auto X = [&](double S) { return A.X + 0.5 + S * Along; };
        const auto Y = [&](double S) { return A.Y + 0.5 + S * Slope - Lesser; };
        Q[0] = {X(S0), Y(S0) - 0.5};
        Q[1] = {X(S1), Y(S1) - 0.5};
        Q[2] = {X(S1), Y(S1) + 0.5};
        Q[3] = {X(S0), Y(S0) + 0.5};
    } else {
        const double Along = DY > 0 ? 1 : -1, Slope = DX / std::abs(DY);
        const auto Y = [&](double S) { return A.Y + 0.5 + S * Along; };
        const auto X = [&](double S) { return A.X + 0.5 + S * Slope - Lesser; };
        Q[0] = {X(S0) - 0.5, Y(S0)};
        Q[1] = {X(S0) + 0.5, Y(S0)};
        Q[2] = {X(S1) + 0.5, Y(S1)};
        Q[3] = {X(S1) - 0.5, Y(S1)};
    }
    double Area = 0;
    for (int I = 0; I < 4; ++I)
        Area += Q[I].X * Q[(I + 1) % 4].Y - Q[(I + 1) % 4].X * Q[I].Y;
    if (Area < 0)
        std::swap(Q[1], Q[3]);
    for (TEmfPoint& P : Q)
        P = Grid.At(P.X, P.Y);
    Piece(Drawn, Q);
}

}  // namespace

void EmfPixelLines(const TEmfPath& Path, const TEmfGrid& Grid, const std::vector<double>& Dashes,
                   const TEmfPixelPiece& Piece)
{
    // Dashes of whole steps, none shorter than one.
    std::vector<double> Steps;
    for (const double D : Dashes)
        Steps.push_back(std::isfinite(D) ? std::clamp(std::round(D), 1.0, 1e6) : 1);
    double Period = 0;
    for (const double D : Steps)
        Period += D;
    // An odd count of dashes draws its pattern twice over, the second time
    // with the dashes as gaps.
    if (Steps.size() % 2 == 1)
        Period *= 2;
    constexpr double Far = double(1 << 30);
    const auto Whole = [&](TEmfPoint P) {
        return TEmfPoint{std::clamp(std::floor(P.X + 0.5), -Far, Far), std::clamp(std::floor(P.Y + 0.5), -Far, Far)};
    };
    for (const TFigure& F : Figures(Path, Grid)) {
        std::vector<TEmfPoint> Points;
        for (const TEmfPoint& P : F.Points) {
            if (!std::isfinite(P.X) || !std::isfinite(P.Y))
                continue;
            const TEmfPoint Q = Whole(P);
            if (Points.empty() || Q.X != Points.back().X || Q.Y != Points.back().Y)
                Points.push_back(Q);
        }
        if (F.Closed && Points.size() > 1 && (Points.back().X != Points[0].X || Points.back().Y != Points[0].Y))
            Points.push_back(Points[0]);
        // The dash, and the steps left of it.
        size_t Dash = 0;
        double Left = Steps.empty() ? 0 : Steps[0];
        const auto Advance = [&](double Count) {
            Count = std::fmod(Count, Period);
            while (Count > 0) {
                const double Take = std::min(Left, Count);
                Count -= Take;
                Left -= Take;
                if (Left <= 0) {
                    ++Dash;
                    Left = Steps[Dash % Steps.size()];
                }
            }
        };
        for (size_t I = 1; I < Points.size(); ++I) {
            const TEmfPoint A = Points[I - 1], B = Points[I];
            const double Count = std::max(std::abs(B.X - A.X), std::abs(B.Y - A.Y));
            if (Steps.empty()) {
                AddSteps(Piece, true, Grid, A, B, 0, Count);
                continue;
            }
            // Only the steps on the picture are cut into dashes; those
            // before and after move the pattern on.
            double First = 0, Last = Count;
            if (Grid.Columns > 0 && Grid.Rows > 0) {
                const auto Within = [&](double From, double To, double Low, double High) {
                    if (From == To)
                        return From >= Low && From <= High;
                    const double U = (Low - From) / (To - From) * Count, V = (High - From) / (To - From) * Count;
                    First = std::max(First, std::floor(std::min(U, V)));
                    Last = std::min(Last, std::ceil(std::max(U, V)) + 1);
                    return true;
                };
                constexpr double Margin = 2;
                if (!Within(A.X, B.X, -Margin, Grid.Columns + Margin) || !Within(A.Y, B.Y, -Margin, Grid.Rows + Margin))
                    First = Last = Count;
                First = std::clamp(First, 0.0, Count);
                Last = std::clamp(Last, First, Count);
            }
            Advance(First);
            for (double S = First; S < Last;) {
                const double Take = std::min(Left, Last - S);
                AddSteps(Piece, Dash % 2 == 0, Grid, A, B, S, S + Take);
                S += Take;
                Left -= Take;
                if (Left <= 0) {
                    ++Dash;
                    Left = Steps[Dash % Steps.size()];
                }
            }
            Advance(Count - Last);
        }
    }
}
