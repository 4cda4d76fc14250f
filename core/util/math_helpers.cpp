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
    // A picture of exactly the box's shape (a 300 dpi letter scan on a letter
    // page) fills the box: the quotient of the double division may lie just
    // below the exact scale, and the truncation would then leave a one-point
    // strip. Only such exact fits are decided in integers; every other fit
    // keeps the double quotient and its truncation.
    if (Width > 0 && Height > 0 && MaxWidth > 0 && MaxHeight > 0 &&
        int64_t(Width) * MaxHeight == int64_t(Height) * MaxWidth) {
        OutWidth = MaxWidth;
        OutHeight = MaxHeight;
        return;
    }
    const double byHeight = double(MaxHeight) / double(Height);
    const double byWidth = double(MaxWidth) / double(Width);
    const long double scale = byHeight < byWidth ? byHeight : byWidth;
    OutWidth = TruncToInt32((long double)Width * scale);
    OutHeight = TruncToInt32((long double)Height * scale);
    if (OutWidth < 1)
        OutWidth = 1;
    if (OutHeight < 1)
        OutHeight = 1;
}
