#pragma once

// Small fixtures of the vector-object tests: a hidden view over a picture,
// pictures made by the test, stream bytes, and one object of every kind
// with every stored field set away from its default.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/system/streams.h"
#include "views/vector/ievect.h"

namespace vect_test {

inline std::unique_ptr<TVevuzIzVect> MakeVect(int32_t W = 32, int32_t H = 24)
{
    auto V = std::make_unique<TVevuzIzVect>(nullptr);
    V->LockUpdate();
    V->SetBounds(0, 0, 64, 64);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(W, H, ie24RGB);
    V->UnlockUpdate();
    return V;
}

// A W x H picture whose pixels depend on Seed (and an alpha ramp).
inline std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, uint32_t Seed, bool WithAlpha = false)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            B->SetPixelRGB(X, Y, (Seed * 2654435761u + uint32_t(X * 31 + Y * 7)) & 0xFFFFFF);
            if (WithAlpha)
                B->SetAlpha(X, Y, uint8_t(X * 16 + Y));
        }
    return B;
}

inline std::string Bytes(TMemoryStream& S)
{
    return std::string(static_cast<const char*>(S.Memory()), size_t(S.GetSize()));
}

inline std::string BlockOf(TVevuzIzVect& V)
{
    TMemoryStream S;
    V.WriteVectorBlock(S);
    return Bytes(S);
}

inline LOGFONTA Font(const char* Face, int32_t Height)
{
    LOGFONTA F;
    F.lfHeight = Height;
    F.lfWeight = 700;
    F.lfItalic = 1;
    F.lfEscapement = 450;
    for (int I = 0; Face[I] != 0 && I < 31; ++I)
        F.lfFaceName[I] = Face[I];
    return F;
}

// A record of Kind with the fields every kind stores set away from the
// template's defaults.
inline TVectObject Common(uint8_t Kind, int32_t Seed)
{
    TVectObject R;
    R.Kind = Kind;
    R.X1 = 3 + Seed;
    R.Y1 = 40 - Seed;
    R.X2 = 50 + Seed;
    R.Y2 = 5;
    R.KeepAspect = 1;
    R.BlendOp = 3;
    R.SoftShadow.Enabled = true;
    R.SoftShadow.Radius = 2.5;
    R.SoftShadow.OffsetX = -4;
    R.SoftShadow.OffsetY = 6;
    R.SoftShadow.Intensity = 77;
    R.SoftShadow.Color = {10, 20, 30};
    R.Name = "n\xC3\xA9" + std::to_string(Seed);  // "né" + seed
    R.Tag = -7 * Seed;
    R.PenColor = 0x123456;
    R.PenStyle = psDash;
    R.PenWidth = 3;
    R.BrushColor = 0x654321;
    R.BrushStyle = bsCross;
    R.Style = 13;
    R.Transparency = 200;
    R.Highlight = 1;
    R.TextQuality = 4;
    R.TextEditable = 0;
    return R;
}

}  // namespace vect_test
