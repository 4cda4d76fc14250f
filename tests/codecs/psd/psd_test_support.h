#pragma once

// Fixtures of the PSD tests: documents made by hand (raw or PackBits
// channels, resources, layer records), loads and saves through the codec on
// memory streams.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/psd/psd_layout.h"
#include "codecs/psd/psdfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "tests/codecs/codec_test_pixels.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"
#include "views/layers/ielayer.h"

namespace psdtest {

using Bytes = std::vector<uint8_t>;
using codectest::RgbBytes;
using codectest::StreamBytes;

inline void Put16(Bytes& B, uint32_t V)
{
    B.push_back(uint8_t(V >> 8));
    B.push_back(uint8_t(V));
}
inline void Put32(Bytes& B, uint32_t V)
{
    Put16(B, V >> 16);
    Put16(B, V & 0xFFFF);
}
inline void Append(Bytes& B, const Bytes& More) { B.insert(B.end(), More.begin(), More.end()); }

// One image resource with an empty name.
inline Bytes Resource(uint16_t Id, const Bytes& Data)
{
    Bytes R = {'8', 'B', 'I', 'M'};
    Put16(R, Id);
    Put16(R, 0);
    Put32(R, uint32_t(Data.size()));
    Append(R, Data);
    if (Data.size() & 1)
        R.push_back(0);
    return R;
}

// A channel as a layer stores it: compression, then rows (raw, or PackBits
// with its row count table made from each row packed alone).
inline Bytes Channel(const Bytes& Plane, int32_t Height, bool Packed)
{
    Bytes C;
    Put16(C, Packed ? 1 : 0);
    if (!Packed || Height == 0) {
        Append(C, Plane);
        return C;
    }
    const size_t RowBytes = Plane.size() / size_t(Height);
    std::vector<Bytes> Rows;
    for (int32_t y = 0; y < Height; ++y) {
        Bytes Row;
        PsdPackBits(Plane.data() + size_t(y) * RowBytes, int64_t(RowBytes), Row);
        Put16(C, uint32_t(Row.size()));
        Rows.push_back(Row);
    }
    for (const Bytes& Row : Rows)
        Append(C, Row);
    return C;
}

struct TLayerSpec {
    int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
    // Channel id and its plane (rows of the layer's or the mask's size).
    std::vector<std::pair<int16_t, Bytes>> Channels;
    std::string Name = "layer";
    uint8_t Opacity = 255;
    uint8_t Flags = 0;
    bool HasMask = false;
    int32_t MaskTop = 0, MaskLeft = 0, MaskBottom = 0, MaskRight = 0;
};

// The layer and mask information section's content (without its length).
inline Bytes LayerSection(const std::vector<TLayerSpec>& Layers, bool Packed = false)
{
    Bytes Records, Data;
    for (const TLayerSpec& L : Layers) {
        Put32(Records, uint32_t(L.Top));
        Put32(Records, uint32_t(L.Left));
        Put32(Records, uint32_t(L.Bottom));
        Put32(Records, uint32_t(L.Right));
        Put16(Records, uint32_t(L.Channels.size()));
        for (const auto& [Id, Plane] : L.Channels) {
            const int32_t H = Id == -2 ? L.MaskBottom - L.MaskTop : L.Bottom - L.Top;
            const Bytes C = Channel(Plane, H, Packed);
            Put16(Records, uint16_t(Id));
            Put32(Records, uint32_t(C.size()));
            Append(Data, C);
        }
        Append(Records, {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm'});
        Append(Records, {L.Opacity, 0, L.Flags, 0});
        Bytes Extra;
        if (L.HasMask) {
            Put32(Extra, 20);
            Put32(Extra, uint32_t(L.MaskTop));
            Put32(Extra, uint32_t(L.MaskLeft));
            Put32(Extra, uint32_t(L.MaskBottom));
            Put32(Extra, uint32_t(L.MaskRight));
            Append(Extra, {0, 0, 0, 0});
        } else {
            Put32(Extra, 0);
        }
        Put32(Extra, 0);
        Extra.push_back(uint8_t(L.Name.size()));
        Extra.insert(Extra.end(), L.Name.begin(), L.Name.end());
        Extra.insert(Extra.end(), (4 - (L.Name.size() + 1) % 4) % 4, uint8_t(0));
        Put32(Records, uint32_t(Extra.size()));
        Append(Records, Extra);
    }
    Bytes Info;
    Put16(Info, uint32_t(Layers.size()));
    Append(Info, Records);
    Append(Info, Data);
    if (Info.size() & 1)
        Info.push_back(0);
    Bytes Section;
    Put32(Section, uint32_t(Info.size()));
    Append(Section, Info);
    Put32(Section, 0);
    return Section;
}

struct TDoc {
    int32_t Mode = psdRGB;
    int32_t Depth = 8;
    int32_t Width = 0, Height = 0;
    // Merged planes, each Height rows of ceiling(Width x Depth / 8) bytes;
    // their number is the header's channel count unless Channels is set.
    std::vector<Bytes> Planes;
    int32_t Channels = 0;
    Bytes Palette;
    Bytes Resources;
    Bytes Layers;
    bool Packed = false;
};

inline Bytes BuildPsd(const TDoc& D)
{
    Bytes F = {'8', 'B', 'P', 'S'};
    Put16(F, 1);
    F.insert(F.end(), 6, 0);
    Put16(F, uint32_t(D.Channels > 0 ? D.Channels : int32_t(D.Planes.size())));
    Put32(F, uint32_t(D.Height));
    Put32(F, uint32_t(D.Width));
    Put16(F, uint32_t(D.Depth));
    Put16(F, uint32_t(D.Mode));
    Put32(F, uint32_t(D.Palette.size()));
    Append(F, D.Palette);
    Put32(F, uint32_t(D.Resources.size()));
    Append(F, D.Resources);
    Put32(F, uint32_t(D.Layers.size()));
    Append(F, D.Layers);
    Put16(F, D.Packed ? 1 : 0);
    if (!D.Packed) {
        for (const Bytes& P : D.Planes)
            Append(F, P);
        return F;
    }
    Bytes Table, Data;
    for (const Bytes& P : D.Planes) {
        const Bytes C = Channel(P, D.Height, true);
        Table.insert(Table.end(), C.begin() + 2, C.begin() + 2 + 2 * D.Height);
        Data.insert(Data.end(), C.begin() + 2 + 2 * D.Height, C.end());
    }
    Append(F, Table);
    Append(F, Data);
    return F;
}

// A plane of W x H samples whose value is Fn(x, y) (bytes per sample 1 or 2,
// big-endian).
template <typename TFn>
Bytes Plane(int32_t W, int32_t H, TFn Fn, int32_t BytesPerSample = 1)
{
    Bytes P;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t V = uint32_t(Fn(x, y));
            if (BytesPerSample == 2)
                Put16(P, V);
            else
                P.push_back(uint8_t(V));
        }
    return P;
}

struct TLoaded {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    std::vector<std::unique_ptr<TIELayer>> Layers;
    bool Aborted = false;
};

struct TLoadOptions {
    bool LoadLayers = false;
    bool WantLayers = true;
    bool WantBitmap = true;
    bool Native = false;
};

inline std::unique_ptr<TLoaded> LoadPsd(const Bytes& File, TLoadOptions O = {})
{
    auto L = std::make_unique<TLoaded>();
    L->Params.NativePixelFormat = O.Native;
    TMemoryStream Stream;
    if (!File.empty())
        Stream.WriteBuffer(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &L->Aborted;
    PsdDecodeStream(&Stream, O.WantBitmap ? &L->Bitmap : nullptr, L->Params, Progress, O.LoadLayers,
                    O.WantLayers ? &L->Layers : nullptr);
    return L;
}

// Saves through the codec; Aborted receives the flag.
inline Bytes SavePsd(TIEBitmap* Bitmap, const std::vector<TIELayer*>& Layers, TIOParamsVals& Params,
                     bool& Aborted, TStream* Into = nullptr)
{
    TMemoryStream Own;
    TStream* Stream = Into ? Into : &Own;
    TIEProgressRecord Progress;
    Aborted = false;
    Progress.Aborting = &Aborted;
    PsdEncodeStream(Stream, Params, Progress, Bitmap, Layers);
    return Into ? Bytes() : StreamBytes(Own);
}

// Rows of a bitmap's alpha channel, padding excluded.
inline Bytes AlphaOf(TIEBitmap& B)
{
    Bytes Out;
    if (!B.HasAlphaChannel())
        return Out;
    TIEBitmap* A = B.GetAlphaChannel();
    for (int32_t y = 0; y < A->GetHeight(); ++y)
        Out.insert(Out.end(), A->GetScanline(y), A->GetScanline(y) + A->GetWidth());
    return Out;
}

// Every pixel byte of a bitmap, row by row, padding excluded.
inline Bytes PixelBytes(TIEBitmap& B)
{
    Bytes Out;
    const int64_t RowBytes = (int64_t(B.GetWidth()) * B.GetBitCount() + 7) / 8;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        Out.insert(Out.end(), B.GetScanline(y), B.GetScanline(y) + RowBytes);
    return Out;
}

// A layer of its own bitmap (W x H ie24RGB whose pixels are Fn(x, y) as
// 0xRRGGBB), at (X, Y).
template <typename TFn>
std::unique_ptr<TIELayer> MakeLayer(int32_t X, int32_t Y, int32_t W, int32_t H, TFn Fn)
{
    auto L = std::make_unique<TIELayer>(nullptr, false, nullptr);
    L->Bitmap->Allocate(W, H, ie24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            L->Bitmap->SetPixelRGB(x, y, uint32_t(Fn(x, y)));
    L->PosX = X;
    L->PosY = Y;
    return L;
}

}  // namespace psdtest
