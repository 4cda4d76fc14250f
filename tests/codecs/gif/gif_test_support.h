#pragma once

// Fixtures of the GIF tests: hand-made files (blocks written one by one, the
// image data through the library's own LZW encoder or given raw), a decode
// from bytes, and pictures as RGB bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/gif/giffilter.h"
#include "codecs/lzw/giflzw.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"

namespace giftest {

using Bytes = std::vector<uint8_t>;

inline void Word(Bytes& B, int32_t V)
{
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}

// Palette entries as red, green, blue.
struct Rgb {
    uint8_t r, g, b;
};

// A GIF file built block by block.
class GifBuilder {
public:
    GifBuilder(int32_t ScreenW, int32_t ScreenH, const std::vector<Rgb>& Global, uint8_t Background = 0,
               const char* Version = "GIF89a")
    {
        F.insert(F.end(), Version, Version + 6);
        Word(F, ScreenW);
        Word(F, ScreenH);
        F.push_back(Global.empty() ? 0 : uint8_t(0x80 | TableBits(Global.size())));
        F.push_back(Background);
        F.push_back(0);
        Table(Global);
    }

    GifBuilder& Control(uint8_t Disposal, int32_t Delay, bool Transparent, uint8_t Index)
    {
        F.insert(F.end(), {0x21, 0xF9, 4, uint8_t((Disposal << 2) | (Transparent ? 1 : 0))});
        Word(F, Delay);
        F.insert(F.end(), {Index, 0});
        return *this;
    }
    GifBuilder& Comment(const std::string& Text)
    {
        F.insert(F.end(), {0x21, 0xFE});
        for (size_t At = 0; At < Text.size(); At += 255) {
            const size_t N = std::min<size_t>(255, Text.size() - At);
            F.push_back(uint8_t(N));
            F.insert(F.end(), Text.begin() + long(At), Text.begin() + long(At + N));
        }
        F.push_back(0);
        return *this;
    }
    // A frame whose indices are coded by the library's encoder.
    GifBuilder& Frame(int32_t X, int32_t Y, int32_t W, int32_t H, const Bytes& Indices, int32_t Bits = 8,
                      bool Interlaced = false, const std::vector<Rgb>& Local = {})
    {
        Descriptor(X, Y, W, H, Interlaced, Local);
        TMemoryStream S;
        Bytes Copy = Indices;
        GifLzwEncode(&S, H, W, Interlaced, Copy.data(), Bits);
        const auto* P = static_cast<const uint8_t*>(S.Memory());
        F.insert(F.end(), P, P + S.GetSize());
        return *this;
    }
    // A frame with its image data given as bytes (code size byte included).
    GifBuilder& RawFrame(int32_t X, int32_t Y, int32_t W, int32_t H, const Bytes& Data, bool Interlaced = false)
    {
        Descriptor(X, Y, W, H, Interlaced, {});
        F.insert(F.end(), Data.begin(), Data.end());
        return *this;
    }
    GifBuilder& Raw(const Bytes& B)
    {
        F.insert(F.end(), B.begin(), B.end());
        return *this;
    }
    Bytes Done()
    {
        Bytes Out = F;
        Out.push_back(0x3B);
        return Out;
    }
    Bytes Unfinished() const { return F; }

private:
    static uint8_t TableBits(size_t Entries)
    {
        uint8_t Bits = 0;
        while ((size_t(2) << Bits) < Entries)
            ++Bits;
        return Bits;
    }
    void Table(const std::vector<Rgb>& T)
    {
        if (T.empty())
            return;
        const size_t Entries = size_t(2) << TableBits(T.size());
        for (size_t i = 0; i < Entries; ++i) {
            const Rgb C = i < T.size() ? T[i] : Rgb{0, 0, 0};
            F.insert(F.end(), {C.r, C.g, C.b});
        }
    }
    void Descriptor(int32_t X, int32_t Y, int32_t W, int32_t H, bool Interlaced, const std::vector<Rgb>& Local)
    {
        F.push_back(0x2C);
        Word(F, X);
        Word(F, Y);
        Word(F, W);
        Word(F, H);
        F.push_back(uint8_t((Interlaced ? 0x40 : 0) | (Local.empty() ? 0 : 0x80 | TableBits(Local.size()))));
        Table(Local);
    }

    Bytes F;
};

// What a decode returned.
struct Decoded {
    std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
    std::unique_ptr<TIEMask> Mask;
    std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
    int32_t FrameCount = -1;
    bool Aborting = false;
};

inline Decoded DecodeGif(const Bytes& File, int32_t Frame = 0, bool ParamsOnly = false, bool Native = false)
{
    Decoded D;
    D.Params->SetImageIndex(Frame);
    D.Params->NativePixelFormat = Native;
    TIEMemStream S(File.data(), int64_t(File.size()));
    TIEProgressRecord Progress;
    Progress.Aborting = &D.Aborting;
    GifDecodeStream(&S, D.Bitmap.get(), D.FrameCount, *D.Params, Progress, ParamsOnly, D.Mask, false);
    return D;
}

// The picture's pixels as red, green, blue bytes, rows from the top.
inline Bytes RgbOf(TIEBitmap& B)
{
    Bytes Out;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            const TRGB C = B.GetPixelAsRGB(x, y);
            Out.insert(Out.end(), {C.r, C.g, C.b});
        }
    return Out;
}

// The RGB bytes of Indices looked up in Palette.
inline Bytes RgbOfIndices(const Bytes& Indices, const std::vector<Rgb>& Palette)
{
    Bytes Out;
    for (uint8_t I : Indices) {
        const Rgb C = I < Palette.size() ? Palette[I] : Rgb{0, 0, 0};
        Out.insert(Out.end(), {C.r, C.g, C.b});
    }
    return Out;
}

// A palette of N distinct colours.
inline std::vector<Rgb> DistinctPalette(int32_t N)
{
    std::vector<Rgb> P;
    for (int32_t i = 0; i < N; ++i)
        P.push_back(Rgb{uint8_t(i * 37 + 11), uint8_t(255 - i), uint8_t(i * 91 + 5)});
    return P;
}

}  // namespace giftest
