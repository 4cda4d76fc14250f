/*
 * Builds BMP files in memory from a description, runs them through the decoder and hands back what
 * a test needs to compare. A test fills a TBmpSpec, BmpBytes turns it into a file image, and
 * LoadBmpBytes decodes that image from a memory stream into a TBmpLoaded. SaveBmpBytes goes the
 * other way, from a bitmap to bytes. RgbBytes reduces a bitmap to plain colour bytes, so pictures
 * in different pixel formats can be compared.
 */
#pragma once

// Fixtures of the BMP tests: a builder of hand-made files, a load from
// bytes and the pixels of a bitmap as RGB bytes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "io/bmp/bmp_layout.h"
#include "io/bmp/bmpfilt.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "tests/platform/system/scratch_dir.h"

// ---------------------------------------------------------------------------
// Hand-made files

struct TBmpSpec {
    uint32_t HeaderSize = 40;  // 12 for a core header
    int32_t Width = 0;
    int32_t Height = 0;  // negative: top-down
    uint16_t Bits = 24;
    uint32_t Compression = 0;
    std::vector<TRGB> Palette;     // written as 4-byte (3-byte in a core header) entries
    std::vector<uint32_t> Masks;   // after a 40-byte header, or inside a longer one
    // Copied unchanged, so the caller supplies the rows in file order with their padding.
    std::vector<uint8_t> Pixels;   // the pixel data as stored
    // Not derived from Palette: a table shorter than the depth implies needs its count set here.
    uint32_t ClrUsed = 0;
    int32_t PelsPerMeter = 0;
    bool ZeroSizes = false;        // file size and image size fields 0
};

inline TBmpSpec BmpSpec(int32_t Width, int32_t Height, uint16_t Bits = 24, uint32_t Compression = 0)
{
    TBmpSpec S;
    S.Width = Width;
    S.Height = Height;
    S.Bits = Bits;
    S.Compression = Compression;
    return S;
}

// The parts are joined as file header, info header, masks, colour table, pixels. Nothing is
// checked, so a test can describe a broken file.
inline std::vector<uint8_t> BmpBytes(const TBmpSpec& S)
{
    std::vector<uint8_t> Header(S.HeaderSize, 0);
    std::vector<uint8_t> Extra;  // masks after a 40-byte header
    if (S.HeaderSize == 12) {
        // Core sizes are 16-bit, and this header takes neither compression nor masks from the
        // spec.
        BmpStoreCoreHeader(uint16_t(S.Width), uint16_t(S.Height), S.Bits, Header.data());
    } else {
        TBmpInfoHeader H;
        H.Size = S.HeaderSize;
        H.Width = S.Width;
        H.Height = S.Height;
        H.BitCount = S.Bits;
        H.Compression = S.Compression;
        H.SizeImage = S.ZeroSizes ? 0 : uint32_t(S.Pixels.size());
        H.XPelsPerMeter = H.YPelsPerMeter = S.PelsPerMeter;
        H.ClrUsed = S.ClrUsed;
        BmpStoreInfoHeader(H, Header.data());
        for (size_t i = 0; i < S.Masks.size(); ++i) {
            // From 52 bytes on, three masks fit at offset 40: 40 + 3 * 4 = 52. A fourth needs a
            // header of at least 56.
            if (S.HeaderSize >= 52) {
                BmpPut32(Header.data() + 40 + 4 * i, S.Masks[i]);
            } else {
                Extra.resize(Extra.size() + 4);
                BmpPut32(Extra.data() + Extra.size() - 4, S.Masks[i]);
            }
        }
    }
    for (const TRGB& C : S.Palette) {
        Extra.insert(Extra.end(), {C.b, C.g, C.r});
        if (S.HeaderSize != 12)
            Extra.push_back(0);
    }
    std::vector<uint8_t> File(BmpFileHeaderSize, 0);
    TBmpFileHeader F;
    F.Type = BmpSignature;
    // With a 40-byte header and three colours this is 14 + 40 + 12 = 66.
    F.PixelOffset = uint32_t(BmpFileHeaderSize + Header.size() + Extra.size());
    F.FileSize = S.ZeroSizes ? 0 : uint32_t(F.PixelOffset + S.Pixels.size());
    BmpStoreFileHeader(F, File.data());
    File.insert(File.end(), Header.begin(), Header.end());
    File.insert(File.end(), Extra.begin(), Extra.end());
    File.insert(File.end(), S.Pixels.begin(), S.Pixels.end());
    return File;
}

// Uncompressed rows (each padded to 4 bytes) from rows of packed bytes.
inline std::vector<uint8_t> PaddedRows(const std::vector<std::vector<uint8_t>>& Rows)
{
    std::vector<uint8_t> Out;
    for (const auto& R : Rows) {
        Out.insert(Out.end(), R.begin(), R.end());
        // Rounds up to a multiple of four: 9 bytes become 12. Since each earlier row was rounded
        // too, this pads the current row alone.
        Out.resize((Out.size() + 3) / 4 * 4, 0);
    }
    return Out;
}

// ---------------------------------------------------------------------------
// Loading

struct TBmpLoaded {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    std::unique_ptr<TIEMask> Alpha;
    bool Aborted = false;
    std::vector<int32_t> Percents;
};

struct TBmpLoadOptions {
    bool Native = false;
    bool IgnoreAlpha = false;
    bool ParamsOnly = false;
    bool NoFileHeader = false;
    // 0 leaves the size to the headers.
    int64_t DataSize = 0;
};

inline std::unique_ptr<TBmpLoaded> LoadBmpBytes(const std::vector<uint8_t>& Bytes, TBmpLoadOptions O = {})
{
    // Created first, on the heap, because the progress record below keeps pointers into it while
    // decoding.
    auto L = std::make_unique<TBmpLoaded>();
    L->Params.NativePixelFormat = O.Native;
    TMemoryStream Stream;
    if (!Bytes.empty())
        Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    // Writing left the position at the end, so decoding would find no data without this.
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &L->Aborted;
    TBmpLoaded* P = L.get();
    Progress.OnProgress = [P](TObject*, int32_t Percent) { P->Percents.push_back(Percent); };
    BmpDecodeStream(&Stream, &L->Bitmap, O.DataSize, L->Params, Progress, O.ParamsOnly, O.NoFileHeader, L->Alpha,
                    O.IgnoreAlpha);
    return L;
}

// Writes Bitmap with Params' settings; Aborted receives the abort flag.
inline std::vector<uint8_t> SaveBmpBytes(TIEBitmap& Bitmap, TIOParamsVals& Params, bool SaveAlpha,
                                         bool* Aborted = nullptr)
{
    TMemoryStream Stream;
    bool Flag = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Flag;
    BmpEncodeStream(&Stream, &Bitmap, Params, Progress, SaveAlpha);
    if (Aborted)
        *Aborted = Flag;
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    // Copied here because the memory belongs to the stream, which ends with this function.
    return std::vector<uint8_t>(P, P + Stream.GetSize());
}

// The pixels top row first as red, green, blue bytes.
inline std::vector<uint8_t> RgbBytes(TIEBitmap& B)
{
    std::vector<uint8_t> Out;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            // Goes through a conversion to RGB, so grey and palette bitmaps work as well.
            const TRGB C = B.GetPixelAsRGB(x, y);
            Out.insert(Out.end(), {C.r, C.g, C.b});
        }
    return Out;
}
