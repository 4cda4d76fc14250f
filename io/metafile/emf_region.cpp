// Regions of pixels in bands, and the operations GDI combines them with.

#include "io/metafile/emf_region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The runs of A and B combined: each is a sorted list of disjoint pairs.
std::vector<int32_t> CombineRuns(const std::vector<int32_t>& A, const std::vector<int32_t>& B, TEmfRegionOp Op)
{
    // Each list alternates start, end, start, end, so passing an edge flips inside to outside or
    // back. An edge goes into Out only where the wanted state changes, which keeps the result
    // sorted and alternating too.
    std::vector<int32_t> Out;
    // Every edge, in order, with whose it is; inside A and B tracked as the
    // sweep passes them.
    size_t I = 0, J = 0;
    bool InA = false, InB = false, In = false;
    auto Wanted = [Op](bool X, bool Y) {
        switch (Op) {
        case TEmfRegionOp::And:
            return X && Y;
        case TEmfRegionOp::Or:
            return X || Y;
        case TEmfRegionOp::Xor:
            return X != Y;
        case TEmfRegionOp::Diff:
            return X && !Y;
        case TEmfRegionOp::Copy:
            return Y;
        }
        return false;
    };
    while (I < A.size() || J < B.size()) {
        // A list that has run out offers the largest value, so the other one supplies the edge.
        // The loop condition keeps at least one edge to take.
        const int32_t X = std::min(I < A.size() ? A[I] : std::numeric_limits<int32_t>::max(),
                                   J < B.size() ? B[J] : std::numeric_limits<int32_t>::max());
        // All edges at X are passed in both lists before the state is judged. For {0, 5} Or {5,
        // 9}, A ends and B starts at 5 in one step, so nothing is written there and the result is
        // {0, 9}.
        while (I < A.size() && A[I] == X) {
            InA = !InA;
            ++I;
        }
        while (J < B.size() && B[J] == X) {
            InB = !InB;
            ++J;
        }
        const bool Now = Wanted(InA, InB);
        if (Now != In) {
            if (!Now && !Out.empty() && Out.back() == X)
                Out.pop_back();  // an empty run
            else
                Out.push_back(X);
            In = Now;
        }
    }
    return Out;
}

}  // namespace

TEmfRegion TEmfRegion::Rect(int32_t L, int32_t T, int32_t R, int32_t B)
{
    TEmfRegion Out;
    if (L > R)
        std::swap(L, R);
    if (T > B)
        std::swap(T, B);
    // A rectangle without width or height gives a region with no bands, not a band with nothing in
    // it.
    if (L < R && T < B)
        Out.FBands.push_back({T, B, {L, R}});
    return Out;
}

// Bands must be pushed from top to bottom, since only the last one is looked at for joining. Rows
// without runs are left as gaps between bands.
void TEmfRegion::Push(int32_t Top, int32_t Bottom, std::vector<int32_t>&& Runs)
{
    if (Runs.empty() || Top >= Bottom)
        return;
    // A band that goes on the one above with the same runs grows it.
    if (!FBands.empty() && FBands.back().Bottom == Top && FBands.back().Runs == Runs) {
        FBands.back().Bottom = Bottom;
        return;
    }
    FBands.push_back({Top, Bottom, std::move(Runs)});
}

// Sweeps both band lists downwards, cutting the rows into slices within which neither list
// changes. Bands 0..10 and 4..6 give the slices 0..4, 4..6 and 6..10; Push joins neighbouring
// slices that come out with equal runs.
TEmfRegion TEmfRegion::Combined(const TEmfRegion& B, TEmfRegionOp Op) const
{
    if (Op == TEmfRegionOp::Copy)
        return B;
    const std::vector<TBand>& P = FBands;
    const std::vector<TBand>& Q = B.FBands;
    TEmfRegion Out;
    // Bands of this region wholly above or below B's are kept as they are
    // by Or, Xor and Diff, dropped by And.
    const bool KeepOwn = Op != TEmfRegionOp::And, KeepOther = Op == TEmfRegionOp::Or || Op == TEmfRegionOp::Xor;
    static const std::vector<int32_t> None;
    size_t I = 0, J = 0;
    // Rows above Y are done. A band that was only partly used stays current and is taken up again
    // from Y.
    int32_t Y = std::numeric_limits<int32_t>::min();
    while (I < P.size() || J < Q.size()) {
        // Skip past bands that end at or above Y.
        if (I < P.size() && P[I].Bottom <= Y) {
            ++I;
            continue;
        }
        if (J < Q.size() && Q[J].Bottom <= Y) {
            ++J;
            continue;
        }
        const int32_t PTop = I < P.size() ? std::max(P[I].Top, Y) : std::numeric_limits<int32_t>::max();
        const int32_t QTop = J < Q.size() ? std::max(Q[J].Top, Y) : std::numeric_limits<int32_t>::max();
        const int32_t Top = std::min(PTop, QTop);
        const bool InP = PTop == Top, InQ = QTop == Top;
        // The slice ends at the nearest change: the bottom of a band that covers it, or the top of
        // one that has yet to start.
        int32_t Bottom = std::numeric_limits<int32_t>::max();
        if (InP)
            Bottom = std::min(Bottom, P[I].Bottom);
        else if (I < P.size())
            Bottom = std::min(Bottom, PTop);
        if (InQ)
            Bottom = std::min(Bottom, Q[J].Bottom);
        else if (J < Q.size())
            Bottom = std::min(Bottom, QTop);
        const std::vector<int32_t>& RunsP = InP ? P[I].Runs : None;
        const std::vector<int32_t>& RunsQ = InQ ? Q[J].Runs : None;
        if (InP && InQ)
            Out.Push(Top, Bottom, CombineRuns(RunsP, RunsQ, Op));
        else if (InP && KeepOwn)
            Out.Push(Top, Bottom, std::vector<int32_t>(RunsP));
        else if (InQ && KeepOther)
            Out.Push(Top, Bottom, std::vector<int32_t>(RunsQ));
        // The slice has height, so Y moves down on every pass and the loop comes to an end.
        Y = Bottom;
    }
    return Out;
}

void TEmfRegion::CombineRect(int32_t L, int32_t T, int32_t R, int32_t B, TEmfRegionOp Op)
{
    if (L > R)
        std::swap(L, R);
    if (T > B)
        std::swap(T, B);
    // These two also affect what lies outside the rectangle, so the whole region is worked
    // through. This comes before the test for an empty rectangle, because And or Copy with one
    // must empty the region.
    if (Op == TEmfRegionOp::Copy || Op == TEmfRegionOp::And) {
        *this = Combined(Rect(L, T, R, B), Op);
        return;
    }
    if (L >= R || T >= B)
        return;
    const std::vector<int32_t> Runs{L, R};
    // Or and Xor add the rectangle in rows where the region has no band; Diff has nothing to
    // remove there.
    const bool FillGaps = Op != TEmfRegionOp::Diff;
    // The bands from the first that ends below T to the last that starts
    // above B, rebuilt.
    const auto First = std::partition_point(FBands.begin(), FBands.end(), [T](const TBand& Band) {
        return Band.Bottom <= T;
    });
    const auto Last = std::partition_point(First, FBands.end(), [B](const TBand& Band) { return Band.Top < B; });
    TEmfRegion Mid;
    // The band above goes in first so that Push can join the first rebuilt band to it. The band
    // below is pushed last for the same reason.
    if (First != FBands.begin())
        Mid.FBands.push_back(*(First - 1));
    // Y is the first row of the rectangle not yet dealt with; a band that starts below it leaves a
    // gap to fill.
    int32_t Y = T;
    for (auto It = First; It != Last; ++It) {
        if (It->Top < T)
            Mid.Push(It->Top, T, std::vector<int32_t>(It->Runs));
        const int32_t Top = std::max(It->Top, T), Bottom = std::min(It->Bottom, B);
        if (FillGaps && Y < Top)
            Mid.Push(Y, Top, std::vector<int32_t>(Runs));
        Mid.Push(Top, Bottom, CombineRuns(It->Runs, Runs, Op));
        if (It->Bottom > B)
            Mid.Push(B, It->Bottom, std::vector<int32_t>(It->Runs));
        Y = Bottom;
    }
    if (FillGaps && Y < B)
        Mid.Push(Y, B, std::vector<int32_t>(Runs));
    if (Last != FBands.end())
        Mid.Push(Last->Top, Last->Bottom, std::vector<int32_t>(Last->Runs));
    // The range taken out includes the neighbours copied into Mid, or they would be in the list
    // twice.
    const auto From = First != FBands.begin() ? First - 1 : First;
    const auto To = Last != FBands.end() ? Last + 1 : Last;
    // Kept as an index because erase invalidates the iterators from that place on.
    const size_t At = size_t(From - FBands.begin());
    FBands.erase(From, To);
    FBands.insert(FBands.begin() + int64_t(At), std::make_move_iterator(Mid.FBands.begin()),
                  std::make_move_iterator(Mid.FBands.end()));
}

// Gives what And with the rectangle would, but starts at the first band that reaches below T and
// stops at B. The corners are not swapped here: L must not be greater than R, as CombineRuns needs
// sorted edges.
TEmfRegion TEmfRegion::Cropped(int32_t L, int32_t T, int32_t R, int32_t B) const
{
    TEmfRegion Out;
    const std::vector<int32_t> Window{L, R};
    auto It = std::partition_point(FBands.begin(), FBands.end(), [T](const TBand& Band) { return Band.Bottom <= T; });
    for (; It != FBands.end() && It->Top < B; ++It)
        Out.Push(std::max(It->Top, T), std::min(It->Bottom, B), CombineRuns(It->Runs, Window, TEmfRegionOp::And));
    return Out;
}

size_t TEmfRegion::Runs() const
{
    size_t Count = 0;
    // Two edges make one run, so this is the number of rectangles the region is made of.
    for (const TBand& Band : FBands)
        Count += Band.Runs.size() / 2;
    return Count;
}

void TEmfRegion::Offset(int32_t DX, int32_t DY)
{
    // Edges moved past the range stop at its end: a region moved there
    // again and again stays in range, squeezed flat or gone where it
    // crosses the end.
    auto Moved = [](int32_t V, int32_t D) {
        // Added in 64 bits, so the sum can't overflow before it is clamped.
        return int32_t(std::clamp<int64_t>(int64_t(V) + D, -int64_t(Far), Far));
    };
    // The old bands are taken out so that Push rebuilds the list from empty, dropping bands
    // squeezed flat by the clamping.
    std::vector<TBand> Bands;
    Bands.swap(FBands);
    for (TBand& Band : Bands) {
        std::vector<int32_t> Runs;
        for (size_t I = 0; I + 1 < Band.Runs.size(); I += 2) {
            const int32_t L = Moved(Band.Runs[I], DX), R = Moved(Band.Runs[I + 1], DX);
            if (L >= R)
                continue;
            if (!Runs.empty() && Runs.back() >= L)
                Runs.back() = R;  // met the run before: one run
            else
                Runs.insert(Runs.end(), {L, R});
        }
        Push(Moved(Band.Top, DY), Moved(Band.Bottom, DY), std::move(Runs));
    }
}

// Samples each row of pixels at its centre line: finds where the edges cross it, sorts the
// crossings and turns them into runs. With Winding a point is in when the directions don't sum to
// zero, otherwise when the number of crossings before it is odd.
TEmfRegion TEmfRegion::FromPolygons(const std::vector<std::vector<TEmfPoint>>& Polygons, bool Winding)
{
    struct TEdge {
        double X0, Y0, X1, Y1;
        int Dir;
    };
    std::vector<TEdge> Edges;
    double Top = std::numeric_limits<double>::max(), Bottom = std::numeric_limits<double>::lowest();
    for (const auto& Poly : Polygons)
        for (size_t K = 0; K < Poly.size(); ++K) {
            // The last point joins back to the first, so polygons need not repeat it.
            const TEmfPoint A = Poly[K], B = Poly[(K + 1) % Poly.size()];
            // Level edges are left out: they bound no row on their own and would divide by zero in
            // the crossing formula.
            if (!std::isfinite(A.X) || !std::isfinite(A.Y) || !std::isfinite(B.X) || !std::isfinite(B.Y) ||
                A.Y == B.Y)
                continue;
            // Edges are stored running downwards, with Dir keeping the way they were drawn for the
            // winding count.
            Edges.push_back(A.Y < B.Y ? TEdge{A.X, A.Y, B.X, B.Y, 1} : TEdge{B.X, B.Y, A.X, A.Y, -1});
            Top = std::min(Top, std::min(A.Y, B.Y));
            Bottom = std::max(Bottom, std::max(A.Y, B.Y));
        }
    TEmfRegion Out;
    if (Edges.empty())
        return Out;
    constexpr double Reach = Far;
    // Clamped while still a double, since converting one outside the range of int32_t is
    // undefined.
    const int32_t Y0 = int32_t(std::clamp(std::floor(Top), -Reach, Reach));
    const int32_t Y1 = int32_t(std::clamp(std::ceil(Bottom), -Reach, Reach));
    // Rows past a few hundred thousand are no picture's.
    if (int64_t(Y1) - Y0 > 1 << 20)
        return Out;
    std::vector<std::pair<double, int>> Crossings;
    for (int32_t Y = Y0; Y < Y1; ++Y) {
        const double CY = Y + 0.5;
        Crossings.clear();
        // The top end counts and the bottom end doesn't, so a corner lying exactly on the centre
        // line between two downward edges is crossed once, not twice.
        for (const TEdge& E : Edges)
            if (E.Y0 <= CY && CY < E.Y1)
                Crossings.emplace_back(E.X0 + (CY - E.Y0) * (E.X1 - E.X0) / (E.Y1 - E.Y0), E.Dir);
        std::sort(Crossings.begin(), Crossings.end());
        std::vector<int32_t> Runs;
        int Count = 0;
        for (size_t K = 0; K < Crossings.size(); ++K) {
            const bool Was = Winding ? Count != 0 : (Count & 1) != 0;
            Count += Winding ? Crossings[K].second : 1;
            const bool Now = Winding ? Count != 0 : (Count & 1) != 0;
            if (Was == Now)
                continue;
            // A pixel is in when its centre is.
            const int32_t X = int32_t(std::clamp(std::ceil(Crossings[K].first - 0.5), -Reach, Reach));
            // A run that covers no pixel centre, such as 2.6 to 3.4, starts and ends at 3, and its
            // start is taken back.
            if (!Now && !Runs.empty() && Runs.back() >= X)
                Runs.pop_back();
            else if (Now && !Runs.empty() && Runs.back() >= X)
                Runs.pop_back();  // touches the run before: one run
            else
                Runs.push_back(X);
        }
        // Edges skipped for points that aren't finite can leave a run open; its start is dropped
        // to keep the edges in pairs.
        if (Runs.size() % 2 != 0)
            Runs.pop_back();
        Out.Push(Y, Y + 1, std::move(Runs));
    }
    return Out;
}
