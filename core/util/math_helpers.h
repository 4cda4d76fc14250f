#pragma once

// Arithmetic and selection helpers of the imaging library.

#include <cstdint>

// Trunc(X), plus 1 when X has a positive fractional part. Saturates at the
// int32 range; NaN gives 0.
int32_t CeilToInt(long double X);
// Trunc(X), minus 1 when X has a negative fractional part.
int32_t FloorToInt(long double X);

// The smaller / larger integer (A when equal).
inline int32_t MinOf(int32_t A, int32_t B) { return B < A ? B : A; }
inline int32_t MaxOf(int32_t A, int32_t B) { return B > A ? B : A; }
// The smaller / larger double (B when equal).
inline double MinFloat(double A, double B) { return A < B ? A : B; }
inline double MaxFloat(double A, double B) { return A > B ? A : B; }

// Lo when X <= Lo, Hi when X >= Hi, else X.
inline int32_t ClampRange(int32_t X, int32_t Lo, int32_t Hi)
{
    if (X <= Lo)
        return Lo;
    if (X >= Hi)
        return Hi;
    return X;
}
// X limited to 0 .. 255.
inline int32_t ClampByte(int32_t X) { return X < 0 ? 0 : (X > 255 ? 255 : X); }

inline void SwapInt(int32_t& A, int32_t& B)
{
    const int32_t t = A;
    A = B;
    B = t;
}
inline void SwapByte(uint8_t& A, uint8_t& B)
{
    const uint8_t t = A;
    A = B;
    B = t;
}

// Puts the corners in order: X1 <= X2 and Y1 <= Y2.
inline void OrderCorners(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2)
{
    if (X1 > X2)
        SwapInt(X1, X2);
    if (Y1 > Y2)
        SwapInt(Y1, Y2);
}

inline int32_t IfThenInt(bool Cond, int32_t A, int32_t B) { return Cond ? A : B; }
inline char IfThenChar(bool Cond, char A, char B) { return Cond ? A : B; }
inline double IfThenFloat(bool Cond, double A, double B) { return Cond ? A : B; }

// True when the 16 bytes at A and B are equal.
bool SameGuid(const void* A, const void* B);

// The largest size with Width:Height's aspect that fits MaxWidth x
// MaxHeight; each side at least 1. Nothing is written when Width or Height
// is 0. With positive sizes the binding side is the box's side and the
// other the exact product truncated (integer arithmetic, so no size is lost
// to a quotient rounded just below the true scale); a picture of exactly
// the box's shape gives the box itself.
void FitKeepingAspect(int32_t Width, int32_t Height, int32_t MaxWidth, int32_t MaxHeight,
                      int32_t& OutWidth, int32_t& OutHeight);
