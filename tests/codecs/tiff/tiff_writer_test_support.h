#pragma once

// What the TIFF writer tests share: pictures of every pixel format made in
// memory, our writer run on them, and the libtiff tools' verdicts on what
// it wrote.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "codecs/tiff/tiffilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "tests/codecs/tiff/tiff_test_support.h"

namespace tiffwtest {

using peer::Bytes;

// Sample value of channel C at (x, y): every value in both directions, with
// edges.
inline uint8_t Sample(int32_t x, int32_t y, int32_t C)
{
    return uint8_t(x * 7 + y * 13 + C * 85 + ((x ^ y) & 8) * 9);
}

// Pictures by kind: "rgb", "grey", "mono", "grey16", "rgb48", "cmyk",
// "palette" (twelve colours), "photo" (smooth colours), "rgba" (a graded alpha channel).
inline std::unique_ptr<TIEBitmap> MakePicture(const std::string& Kind, int32_t W, int32_t H)
{
    TIEPixelFormat Format = ie24RGB;
    if (Kind == "grey")
        Format = ie8g;
    else if (Kind == "mono")
        Format = ie1g;
    else if (Kind == "grey16")
        Format = ie16g;
    else if (Kind == "rgb48")
        Format = ieRGB48;
    else if (Kind == "cmyk")
        Format = ieCMYK;
    auto B = std::make_unique<TIEBitmap>(W, H, Format);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* Row = B->GetScanline(y);
        for (int32_t x = 0; x < W; ++x) {
            switch (Format) {
            case ie8g:
                Row[x] = Sample(x, y, 0);
                break;
            case ie1g:
                if (x % 8 == 0)
                    Row[x / 8] = 0;
                // Runs of varied length, so that every fax code has work.
                if (((x / (1 + y % 5)) + y / 3) % 3 != 0)
                    Row[x / 8] |= uint8_t(0x80 >> (x % 8));
                break;
            case ie16g:
                reinterpret_cast<uint16_t*>(Row)[x] = uint16_t(Sample(x, y, 0) * 257 + x % 7);
                break;
            case ieRGB48:
                for (int32_t c = 0; c < 3; ++c)
                    reinterpret_cast<uint16_t*>(Row)[3 * x + c] = uint16_t(Sample(x, y, c) * 256 + (x + c) % 13);
                break;
            case ieCMYK:
                for (int32_t c = 0; c < 4; ++c)
                    Row[4 * x + c] = Sample(x, y, c);
                break;
            default:
                if (Kind == "photo") {
                    // Smooth gradients: what lossy coders are made for.
                    Row[3 * x] = uint8_t(40 + x * 2 + y);
                    Row[3 * x + 1] = uint8_t(200 - y * 2 + x / 2);
                    Row[3 * x + 2] = uint8_t(60 + (x + y));
                } else if (Kind == "palette") {
                    const int32_t i = (x / 3 + y / 2) % 12;
                    Row[3 * x] = uint8_t(i * 20);
                    Row[3 * x + 1] = uint8_t(255 - i * 17);
                    Row[3 * x + 2] = uint8_t(i * 40 % 256);
                } else {
                    for (int32_t c = 0; c < 3; ++c)
                        Row[3 * x + c] = Sample(x, y, 2 - c);
                }
                break;
            }
        }
    }
    if (Kind == "rgba") {
        TIEBitmap* A = B->GetAlphaChannel();
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                A->GetScanline(y)[x] = uint8_t((x * 255) / std::max(W - 1, 1));
        A->Full = false;
    }
    return B;
}

struct TEncoded {
    Bytes Data;
    bool Aborting = false;
    int32_t Pages = 0;
};

// Our writer on Bitmap with Params into a fresh memory stream (or after
// Prefix, appending when Append is set).
inline TEncoded Encode(TIEBitmap* Bitmap, TIOParamsVals& Params, const Bytes& Prefix = {}, bool Append = false)
{
    TEncoded E;
    TMemoryStream Stream;
    if (!Prefix.empty())
        Stream.Write(Prefix.data(), int64_t(Prefix.size()));
    Stream.SetPosition(0);
    if (!Append)
        Stream.SetPosition(int64_t(Prefix.size()));
    TIEProgressRecord Progress;
    Progress.Aborting = &E.Aborting;
    E.Pages = TiffEncodeStream(&Stream, Append, Bitmap, Params, Progress);
    E.Data.resize(size_t(Stream.GetSize()));
    std::memcpy(E.Data.data(), Stream.Memory(), E.Data.size());
    return E;
}

// What tiffinfo -D and tiffdump say about File when they complain
// (warnings or errors); empty when they accept it.
inline std::string LibtiffComplaints(const std::string& File)
{
    std::string Said;
    for (const char* Tool : {"tiffinfo -D", "tiffdump"}) {
        int Status = 0;
        const std::string Out = peer::RunTool(std::string(Tool) + " '" + File + "'", &Status);
        if (Status != 0 || Out.find("Warning") != std::string::npos || Out.find("rror") != std::string::npos)
            Said += std::string(Tool) + ": " + Out.substr(0, 600) + "\n";
    }
    return Said;
}

// Little-endian field readers for checking what was written.
inline uint32_t Le16(const Bytes& B, size_t At)
{
    return At + 2 <= B.size() ? uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 : 0;
}
inline uint32_t Le32(const Bytes& B, size_t At)
{
    return At + 4 <= B.size() ? Le16(B, At) | Le16(B, At + 2) << 16 : 0;
}

// The entries of the first IFD: tag -> (type, count, value field).
struct TEntry {
    uint32_t Type = 0, Count = 0, Value = 0;
};
inline std::map<uint32_t, TEntry> FirstIfd(const Bytes& B, size_t Base = 0)
{
    std::map<uint32_t, TEntry> Out;
    const size_t Ifd = Base + Le32(B, Base + 4);
    const uint32_t N = Le16(B, Ifd);
    for (uint32_t i = 0; i < N; ++i) {
        const size_t E = Ifd + 2 + 12 * size_t(i);
        Out[Le16(B, E)] = TEntry{Le16(B, E + 2), Le32(B, E + 4), Le32(B, E + 8)};
    }
    return Out;
}

}  // namespace tiffwtest
