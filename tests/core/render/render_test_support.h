#pragma once

// Fixtures of the rendering tests: 24-bit destinations filled with a known
// colour, sources whose every pixel tells where it came from, and a short
// form of RenderBitmap's long argument list.

#include <cstdint>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/render/blend_pixel.h"

inline bool operator!=(const TRGB& A, const TRGB& B)
{
    return !(A == B);
}

inline void PrintTo(const TRGB& C, std::ostream* Os)
{
    *Os << "(b" << int(C.b) << " g" << int(C.g) << " r" << int(C.r) << ")";
}

// Every pixel of an ie24RGB bitmap set to C.
inline void FillRGB(TIEBitmap& B, TRGB C)
{
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < B.GetWidth(); ++X) {
            Row[X * 3] = C.b;
            Row[X * 3 + 1] = C.g;
            Row[X * 3 + 2] = C.r;
        }
    }
}

// A 24-bit source of at most 256 rows whose pixel (x, y) is blue x mod
// 256, green y, red 64 + x div 256: the colour of a drawn pixel names its
// source pixel (SourceColumn), and a red of 64 or more tells it was drawn.
inline void FillCoordinates(TIEBitmap& B)
{
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < B.GetWidth(); ++X) {
            Row[X * 3] = uint8_t(X);
            Row[X * 3 + 1] = uint8_t(Y);
            Row[X * 3 + 2] = uint8_t(64 + (X >> 8));
        }
    }
}

inline bool Drawn(TRGB P)
{
    return P.r >= 64;
}

inline int32_t SourceColumn(TRGB P)
{
    return (P.r - 64) * 256 + P.b;
}

constexpr TRGB Sentinel{1, 2, 3};

inline TIEBitmap* MakeDest(TIEBitmap& B, int32_t W, int32_t H, TRGB Background = Sentinel)
{
    B.MinFileSize = INT64_MAX;
    B.Allocate(W, H, ie24RGB);
    FillRGB(B, Background);
    return &B;
}

// RenderBitmap's settings beyond the rectangles.
struct TRenderSettings {
    const TIERectangle* Clip = nullptr;
    bool UseAlpha = false;
    bool ReuseRows = false;
    int32_t Transparency = 255;
    TResampleFilter Filter = rfNone;
    TIEBlendOperation BlendOp = ieboCopy;
};

inline void Render(TIEBitmap& Source, TIEBitmap& Dest, int32_t DX, int32_t DY, int32_t DW, int32_t DH, int32_t SX,
                   int32_t SY, int32_t SW, int32_t SH, const TRenderSettings& S = {})
{
    std::vector<uint8_t*> Rows;
    std::vector<int32_t> Columns, RowMap;
    Source.RenderBitmap(&Dest, Rows, Columns, RowMap, S.Clip, DX, DY, DW, DH, SX, SY, SW, SH, S.UseAlpha,
                        S.ReuseRows, S.Transparency, S.Filter, true, S.BlendOp);
}

// Byte image of a bitmap's pixels (padding excluded), for whole comparisons.
inline std::vector<uint8_t> PixelBytesOf(TIEBitmap& B)
{
    std::vector<uint8_t> Out;
    const int64_t Bytes = int64_t(B.GetWidth()) * B.GetBitCount() / 8;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        Out.insert(Out.end(), Row, Row + Bytes);
    }
    return Out;
}
