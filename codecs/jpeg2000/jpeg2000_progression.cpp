#include "codecs/jpeg2000/jpeg2000_progression.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Where a precinct's packets come in a position-driven order: the place on
// the reference grid where the loops over the tile's positions meet it.
struct TPlace {
    int64_t Y = 0, X = 0;
    int32_t Component = 0, Resolution = 0;
    int64_t Precinct = 0;
};

// The coordinate (across or down) where the position loops meet the
// precinct K of a resolution starting at Start (resolution grid), its
// precincts 2^Exponent wide, D halvings below the component's grid of step
// Step, in a tile from TileStart; -1 where they never do. Step0: the
// loops' own step, the least of every resolution's (0: none).
int64_t Meet(int64_t K, int64_t Start, int32_t Exponent, int32_t D, int64_t Step, int64_t TileStart, int64_t Step0)
{
    const int32_t Shift = Exponent + D;
    // The loops cannot reach a step past 32 bits.
    if (Shift >= 31 || (Step << Shift) > INT32_MAX)
        return -1;
    const int64_t Stride = Step << Shift;
    const int64_t Base = Start >> Exponent;
    if (K == 0 && (Start & ((int64_t(1) << Exponent) - 1)) != 0)
        return TileStart;
    const int64_t At = (Base + K) * Stride;
    // The loops stop at the tile's start and at their own step's
    // multiples.
    if (At != TileStart && (Step0 <= 0 || At % Step0 != 0))
        return -1;
    return At;
}

// The least step of the position loops on one axis (0 across, 1 down).
int64_t LoopStep(const TJ2kTile& Tile, int Axis)
{
    int64_t Least = 0;
    for (const TJ2kTileComponent& C : Tile.Components) {
        const int32_t Levels = int32_t(C.Resolutions.size()) - 1;
        for (int32_t R = 0; R <= Levels; ++R) {
            const TJ2kResolution& Res = C.Resolutions[size_t(R)];
            const int32_t Shift = (Axis == 0 ? Res.PrecinctX : Res.PrecinctY) + Levels - R;
            const int64_t Step = Axis == 0 ? C.Dx : C.Dy;
            if (Shift >= 31 || (Step << Shift) > INT32_MAX)
                continue;
            Least = Least == 0 ? Step << Shift : std::min(Least, Step << Shift);
        }
    }
    return Least;
}

class TVisit {
public:
    TVisit(const TJ2kTile& Tile, int64_t& Steps, const std::function<bool(const TJ2kPacketId&)>& Visit)
        : FTile(Tile), FSteps(Steps), FVisit(Visit)
    {
    }

    // Numbers the precincts; false past Most.
    bool Number(int64_t Most)
    {
        int64_t Count = 0;
        for (const TJ2kTileComponent& C : FTile.Components) {
            FFirst.emplace_back();
            for (const TJ2kResolution& R : C.Resolutions) {
                FFirst.back().push_back(Count);
                Count += R.PrecinctsWide * R.PrecinctsHigh;
                if (Count > Most)
                    return false;
            }
        }
        FNext.assign(size_t(Count), 0);
        return true;
    }

    // A step of the loops; false once none is left.
    bool Step()
    {
        if (FSteps <= 0)
            return false;
        --FSteps;
        return true;
    }

    // The packet of layer L of the precinct, unless given before: false
    // to stop (End says why).
    bool Packet(int32_t L, int32_t C, int32_t R, int64_t K)
    {
        if (!Step()) {
            FEnd = TJ2kOrderEnd::OutOfWork;
            return false;
        }
        TJ2kPacketId Id{L, C, R, K, FFirst[size_t(C)][size_t(R)] + K};
        uint16_t& Next = FNext[size_t(Id.TilePrecinct)];
        if (Next != L)
            return true;
        ++Next;
        if (!FVisit(Id)) {
            FEnd = TJ2kOrderEnd::Stopped;
            return false;
        }
        return true;
    }

    // A step where no packet is: false to stop.
    bool Pass()
    {
        if (Step())
            return true;
        FEnd = TJ2kOrderEnd::OutOfWork;
        return false;
    }

    bool Has(int32_t C, int32_t R) const
    {
        return R < int32_t(FTile.Components[size_t(C)].Resolutions.size());
    }
    int64_t Precincts(int32_t C, int32_t R) const
    {
        const TJ2kResolution& Res = FTile.Components[size_t(C)].Resolutions[size_t(R)];
        return Res.PrecinctsWide * Res.PrecinctsHigh;
    }

    TJ2kOrderEnd FEnd = TJ2kOrderEnd::Done;

private:
    const TJ2kTile& FTile;
    int64_t& FSteps;
    const std::function<bool(const TJ2kPacketId&)>& FVisit;
    std::vector<std::vector<int64_t>> FFirst;
    std::vector<uint16_t> FNext;
};

// Every precinct's place in the position-driven orders; false past Most.
bool Places(const TJ2kTile& Tile, int64_t Most, std::vector<TPlace>& Out)
{
    const int64_t StepX = LoopStep(Tile, 0), StepY = LoopStep(Tile, 1);
    for (size_t C = 0; C < Tile.Components.size(); ++C) {
        const TJ2kTileComponent& Component = Tile.Components[C];
        const int32_t Levels = int32_t(Component.Resolutions.size()) - 1;
        for (int32_t R = 0; R <= Levels; ++R) {
            const TJ2kResolution& Res = Component.Resolutions[size_t(R)];
            for (int64_t Py = 0; Py < Res.PrecinctsHigh; ++Py) {
                const int64_t Y =
                    Meet(Py, Res.Y0, Res.PrecinctY, Levels - R, Component.Dy, Tile.Y0, StepY);
                if (Y < 0 || Y >= Tile.Y1)
                    continue;
                for (int64_t Px = 0; Px < Res.PrecinctsWide; ++Px) {
                    const int64_t X =
                        Meet(Px, Res.X0, Res.PrecinctX, Levels - R, Component.Dx, Tile.X0, StepX);
                    if (X < 0 || X >= Tile.X1)
                        continue;
                    if (int64_t(Out.size()) >= Most)
                        return false;
                    Out.push_back(TPlace{Y, X, int32_t(C), R, Py * Res.PrecinctsWide + Px});
                }
            }
        }
    }
    return true;
}

bool Within(const TJ2kProgression& G, int32_t C, int32_t R)
{
    return C >= G.ComponentStart && C < G.ComponentEnd && R >= G.ResolutionStart && R < G.ResolutionEnd;
}

// The packets of layer L and resolution R, component after component.
bool ComponentsOf(TVisit& V, const TJ2kProgression& G, int32_t L, int32_t R)
{
    for (int32_t C = G.ComponentStart; C < G.ComponentEnd; ++C) {
        if (!V.Pass())
            return false;
        if (V.Has(C, R))
            for (int64_t K = 0, N = V.Precincts(C, R); K < N; ++K)
                if (!V.Packet(L, C, R, K))
                    return false;
    }
    return true;
}

bool LayerMajor(TVisit& V, const TJ2kProgression& G)
{
    for (int32_t L = 0; L < G.LayerEnd; ++L)
        for (int32_t R = G.ResolutionStart; R < G.ResolutionEnd; ++R)
            if (!ComponentsOf(V, G, L, R))
                return false;
    return true;
}

bool ResolutionMajor(TVisit& V, const TJ2kProgression& G)
{
    for (int32_t R = G.ResolutionStart; R < G.ResolutionEnd; ++R)
        for (int32_t L = 0; L < G.LayerEnd; ++L)
            if (!ComponentsOf(V, G, L, R))
                return false;
    return true;
}

// A position-driven progression over the places sorted in its order.
bool ByPlace(TVisit& V, const TJ2kProgression& G, const std::vector<TPlace>& Sorted)
{
    for (const TPlace& P : Sorted) {
        if (!V.Pass())
            return false;
        if (!Within(G, P.Component, P.Resolution))
            continue;
        for (int32_t L = 0; L < G.LayerEnd; ++L)
            if (!V.Packet(L, P.Component, P.Resolution, P.Precinct))
                return false;
    }
    return true;
}

}  // namespace

TJ2kOrderEnd J2kVisitPackets(const TJ2kTile& Tile, const TJ2kCodingStyle& Style, int64_t MostPrecincts,
                             int64_t& Steps, const std::function<bool(const TJ2kPacketId&)>& Visit)
{
    TVisit V(Tile, Steps, Visit);
    if (!V.Number(MostPrecincts))
        return TJ2kOrderEnd::TooLarge;
    const std::vector<TJ2kProgression> Progressions = J2kProgressions(Style);
    std::vector<TPlace> Placed;
    bool PlacesMade = false;
    TJ2kOrder SortedFor = J2kLRCP;
    for (const TJ2kProgression& G : Progressions) {
        if (G.Order == J2kLRCP || G.Order == J2kRLCP) {
            if (!(G.Order == J2kLRCP ? LayerMajor(V, G) : ResolutionMajor(V, G)))
                return V.FEnd;
            continue;
        }
        if (!PlacesMade) {
            if (!Places(Tile, MostPrecincts, Placed))
                return TJ2kOrderEnd::TooLarge;
            // Sorting is work as well: a step for each place.
            if (Steps < int64_t(Placed.size()) * 2)
                return TJ2kOrderEnd::OutOfWork;
            Steps -= int64_t(Placed.size());
            PlacesMade = true;
        }
        if (SortedFor != G.Order) {
            const auto Key = [Order = G.Order](const TPlace& P) {
                switch (Order) {
                case J2kRPCL:
                    return std::make_tuple(int64_t(P.Resolution), P.Y, P.X, int64_t(P.Component));
                case J2kPCRL:
                    return std::make_tuple(P.Y, P.X, int64_t(P.Component), int64_t(P.Resolution));
                default:
                    return std::make_tuple(int64_t(P.Component), P.Y, P.X, int64_t(P.Resolution));
                }
            };
            std::stable_sort(Placed.begin(), Placed.end(),
                             [&](const TPlace& A, const TPlace& B) { return Key(A) < Key(B); });
            SortedFor = G.Order;
        }
        if (!ByPlace(V, G, Placed))
            return V.FEnd;
    }
    return TJ2kOrderEnd::Done;
}
