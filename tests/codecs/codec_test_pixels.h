#pragma once

// Pixels and bytes as the codec tests compare them: a memory stream's
// bytes, a picture's pixels as RGB bytes top row first, a mask's values,
// and a colour picture whose channels each take many values.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/system/streams.h"

namespace codectest {

inline std::vector<uint8_t> StreamBytes(TMemoryStream& Stream)
{
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    return std::vector<uint8_t>(P, P + Stream.GetSize());
}

inline std::vector<uint8_t> RgbBytes(TIEBitmap& B)
{
    std::vector<uint8_t> Out;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            const TRGB C = B.GetPixelAsRGB(x, y);
            Out.insert(Out.end(), {C.r, C.g, C.b});
        }
    return Out;
}

// RGBA bytes of a picture, fully transparent pixels zeroed (their colour is
// nobody's business), for comparisons with a peer's RGBA output.
inline std::vector<uint8_t> RgbaBytesZeroedTransparent(TIEBitmap& B)
{
    std::vector<uint8_t> Out;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            const TRGB C = B.GetPixelAsRGB(x, y);
            const uint8_t A = B.HasAlphaChannel() ? B.GetAlpha(x, y) : 255;
            if (A == 0)
                Out.insert(Out.end(), {0, 0, 0, 0});
            else
                Out.insert(Out.end(), {C.r, C.g, C.b, A});
        }
    return Out;
}

inline std::vector<uint8_t> AlphaBytes(TIEMask& M)
{
    std::vector<uint8_t> Out;
    for (int32_t y = 0; y < M.GetHeight(); ++y)
        for (int32_t x = 0; x < M.GetWidth(); ++x)
            Out.push_back(uint8_t(M.GetPixel(x, y)));
    return Out;
}

inline std::unique_ptr<TIEBitmap> ColourPicture(int32_t W, int32_t H)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* Row = B->GetScanline(y);
        for (int32_t x = 0; x < W; ++x) {
            Row[x * 3] = uint8_t(255 - x * 3 - y * 4);
            Row[x * 3 + 1] = uint8_t(y * 11);
            Row[x * 3 + 2] = uint8_t(x * 7);
        }
    }
    return B;
}

}  // namespace codectest
