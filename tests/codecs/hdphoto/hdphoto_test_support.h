#pragma once

// What the HD Photo tests share: JxrEncApp and JxrDecApp (libjxr-tools),
// PNM pictures they take and give, and our reader and writer run on memory.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "codecs/hdphoto/iewic.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "tests/peer_tools.h"

namespace hdptest {

using peer::Bytes;

// A PNM picture as JxrEncApp takes and JxrDecApp gives it: its kind (5
// grey, 6 RGB), size, largest value and the sample bytes. The two tools
// move 16-bit samples as the words lie in memory, little-endian (PNM
// proper is big-endian): so are they read here.
struct Pnm {
    int Kind = 0;
    int32_t Width = 0, Height = 0, MaxVal = 0;
    Bytes Samples;
    int32_t BytesPerSample() const { return MaxVal > 255 ? 2 : 1; }
    int32_t Channels() const { return Kind == 6 ? 3 : 1; }
    int32_t Sample(int32_t X, int32_t Y, int32_t C) const
    {
        const size_t I = (size_t(Y) * Width + X) * Channels() + C;
        return BytesPerSample() == 2 ? (Samples[I * 2 + 1] << 8 | Samples[I * 2]) : Samples[I];
    }
};

inline Pnm ParsePnm(const Bytes& Data)
{
    Pnm P;
    size_t At = 0;
    auto Token = [&]() {
        while (At < Data.size() && (isspace(Data[At]) || Data[At] == '#')) {
            if (Data[At] == '#')
                while (At < Data.size() && Data[At] != '\n')
                    ++At;
            else
                ++At;
        }
        std::string T;
        while (At < Data.size() && !isspace(Data[At]))
            T += char(Data[At++]);
        return T;
    };
    const std::string Magic = Token();
    if (Magic != "P5" && Magic != "P6")
        return P;
    P.Kind = Magic[1] - '0';
    P.Width = std::stoi(Token());
    P.Height = std::stoi(Token());
    P.MaxVal = std::stoi(Token());
    ++At;
    // JxrDecApp labels 16-bit grey "P6": the data tell.
    if (P.Kind == 6 && Data.size() - At == size_t(P.Width) * P.Height * P.BytesPerSample())
        P.Kind = 5;
    const size_t Need = size_t(P.Width) * P.Height * P.Channels() * P.BytesPerSample();
    if (Data.size() < At + Need)
        return Pnm{};
    P.Samples.assign(Data.begin() + At, Data.begin() + At + Need);
    return P;
}

inline Bytes MakePnm(int Kind, int32_t Width, int32_t Height, int32_t MaxVal, const Bytes& Samples)
{
    const std::string Head = "P" + std::to_string(Kind) + "\n" + std::to_string(Width) + " " +
                             std::to_string(Height) + "\n" + std::to_string(MaxVal) + "\n";
    Bytes Out(Head.begin(), Head.end());
    Out.insert(Out.end(), Samples.begin(), Samples.end());
    return Out;
}

struct DecodeResult {
    TIEBitmap Bitmap;
    bool Aborting = false;
    int32_t Width = 0, Height = 0, BitsPerSample = 0, SamplesPerPixel = 0;
    int32_t OriginalWidth = 0, OriginalHeight = 0;
};

// Thumbnail: asks for the embedded thumbnail; ParamsOnly: no pixels;
// Stop: the progress record's stop flag.
inline void Decode(const Bytes& Data, DecodeResult& R, bool Native = false, int32_t ImageIndex = 0,
                   bool Thumbnail = false, bool ParamsOnly = false, const std::atomic<bool>* Stop = nullptr)
{
    TIEMemStream Stream(Data.data(), int64_t(Data.size()));
    TIOParamsVals Params(nullptr);
    Params.NativePixelFormat = Native;
    Params.SetImageIndex(ImageIndex);
    Params.HdpUseEmbeddedThumbnail = Thumbnail;
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    Progress.Cancel = Stop;
    HdPhotoDecodeStream(&Stream, &R.Bitmap, Params, Progress, ParamsOnly);
    R.Width = Params.Width;
    R.Height = Params.Height;
    R.BitsPerSample = Params.BitsPerSample;
    R.SamplesPerPixel = Params.SamplesPerPixel;
    R.OriginalWidth = Params.OriginalWidth;
    R.OriginalHeight = Params.OriginalHeight;
}

inline Bytes Encode(TIEBitmap& Bitmap, TIOParamsVals& Params, bool& Aborting)
{
    TMemoryStream Stream;
    TIEProgressRecord Progress;
    Aborting = false;
    Progress.Aborting = &Aborting;
    HdPhotoEncodeStream(&Stream, &Bitmap, Params, Progress);
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    return Bytes(P, P + Stream.GetSize());
}

// File with the last byte of its container's pixel format changed to Last
// (the formats' identifiers differ only there): 0x20 is three channels of
// no named colour space, a format no bitmap is made of.
inline Bytes WithPixelFormat(Bytes File, uint8_t Last)
{
    auto Le = [&](size_t At, int N) {
        uint32_t V = 0;
        for (int I = N - 1; I >= 0; --I)
            V = V << 8 | File[At + size_t(I)];
        return V;
    };
    const size_t Directory = Le(4, 4);
    for (uint32_t I = 0; I < Le(Directory, 2); ++I) {
        const size_t Entry = Directory + 2 + size_t(I) * 12;
        if (Le(Entry, 2) == 0xBC01)
            File[Le(Entry + 8, 4) + 15] = Last;
    }
    return File;
}

}  // namespace hdptest
