#pragma once

// What the TIFF reader tests share: pictures written as PNM, TIFF files made
// from them by ImageMagick and tiffcp, our reader run on a file, and the
// peer's decode of the same file.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/tiffilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace tifftest {

using peer::Bytes;

// A P6 (Channels 3) or P5 (Channels 1) picture whose samples run through
// every value in both directions.
inline void WritePattern(const std::string& File, int32_t W, int32_t H, int32_t Channels, int32_t Seed = 0)
{
    std::string Data = std::string(Channels == 3 ? "P6\n" : "P5\n") + std::to_string(W) + " " +
                       std::to_string(H) + "\n255\n";
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            for (int32_t c = 0; c < Channels; ++c)
                Data.push_back(char(uint8_t(x * 7 + y * 13 + c * 85 + Seed + ((x ^ y) & 8) * 9)));
    peer::WriteFileBytes(File, Data);
}

struct TDecoded {
    std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
    // The bitmap's alpha channel as a mask; nullptr without one.
    std::unique_ptr<TIEMask> Mask;
    std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
    int32_t PageCount = 0;
    bool Aborting = false;
};

// Our reader on Bytes (page Page), in the native pixel formats or not.
inline std::unique_ptr<TDecoded> Decode(const Bytes& Data, int32_t Page = 0, bool Native = false,
                                        int32_t TileIndex = -1)
{
    auto D = std::make_unique<TDecoded>();
    D->Params->TiffImageIndex = Page;
    D->Params->TiffTileIndex = TileIndex;
    D->Params->NativePixelFormat = Native;
    TMemoryStream Stream;
    if (!Data.empty())
        Stream.Write(Data.data(), int64_t(Data.size()));
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &D->Aborting;
    TiffDecodeStream(D->Bitmap.get(), &Stream, D->PageCount, D->Params.get(), Progress, false, D->Mask, false,
                     false, false);
    // The alpha comes in the bitmap's alpha channel, never as a mask apart.
    EXPECT_EQ(D->Mask, nullptr);
    if (D->Bitmap->HasAlphaChannel()) {
        D->Mask = std::make_unique<TIEMask>();
        D->Bitmap->GetAlphaChannel()->CopyToMask(D->Mask.get());
    }
    return D;
}

// The peer's reading of page Page as 8-bit samples in Map order ("rgb",
// "rgba", "gray", "cmyk").
inline Bytes PeerSamples(const std::string& File, const std::string& Map, int32_t Page = 0)
{
    int Status = 0;
    Bytes Out = peer::RunCaptureBytes("convert '" + File + "[" + std::to_string(Page) + "]' -depth 8 " + Map +
                                          ":- 2>/dev/null",
                                      &Status);
    return Status == 0 ? Out : Bytes();
}

// Our bitmap as 8-bit RGB samples.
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

// Largest difference between two sample blocks of equal size; 256 when
// the sizes differ.
inline int32_t MaxDifference(const Bytes& A, const Bytes& B)
{
    if (A.size() != B.size() || A.empty())
        return 256;
    int32_t Max = 0;
    for (size_t i = 0; i < A.size(); ++i)
        Max = std::max(Max, std::abs(int32_t(A[i]) - int32_t(B[i])));
    return Max;
}

}  // namespace tifftest
