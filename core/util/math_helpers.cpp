#include "core/util/math_helpers.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/system/rounding.h"

namespace {

// Trunc of an extended value into the int32 range.
int32_t TruncToInt32(long double X)
{
    const int64_t t = Trunc64(X);
    if (t > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (t < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

}  // namespace

int32_t CeilToInt(long double X)
{
    const int32_t t = TruncToInt32(X);
    return (std::isfinite(X) && X - (long double)t > 0.0L && t < std::numeric_limits<int32_t>::max()) ? t + 1 : t;
}

int32_t FloorToInt(long double X)
{
    const int32_t t = TruncToInt32(X);
    return (std::isfinite(X) && X - (long double)t < 0.0L && t > std::numeric_limits<int32_t>::min()) ? t - 1 : t;
}

bool SameGuid(const void* A, const void* B)
{
    return std::memcmp(A, B, 16) == 0;
}

void FitKeepingAspect(int32_t Width, int32_t Height, int32_t MaxWidth, int32_t MaxHeight,
                      int32_t& OutWidth, int32_t& OutHeight)
{
    if (Width == 0 || Height == 0)
        return;
    if (Width > 0 && Height > 0 && MaxWidth > 0 && MaxHeight > 0) {
        // Decided in integers: the side that binds takes the box's side
        // exactly, and the other is the exact product truncated. A double
        // quotient such as 80/300 lies just below the true scale, and its
        // truncated products lost a pixel (300 x 200 in 80 x 80 came out
        // 79 x 53; a picture of the box's own shape left a one-point strip).
        if (int64_t(MaxHeight) * Width < int64_t(MaxWidth) * Height) {
            OutHeight = MaxHeight;
            OutWidth = static_cast<int32_t>(int64_t(Width) * MaxHeight / Height);
        } else {
            OutWidth = MaxWidth;
            OutHeight = static_cast<int32_t>(int64_t(Height) * MaxWidth / Width);
        }
    } else {
        const double byHeight = double(MaxHeight) / double(Height);
        const double byWidth = double(MaxWidth) / double(Width);
        const long double scale = byHeight < byWidth ? byHeight : byWidth;
        OutWidth = TruncToInt32((long double)Width * scale);
        OutHeight = TruncToInt32((long double)Height * scale);
    }
    if (OutWidth < 1)
        OutWidth = 1;
    if (OutHeight < 1)
        OutHeight = 1;
}
