// Polygon fill of the selection mask: incremental integer scan conversion
// over an edge table, even-odd rule, runs written with DrawSpan.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/mask/iemask.h"

namespace {

// A non-horizontal polygon edge while it crosses the scan lines. X steps by
// Step per line and by one more whenever the error term leaves -DY..DY, so
// that X stays the nearest integer to the true crossing.
struct TScanEdge {
    int64_t X = 0;
    int64_t Err = 0;
    int64_t DX = 0;
    int64_t DY = 0;  // > 0
    int64_t Step = 0;
    int64_t ErrStep = 0;
    int64_t LowerY = 0;  // the edge leaves the active list on this line

    void Advance()
    {
        X += Step;
        Err += ErrStep;
        if (Err > DY) {
            ++X;
            Err -= 2 * DY;
        } else if (Err < -DY) {
            --X;
            Err += 2 * DY;
        }
    }
};

// The edge from Upper to Lower (Upper.Y < Lower.Y) as it stands K lines
// below its upper end: the state the incremental steps would have reached,
// computed directly so that edges can enter a clipped scan range.
TScanEdge MakeEdge(const TPoint& Upper, const TPoint& Lower, int64_t K)
{
    TScanEdge E;
    E.DX = int64_t(Lower.X) - Upper.X;
    E.DY = int64_t(Lower.Y) - Upper.Y;
    E.Step = E.DX / E.DY;
    E.ErrStep = 2 * E.DX - 2 * E.DY * E.Step;
    E.LowerY = Lower.Y;
    // Steps taken after K lines: K x DX / DY to the nearest integer, halves
    // toward the upper end's x.
    const __int128 Num = __int128(2) * K * (E.DX < 0 ? -E.DX : E.DX) + E.DY - 1;
    const int64_t Moved = int64_t(Num / (__int128(2) * E.DY));
    const int64_t Offset = E.DX < 0 ? -Moved : Moved;
    E.X = Upper.X + Offset;
    E.Err = int64_t(__int128(2) * K * E.DX - __int128(2) * E.DY * Offset);
    return E;
}

// Active edges in x order; at equal x the smaller slope DX/DY first.
bool EdgeBefore(const TScanEdge& A, const TScanEdge& B)
{
    if (A.X != B.X)
        return A.X < B.X;
    return __int128(A.DX) * B.DY < __int128(B.DX) * A.DY;
}

}  // namespace

void TIEMask::DrawPolygon(int32_t Value, const TPoint* Points, int32_t Count)
{
    if (!Points || Count < 1 || (BitsPerPixel != 1 && BitsPerPixel != 8) || Width < 1 || Height < 1)
        return;
    int64_t MinX = Points[0].X, MaxX = MinX, MinY = Points[0].Y, MaxY = MinY;
    for (int32_t I = 1; I < Count; ++I) {
        MinX = std::min<int64_t>(MinX, Points[I].X);
        MaxX = std::max<int64_t>(MaxX, Points[I].X);
        MinY = std::min<int64_t>(MinY, Points[I].Y);
        MaxY = std::max<int64_t>(MaxY, Points[I].Y);
    }
    const int32_t OldX1 = X1, OldY1 = Y1, OldX2 = X2, OldY2 = Y2;
    // The right and bottom edges of a polygon are not filled.
    if (Value != 0)
        GrowBox(MinX, MinY, MaxX - 1, MaxY - 1);

    // Only scan lines inside the mask are written: a polygon reaching beyond
    // the mask must not pile its runs onto the edge rows.
    const int64_t Top = std::max<int64_t>(MinY, 0);
    const int64_t Bottom = std::min<int64_t>(MaxY, Height - 1);
    int64_t Written = 0;
    if (Top <= Bottom) {
        std::vector<std::vector<TScanEdge>> Buckets(size_t(Bottom - Top + 1));
        for (int32_t I = 0; I < Count; ++I) {
            const TPoint& P = Points[I];
            const TPoint& Q = Points[I + 1 < Count ? I + 1 : 0];
            if (P.Y == Q.Y)
                continue;
            const TPoint& Upper = P.Y < Q.Y ? P : Q;
            const TPoint& Lower = P.Y < Q.Y ? Q : P;
            if (Lower.Y <= Top || Upper.Y > Bottom)
                continue;
            const int64_t EnterY = std::max<int64_t>(Upper.Y, Top);
            Buckets[size_t(EnterY - Top)].push_back(MakeEdge(Upper, Lower, EnterY - Upper.Y));
        }

        std::vector<TScanEdge> Active;
        for (int64_t Y = Top; Y <= Bottom; ++Y) {
            std::erase_if(Active, [Y](const TScanEdge& E) { return E.LowerY == Y; });
            for (TScanEdge& E : Active)
                E.Advance();
            const std::vector<TScanEdge>& Joining = Buckets[size_t(Y - Top)];
            Active.insert(Active.end(), Joining.begin(), Joining.end());
            // Nearly sorted from the previous line: insertion sort.
            for (size_t I = 1; I < Active.size(); ++I)
                for (size_t J = I; J > 0 && EdgeBefore(Active[J], Active[J - 1]); --J)
                    std::swap(Active[J], Active[J - 1]);
            for (size_t I = 0; I + 1 < Active.size(); I += 2) {
                const int64_t A = Active[I].X, B = Active[I + 1].X - 1;
                if (B < A)
                    continue;
                Written += DrawSpan(Value, int32_t(std::clamp<int64_t>(A, -1, Width)), int32_t(Y),
                                    int32_t(std::clamp<int64_t>(B, -1, Width)));
            }
        }
    }
    // A polygon that changed nothing leaves the box as it was.
    if (Written == 0) {
        X1 = OldX1;
        Y1 = OldY1;
        X2 = OldX2;
        Y2 = OldY2;
    }
}

void TIEMask::DrawPolygons(int32_t Value, const TPoint* Points, int32_t Count)
{
    int32_t Start = 0;
    for (int32_t I = 0; Points && I < Count; ++I)
        if (Points[I].X == IEPolygonSeparator) {
            DrawPolygon(Value, Points + Start, I - Start);
            Start = I + 1;
        }
    if (Points)
        DrawPolygon(Value, Points + Start, Count - Start);
    SyncFull();
}
