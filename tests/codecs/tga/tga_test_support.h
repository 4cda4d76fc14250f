#pragma once

// Fixtures of the Targa tests: hand-made files, a decode from bytes and an
// encode to bytes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/tga/ietgafil.h"
#include "codecs/tga/tga_layout.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "tests/codecs/codec_test_pixels.h"

namespace tgatest {

using Bytes = std::vector<uint8_t>;
using codectest::RgbBytes;
using codectest::AlphaBytes;
using codectest::ColourPicture;

// A file of Header, an identification field, a colour map and Data.
inline Bytes TgaFile(const TTgaHeader& Header, const Bytes& Id, const Bytes& Map, const Bytes& Data)
{
    TTgaHeader H = Header;
    H.IdLength = uint8_t(Id.size());
    Bytes File(TgaHeaderSize);
    TgaStoreHeader(H, File.data());
    File.insert(File.end(), Id.begin(), Id.end());
    File.insert(File.end(), Map.begin(), Map.end());
    File.insert(File.end(), Data.begin(), Data.end());
    return File;
}

inline TTgaHeader Header(uint8_t Type, uint16_t W, uint16_t H, uint8_t Depth, uint8_t Descriptor = 0x20)
{
    TTgaHeader Hd;
    Hd.ImageType = Type;
    Hd.Width = W;
    Hd.Height = H;
    Hd.Depth = Depth;
    Hd.Descriptor = Descriptor;
    return Hd;
}

struct TDecoded {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    // The bitmap's alpha channel as a mask; nullptr without one.
    std::unique_ptr<TIEMask> Alpha;
    bool Aborted = false;
};

inline std::unique_ptr<TDecoded> Decode(const Bytes& File, bool ParamsOnly = false, bool IgnoreAlpha = false)
{
    auto D = std::make_unique<TDecoded>();
    TMemoryStream Stream;
    if (!File.empty())
        Stream.WriteBuffer(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &D->Aborted;
    TgaDecodeStream(&Stream, &D->Bitmap, D->Params, Progress, ParamsOnly, D->Alpha, IgnoreAlpha);
    // The alpha comes in the bitmap's alpha channel, never as a mask apart.
    EXPECT_EQ(D->Alpha, nullptr);
    if (D->Bitmap.HasAlphaChannel()) {
        D->Alpha = std::make_unique<TIEMask>();
        D->Bitmap.GetAlphaChannel()->CopyToMask(D->Alpha.get());
    }
    return D;
}

inline Bytes Encode(TIEBitmap& Bitmap, TIOParamsVals& Params, TIEMask* Alpha = nullptr, bool* Aborted = nullptr)
{
    TMemoryStream Stream;
    bool Flag = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Flag;
    TgaEncodeStream(&Stream, &Bitmap, Params, Progress, Alpha);
    if (Aborted)
        *Aborted = Flag;
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    return Bytes(P, P + Stream.GetSize());
}

// A picture of Colours flat colours in bands, which a palette holds exactly.
inline std::unique_ptr<TIEBitmap> FewColours(int32_t W, int32_t H, int32_t Colours)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* Row = B->GetScanline(y);
        for (int32_t x = 0; x < W; ++x) {
            const int32_t i = (x / 3 + y / 2) % Colours;
            Row[x * 3] = uint8_t(i * 37);
            Row[x * 3 + 1] = uint8_t(255 - i * 15);
            Row[x * 3 + 2] = uint8_t(i * 97 % 256);
        }
    }
    return B;
}

}  // namespace tgatest
