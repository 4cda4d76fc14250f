#include "io/metafile/emf_cut.h"

#include <algorithm>
#include <cmath>
#include <functional>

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

// Polygons (X and Y swapped when Columns) clipped to the rows Tops[B] to
// Bottoms[B] of each band B, each band's part added to Into(B) as
// figures of the picture's own axes. Each edge is clipped for the few
// bands its rows reach, not for every band: a figure of hundreds of
// thousands of edges cut into hundreds of bands.
void ClipToBands(const std::vector<std::vector<TEmfPoint>>& Polygons, bool Columns, const std::vector<double>& Tops,
                 const std::vector<double>& Bottoms, const std::function<TEmfPath&(size_t)>& Into)
{
    const size_t Count = Tops.size();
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
                TEmfPath& Path = Into(Band);
                Path.MoveTo(Back(Part[0]));
                for (size_t I = 1; I < Part.size(); ++I)
                    Path.LineTo(Back(Part[I]));
                Path.Close();
            }
            Part.clear();
        }
    }
}

// Band edges on whole rows down values along the cut (sorted), one every
// Most values, but LeastRows apart, so that what a band shares with its
// neighbours stays small beside what it holds.
std::vector<double> BandEdges(const std::vector<double>& Ys, size_t Most, double LeastRows)
{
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
    return Edges;
}

// The bands of the edges, their paths still empty: each stands for its
// rows, the first and the last open beyond the figure.
std::vector<TEmfBand> EmptyBands(const std::vector<double>& Edges, bool Columns)
{
    std::vector<TEmfBand> Bands(Edges.size() - 1);
    for (size_t B = 0; B < Bands.size(); ++B) {
        double& From = Columns ? Bands[B].Left : Bands[B].Top;
        double& To = Columns ? Bands[B].Right : Bands[B].Bottom;
        if (B > 0)
            From = Edges[B];
        if (B + 1 < Bands.size())
            To = Edges[B + 1];
    }
    return Bands;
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

namespace {

// The fill's part of each band: its figures (curves cut into lines)
// clipped to the band's rows and a pixel into its neighbours', so that no
// seam shows where they meet; every point within keeps its winding, so
// that either fill rule fills them as it fills the whole.
void CutFill(const TEmfPath& Path, bool Columns, const std::vector<double>& Edges, std::vector<TEmfBand>& Bands)
{
    auto Polygons = Path.Polygons();
    if (Columns)
        for (auto& P : Polygons)
            for (TEmfPoint& Q : P)
                std::swap(Q.X, Q.Y);
    // A pixel into each neighbour: the pixels a band edge crosses are
    // covered whole by one band or the other. The first and the last
    // band reach as far as the figure does.
    const size_t Count = Bands.size();
    std::vector<double> Tops(Count), Bottoms(Count);
    for (size_t B = 0; B < Count; ++B) {
        Tops[B] = B == 0 ? -INFINITY : Edges[B] - 1;
        Bottoms[B] = B + 1 == Count ? INFINITY : Edges[B + 1] + 1;
    }
    ClipToBands(Polygons, Columns, Tops, Bottoms, [&](size_t Band) -> TEmfPath& { return Bands[Band].Fill; });
}

// The outline's part of each band: every segment whose stroke may reach
// the band's rows, and a segment beyond each end of a run of them.
void CutStroke(const TEmfPath& Path, bool Columns, const std::vector<double>& Edges, double Reach,
               std::vector<TEmfBand>& Bands)
{
    std::vector<TFigure> Figs = Figures(Path);
    // A closed figure's way back to its start is a segment of its own;
    // Own, the segments each figure was written with.
    std::vector<size_t> Own(Figs.size());
    for (size_t I = 0; I < Figs.size(); ++I) {
        TFigure& F = Figs[I];
        Own[I] = F.Segments.size();
        if (F.Closed && !F.Segments.empty() &&
            std::hypot(F.Segments.back().End().X - F.Start.X, F.Segments.back().End().Y - F.Start.Y) > 0) {
            TSegment Back;
            Back.P[0] = F.Start;
            F.Segments.push_back(Back);
        }
    }
    auto Along = [Columns](const TEmfPoint& P) { return Columns ? P.X : P.Y; };
    // The edges between bands: a segment reaches the bands from the one
    // whose rows end past its lowest reach to the one whose rows start at
    // or before its highest.
    const std::vector<double> Inner(Edges.begin() + 1, Edges.end() - 1);
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> Members(Bands.size());
    for (uint32_t FI = 0; FI < Figs.size(); ++FI) {
        const TFigure& F = Figs[FI];
        TEmfPoint From = F.Start;
        for (uint32_t SI = 0; SI < F.Segments.size(); ++SI) {
            const TSegment& S = F.Segments[SI];
            double Lo = Along(From), Hi = Lo;
            for (int I = 0; I < (S.Cubic ? 3 : 1); ++I) {
                Lo = std::min(Lo, Along(S.P[I]));
                Hi = std::max(Hi, Along(S.P[I]));
            }
            From = S.End();
            Lo -= Reach;
            Hi += Reach;
            if (!(Lo <= Hi))
                continue;
            const size_t First = size_t(std::upper_bound(Inner.begin(), Inner.end(), Lo) - Inner.begin());
            const size_t Last = size_t(std::upper_bound(Inner.begin(), Inner.end(), Hi) - Inner.begin());
            for (size_t B = First; B <= Last; ++B)
                Members[B].emplace_back(FI, SI);
        }
    }
    for (size_t B = 0; B < Bands.size(); ++B) {
        TEmfPath& Into = Bands[B].Stroke;
        const auto& M = Members[B];
        for (size_t At = 0; At < M.size();) {
            const TFigure& F = Figs[M[At].first];
            const int64_t N = int64_t(F.Segments.size());
            size_t End = At;
            while (End < M.size() && M[End].first == M[At].first)
                ++End;
            const int64_t Held = int64_t(End - At);
            // Whole: every segment, or a closed figure whose runs, each a
            // segment longer at either end, would go round it.
            if (Held == N || (F.Closed && Held + 2 >= N)) {
                Into.MoveTo(F.Start);
                for (size_t I = 0; I < Own[M[At].first]; ++I)
                    Add(Into, F.Segments[I]);
                if (F.Closed)
                    Into.Close();
                At = End;
                continue;
            }
            // The runs of consecutive segments, a closed figure's last run
            // going on into its first.
            std::vector<std::pair<int64_t, int64_t>> Runs;
            for (size_t I = At; I < End; ++I) {
                const int64_t S = M[I].second;
                if (!Runs.empty() && Runs.back().second + 1 == S)
                    Runs.back().second = S;
                else
                    Runs.emplace_back(S, S);
            }
            if (F.Closed && Runs.size() > 1 && Runs.front().first == 0 && Runs.back().second == N - 1) {
                Runs.front().first = Runs.back().first - N;
                Runs.pop_back();
            }
            auto Index = [N](int64_t I) { return size_t(((I % N) + N) % N); };
            for (auto [First, Last] : Runs) {
                // A segment more at each end: the join there as the whole
                // has it, the run's end where its stroke misses the band.
                if (F.Closed || First > 0)
                    --First;
                if (F.Closed || Last + 1 < N)
                    ++Last;
                Into.MoveTo(Index(First) == 0 ? F.Start : F.Segments[Index(First - 1)].End());
                for (int64_t I = First; I <= Last; ++I)
                    Add(Into, F.Segments[Index(I)]);
            }
            At = End;
        }
    }
}

}  // namespace

namespace {

// The bands across the rows (Across 0), the columns (1) or the longer
// side (-1).
std::vector<TEmfBand> Cut(const TEmfPath& Path, size_t Most, bool Fill, bool Stroke, double Reach, int Across)
{
    // Cut across the longer side: a plot's points spread along it, while
    // a few rows across a wide plot would hold most of them.
    double Left = INFINITY, Right = -INFINITY, Low = INFINITY, High = -INFINITY;
    for (const TEmfPoint& Q : Path.Points()) {
        Left = std::min(Left, Q.X);
        Right = std::max(Right, Q.X);
        Low = std::min(Low, Q.Y);
        High = std::max(High, Q.Y);
    }
    const bool Columns = Across < 0 ? Right - Left > High - Low : Across == 1;
    std::vector<double> Ys;
    for (const TEmfPoint& Q : Path.Points())
        if (const double Y = Columns ? Q.X : Q.Y; std::isfinite(Y))
            Ys.push_back(Y);
    if (Ys.empty())
        return {};
    std::sort(Ys.begin(), Ys.end());
    // A stroke's segments near a band's edge are drawn by both bands:
    // bands some reaches across hold them once or twice, not many times.
    const double LeastRows = std::max(2.0, Stroke ? std::ceil(2 * Reach) : 0.0);
    const std::vector<double> Edges = BandEdges(Ys, std::max<size_t>(Most, 16), LeastRows);
    std::vector<TEmfBand> Bands = EmptyBands(Edges, Columns);
    if (Fill)
        CutFill(Path, Columns, Edges, Bands);
    if (Stroke)
        CutStroke(Path, Columns, Edges, Reach, Bands);
    std::erase_if(Bands, [](const TEmfBand& B) { return B.Fill.Empty() && B.Stroke.Empty(); });
    if (Across >= 0 || Fill)
        return Bands;
    // A stroke dense in a band's rows (a plot's line scribbling over a
    // few of them) holds many more segments than a part should: such a
    // band is cut again across the other side, each part the box where
    // the two bands meet.
    std::vector<TEmfBand> Out;
    for (TEmfBand& Band : Bands) {
        if (EmfPathEdges(Band.Stroke) <= 4 * Most) {
            Out.push_back(std::move(Band));
            continue;
        }
        for (TEmfBand& Part : Cut(Band.Stroke, Most, false, true, Reach, Columns ? 0 : 1)) {
            Part.Left = std::max(Part.Left, Band.Left);
            Part.Top = std::max(Part.Top, Band.Top);
            Part.Right = std::min(Part.Right, Band.Right);
            Part.Bottom = std::min(Part.Bottom, Band.Bottom);
            Out.push_back(std::move(Part));
        }
    }
    return Out;
}

}  // namespace

std::vector<TEmfBand> EmfBands(const TEmfPath& Path, size_t Most, bool Fill, bool Stroke, double Reach)
{
    return Cut(Path, Most, Fill, Stroke, Reach, -1);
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
    std::vector<TEmfPath> Paths(Count);
    ClipToBands(Polygons, Columns, Tops, Bottoms, [&](size_t Band) -> TEmfPath& { return Paths[Band]; });
    for (TEmfPath& Band : Paths)
        if (!Band.Empty())
            Bands.push_back(std::move(Band));
    return Bands;
}
