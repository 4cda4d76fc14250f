#pragma once

// Pictures for the conversion tests: pixels written and read as plain
// samples per format, so that a table can say what a conversion must give.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"

// Samples of one pixel as a test states them:
//   ie1g bit; ie8p index (read back as the palette entry's red, green,
//   blue); ie8g byte; ie16g word; ie24RGB red, green, blue; ie32f value;
//   ieCMYK the four stored bytes c, m, y, k; ieRGB48 red, green, blue words;
//   ieCIELab L, a, b (a and b signed); ie32RGB red, green, blue, fourth.
using TSamples = std::vector<double>;

inline void PutSamples(TIEBitmap& B, int32_t X, int32_t Y, const TSamples& S)
{
    uint8_t* Row = B.GetScanline(Y);
    auto Word = [](uint8_t* P, double V) {
        const uint16_t W = uint16_t(V);
        P[0] = uint8_t(W);
        P[1] = uint8_t(W >> 8);
    };
    switch (B.GetPixelFormat()) {
    case ie1g:
        if (S[0] != 0)
            Row[X / 8] |= uint8_t(0x80 >> (X % 8));
        else
            Row[X / 8] &= uint8_t(~(0x80 >> (X % 8)));
        break;
    case ie8p:
    case ie8g:
        Row[X] = uint8_t(S[0]);
        break;
    case ie16g:
        Word(Row + X * 2, S[0]);
        break;
    case ie24RGB:
        Row[X * 3] = uint8_t(S[2]);
        Row[X * 3 + 1] = uint8_t(S[1]);
        Row[X * 3 + 2] = uint8_t(S[0]);
        break;
    case ie32f: {
        const float F = float(S[0]);
        std::memcpy(Row + X * 4, &F, 4);
        break;
    }
    case ieCMYK:
        for (int c = 0; c < 4; ++c)
            Row[X * 4 + c] = uint8_t(S[size_t(c)]);
        break;
    case ieRGB48:
        for (int c = 0; c < 3; ++c)
            Word(Row + X * 6 + c * 2, S[size_t(c)]);
        break;
    case ieCIELab:
        Row[X * 3] = uint8_t(S[0]);
        Row[X * 3 + 1] = uint8_t(int8_t(S[1]));
        Row[X * 3 + 2] = uint8_t(int8_t(S[2]));
        break;
    case ie32RGB:
        Row[X * 4] = uint8_t(S[2]);
        Row[X * 4 + 1] = uint8_t(S[1]);
        Row[X * 4 + 2] = uint8_t(S[0]);
        Row[X * 4 + 3] = uint8_t(S[3]);
        break;
    default:
        break;
    }
}

inline TSamples GetSamples(TIEBitmap& B, int32_t X, int32_t Y)
{
    const uint8_t* Row = B.GetScanline(Y);
    auto Word = [](const uint8_t* P) { return double(P[0] | (P[1] << 8)); };
    switch (B.GetPixelFormat()) {
    case ie1g:
        return {double((Row[X / 8] >> (7 - X % 8)) & 1)};
    case ie8p: {
        const TRGB C = B.GetPaletteEntry(Row[X]);
        return {double(C.r), double(C.g), double(C.b)};
    }
    case ie8g:
        return {double(Row[X])};
    case ie16g:
        return {Word(Row + X * 2)};
    case ie24RGB:
        return {double(Row[X * 3 + 2]), double(Row[X * 3 + 1]), double(Row[X * 3])};
    case ie32f: {
        float F;
        std::memcpy(&F, Row + X * 4, 4);
        return {double(F)};
    }
    case ieCMYK:
        return {double(Row[X * 4]), double(Row[X * 4 + 1]), double(Row[X * 4 + 2]), double(Row[X * 4 + 3])};
    case ieRGB48:
        return {Word(Row + X * 6), Word(Row + X * 6 + 2), Word(Row + X * 6 + 4)};
    case ieCIELab:
        return {double(Row[X * 3]), double(int8_t(Row[X * 3 + 1])), double(int8_t(Row[X * 3 + 2]))};
    case ie32RGB:
        return {double(Row[X * 4 + 2]), double(Row[X * 4 + 1]), double(Row[X * 4]), double(Row[X * 4 + 3])};
    default:
        return {};
    }
}

// A one-row picture of the given pixels.
inline std::unique_ptr<TIEBitmap> RowPicture(TIEPixelFormat Format, const std::vector<TSamples>& Pixels)
{
    auto B = std::make_unique<TIEBitmap>(int32_t(Pixels.size()), 1, Format);
    std::memset(B->GetScanline(0), 0, size_t(B->GetRowLen()));
    for (size_t i = 0; i < Pixels.size(); ++i)
        PutSamples(*B, int32_t(i), 0, Pixels[i]);
    return B;
}

// The system CMYK profile switched off (or on) for one test.
class TUseCmykProfileScope {
public:
    explicit TUseCmykProfileScope(bool Use) : FSaved(UseCmykProfile) { UseCmykProfile = Use; }
    ~TUseCmykProfileScope() { UseCmykProfile = FSaved; }

private:
    bool FSaved;
};
