// Gradient fills of a rectangle in ten directions.
//
// The gradient is computed off screen into a bitmap and drawn with one copy.
// Colours move in 16.16 fixed point per channel (the increment truncated
// toward zero); a colour band covers at least q pixels and grows while its
// colour does not change, and it is filled with the colour it started with.
// The linear directions compute one line of colours and repeat it; the box
// directions compute the top-left quadrant and mirror it; the diagonals
// sweep a line parallel to the other diagonal across the rectangle.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/common/RzGrafx.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

struct TChannels {
    int32_t R = 0, G = 0, B = 0;
    friend bool operator==(const TChannels&, const TChannels&) = default;
};

TChannels ChannelsOf(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    return {GetRValue(C), GetGValue(C), GetBValue(C)};
}

// A colour walking from From toward To in Steps equal 16.16 steps.
class TColorWalk {
public:
    TColorWalk(TChannels From, TChannels To, int32_t Steps)
    {
        const int64_t N = Steps < 1 ? 1 : Steps;
        Acc_ = {From.R * 65536, From.G * 65536, From.B * 65536};
        Inc_ = {static_cast<int32_t>((int64_t{To.R - From.R} * 65536) / N),
                static_cast<int32_t>((int64_t{To.G - From.G} * 65536) / N),
                static_cast<int32_t>((int64_t{To.B - From.B} * 65536) / N)};
    }
    // The colour after k steps (the fraction dropped).
    TChannels At(int64_t K) const
    {
        return {static_cast<int32_t>((Acc_.R + K * Inc_.R) >> 16), static_cast<int32_t>((Acc_.G + K * Inc_.G) >> 16),
                static_cast<int32_t>((Acc_.B + K * Inc_.B) >> 16)};
    }

private:
    struct {
        int64_t R, G, B;
    } Acc_{}, Inc_{};
};

// The band rule over a sequence of step colours, in the order of the pass:
// a new band starts only where the colour changes and the current band has
// covered at least Q steps; every step takes its band's first colour.
void ApplyBands(std::vector<TChannels>& Colors, int32_t Q)
{
    if (Colors.empty())
        return;
    size_t BandStart = 0;
    TChannels BandColor = Colors[0];
    for (size_t i = 1; i < Colors.size(); ++i) {
        if (!(Colors[i] == BandColor) && static_cast<int64_t>(i - BandStart) >= Q) {
            BandStart = i;
            BandColor = Colors[i];
        }
        Colors[i] = BandColor;
    }
}

int32_t LeastBand(uint8_t ColorStep, int32_t Divisor)
{
    int32_t Q = ColorStep > 8 ? Divisor / ColorStep + 1 : ColorStep;
    return Q < 1 ? 1 : Q;
}

// Colours along one axis of extent E.
// End: StartColor at coordinate 0, walking toward StopColor over E steps.
// Center: StopColor at the middle (E div 2), StartColor at both edges; each
// half walks from its own end toward the other colour.
std::vector<TChannels> LinearLine(int32_t E, bool Center, TChannels Start, TChannels Stop, int32_t Q)
{
    std::vector<TChannels> Line(static_cast<size_t>(E));
    if (!Center) {
        TColorWalk Walk(Start, Stop, E);
        for (int32_t i = 0; i < E; ++i)
            Line[i] = Walk.At(i);
        ApplyBands(Line, Q);
        return Line;
    }
    const int32_t C = E / 2;
    // Middle toward the near edge.
    std::vector<TChannels> Pass(static_cast<size_t>(C + 1));
    TColorWalk First(Stop, Start, C);
    for (int32_t j = 0; j <= C; ++j)
        Pass[j] = First.At(j);
    ApplyBands(Pass, Q);
    for (int32_t j = 0; j <= C; ++j)
        Line[C - j] = Pass[j];
    // Far edge back toward the middle.
    const int32_t Rest = E - 1 - C;
    if (Rest > 0) {
        Pass.assign(static_cast<size_t>(Rest), {});
        TColorWalk Second(Start, Stop, Rest);
        for (int32_t j = 0; j < Rest; ++j)
            Pass[j] = Second.At(j);
        ApplyBands(Pass, Q);
        for (int32_t j = 0; j < Rest; ++j)
            Line[E - 1 - j] = Pass[j];
    }
    return Line;
}

class TPixels {
public:
    TPixels(int32_t W, int32_t H) : W_(W), H_(H), P_(static_cast<size_t>(int64_t{W} * H)) {}
    int32_t W() const { return W_; }
    int32_t H() const { return H_; }
    TChannels& At(int32_t X, int32_t Y) { return P_[static_cast<size_t>(int64_t{Y} * W_ + X)]; }
    void Fill(TChannels C) { std::fill(P_.begin(), P_.end(), C); }

private:
    int32_t W_, H_;
    std::vector<TChannels> P_;
};

void FillLinear(TPixels& P, TGradientDirection Direction, TChannels Start, TChannels Stop, int32_t Q)
{
    const bool AlongY = Direction == gdHorizontalEnd || Direction == gdHorizontalCenter;
    const bool Center = Direction == gdHorizontalCenter || Direction == gdVerticalCenter;
    const std::vector<TChannels> Line = LinearLine(AlongY ? P.H() : P.W(), Center, Start, Stop, Q);
    for (int32_t y = 0; y < P.H(); ++y)
        for (int32_t x = 0; x < P.W(); ++x)
            P.At(x, y) = Line[AlongY ? y : x];
}

// Box gradients: StopColor at the centre growing to StartColor at the edges
// as nested rectangles. The band corner walks from (cx - dx, cy - dy) to
// (0, 0) in N steps while the colour walks from StopColor to StartColor; the
// quadrant's rectangle of step k reaches from its corner to the centre.
void FillBox(TPixels& P, TGradientDirection Direction, TChannels Start, TChannels Stop, uint8_t ColorStep)
{
    const int32_t W = P.W(), H = P.H();
    if (Start == Stop || W < 5 || H < 5) {
        P.Fill(Start);
        return;
    }
    int32_t Dx = 0, Dy = 0;
    if (Direction == gdHorizontalBox || Direction == gdBigSquareBox)
        Dx = W / 4;
    if (Direction == gdVerticalBox || Direction == gdBigSquareBox)
        Dy = H / 4;
    const int32_t Cx = (W - 1) / 2, Cy = (H - 1) / 2;
    const int32_t X0 = Cx - Dx, Y0 = Cy - Dy;
    const int32_t N = std::max(X0, Y0) + 1;

    TColorWalk Walk(Stop, Start, N);
    std::vector<TChannels> StepColor(static_cast<size_t>(N) + 1);
    std::vector<int32_t> CornerX(StepColor.size()), CornerY(StepColor.size());
    const int64_t IncX = (int64_t{X0} * 65536) / N, IncY = (int64_t{Y0} * 65536) / N;
    for (int32_t k = 0; k <= N; ++k) {
        StepColor[k] = k == N ? Start : Walk.At(k);
        CornerX[k] = k == N ? 0 : static_cast<int32_t>((int64_t{X0} * 65536 - k * IncX) >> 16);
        CornerY[k] = k == N ? 0 : static_cast<int32_t>((int64_t{Y0} * 65536 - k * IncY) >> 16);
    }
    ApplyBands(StepColor, LeastBand(ColorStep, 256));

    // Each quadrant pixel takes the first step whose rectangle holds it: the
    // corners only move outward, so that is the later of the first step
    // reaching its column and the first step reaching its row.
    auto FirstReaching = [N](const std::vector<int32_t>& Corner, int32_t Extent) {
        std::vector<int32_t> First(static_cast<size_t>(Extent) + 1);
        int32_t k = 0;
        for (int32_t v = Extent; v >= 0; --v) {
            while (k < N && v < Corner[k])
                ++k;
            First[v] = k;
        }
        return First;
    };
    const std::vector<int32_t> StepOfX = FirstReaching(CornerX, Cx);
    const std::vector<int32_t> StepOfY = FirstReaching(CornerY, Cy);
    for (int32_t y = 0; y <= Cy; ++y)
        for (int32_t x = 0; x <= Cx; ++x)
            P.At(x, y) = StepColor[std::max(StepOfX[x], StepOfY[y])];
    // Mirror the top half into the bottom, then the left half into the right.
    for (int32_t y = 0; y < H / 2; ++y)
        for (int32_t x = 0; x <= Cx; ++x)
            P.At(x, H - 1 - y) = P.At(x, y);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W / 2; ++x)
            P.At(W - 1 - x, y) = P.At(x, y);
}

// Diagonals: a line parallel to the other diagonal sweeps from the starting
// corner (bottom-left for gdDiagonalUp, top-left for gdDiagonalDown) to the
// opposite one. Its end points move W / half and H / half per step (half =
// (D + 1) div 2, D the diagonal's length), so the step at which the line
// passes a point is x / (W / half) + y' / (H / half), y' measured from the
// starting corner's edge. The band at the middle diagonal is closed so that
// each half ends at its corner.
void FillDiagonal(TPixels& P, TGradientDirection Direction, TChannels Start, TChannels Stop, int32_t Q)
{
    const int32_t W = P.W(), H = P.H();
    if (Start == Stop) {
        P.Fill(Start);
        return;
    }
    const int32_t D = static_cast<int32_t>(std::sqrt(double(W) * W + double(H) * H));
    const int32_t Half = std::max((D + 1) / 2, 1);
    const int32_t Steps = 2 * Half;
    TColorWalk Walk(Start, Stop, D + 1);

    std::vector<TChannels> First(static_cast<size_t>(Half)), Second(static_cast<size_t>(Steps - Half));
    for (int32_t k = 0; k < Half; ++k)
        First[k] = Walk.At(k);
    for (int32_t k = Half; k < Steps; ++k)
        Second[k - Half] = Walk.At(k);
    ApplyBands(First, Q);
    ApplyBands(Second, Q);

    for (int32_t y = 0; y < H; ++y) {
        const double Yd = Direction == gdDiagonalUp ? H - (y + 0.5) : y + 0.5;
        for (int32_t x = 0; x < W; ++x) {
            const double K = (x + 0.5) * Half / W + Yd * Half / H;
            int32_t k = static_cast<int32_t>(K);
            if (k >= Steps)
                k = Steps - 1;
            P.At(x, y) = k < Half ? First[k] : Second[k - Half];
        }
    }
}

}  // namespace

void PaintGradientRect(TCanvas& Canvas, const TRect& Bounds, TGradientDirection Direction, TColor StartColor,
                       TColor StopColor, uint8_t ColorStep)
{
    const int32_t W = std::abs(Bounds.Right - Bounds.Left);
    const int32_t H = std::abs(Bounds.Bottom - Bounds.Top);
    if (W == 0 || H == 0)
        return;
    const TChannels Start = ChannelsOf(StartColor);
    const TChannels Stop = ChannelsOf(StopColor);

    TPixels P(W, H);
    switch (Direction) {
    case gdDiagonalUp:
    case gdDiagonalDown:
        FillDiagonal(P, Direction, Start, Stop, LeastBand(ColorStep, 255));
        break;
    case gdHorizontalEnd:
    case gdHorizontalCenter:
    case gdVerticalEnd:
    case gdVerticalCenter:
        FillLinear(P, Direction, Start, Stop, LeastBand(ColorStep, 255));
        break;
    default:
        FillBox(P, Direction, Start, Stop, ColorStep);
        break;
    }

    TBitmap Work;
    Work.SetPixelFormat(pf32bit);
    Work.SetSize(W, H);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* Row = Work.ScanLine(y);
        for (int32_t x = 0; x < W; ++x) {
            const TChannels& C = P.At(x, y);
            Row[4 * x + 0] = static_cast<uint8_t>(C.B);
            Row[4 * x + 1] = static_cast<uint8_t>(C.G);
            Row[4 * x + 2] = static_cast<uint8_t>(C.R);
            Row[4 * x + 3] = 0xFF;
        }
    }
    Canvas.Draw(Bounds.Left, Bounds.Top, Work);
}
