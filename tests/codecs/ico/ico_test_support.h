#pragma once

// Fixtures of the icon and cursor tests: hand-made icon files (for the
// cases no peer writes), loads from bytes, and a picture with its
// transparency as red, green, blue, alpha bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/ico/ico_layout.h"
#include "codecs/ico/icofilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"

namespace icotest {

// ---------------------------------------------------------------------------
// Hand-made files

// One DIB image: its header fields and its stored blocks.
struct TDib {
    int32_t Width = 0;
    int32_t Height = 0;  // the picture's; the header holds twice this
    uint16_t Bits = 24;
    uint32_t ColorsUsed = 0;
    std::vector<TRGB> Table;      // written as 4-byte entries
    std::vector<uint8_t> Xor;     // the XOR rows as stored (bottom first, padded)
    std::vector<uint8_t> And;     // the AND rows as stored
    int32_t PelsPerMeter = 0;
    uint32_t HeaderSize = 40;
    uint32_t HeaderHeight = 0;    // 0: 2 x Height
};

inline std::vector<uint8_t> DibBytes(const TDib& D)
{
    std::vector<uint8_t> Out(D.HeaderSize < 40 ? 40 : D.HeaderSize, 0);
    TBmpInfoHeader H;
    H.Size = D.HeaderSize;
    H.Width = D.Width;
    H.Height = int32_t(D.HeaderHeight != 0 ? D.HeaderHeight : uint32_t(D.Height) * 2);
    H.Planes = 1;
    H.BitCount = D.Bits;
    H.XPelsPerMeter = H.YPelsPerMeter = D.PelsPerMeter;
    H.ClrUsed = D.ColorsUsed;
    BmpStoreInfoHeader(H, Out.data());
    for (const TRGB& C : D.Table)
        Out.insert(Out.end(), {C.b, C.g, C.r, 0});
    Out.insert(Out.end(), D.Xor.begin(), D.Xor.end());
    Out.insert(Out.end(), D.And.begin(), D.And.end());
    return Out;
}

// Rows of packed bytes, each padded to 4 bytes, bottom row first: Rows are
// given top row first.
inline std::vector<uint8_t> StoredRows(const std::vector<std::vector<uint8_t>>& Rows)
{
    std::vector<uint8_t> Out;
    for (auto R = Rows.rbegin(); R != Rows.rend(); ++R) {
        Out.insert(Out.end(), R->begin(), R->end());
        Out.resize((Out.size() + 3) / 4 * 4, 0);
    }
    return Out;
}

// An image of a file: its entry and its bytes (a DIB or a PNG).
struct TImage {
    TIcoEntry Entry;
    std::vector<uint8_t> Bytes;
};

inline TImage DibImage(const TDib& D, uint8_t ColorCount = 0)
{
    TImage I;
    I.Bytes = DibBytes(D);
    I.Entry.Width = uint8_t(D.Width);
    I.Entry.Height = uint8_t(D.Height);
    I.Entry.ColorCount = ColorCount;
    I.Entry.Planes = 1;
    I.Entry.BitCount = D.Bits;
    return I;
}

// A file of the images in order; offsets and byte counts filled in.
inline std::vector<uint8_t> IconFile(const std::vector<TImage>& Images, uint16_t Type = IcoTypeIcon)
{
    std::vector<uint8_t> Out(size_t(IcoHeaderSize + IcoEntrySize * Images.size()), 0);
    IcoStoreHeader(TIcoHeader{0, Type, uint16_t(Images.size())}, Out.data());
    for (size_t i = 0; i < Images.size(); ++i) {
        TIcoEntry E = Images[i].Entry;
        E.Offset = uint32_t(Out.size());
        E.Bytes = uint32_t(Images[i].Bytes.size());
        IcoStoreEntry(E, Out.data() + IcoHeaderSize + IcoEntrySize * i);
        Out.insert(Out.end(), Images[i].Bytes.begin(), Images[i].Bytes.end());
    }
    return Out;
}

// ---------------------------------------------------------------------------
// Loading

struct TLoaded {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    std::unique_ptr<TIEMask> Mask;
    bool Aborted = false;
    std::vector<int32_t> Percents;
};

struct TLoadOptions {
    bool Cursor = false;
    int32_t Index = 0;
    bool Native = false;
    bool ParamsOnly = false;
    bool IgnoreAlpha = false;
    bool Resource = false;
    TRGB Background{255, 255, 255};
};

inline std::unique_ptr<TLoaded> Load(const std::vector<uint8_t>& Bytes, const TLoadOptions& O = {})
{
    auto L = std::make_unique<TLoaded>();
    L->Params.NativePixelFormat = O.Native;
    L->Params.IsResource = O.Resource;
    L->Params.IcoImageIndex = O.Index;
    L->Params.CurImageIndex = O.Index;
    L->Params.IcoBackground = O.Background;
    L->Params.CurBackground = O.Background;
    TMemoryStream Stream;
    if (!Bytes.empty())
        Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &L->Aborted;
    TLoaded* P = L.get();
    Progress.OnProgress = [P](TObject*, int32_t Percent) { P->Percents.push_back(Percent); };
    if (O.Cursor)
        CurDecodeStream(&Stream, &L->Bitmap, L->Params, O.ParamsOnly, Progress, L->Mask, O.IgnoreAlpha);
    else
        IcoDecodeStream(&Stream, &L->Bitmap, L->Params, O.ParamsOnly, Progress, L->Mask, O.IgnoreAlpha);
    // A DIB's transparency comes in the bitmap's alpha channel: seen here as
    // a mask, as the bitmap file reader's comes.
    if (!L->Mask && L->Bitmap.HasAlphaChannel()) {
        L->Mask = std::make_unique<TIEMask>();
        L->Bitmap.GetAlphaChannel()->CopyToMask(L->Mask.get());
    }
    return L;
}

// Writes Bitmap as an icon of the given sizes and bit counts.
inline std::vector<uint8_t> Save(TIEBitmap& Bitmap, const std::vector<TSize>& Sizes,
                                 const std::vector<int32_t>& BitCounts, bool* Aborted = nullptr,
                                 TIOParamsVals* With = nullptr)
{
    TIOParamsVals Own(nullptr);
    TIOParamsVals& Params = With ? *With : Own;
    TMemoryStream Stream;
    bool Flag = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Flag;
    IcoEncodeStream(&Stream, &Bitmap, Params, Progress, Sizes, BitCounts);
    if (Aborted)
        *Aborted = Flag;
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    return std::vector<uint8_t>(P, P + Stream.GetSize());
}

// The picture top row first as red, green, blue, alpha (the mask's value,
// 255 without a mask; the bitmap's alpha channel when it has one).
inline std::vector<uint8_t> RgbaBytes(TIEBitmap& B, const TIEMask* Mask = nullptr)
{
    std::vector<uint8_t> Out;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            const TRGB C = B.GetPixelAsRGB(x, y);
            uint8_t A = 255;
            if (Mask)
                A = uint8_t(Mask->GetPixel(x, y));
            else if (B.HasAlphaChannel())
                A = B.GetAlphaChannel()->GetScanline(y)[x];
            Out.insert(Out.end(), {C.r, C.g, C.b, A});
        }
    return Out;
}

// Pixels of two RGBA pictures that differ: in alpha, or in colour where the
// pixel is not wholly transparent (the colour of such a pixel is nobody's
// business).
inline size_t RgbaDifferences(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B)
{
    if (A.size() != B.size())
        return size_t(-1);
    size_t Wrong = 0;
    for (size_t i = 0; i + 3 < A.size(); i += 4) {
        const bool Alpha = A[i + 3] != B[i + 3];
        const bool Colour = A[i + 3] != 0 && (A[i] != B[i] || A[i + 1] != B[i + 1] || A[i + 2] != B[i + 2]);
        Wrong += Alpha || Colour;
    }
    return Wrong;
}

}  // namespace icotest
