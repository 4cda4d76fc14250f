// The decorative grey backgrounds of the parameters preview dialog.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dialogs/palette/iepaldlg.h"
#include "platform/graphics/bitmap.h"

namespace {

// N samples of a bell between Low and High: Width sets how far the bell
// falls off toward t = -1 (the first sample) and t -> 1 (the last).
std::vector<double> GaussianRamp(int32_t N, double Low, double High, double Width)
{
    std::vector<double> Ramp(size_t(N > 0 ? N : 0));
    double Peak = 0;
    for (int32_t i = 0; i < N; ++i) {
        const double t = 2.0 * i / N - 1.0;
        Ramp[size_t(i)] = std::exp(-Width * Width * t * t / 2.0);
        Peak = std::max(Peak, Ramp[size_t(i)]);
    }
    for (double& g : Ramp)
        g = Low + g / Peak * (High - Low);
    return Ramp;
}

bool PrepareBitmap(TBitmap& Bitmap, int32_t Width, int32_t Height)
{
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(Width > 0 ? Width : 0, Height > 0 ? Height : 0);
    return Width > 0 && Height > 0;
}

inline void PutGrey(uint8_t* p, int v)
{
    p[0] = p[1] = p[2] = uint8_t(v);
}

} // namespace

void PaintStripedBackground(TBitmap& Bitmap, int32_t Width, int32_t Height)
{
    if (!PrepareBitmap(Bitmap, Width, Height))
        return;
    const std::vector<double> Ramp = GaussianRamp(4, 130, 255, 0.5);
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* Row = Bitmap.ScanLine(y);
        const int Level = int(Ramp[size_t(y % 4)]);
        for (int32_t x = 0; x < Width; ++x)
            PutGrey(Row + 3 * x, Level);
    }
}

void PaintBrushedBackground(TBitmap& Bitmap, int32_t Width, int32_t Height)
{
    if (!PrepareBitmap(Bitmap, Width, Height))
        return;
    const std::vector<double> Ramp = GaussianRamp(Width, 160, 208, 3);
    // A fixed seed: the same size always gives the same picture.
    std::minstd_rand Random(20061213u);
    auto Below = [&](int32_t n) { return int32_t(Random() % uint32_t(n)); };
    int Offset = 0;
    int64_t Counter = 0;
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* Row = Bitmap.ScanLine(y);
        for (int32_t x = 0; x < Width; ++x) {
            PutGrey(Row + 3 * x, int(Ramp[size_t(x)]) + Offset);
            const int64_t Limit = Below(Width) + 100;
            if (++Counter > Limit) {
                Offset = Below(11);
                Counter = 0;
            }
        }
    }
}
