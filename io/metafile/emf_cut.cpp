#include "io/metafile/emf_cut.h"

#include <algorithm>
#include <cmath>

namespace {

struct TSegment {
    bool Cubic = false;
    TEmfPoint P[3];  // a line's end; a curve's two controls and end
    TEmfPoint End() const { return Cubic ? P[2] : P[0]; }
};

struct TFigure {
    TEmfPoint Start;
    std::vector<TSegment> Segments;
    bool Closed = false;
};

std::vector<TFigure> Figures(const TEmfPath& Path)
{
    std::vector<TFigure> Out;
    const auto& Points = Path.Points();
    size_t At = 0;
    TEmfPoint Current;
    auto Open = [&]() -> TFigure& {
        if (Out.empty() || Out.back().Closed)
            Out.push_back({Current, {}, false});
        return Out.back();
    };
    for (const TEmfPath::TOp Op : Path.Ops()) {
        switch (Op) {
        case TEmfPath::TOp::Move:
            Current = Points[At++];
            Out.push_back({Current, {}, false});
            break;
        case TEmfPath::TOp::Line: {
            TSegment S;
            S.P[0] = Points[At++];
            Open().Segments.push_back(S);
            Current = S.P[0];
            break;
        }
        case TEmfPath::TOp::Cubic: {
            TSegment S;
            S.Cubic = true;
            for (int I = 0; I < 3; ++I)
                S.P[I] = Points[At++];
            Open().Segments.push_back(S);
            Current = S.P[2];
            break;
        }
        case TEmfPath::TOp::Close:
            if (!Out.empty() && !Out.back().Closed) {
                Out.back().Closed = true;
                Current = Out.back().Start;
            }
            break;
        }
    }
    return Out;
}

void Add(TEmfPath& Path, const TSegment& S)
{
    if (S.Cubic)
        Path.CubicTo(S.P[0], S.P[1], S.P[2]);
    else
        Path.LineTo(S.P[0]);
}

// The polygon's part between rows Top and Bottom: each edge clipped to
// the band, and where it leaves it, a run along the band's edge to where
// the figure comes back, so that every point within keeps its winding.
std::vector<TEmfPoint> ClippedToRows(const std::vector<TEmfPoint>& In, double Top, double Bottom)
{
    auto Clip = [](const std::vector<TEmfPoint>& Poly, double Y, bool KeepBelow) {
        std::vector<TEmfPoint> Out;
        auto Inside = [&](const TEmfPoint& P) { return KeepBelow ? P.Y >= Y : P.Y <= Y; };
        for (size_t I = 0; I < Poly.size(); ++I) {
            const TEmfPoint& A = Poly[I];
            const TEmfPoint& B = Poly[(I + 1) % Poly.size()];
            const bool InA = Inside(A), InB = Inside(B);
            if (InA)
                Out.push_back(A);
            if (InA != InB) {
                const double T = (Y - A.Y) / (B.Y - A.Y);
                Out.push_back({A.X + (B.X - A.X) * T, Y});
            }
        }
        return Out;
    };
    std::vector<TEmfPoint> Out = Clip(In, Top, true);
    if (!Out.empty())
        Out = Clip(Out, Bottom, false);
    return Out;
}

}  // namespace

size_t EmfPathEdges(const TEmfPath& Path)
{
    size_t Count = 0;
    for (const TEmfPath::TOp Op : Path.Ops())
        Count += Op == TEmfPath::TOp::Cubic ? 3 : Op == TEmfPath::TOp::Move ? 0 : 1;
    return Count;
}

std::vector<TEmfPath> EmfStrokeRuns(const TEmfPath& Path, size_t Most)
{
    Most = std::max<size_t>(Most, 2);
    std::vector<TEmfPath> Runs;
    TEmfPath Run;
    size_t InRun = 0;
    for (TFigure& F : Figures(Path)) {
        if (F.Segments.empty())
            continue;
        if (F.Closed) {
            // Round to the start, and on along the first segment again.
            TSegment Back;
            Back.P[0] = F.Start;
            const TSegment First = F.Segments.front();
            if (std::hypot(F.Segments.back().End().X - F.Start.X, F.Segments.back().End().Y - F.Start.Y) > 0)
                F.Segments.push_back(Back);
            F.Segments.push_back(First);
        }
        Run.MoveTo(F.Start);
        for (size_t I = 0; I < F.Segments.size(); ++I) {
            if (InRun >= Most) {
                Runs.push_back(std::move(Run));
                Run = TEmfPath();
                // The next run takes up the last segment again.
                const TEmfPoint Before = I >= 2 ? F.Segments[I - 2].End() : F.Start;
                Run.MoveTo(Before);
                Add(Run, F.Segments[I - 1]);
                InRun = 1;
            }
            Add(Run, F.Segments[I]);
            ++InRun;
        }
    }
    if (!Run.Empty())
        Runs.push_back(std::move(Run));
    return Runs;
}

std::vector<TEmfPath> EmfFillBands(const TEmfPath& Path, size_t Most)
{
    auto Polygons = Path.Polygons();
    // Cut across the longer side: a plot's points spread along it, while
    // a few rows across a wide plot would hold most of them.
    double Left = INFINITY, Right = -INFINITY, Low = INFINITY, High = -INFINITY;
    for (const auto& P : Polygons)
        for (const TEmfPoint& Q : P) {
            Left = std::min(Left, Q.X);
            Right = std::max(Right, Q.X);
            Low = std::min(Low, Q.Y);
            High = std::max(High, Q.Y);
        }
    const bool Columns = Right - Left > High - Low;
    if (Columns)
        for (auto& P : Polygons)
            for (TEmfPoint& Q : P)
                std::swap(Q.X, Q.Y);
    std::vector<double> Ys;
    for (const auto& P : Polygons)
        for (const TEmfPoint& Q : P)
            if (std::isfinite(Q.Y))
                Ys.push_back(Q.Y);
    std::vector<TEmfPath> Bands;
    if (Ys.empty())
        return Bands;
    std::sort(Ys.begin(), Ys.end());
    Most = std::max<size_t>(Most, 16);
    // Band edges on whole rows, every Most points down the picture, but
    // some rows apart, so that what a band shares with its neighbours
    // stays small beside what it holds.
    constexpr double LeastRows = 2;
    std::vector<double> Edges{std::floor(Ys.front())};
    for (size_t I = Most; I < Ys.size();) {
        const double Y = std::max(std::round(Ys[I]), Edges.back() + LeastRows);
        if (Y >= Ys.back())
            break;
        Edges.push_back(Y);
        I = size_t(std::lower_bound(Ys.begin(), Ys.end(), Y) - Ys.begin()) + Most;
    }
    if (const double Last = std::ceil(Ys.back()); Last > Edges.back())
        Edges.push_back(Last);
    else
        Edges.back() = Last + 1;
    for (size_t B = 0; B + 1 < Edges.size(); ++B) {
        // A pixel into each neighbour: the pixels a band edge crosses are
        // covered whole by one band or the other.
        const double Top = B == 0 ? Edges[B] : Edges[B] - 1;
        const double Bottom = B + 2 == Edges.size() ? Edges[B + 1] : Edges[B + 1] + 1;
        TEmfPath Band;
        for (const auto& P : Polygons) {
            if (P.size() < 3)
                continue;
            const std::vector<TEmfPoint> Part = ClippedToRows(P, Top, Bottom);
            if (Part.size() < 3)
                continue;
            auto Back = [&](TEmfPoint Q) { return Columns ? TEmfPoint{Q.Y, Q.X} : Q; };
            Band.MoveTo(Back(Part[0]));
            for (size_t I = 1; I < Part.size(); ++I)
                Band.LineTo(Back(Part[I]));
            Band.Close();
        }
        if (!Band.Empty())
            Bands.push_back(std::move(Band));
    }
    return Bands;
}
