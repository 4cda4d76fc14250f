#pragma once

// A tiny picture format that tests register as a format of their own (not
// built in): "QFAK", width and height as one byte each, then blue, green,
// red per pixel, rows top first. Reading a truncated file sets the abort
// flag; a file with the name of a bad size raises, so tests can follow an
// exception through the callers.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/registry/format_registry.h"
#include "platform/system/streams.h"

namespace fake_format {

constexpr int32_t FileType = 1000;
constexpr uint8_t RaiseMarker = 0xEE;  // a width of 0xEE makes the reader raise

inline std::vector<uint8_t> Encode(int32_t Width, int32_t Height, uint8_t Seed)
{
    std::vector<uint8_t> Bytes = {'Q', 'F', 'A', 'K', uint8_t(Width), uint8_t(Height)};
    for (int32_t I = 0; I < Width * Height * 3; ++I)
        Bytes.push_back(uint8_t(Seed + I));
    return Bytes;
}

inline bool Try(TStream* Stream, int32_t)
{
    char Magic[4] = {};
    return Stream->Read(Magic, 4) == 4 && std::string(Magic, 4) == "QFAK";
}

inline void Read(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                 TIEProgressRecord& Progress)
{
    uint8_t Head[6];
    if (Stream->Read(Head, 6) != 6 || std::string(reinterpret_cast<char*>(Head), 4) != "QFAK") {
        IEProgressAbort(Progress);
        return;
    }
    if (Head[4] == RaiseMarker)
        throw std::runtime_error("fake reader failure");
    Params.Width = Head[4];
    Params.Height = Head[5];
    Params.BitsPerSample = 8;
    Params.SamplesPerPixel = 3;
    if (ParamsOnly)
        return;
    Bitmap->Allocate(Head[4], Head[5], ie24RGB);
    for (int32_t Y = 0; Y < Head[5]; ++Y)
        if (Stream->Read(Bitmap->GetScanline(Y), int64_t(Head[4]) * 3) != int64_t(Head[4]) * 3) {
            IEProgressAbort(Progress);
            return;
        }
}

inline void Write(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals&, TIEProgressRecord&)
{
    const uint8_t Head[6] = {'Q', 'F', 'A', 'K', uint8_t(Bitmap->GetWidth()), uint8_t(Bitmap->GetHeight())};
    Stream->WriteBuffer(Head, 6);
    for (int32_t Y = 0; Y < Bitmap->GetHeight(); ++Y)
        Stream->WriteBuffer(Bitmap->GetScanline(Y), int64_t(Bitmap->GetWidth()) * 3);
}

inline TIEFileFormatInfo Info()
{
    TIEFileFormatInfo Info;
    Info.FileType = FileType;
    Info.FullName = "Fake picture";
    Info.Extensions = "FAK;FAKE";
    Info.InternalFormat = false;
    Info.ReadFunction = Read;
    Info.WriteFunction = Write;
    Info.TryFunction = Try;
    return Info;
}

}  // namespace fake_format
