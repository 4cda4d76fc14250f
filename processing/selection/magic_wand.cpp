// The magic wand's three modes over one region finder.

#include "processing/selection/magic_wand.h"

#include <algorithm>
#include <cstdlib>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"

namespace {

bool Inside(TIEBitmap* B, int32_t X, int32_t Y)
{
    return B != nullptr && !B->IsEmpty() && X >= 0 && Y >= 0 && X < B->GetWidth() && Y < B->GetHeight();
}

// Reads rows as 8-bit colours and tells which pixels are close.
class TCloseness {
public:
    TCloseness(TIEBitmap* B, int32_t X, int32_t Y, int32_t Tolerance)
        : FB(B), FW(B->GetWidth()), FTol(std::clamp(Tolerance, 0, 255)), FFast(B->GetPixelFormat() == ie24RGB)
    {
        FSeed = B->GetPixelAsRGB(X, Y);
    }
    // Close[x] for every pixel of row Y (1 close, 0 not).
    void Row(int32_t Y, uint8_t* Close)
    {
        if (FFast) {
            const uint8_t* P = FB->GetScanline(Y);
            for (int32_t X = 0; X < FW; ++X, P += 3)
                Close[X] = Near(P[2], P[1], P[0]);
        } else {
            for (int32_t X = 0; X < FW; ++X) {
                const TRGB C = FB->GetPixelAsRGB(X, Y);
                Close[X] = Near(C.r, C.g, C.b);
            }
        }
    }

private:
    uint8_t Near(int R, int G, int B) const
    {
        return std::abs(R - FSeed.r) <= FTol && std::abs(G - FSeed.g) <= FTol && std::abs(B - FSeed.b) <= FTol;
    }
    TIEBitmap* FB;
    int32_t FW;
    int32_t FTol;
    bool FFast;
    TRGB FSeed{};
};

// The connected region of a seed: one state byte per pixel (bit 0 close,
// bit 1 in the region), rows classified when first reached.
struct TRegion {
    int32_t W = 0, H = 0;
    std::vector<uint8_t> State;
    int32_t MinX = 0, MinY = 0, MaxX = -1, MaxY = -1;
    bool In(int32_t X, int32_t Y) const { return (State[size_t(Y) * size_t(W) + size_t(X)] & 2) != 0; }
};

constexpr uint8_t CloseBit = 1, RegionBit = 2;

TRegion FindRegion(TIEBitmap* B, int32_t SeedX, int32_t SeedY, int32_t Tolerance)
{
    TRegion R;
    R.W = B->GetWidth();
    R.H = B->GetHeight();
    R.State.assign(size_t(R.W) * size_t(R.H), 0);
    std::vector<uint8_t> RowReady(size_t(R.H), 0);
    TCloseness Close(B, SeedX, SeedY, Tolerance);
    auto Row = [&](int32_t Y) {
        uint8_t* S = &R.State[size_t(Y) * size_t(R.W)];
        if (!RowReady[size_t(Y)]) {
            Close.Row(Y, S);
            RowReady[size_t(Y)] = 1;
        }
        return S;
    };
    auto Fillable = [](const uint8_t* S, int32_t X) { return S[X] == CloseBit; };

    R.MinX = R.W;
    R.MinY = R.H;
    struct TSeed {
        int32_t X, Y;
    };
    std::vector<TSeed> Stack;
    Stack.reserve(size_t(R.W) * 2);
    Stack.push_back({SeedX, SeedY});
    while (!Stack.empty()) {
        const TSeed P = Stack.back();
        Stack.pop_back();
        uint8_t* S = Row(P.Y);
        if (!Fillable(S, P.X))
            continue;
        int32_t L = P.X, Rt = P.X;
        while (L > 0 && Fillable(S, L - 1))
            --L;
        while (Rt + 1 < R.W && Fillable(S, Rt + 1))
            ++Rt;
        for (int32_t X = L; X <= Rt; ++X)
            S[X] |= RegionBit;
        R.MinX = std::min(R.MinX, L);
        R.MaxX = std::max(R.MaxX, Rt);
        R.MinY = std::min(R.MinY, P.Y);
        R.MaxY = std::max(R.MaxY, P.Y);
        // One seed per run of fillable pixels above and below.
        for (int32_t NY : {P.Y - 1, P.Y + 1}) {
            if (NY < 0 || NY >= R.H)
                continue;
            const uint8_t* N = Row(NY);
            for (int32_t X = L; X <= Rt; ++X) {
                if (!Fillable(N, X))
                    continue;
                Stack.push_back({X, NY});
                while (X + 1 <= Rt && Fillable(N, X + 1))
                    ++X;
            }
        }
    }
    return R;
}

// Sets Mask over X1 ... X2 of row Y, growing its box.
void SetRun(TIEMask* Mask, int32_t Value, int32_t X1, int32_t X2, int32_t Y)
{
    const int32_t SpanValue = Mask->GetBitsPerPixel() == 1 ? (Value != 0 ? 1 : 0) : Value;
    Mask->DrawSpan(SpanValue, X1, Y, X2);
    Mask->SetPixel(X1, Y, Value);
    Mask->SetPixel(X2, Y, Value);
}

// Calls Run(x1, x2, y) for every run of region pixels (grown by one pixel
// in every direction with MaxFilter, within the image).
template <typename TRun>
void ForEachRun(const TRegion& R, bool MaxFilter, TRun Run)
{
    if (R.MaxX < R.MinX)
        return;
    const int32_t G = MaxFilter ? 1 : 0;
    const int32_t X0 = std::max(R.MinX - G, 0), X1 = std::min(R.MaxX + G, R.W - 1);
    const int32_t Y0 = std::max(R.MinY - G, 0), Y1 = std::min(R.MaxY + G, R.H - 1);
    std::vector<uint8_t> Line(size_t(R.W), 0);
    for (int32_t Y = Y0; Y <= Y1; ++Y) {
        for (int32_t X = X0; X <= X1; ++X) {
            bool On = false;
            for (int32_t DY = -G; DY <= G && !On; ++DY) {
                const int32_t SY = Y + DY;
                if (SY < R.MinY || SY > R.MaxY)
                    continue;
                for (int32_t DX = -G; DX <= G && !On; ++DX) {
                    const int32_t SX = X + DX;
                    On = SX >= R.MinX && SX <= R.MaxX && R.In(SX, SY);
                }
            }
            Line[size_t(X)] = On;
        }
        for (int32_t X = X0; X <= X1; ++X) {
            if (!Line[size_t(X)])
                continue;
            const int32_t Start = X;
            while (X + 1 <= X1 && Line[size_t(X) + 1])
                ++X;
            Run(Start, X, Y);
        }
    }
}

}  // namespace

void MagicWandFill(TIEBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance, TIEMask* Mask,
                   int32_t MaskValue)
{
    if (Mask == nullptr || !Inside(Bitmap, X, Y))
        return;
    const TRegion R = FindRegion(Bitmap, X, Y, Tolerance);
    ForEachRun(R, MaxFilter, [&](int32_t X1, int32_t X2, int32_t RY) { SetRun(Mask, MaskValue, X1, X2, RY); });
}

void MagicWandGlobal(TIEBitmap* Bitmap, int32_t X, int32_t Y, int32_t Tolerance, TIEMask* Mask, int32_t MaskValue)
{
    if (Mask == nullptr || !Inside(Bitmap, X, Y))
        return;
    TCloseness Close(Bitmap, X, Y, Tolerance);
    const int32_t W = Bitmap->GetWidth();
    std::vector<uint8_t> Line(static_cast<size_t>(W));
    for (int32_t RY = 0; RY < Bitmap->GetHeight(); ++RY) {
        Close.Row(RY, Line.data());
        for (int32_t RX = 0; RX < W; ++RX) {
            if (!Line[size_t(RX)])
                continue;
            const int32_t Start = RX;
            while (RX + 1 < W && Line[size_t(RX) + 1])
                ++RX;
            SetRun(Mask, MaskValue, Start, RX, RY);
        }
    }
}

std::vector<TPoint> MagicWandContour(TIEBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance)
{
    std::vector<TPoint> Polygon;
    if (!Inside(Bitmap, X, Y))
        return Polygon;
    const TRegion R = FindRegion(Bitmap, X, Y, Tolerance);
    if (R.MaxX < R.MinX)
        return Polygon;
    // The (grown) region on a grid of its box with an empty border of one
    // cell, so the walk never looks outside it.
    const int32_t G = MaxFilter ? 1 : 0;
    const int32_t BX = std::max(R.MinX - G, 0), BY = std::max(R.MinY - G, 0);
    const int64_t GW = int64_t(std::min(R.MaxX + G, R.W - 1)) - BX + 1 + 2;
    const int64_t GH = int64_t(std::min(R.MaxY + G, R.H - 1)) - BY + 1 + 2;
    if (GW * GH > MagicWandMaxTraceCells)
        return Polygon;
    std::vector<uint8_t> Grid(size_t(GW * GH), 0);
    ForEachRun(R, MaxFilter, [&](int32_t X1, int32_t X2, int32_t RY) {
        uint8_t* Row = &Grid[size_t(RY - BY + 1) * size_t(GW)];
        std::fill(Row + (X1 - BX + 1), Row + (X2 - BX + 2), uint8_t(1));
    });
    // Grid cell of image pixel (x, y) is (x - BX + 1, y - BY + 1); the
    // walk's vertices are pixel corners in grid terms.
    auto On = [&](int64_t CX, int64_t CY) { return Grid[size_t(CY * GW + CX)] != 0; };

    // The first pixel in row-major order: its top edge is on the outer
    // boundary, walked with the region on the right (clockwise).
    int64_t SX = -1, SY = -1;
    for (int64_t CY = 1; CY < GH - 1 && SX < 0; ++CY)
        for (int64_t CX = 1; CX < GW - 1; ++CX)
            if (On(CX, CY)) {
                SX = CX;
                SY = CY;
                break;
            }
    // Steps right, down, left, up; turning right is d + 1.
    static const int DX[4] = {1, 0, -1, 0}, DY[4] = {0, 1, 0, -1};
    // The pixels ahead-right and ahead-left of a vertex, per direction,
    // as offsets from the vertex.
    static const int AR[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};
    static const int AL[4][2] = {{0, -1}, {0, 0}, {-1, 0}, {-1, -1}};
    auto Emit = [&](int64_t VX, int64_t VY) {
        Polygon.push_back(TPoint{int32_t(VX - 1 + BX), int32_t(VY - 1 + BY)});
    };
    int64_t VX = SX, VY = SY;
    int D = 0;
    Emit(VX, VY);
    do {
        const bool Right = On(VX + AR[D][0], VY + AR[D][1]);
        const bool Left = On(VX + AL[D][0], VY + AL[D][1]);
        // A pixel touching only at a corner is not joined: the walk turns
        // round the pixel it follows.
        const int ND = Right ? (Left ? (D + 3) % 4 : D) : (D + 1) % 4;
        if (ND != D && !(VX == SX && VY == SY))
            Emit(VX, VY);
        D = ND;
        VX += DX[D];
        VY += DY[D];
    } while (!(VX == SX && VY == SY));
    return Polygon;
}
