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

// The part of the edge A to B between rows Top and Bottom, appended to
// Out as the polygon's part in that band takes it: where the edge comes
// in, and where it leaves or its end. Edges outside leave nothing, so
// that the points on either side of them are joined along the band's
// edge: every point within keeps its winding.
void ClipEdgeToRows(const TEmfPoint& A, const TEmfPoint& B, double Top, double Bottom, std::vector<TEmfPoint>& Out)
{
    auto At = [&](double Y) {
        const double T = (Y - A.Y) / (B.Y - A.Y);
        return TEmfPoint{A.X + (B.X - A.X) * T, Y};
    };
    const bool AIn = A.Y >= Top && A.Y <= Bottom, BIn = B.Y >= Top && B.Y <= Bottom;
    if (!AIn) {
        // Coming in across the edge on A's side, if it reaches the band.
        const double Y = A.Y < Top ? Top : Bottom;
        if ((A.Y < Top && B.Y >= Top) || (A.Y > Bottom && B.Y <= Bottom))
            Out.push_back(At(Y));
        else
            return;
    }
    if (BIn) {
        Out.push_back(B);
        return;
    }
    Out.push_back(At(B.Y < Top ? Top : Bottom));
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
        // A run full as a figure ends leaves the next figure to a run of
        // its own: there is no segment of this one to take up again.
        if (InRun >= Most) {
            Runs.push_back(std::move(Run));
            Run = TEmfPath();
            InRun = 0;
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

std::vector<TEmfPath> EmfFillBands(const TEmfPath& Path, size_t Most, const TEmfGrid& Grid)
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
    // Band edges on the pixels' edges, every Most points down the
    // picture, but some pixels apart, so that what a band shares with its
    // neighbours stays small beside what it holds.
    const double Origin = Columns ? Grid.X0 : Grid.Y0, Step = Columns ? Grid.StepX : Grid.StepY;
    const auto Pixel = [&](double Y) { return (Y - Origin) / Step; };
    constexpr double LeastRows = 2;
    std::vector<double> Edges{std::floor(Pixel(Ys.front()))};
    for (size_t I = Most; I < Ys.size();) {
        const double Y = std::max(std::round(Pixel(Ys[I])), Edges.back() + LeastRows);
        if (Y >= Pixel(Ys.back()))
            break;
        Edges.push_back(Y);
        I = size_t(std::lower_bound(Ys.begin(), Ys.end(), Origin + Y * Step) - Ys.begin()) + Most;
    }
    if (const double Last = std::ceil(Pixel(Ys.back())); Last > Edges.back())
        Edges.push_back(Last);
    else
        Edges.back() = Last + 1;
    const size_t Count = Edges.size() - 1;
    std::vector<double> Tops(Count), Bottoms(Count);
    for (size_t B = 0; B < Count; ++B) {
        Tops[B] = Origin + Edges[B] * Step;
        Bottoms[B] = Origin + Edges[B + 1] * Step;
    }
    // Each edge is clipped for the few bands its rows reach, not for
    // every band: a figure of hundreds of thousands of edges cut into
    // hundreds of bands.
    std::vector<TEmfPath> Paths(Count);
    std::vector<std::vector<TEmfPoint>> Parts(Count);
    std::vector<size_t> Reached;
    auto Back = [&](TEmfPoint Q) { return Columns ? TEmfPoint{Q.Y, Q.X} : Q; };
    for (const auto& P : Polygons) {
        if (P.size() < 3)
            continue;
        Reached.clear();
        for (size_t I = 0; I < P.size(); ++I) {
            const TEmfPoint& A = P[I];
            const TEmfPoint& B = P[(I + 1) % P.size()];
            const double Low = std::min(A.Y, B.Y), High = std::max(A.Y, B.Y);
            if (!(Low <= High))
                continue;
            for (size_t Band = size_t(std::lower_bound(Bottoms.begin(), Bottoms.end(), Low) - Bottoms.begin());
                 Band < Count && Tops[Band] <= High; ++Band) {
                if (Parts[Band].empty())
                    Reached.push_back(Band);
                ClipEdgeToRows(A, B, Tops[Band], Bottoms[Band], Parts[Band]);
            }
        }
        std::sort(Reached.begin(), Reached.end());
        for (const size_t Band : Reached) {
            std::vector<TEmfPoint>& Part = Parts[Band];
            if (Part.size() >= 3) {
                Paths[Band].MoveTo(Back(Part[0]));
                for (size_t I = 1; I < Part.size(); ++I)
                    Paths[Band].LineTo(Back(Part[I]));
                Paths[Band].Close();
            }
            Part.clear();
        }
    }
    for (TEmfPath& Band : Paths)
        if (!Band.Empty())
            Bands.push_back(std::move(Band));
    return Bands;
}
