#pragma once

// Fixtures of the PCX and DCX tests: hand-made files, loads and saves
// through the codec on memory streams, and pixels as RGB bytes.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/pcx/pcx_layout.h"
#include "codecs/pcx/pcxfilter.h"
#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "tests/codecs/codec_test_pixels.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace pcxtest {

using Bytes = std::vector<uint8_t>;
using codectest::StreamBytes;
using codectest::RgbBytes;

// A PCX file: the header as given, then Data as it is (already coded when
// the header says so).
inline Bytes PcxFile(const TPcxHeader& H, const Bytes& Data)
{
    Bytes Out(PcxHeaderSize, 0);
    PcxStoreHeader(H, Out.data());
    Out.insert(Out.end(), Data.begin(), Data.end());
    return Out;
}

inline TPcxHeader Header(int32_t W, int32_t H, uint8_t Bits, uint8_t Planes, uint16_t Bpl, bool Coded = false)
{
    TPcxHeader Hd;
    Hd.Encoding = Coded ? 1 : 0;
    Hd.BitsPerPixel = Bits;
    Hd.Planes = Planes;
    Hd.XMax = uint16_t(W - 1);
    Hd.YMax = uint16_t(H - 1);
    Hd.BytesPerLine = Bpl;
    Hd.HRes = Hd.VRes = 72;
    return Hd;
}

inline void SetHeaderColor(TPcxHeader& H, int32_t Index, uint8_t R, uint8_t G, uint8_t B)
{
    H.Palette[3 * Index] = R;
    H.Palette[3 * Index + 1] = G;
    H.Palette[3 * Index + 2] = B;
}

struct TLoaded {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    bool Aborted = false;
};

// Reads File from a memory stream, with the whole stream as the picture's
// data (DataSize 0 or less) or DataSize bytes.
inline std::unique_ptr<TLoaded> LoadPcx(const Bytes& File, bool ParamsOnly = false, int64_t DataSize = 0)
{
    auto L = std::make_unique<TLoaded>();
    TMemoryStream Stream;
    if (!File.empty())
        Stream.WriteBuffer(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &L->Aborted;
    PcxDecodeStream(&Stream, &L->Bitmap, L->Params, DataSize > 0 ? DataSize : int64_t(File.size()), Progress,
                    ParamsOnly);
    return L;
}

inline std::unique_ptr<TLoaded> LoadDcx(const Bytes& File, int32_t Index, bool ParamsOnly = false)
{
    auto L = std::make_unique<TLoaded>();
    L->Params.DcxImageIndex = Index;
    TMemoryStream Stream;
    if (!File.empty())
        Stream.WriteBuffer(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &L->Aborted;
    DcxDecodeStream(&Stream, &L->Bitmap, L->Params, Progress, ParamsOnly);
    return L;
}

// Writes Bitmap with Params' settings; Aborted receives the abort flag.
inline Bytes SavePcx(TIEBitmap& Bitmap, TIOParamsVals& Params, bool* Aborted = nullptr)
{
    TMemoryStream Stream;
    bool Flag = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Flag;
    PcxEncodeStream(&Stream, &Bitmap, Params, Progress);
    if (Aborted)
        *Aborted = Flag;
    return StreamBytes(Stream);
}

// Inserts Bitmap as page Index into the container Old (empty: a new one).
inline Bytes InsertDcxPage(const Bytes& Old, TIEBitmap& Bitmap, int32_t Index, bool* Aborted = nullptr)
{
    TMemoryStream Stream;
    if (!Old.empty())
        Stream.WriteBuffer(Old.data(), int64_t(Old.size()));
    Stream.SetPosition(0);
    TIOParamsVals Params(nullptr);
    Params.DcxImageIndex = Index;
    bool Flag = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Flag;
    DcxEncodeStream(&Stream, &Bitmap, Params, Progress);
    if (Aborted)
        *Aborted = Flag;
    return StreamBytes(Stream);
}

// An ie24RGB picture of many colours (or of Colors distinct colours when
// Colors is 2 to 256): every channel takes many values.
inline std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, int32_t Colors = 0)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            uint8_t* P = B->GetScanline(y) + 3 * x;
            if (Colors >= 2) {
                const int32_t I = (x * 7 + y * 3 + (x * y) % 5) % Colors;
                P[0] = uint8_t(I * 37);
                P[1] = uint8_t(255 - I * 11);
                P[2] = uint8_t(I * 91 + 13);
            } else {
                P[0] = uint8_t(255 - x * 3 - y * 4);
                P[1] = uint8_t(y * 11);
                P[2] = uint8_t(x * 7);
            }
        }
    return B;
}

// A binary PPM of a picture, for the peers.
inline bool WritePpm(TIEBitmap& B, const std::string& File)
{
    const std::string Head = "P6\n" + std::to_string(B.GetWidth()) + " " + std::to_string(B.GetHeight()) + "\n255\n";
    Bytes Out(Head.begin(), Head.end());
    const Bytes Rgb = RgbBytes(B);
    Out.insert(Out.end(), Rgb.begin(), Rgb.end());
    return peer::WriteFileBytes(File, Out);
}

// A peer's decode as RGB bytes, top row first: netpbm's pcxtoppm, or
// ImageMagick for any file it reads ("file[page]" picks a page).
inline Bytes NetpbmDecode(const std::string& File)
{
    int Status = -1;
    const Bytes Ppm = peer::RunCaptureBytes("pcxtoppm '" + File + "' 2>/dev/null", &Status);
    // "P6", width, height, maximum: four tokens, then one white-space byte.
    size_t At = 0;
    for (int Token = 0; Token < 4; ++Token) {
        while (At < Ppm.size() && std::isspace(Ppm[At]))
            ++At;
        while (At < Ppm.size() && !std::isspace(Ppm[At]))
            ++At;
    }
    if (Status != 0 || At >= Ppm.size())
        return Bytes();
    return Bytes(Ppm.begin() + long(At) + 1, Ppm.end());
}

inline Bytes MagickDecode(const std::string& File, const char* Map = "rgb")
{
    int Status = -1;
    Bytes Out = peer::RunCaptureBytes("convert '" + File + "' -depth 8 " + Map + ":- 2>/dev/null", &Status);
    return Status == 0 ? Out : Bytes();
}

}  // namespace pcxtest
