#pragma once

// Pictures for the resampler tests: smooth and busy patterns, flat fills,
// whole-picture comparisons, and PPM files for the peer tools.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace resample_test {

// Every pixel byte of every row, padding left out.
inline std::vector<uint8_t> PixelsOf(TIEBitmap& B)
{
    std::vector<uint8_t> Out;
    const int64_t Bytes = PixelBytes(B);
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        Out.insert(Out.end(), Row, Row + Bytes);
    }
    return Out;
}

// A smooth 24-bit picture (gradients and a slow wave): resamplers that
// differ only in where they put pixel centres still agree closely on it.
inline void FillSmooth(TIEBitmap& B)
{
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < B.GetWidth(); ++X) {
            const double U = double(X) / B.GetWidth();
            const double V = double(Y) / B.GetHeight();
            Row[3 * X] = uint8_t(40 + 170 * U);
            Row[3 * X + 1] = uint8_t(128 + 100 * std::sin(6.0 * U + 4.0 * V));
            Row[3 * X + 2] = uint8_t(30 + 190 * V);
        }
    }
}

// Every byte of B set to Value (pixel bytes only).
inline void FillBytes(TIEBitmap& B, uint8_t Value)
{
    const int64_t Bytes = PixelBytes(B);
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int64_t X = 0; X < Bytes; ++X)
            Row[X] = Value;
    }
}

inline void FillRGB(TIEBitmap& B, TRGB Color)
{
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        TRGB* Row = reinterpret_cast<TRGB*>(B.GetScanline(Y));
        for (int32_t X = 0; X < B.GetWidth(); ++X)
            Row[X] = Color;
    }
}

// Peak signal-to-noise ratio of two 24-bit pictures of one size, in dB.
inline double Psnr(TIEBitmap& A, TIEBitmap& B)
{
    double Sum = 0.0;
    int64_t Count = 0;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y) {
        std::vector<uint8_t> RowA(A.GetScanline(Y), A.GetScanline(Y) + int64_t(A.GetWidth()) * 3);
        const uint8_t* RowB = B.GetScanline(Y);
        for (size_t K = 0; K < RowA.size(); ++K) {
            const double D = double(RowA[K]) - double(RowB[K]);
            Sum += D * D;
            ++Count;
        }
    }
    if (Sum == 0.0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (Sum / double(Count)));
}

// A binary PPM (maxval 255) into an ie24RGB bitmap; false when the file is
// not one.
inline bool ReadPpm(const std::string& File, TIEBitmap& B)
{
    std::ifstream In(File, std::ios::binary);
    std::string Magic;
    int Width = 0, Height = 0, Max = 0;
    In >> Magic >> Width >> Height >> Max;
    In.get();
    if (!In || Magic != "P6" || Max != 255 || Width <= 0 || Height <= 0)
        return false;
    if (!B.Allocate(Width, Height, ie24RGB))
        return false;
    std::vector<char> Row(size_t(Width) * 3);
    for (int32_t Y = 0; Y < Height; ++Y) {
        In.read(Row.data(), std::streamsize(Row.size()));
        uint8_t* Out = B.GetScanline(Y);
        for (int32_t X = 0; X < Width; ++X) {
            Out[3 * X] = uint8_t(Row[3 * X + 2]);
            Out[3 * X + 1] = uint8_t(Row[3 * X + 1]);
            Out[3 * X + 2] = uint8_t(Row[3 * X]);
        }
    }
    return bool(In);
}

// A file name of its own in the temporary folder.
inline std::string TempName(const std::string& Stem)
{
    static int Counter = 0;
    return ProcessScratchFile(std::to_string(++Counter) + "_" + Stem);
}

}  // namespace resample_test
