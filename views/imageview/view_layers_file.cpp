// The layers block: writing a stack of layers, reading one back into a new
// list (swapped into a view only when the whole block was read), the
// content probe, the layers file, and the block flattened into one picture
// (without a view, so on any thread).

#include "views/imageview/view_layers_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "codecs/zlib/iezlib.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/streams/little_endian_fields.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "core/streams/safe_file_stream.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/exceptions.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"
#include "views/layers/layer_stack_flatten.h"

namespace {

constexpr char Magic[13] = {'V', 'E', 'V', 'U', 'Z', 'I', 'Z', 'L', 'A', 'Y', 'E', 'R', 'S'};
constexpr int32_t PngFileType = 8;

using LittleEndian::PutF64;
using LittleEndian::PutI32;
using LittleEndian::PutU8;
using TIn = LittleEndian::TIn;

int32_t EffectiveCodec(int32_t Codec)
{
    return Codec == 1 ? PngFileType : Codec;
}

// Codecs whose stream saver writes one picture at the position and whose
// loader reads it back from there (DCX's saver empties the stream, PSD's
// takes a view's layers, PDF and PostScript cannot be read).
bool IsPictureCodec(int32_t Codec)
{
    switch (Codec) {
    case 2: case 3: case 4: case 5: case 8: case 11: case 12: case 13: case 14:
        return true;
    default:
        return false;
    }
}

bool HasRealAlpha(const TIELayer* L)
{
    return L->Bitmap != nullptr && L->Bitmap->HasAlphaChannel() && !L->Bitmap->GetAlphaChannel()->Full;
}

// The smallest record of a version, its offset field included: what a
// layer count is held against.
int64_t MinRecordBytes(int32_t Version)
{
    int64_t N = 1 + 1 + 4 + 4 + 4 + 1 + 1 + 1 + 8 + 1 + 1 + 4 + 4 + 8;
    if (Version >= 3)
        N += 1 + 1 + 1 + 4 + 4 + 1;
    if (Version >= 4)
        N += 1;
    if (Version >= 6)
        N += 1;
    return N;
}

void WriteRecord(TStream& S, const TIELayer& L)
{
    PutU8(S, L.Visible);
    PutU8(S, L.ShowBox);
    PutI32(S, L.Transparency);
    PutI32(S, L.PosX);
    PutI32(S, L.PosY);
    PutU8(S, L.ClipToBase);
    PutU8(S, L.PositionFixed);
    PutU8(S, L.LensOn);
    PutF64(S, L.LensFactor);
    PutU8(S, L.LensShape);
    PutU8(S, L.LensSource);
    PutU8(S, L.BlendMode);
    PutI32(S, L.Width);
    PutI32(S, L.Height);
    PutU8(S, uint8_t(L.ResampleFilter));
    PutU8(S, L.UseResampleFilter);
    if (L.Name.size() > size_t(INT32_MAX))
        throw EWriteError("layer name too long");
    PutI32(S, int32_t(L.Name.size()));
    if (!L.Name.empty())
        S.WriteBuffer(L.Name.data(), int64_t(L.Name.size()));
    const int32_t Extra = L.ExtraData != nullptr ? std::max(L.ExtraDataSize, 0) : 0;
    PutI32(S, Extra);
    if (Extra > 0)
        S.WriteBuffer(L.ExtraData, Extra);
    PutU8(S, L.IsMask);
    PutU8(S, L.Pickable);
    PutU8(S, L.DimOutside);
}

// The bitmap block of one layer at the stream's position.
void WriteBitmapBlock(TStream& S, int32_t Codec, TIEBitmap* Bitmap)
{
    TMemoryStream Block;
    if (Codec == LayersCodecDeflatedRaw || Codec == LayersCodecRaw) {
        if (Codec == LayersCodecDeflatedRaw) {
            TZCompressionStream Z(&Block, 2);
            Bitmap->SaveRawToStream(nullptr, &Z);
            Z.Finish();
        } else {
            Bitmap->SaveRawToStream(nullptr, &Block);
        }
        if (Block.GetSize() > INT32_MAX)
            throw EWriteError("layer bitmap too large for the layers block");
        PutI32(S, int32_t(Block.GetSize()));
    } else {
        const TIEPixelFormat Format = Bitmap->GetPixelFormat();
        // A codec converts what it cannot write as it is (JPEG wants 24-bit
        // rows), in place: it gets a copy in memory, so that writing never
        // changes a layer (nor fails on a platform bitmap that cannot be
        // converted where it lies).
        TIEBitmap Copy;
        if (Format != ie24RGB) {
            Copy.Assign(Bitmap);
            Bitmap = &Copy;
        }
        auto IO = TVevuzIzIO::CreateForBitmap(Bitmap);
        if (Format == ie1g) {
            IO->Params->BitsPerSample = 1;
            IO->Params->SamplesPerPixel = 1;
        } else if (Format == ie8g) {
            IO->Params->BitsPerSample = 8;
            IO->Params->SamplesPerPixel = 1;
            IO->Params->JpegColorSpace = 1;
        } else {
            IO->Params->BitsPerSample = 8;
            IO->Params->SamplesPerPixel = 3;
            IO->Params->JpegColorSpace = 2;
        }
        IO->SaveToStreamFormat(&Block, Codec);
        if (IO->Aborting)
            throw EWriteError("a layer bitmap could not be coded");
    }
    if (Block.GetSize() > 0)
        S.WriteBuffer(Block.Memory(), Block.GetSize());
}

bool ReadRecord(TIn& In, int32_t Version, TIELayer& L)
{
    uint8_t Shape = 0, Source = 1, Blend = 0, Filter = 0;
    bool Ok = In.Bool(L.Visible) && In.Bool(L.ShowBox) && In.I32(L.Transparency) && In.I32(L.PosX) &&
              In.I32(L.PosY) && In.Bool(L.ClipToBase) && In.Bool(L.PositionFixed) && In.Bool(L.LensOn) &&
              In.F64(L.LensFactor) && In.U8(Shape) && (Version < 3 || In.U8(Source)) && In.U8(Blend) &&
              In.I32(L.Width) && In.I32(L.Height);
    if (!Ok)
        return false;
    if (!std::isfinite(L.LensFactor) || Blend > ieboOddRows)
        return false;
    L.Transparency = std::clamp(L.Transparency, 0, 255);
    L.LensShape = Shape > 1 ? 0 : Shape;
    L.LensSource = Source > 1 ? 1 : Source;
    L.BlendMode = Blend;
    if (Version >= 3) {
        bool UseFilter = false;
        int32_t NameLength = 0, Extra = 0;
        if (!In.U8(Filter) || !In.Bool(UseFilter) || !In.I32(NameLength))
            return false;
        L.ResampleFilter = Filter <= rfProjectWB ? TResampleFilter(Filter) : rfNone;
        L.UseResampleFilter = UseFilter;
        if (!IEStreamHolds(&In.S, NameLength))
            return false;
        L.Name.assign(size_t(NameLength), '\0');
        if (NameLength > 0 && !IEReadChecked(&In.S, L.Name.data(), NameLength))
            return false;
        if (!In.I32(Extra) || !IEStreamHolds(&In.S, Extra))
            return false;
        if (Extra > 0) {
            void* Block = std::malloc(size_t(Extra));
            if (Block == nullptr)
                return false;
            // The layer owns the block from here on, whatever follows.
            L.ExtraData = Block;
            L.ExtraDataSize = Extra;
            if (!IEReadChecked(&In.S, Block, Extra))
                return false;
        }
        if (!In.Bool(L.IsMask))
            return false;
    }
    if (Version >= 4 && !In.Bool(L.Pickable))
        return false;
    if (Version >= 6 && !In.Bool(L.DimOutside))
        return false;
    L.ScreenRect = TRect{};
    return true;
}

bool ReadBitmapBlock(TStream& S, int32_t Codec, TIELayer& L)
{
    if (Codec == LayersCodecDeflatedRaw || Codec == LayersCodecRaw) {
        TIn In{S};
        int32_t Length = 0;
        std::vector<uint8_t> Data;
        if (!In.I32(Length) || !IEReadBlockChecked(&S, Length, Data))
            return false;
        TIEMemStream Block(Data.data(), int64_t(Data.size()));
        if (Codec == LayersCodecRaw)
            return L.Bitmap->LoadRawFromStream(nullptr, 0, &Block);
        // Inflated as the record asks for it: the record's rows are staged
        // as they arrive, so a small block cannot claim memory it does not
        // inflate to.
        try {
            TZDecompressionStream Z(&Block);
            return L.Bitmap->LoadRawFromStream(nullptr, 0, &Z);
        } catch (const std::exception&) {
            // Memory zlib or the bitmap cannot have is not the file's.
            if (IsProgramFailure(std::current_exception()))
                throw;
            return false;
        }
    }
    auto IO = TVevuzIzIO::CreateForBitmap(L.Bitmap);
    IO->SetNativePixelFormat(L.IsMask);
    IO->LoadFromStreamFormat(&S, Codec);
    return !IO->Aborting && !L.Bitmap->IsEmpty();
}

}  // namespace

bool IsLayersBlock(TStream* Stream)
{
    if (Stream == nullptr)
        return false;
    bool Result = false;
    int64_t Position = 0;
    try {
        Position = Stream->GetPosition();
        uint8_t Head[LayersBlockHeaderSize];
        if (IEReadChecked(Stream, Head, sizeof Head) && std::memcmp(Head, Magic, sizeof Magic) == 0) {
            const int32_t Version =
                int32_t(uint32_t(Head[13]) | uint32_t(Head[14]) << 8 | uint32_t(Head[15]) << 16 |
                        uint32_t(Head[16]) << 24);
            Result = Version > 0;
        }
        Stream->SetPosition(Position);
    } catch (...) {
        RethrowProgramFailure();
        return false;
    }
    return Result;
}

bool LayersCodecWritable(int32_t Codec, const std::vector<TIELayer*>& Layers)
{
    Codec = EffectiveCodec(Codec);
    if (Codec == LayersCodecDeflatedRaw || Codec == LayersCodecRaw)
        return true;
    if (!IsPictureCodec(Codec))
        return false;
    if (Codec == PngFileType)
        return true;
    // Only PNG carries an alpha channel back: any other codec would drop
    // a layer's transparency without a word.
    for (const TIELayer* L : Layers)
        if (HasRealAlpha(L))
            return false;
    return true;
}

bool WriteLayersList(TStream& Stream, int32_t Codec, const std::vector<TIELayer*>& Layers)
{
    Codec = EffectiveCodec(Codec);
    if (Layers.empty() || Layers.size() > size_t(LayersBlockMaxCount) || !LayersCodecWritable(Codec, Layers))
        return false;
    for (const TIELayer* L : Layers)
        if (L == nullptr || L->Bitmap == nullptr)
            return false;
    Stream.WriteBuffer(Magic, sizeof Magic);
    PutI32(Stream, LayersBlockVersion);
    PutI32(Stream, Codec);
    PutI32(Stream, int32_t(Layers.size()));
    std::vector<int64_t> OffsetFields;
    for (const TIELayer* L : Layers) {
        WriteRecord(Stream, *L);
        OffsetFields.push_back(Stream.GetPosition());
        PutI32(Stream, 0);
        PutI32(Stream, 0);
    }
    for (size_t I = 0; I < Layers.size(); ++I) {
        const int64_t At = Stream.GetPosition();
        Stream.SetPosition(OffsetFields[I]);
        PutI32(Stream, int32_t(uint32_t(uint64_t(At))));
        PutI32(Stream, int32_t(uint32_t(uint64_t(At) >> 32)));
        Stream.SetPosition(At);
        WriteBitmapBlock(Stream, Codec, Layers[I]->Bitmap);
        Stream.Seek(0, soFromEnd);
    }
    return true;
}

bool ReadLayersList(TStream& Stream, std::vector<std::unique_ptr<TIELayer>>& Out)
{
    Out.clear();
    std::vector<std::unique_ptr<TIELayer>> Layers;
    try {
        uint8_t Head[LayersBlockHeaderSize];
        if (!IEReadChecked(&Stream, Head, sizeof Head) || std::memcmp(Head, Magic, sizeof Magic) != 0)
            return false;
        TIEMemStream HeadStream(Head + 13, 12);
        TIn H{HeadStream};
        int32_t Version = 0, Codec = 0, Count = 0;
        H.I32(Version);
        H.I32(Codec);
        H.I32(Count);
        if (Version < 1 || Version > LayersBlockVersion)
            return false;
        if (Codec != LayersCodecDeflatedRaw && Codec != LayersCodecRaw && !IsPictureCodec(Codec))
            return false;
        // Every layer needs its record and a bitmap block of at least four
        // bytes (a length) or one byte of coded picture.
        if (Count < 1 || Count > LayersBlockMaxCount ||
            int64_t(Count) * (MinRecordBytes(Version) + 1) > IEStreamRemaining(&Stream))
            return false;
        const int64_t Size = Stream.GetSize();
        TIn In{Stream};
        for (int32_t I = 0; I < Count; ++I) {
            auto L = std::make_unique<TIELayer>(nullptr, false, nullptr);
            // Layers other than the first start where a new layer does.
            if (I == 0) {
                L->ShowBox = false;
                L->PositionFixed = true;
            }
            if (!ReadRecord(In, Version, *L))
                return false;
            int32_t Low = 0, High = 0;
            if (!In.I32(Low) || !In.I32(High))
                return false;
            const int64_t Offset = int64_t(uint64_t(uint32_t(Low)) | uint64_t(uint32_t(High)) << 32);
            const int64_t After = Stream.GetPosition();
            if (Offset < 0 || Offset >= Size || !IESeekChecked(&Stream, Offset))
                return false;
            if (!ReadBitmapBlock(Stream, Codec, *L))
                return false;
            Stream.SetPosition(After);
            Layers.push_back(std::move(L));
        }
    } catch (const std::exception&) {
        if (IsProgramFailure(std::current_exception()))
            throw;
        return false;
    }
    Out = std::move(Layers);
    return true;
}

// ---------------------------------------------------------------------------
// The view's members

bool TVevuzIzView::WriteLayersBlock(TStream& Stream, int32_t Codec)
{
    SyncLayers();
    return WriteLayersList(Stream, Codec, FLayers);
}

bool TVevuzIzView::ReadLayersBlock(TStream& Stream)
{
    std::vector<std::unique_ptr<TIELayer>> Layers;
    if (!ReadLayersList(Stream, Layers))
        return false;
    AdoptLayers(Layers);
    return true;
}

void TVevuzIzView::AdoptLayers(std::vector<std::unique_ptr<TIELayer>>& Layers)
{
    if (Layers.empty())
        return;
    SyncLayers();
    std::vector<TIELayer*> Old;
    Old.swap(FLayers);
    for (auto& L : Layers) {
        L->Owner = this;
        FLayers.push_back(L.release());
    }
    Layers.clear();
    FCurrentLayer = LayersCount() - 1;
    FIEBitmap = FLayers.back()->Bitmap;
    FLegacyVclBitmap = FIEBitmap->GetLocation() == ieTBitmap ? FIEBitmap->GetVclBitmap() : nullptr;
    // The companions learn of the new bitmap before the old ones go.
    CallBitmapChangeHandlers();
    for (auto It = Old.rbegin(); It != Old.rend(); ++It)
        delete *It;
    if (FIO != nullptr) {
        TIEBitmap* Base = FLayers.front()->Bitmap;
        FIO->Params->Width = FIO->Params->OriginalWidth = Base->GetWidth();
        FIO->Params->Height = FIO->Params->OriginalHeight = Base->GetHeight();
    }
    Update();
}

bool TVevuzIzView::LoadLayersFile(const std::string& FileName)
{
    TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    return ReadLayersBlock(File);
}

bool TVevuzIzView::SaveLayersFile(const std::string& FileName, int32_t Codec)
{
    SyncLayers();
    if (!LayersCodecWritable(Codec, FLayers))
        return false;
    TIESafeFileStream File(FileName);
    if (!WriteLayersBlock(File, Codec))
        return false;
    File.Commit();
    return true;
}

// ---------------------------------------------------------------------------
// Flattened into one picture

void LayersDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                        TIEProgressRecord& Progress)
{
    std::vector<std::unique_ptr<TIELayer>> Layers;
    if (Stream == nullptr || !ReadLayersList(*Stream, Layers)) {
        IEProgressAbort(Progress);
        return;
    }
    // Composed without a view: this runs on the workers of the conversion
    // and of the thumbnail grid, where no widget may be made.
    std::vector<TIELayer*> Stack;
    for (auto& L : Layers)
        Stack.push_back(L.get());
    int32_t Width = 0, Height = 0;
    if (!FlattenedLayerSize(Stack, Width, Height)) {
        IEProgressAbort(Progress);
        return;
    }
    Params.Width = Params.OriginalWidth = Width;
    Params.Height = Params.OriginalHeight = Height;
    Params.BitsPerSample = 8;
    Params.SamplesPerPixel = 3;
    if (ParamsOnly || Bitmap == nullptr)
        return;
    if (!FlattenLayerStack(Stack, TLayerFlattenSettings{}, *Bitmap))
        IEProgressAbort(Progress);
}
