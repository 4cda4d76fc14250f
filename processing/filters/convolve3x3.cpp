// The 3x3 convolution of an 8-bit plane. Nine tables of 256 products (one
// per coefficient) turn each pixel into nine look-ups. The rows above and
// below are kept as unfiltered copies, so every result comes from the plane
// as it was, while each row is read and written once.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "processing/filters/filters.h"
#include "processing/filters/row_access.h"

void Convolve3x3(TIEBitmap* Plane, const TIEFilter3x3& Kernel, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (Plane == nullptr || Plane->IsEmpty() || Plane->GetPixelFormat() != ie8g)
        return;
    const int32_t W = Plane->GetWidth(), H = Plane->GetHeight();
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, W);
    y2 = std::min(y2, H);
    if (x1 >= x2 || y1 >= y2)
        return;
    // Custom kernels may carry any 32-bit coefficient: products and sums
    // are 64-bit.
    std::vector<int64_t> Products(9 * 256);
    for (size_t k = 0; k < 9; ++k)
        for (int64_t v = 0; v < 256; ++v)
            Products[k * 256 + size_t(v)] = int64_t(Kernel.Values[k]) * v;
    const int64_t Divisor = Kernel.Divisor == 0 ? 1 : Kernel.Divisor;

    // Unfiltered copies of rows y - 1, y and y + 1 (edge rows repeated),
    // by row mod 3.
    const size_t Width = size_t(W);
    std::vector<uint8_t> Rows(3 * Width);
    auto Copy = [&](int32_t Row) { return Rows.data() + size_t(Row % 3) * Width; };
    int32_t Loaded = std::max(y1 - 1, 0);
    std::vector<uint8_t> Result(size_t(x2 - x1));
    for (int32_t y = y1; y < y2; ++y) {
        for (const int32_t Last = std::min(y + 1, H - 1); Loaded <= Last; ++Loaded) {
            TRowView In(Plane, Loaded, ieaRead);
            std::memcpy(Copy(Loaded), In.Data(), Width);
            In.Release();
        }
        const uint8_t* Above = Copy(std::max(y - 1, 0));
        const uint8_t* Own = Copy(y);
        const uint8_t* Below = Copy(std::min(y + 1, H - 1));
        const uint8_t* Line[3] = {Above, Own, Below};
        for (int32_t x = x1; x < x2; ++x) {
            const size_t Column[3] = {size_t(std::max(x - 1, 0)), size_t(x), size_t(std::min(x + 1, W - 1))};
            int64_t Sum = 0;
            for (size_t r = 0; r < 3; ++r)
                for (size_t c = 0; c < 3; ++c)
                    Sum += Products[(r * 3 + c) * 256 + Line[r][Column[c]]];
            // The magnitude of the response, so an edge shows whichever
            // way it runs.
            const int64_t Value = (Sum < 0 ? -Sum : Sum) / Divisor;
            Result[size_t(x - x1)] = uint8_t(std::clamp<int64_t>(Value, 0, 255));
        }
        TRowView Out(Plane, y, ieaRead | ieaWrite);
        std::memcpy(Out.Data() + x1, Result.data(), Result.size());
        Out.Release();
    }
}
