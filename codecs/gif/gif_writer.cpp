// GIF writing: one picture as a single-frame GIF file with a global colour
// table, a graphic control extension, the LZW image data and the comments.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "codecs/gif/gif_layout.h"
#include "codecs/gif/giffilter.h"
#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_helpers.h"
#include "core/convert/quantizer.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "core/params/lzw_slots.h"
#include "platform/system/streams.h"

namespace {

// Passes writes on to the target and remembers a short one, so that the
// LZW coder's writes set the abort flag like the writer's own.
class TFlaggedWriteStream : public TStream {
public:
    TFlaggedWriteStream(TStream* Target, bool& Failed) : FTarget(Target), FFailed(Failed) {}

    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        StreamWriteFlagged(FTarget, FFailed, Buffer, Count);
        return FFailed ? 0 : Count;
    }
    int64_t Seek(int64_t Offset, int Origin) override { return FTarget->Seek(Offset, Origin); }

private:
    TStream* FTarget;
    bool& FFailed;
};

class TGifWriter {
public:
    TGifWriter(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress)
    {
    }

    void Run();

private:
    bool Aborted() const { return IEProgressAborting(FProgress); }
    void Put(const void* Data, int64_t Count) { StreamWriteFlagged(FStream, FFailed, Data, Count); }
    void PutByte(uint8_t Value) { Put(&Value, 1); }
    void PutWord(int32_t Value)
    {
        uint8_t W[2];
        gif::PutWord(W, Value);
        Put(W, 2);
    }
    // Short writes so far become the abort flag; true when aborted.
    bool CheckWrites()
    {
        if (FFailed)
            IEProgressAbort(FProgress);
        return Aborted();
    }

    bool PrepareWorkBitmap();
    bool BuildIndices();
    int32_t IndexOfColor(TRGB Color) const;
    void WriteComments();

    TStream* FStream;
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    bool FFailed = false;

    int32_t FDepth = 8;
    TIEBitmap* FWork = nullptr;
    std::unique_ptr<TIEBitmap> FOwnedWork;
    std::array<TRGB, gif::MaxPalette> FPalette{};
    int32_t FColors = 256;
    bool FAlpha = false;
    std::unique_ptr<TIEQuantizer> FQuantizer;
    std::vector<uint8_t> FIndices;
};

// The bitmap the indices come from: ie1g for depth 1, else ie8p when its
// indices fit the table, else ie24RGB.
bool TGifWriter::PrepareWorkBitmap()
{
    const TIEPixelFormat Format = FBitmap->GetPixelFormat();
    FWork = FBitmap;
    if (FDepth == 1) {
        if (Format == ie1g) {
            FPalette[0] = TRGB{0, 0, 0};
            FPalette[1] = TRGB{255, 255, 255};
            return true;
        }
        // A picture of two colours keeps them; any other is made bilevel.
        TRGB Dark{0, 0, 0}, Light{255, 255, 255};
        FOwnedWork = FindTwoColors(FBitmap, Dark, Light);
        if (FOwnedWork) {
            FPalette[0] = Dark;
            FPalette[1] = Light;
        } else {
            FOwnedWork = std::make_unique<TIEBitmap>();
            FOwnedWork->Assign(FBitmap);
            if (FOwnedWork->IsEmpty() || !FOwnedWork->SetPixelFormat(ie1g))
                return false;
            FPalette[0] = TRGB{0, 0, 0};
            FPalette[1] = TRGB{255, 255, 255};
        }
        FWork = FOwnedWork.get();
        return true;
    }
    if (Format == ie24RGB)
        return true;
    if (Format == ie8p) {
        // An index beyond the table would take a colour the file lacks:
        // such a picture is reduced from its colours instead.
        bool Fits = true;
        for (int32_t y = 0; y < FBitmap->GetHeight() && Fits; ++y) {
            const uint8_t* Row = FBitmap->GetScanline(y);
            for (int32_t x = 0; x < FBitmap->GetWidth(); ++x)
                if (Row[x] >= FColors) {
                    Fits = false;
                    break;
                }
        }
        if (Fits)
            return true;
    }
    FOwnedWork = std::make_unique<TIEBitmap>();
    FOwnedWork->Assign(FBitmap);
    if (FOwnedWork->IsEmpty() || !FOwnedWork->SetPixelFormat(ie24RGB))
        return false;
    FWork = FOwnedWork.get();
    return true;
}

bool TGifWriter::BuildIndices()
{
    const int32_t Width = FWork->GetWidth();
    const int32_t Height = FWork->GetHeight();
    try {
        FIndices.assign(size_t(int64_t(Width) * Height + 9), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const TIEPixelFormat Format = FWork->GetPixelFormat();
    if (Format != ie1g)
        FQuantizer = std::make_unique<TIEQuantizer>(FWork, FPalette.data(), FColors);
    TIEBitmap* Alpha = FAlpha ? FBitmap->GetAlphaChannel() : nullptr;
    const uint8_t Largest = uint8_t(FColors - 1);
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* Out = FIndices.data() + int64_t(y) * Width;
        const uint8_t* Row = FWork->GetScanline(y);
        if (Format == ie1g) {
            for (int32_t x = 0; x < Width; ++x)
                Out[x] = (Row[x >> 3] >> (7 - (x & 7))) & 1;
        } else if (Format == ie8p) {
            std::memcpy(Out, Row, size_t(Width));
        } else {
            for (int32_t x = 0; x < Width; ++x) {
                const TRGB C{Row[x * 3], Row[x * 3 + 1], Row[x * 3 + 2]};
                Out[x] = uint8_t(std::clamp(FQuantizer->ColorIndex(C), 0, int32_t(Largest)));
            }
        }
        if (Alpha != nullptr) {
            const uint8_t* AlphaRow = Alpha->GetScanline(y);
            for (int32_t x = 0; x < Width; ++x)
                if (AlphaRow[x] != 255)
                    Out[x] = uint8_t(FColors);
        }
    }
    return true;
}

// A colour's index in the written table: the quantizer's for an ie24RGB
// work bitmap when it knows the colour, else the nearest entry.
int32_t TGifWriter::IndexOfColor(TRGB Color) const
{
    if (FQuantizer && FWork->GetPixelFormat() == ie24RGB) {
        const int32_t Index = FQuantizer->ColorIndex(Color);
        if (Index >= 0 && Index < FColors)
            return Index;
    }
    return NearestPaletteIndex(FPalette.data(), FColors, TRGBToPacked(Color));
}

void TGifWriter::WriteComments()
{
    PutByte(gif::ExtensionIntroducer);
    PutByte(gif::CommentLabel);
    for (const std::string& Line : FParams.GifComments) {
        // A sub-block holds 255 bytes at most; longer lines take several.
        for (size_t At = 0; At < Line.size(); At += 255) {
            const size_t Length = std::min<size_t>(255, Line.size() - At);
            PutByte(uint8_t(Length));
            Put(Line.data() + At, int64_t(Length));
        }
    }
    PutByte(0);
}

void TGifWriter::Run()
{
    IEProgressReport(FProgress, 0);
    if (Aborted())
        return;
    if (FBitmap == nullptr || FBitmap->IsEmpty() || FBitmap->GetWidth() > 65535 || FBitmap->GetHeight() > 65535) {
        IEProgressAbort(FProgress);
        return;
    }
    FAlpha = FBitmap->HasAlphaChannel();
    FDepth = std::clamp(FParams.BitsPerSample, 1, 8);
    // With transparency one bit would leave a single colour: two bits keep
    // both colours of a bilevel picture beside the transparent index.
    if (FAlpha && FDepth == 1)
        FDepth = 2;
    FColors = 1 << FDepth;
    if (FAlpha) {
        --FColors;
        FParams.GifFlagTranspColor = true;
    }
    if (!PrepareWorkBitmap() || !BuildIndices()) {
        IEProgressAbort(FProgress);
        return;
    }
    const int32_t Width = FWork->GetWidth();
    const int32_t Height = FWork->GetHeight();

    IEProgressReport(FProgress, 30);
    if (Aborted())
        return;

    // Header and logical screen descriptor.
    const std::string& Version = FParams.GifVersion;
    const bool VersionUsable = Version.size() >= 6 && Version.compare(0, 3, "GIF") == 0;
    Put(VersionUsable ? Version.data() : "GIF89a", 6);
    PutWord(Width);
    PutWord(Height);
    PutByte(uint8_t(0x80 + (FDepth - 1) * 16 + (FDepth - 1)));
    PutByte(uint8_t(IndexOfColor(FParams.GifBackground)));
    PutByte(0);

    // Global table; the transparent entry (when there is one) stays black.
    uint8_t Table[gif::MaxPalette * 3] = {};
    const int32_t Entries = 1 << FDepth;
    for (int32_t i = 0; i < FColors; ++i) {
        Table[i * 3] = FPalette[size_t(i)].r;
        Table[i * 3 + 1] = FPalette[size_t(i)].g;
        Table[i * 3 + 2] = FPalette[size_t(i)].b;
    }
    Put(Table, int64_t(Entries) * 3);

    // Graphic control extension.
    const uint8_t Control[8] = {gif::ExtensionIntroducer,
                                gif::GraphicControlLabel,
                                4,
                                uint8_t(((FParams.GifAction & 7) << 2) | (FParams.GifFlagTranspColor ? 1 : 0)),
                                uint8_t(FParams.GifDelayTime),
                                uint8_t(FParams.GifDelayTime >> 8),
                                uint8_t(FAlpha ? FColors : IndexOfColor(FParams.GifTranspColor)),
                                0};
    Put(Control, sizeof Control);

    // Image descriptor, no local table.
    PutByte(gif::ImageSeparator);
    PutWord(FParams.GifXPos);
    PutWord(FParams.GifYPos);
    PutWord(Width);
    PutWord(Height);
    PutByte(FParams.GifInterlaced ? gif::InterlaceFlag : 0);

    IEProgressReport(FProgress, 70);
    if (CheckWrites())
        return;

    TGifLzwCompressProc Compress = FParams.GifLzwCompress ? FParams.GifLzwCompress : DefGifLzwCompress;
    if (Compress == nullptr) {
        IEProgressAbort(FProgress);
        return;
    }
    FQuantizer.reset();
    FOwnedWork.reset();
    TFlaggedWriteStream Data(FStream, FFailed);
    Compress(&Data, Height, Width, FParams.GifInterlaced, FIndices.data(), FDepth);
    FIndices = std::vector<uint8_t>();

    WriteComments();
    PutByte(gif::Trailer);
    CheckWrites();
    IEProgressReport(FProgress, 100);
}

}  // namespace

void GifEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    if (Stream == nullptr) {
        IEProgressAbort(Progress);
        return;
    }
    TGifWriter Writer(Stream, Bitmap, Params, Progress);
    try {
        Writer.Run();
    } catch (const std::bad_alloc&) {
        IEProgressAbort(Progress);
    }
}
