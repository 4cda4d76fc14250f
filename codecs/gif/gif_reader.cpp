// GIF reading: one pass over the blocks of the file; the wanted frame is
// decoded, every other frame skipped, and every frame counted.

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "codecs/gif/gif_layout.h"
#include "codecs/gif/giffilter.h"
#include "core/bitmap/alpha_rows.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/mask/iemask.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "core/params/lzw_slots.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

using TPalette = std::array<TRGB, gif::MaxPalette>;

// A code of w bits delivers fewer pixels than the 2^w codes its width
// allows, so no code gives more than 4096 / 12 pixels per bit: data of N
// bytes cannot describe more than N x 8 x 4096 / 12 pixels.
constexpr int64_t MaxPixelsPerDataByte = 8 * 4096 / 12 + 1;

bool ReadByte(TStream* Stream, uint8_t& Value)
{
    return Stream->Read(&Value, 1) == 1;
}

// Passes over data sub-blocks up to their 0 terminator. False when the
// stream ends first (the position is then at the end).
bool SkipSubBlocks(TStream* Stream)
{
    for (;;) {
        uint8_t Length = 0;
        if (!ReadByte(Stream, Length))
            return false;
        if (Length == 0)
            return true;
        const int64_t Remaining = IEStreamRemaining(Stream);
        if (Remaining < Length) {
            Stream->Seek(0, soFromEnd);
            return false;
        }
        Stream->Seek(Length, soFromCurrent);
    }
}

// Reads a colour table of Entries entries into Palette, turned to blue,
// green, red. False when the stream ends first.
bool ReadColorTable(TStream* Stream, int32_t Entries, TPalette& Palette)
{
    uint8_t Raw[gif::MaxPalette * 3];
    if (!IEReadChecked(Stream, Raw, int64_t(Entries) * 3))
        return false;
    for (int32_t i = 0; i < Entries; ++i)
        Palette[size_t(i)] = TRGB{Raw[i * 3 + 2], Raw[i * 3 + 1], Raw[i * 3]};
    return true;
}

struct TGraphicControl {
    uint8_t Packed = 0;
    int32_t Delay = 0;
    uint8_t TransparentIndex = 0;
};

// The graphic control extension after its label: a block whose first four
// bytes hold the fields (a shorter block leaves the rest 0), then whatever
// sub-blocks follow up to the terminator.
void ReadGraphicControl(TStream* Stream, TGraphicControl& Control)
{
    uint8_t Size = 0;
    if (!ReadByte(Stream, Size) || Size == 0)
        return;
    uint8_t Block[255] = {};
    const int64_t Got = Stream->Read(Block, Size);
    Control = TGraphicControl{};
    Control.Packed = Block[0];
    Control.Delay = gif::Word(Block + 1);
    Control.TransparentIndex = Block[3];
    if (Got == Size)
        SkipSubBlocks(Stream);
}

// Comment sub-blocks, each a line of its own.
void ReadComments(TStream* Stream, TIOParamsVals& Params)
{
    for (;;) {
        uint8_t Length = 0;
        if (!ReadByte(Stream, Length) || Length == 0)
            return;
        char Text[255];
        const int64_t Got = Stream->Read(Text, Length);
        if (Got > 0)
            Params.GifComments.emplace_back(Text, size_t(Got));
        if (Got != Length)
            return;
    }
}

// True when the frame data at the position (code size byte, sub-blocks)
// end with their terminator inside the stream. The position is put back.
bool FrameDataComplete(TStream* Stream)
{
    const int64_t Start = Stream->GetPosition();
    uint8_t CodeSize = 0;
    const bool Complete = ReadByte(Stream, CodeSize) && SkipSubBlocks(Stream);
    Stream->SetPosition(Start);
    return Complete;
}

class TGifReader {
public:
    TGifReader(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
               bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress), FParamsOnly(ParamsOnly),
          FAlphaMask(AlphaMask), FIgnoreAlpha(IgnoreAlpha)
    {
    }

    int32_t Run();

private:
    bool Aborted() const { return IEProgressAborting(FProgress); }
    void Abort() { IEProgressAbort(FProgress); }

    bool ReadHeader();
    // The image descriptor after its separator; false when it was cut short.
    bool ReadFrame(bool Wanted);
    // Decodes the wanted frame's data into indices; false when the read must end.
    bool DecodeWanted(const uint8_t* Descriptor, const TPalette& Palette, int32_t TableBits);

    TStream* FStream;
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    bool FParamsOnly;
    std::unique_ptr<TIEMask>& FAlphaMask;
    bool FIgnoreAlpha;

    TPalette FGlobal{};
    bool FHasGlobal = false;
    uint8_t FScreenPacked = 0;
    TGraphicControl FControl;
    int32_t FWanted = 0;
    int32_t FCounter = 0;
};

bool TGifReader::ReadHeader()
{
    uint8_t Header[gif::HeaderSize];
    const int64_t Got = FStream->Read(Header, gif::HeaderSize);
    if (Got < 3 || std::memcmp(Header, "GIF", 3) != 0 || Got < gif::HeaderSize) {
        Abort();
        return false;
    }
    FParams.GifVersion.assign(reinterpret_cast<const char*>(Header), 6);
    FParams.GifWinWidth = gif::Word(Header + 6);
    FParams.GifWinHeight = gif::Word(Header + 8);
    FScreenPacked = Header[10];
    FParams.GifRatio = Header[12];
    FParams.SetDpiX(DefaultDpiX);
    FParams.SetDpiY(DefaultDpiY);
    FParams.SamplesPerPixel = 1;
    if (FScreenPacked & gif::TableFlag) {
        if (!ReadColorTable(FStream, gif::TableEntries(FScreenPacked), FGlobal)) {
            Abort();
            return false;
        }
        FHasGlobal = true;
        FParams.GifBackground = FGlobal[Header[11]];
    }
    if (IEStreamRemaining(FStream) <= 0) {
        Abort();
        return false;
    }
    return true;
}

bool TGifReader::ReadFrame(bool Wanted)
{
    uint8_t Descriptor[gif::DescriptorSize];
    if (!IEReadChecked(FStream, Descriptor, gif::DescriptorSize))
        return false;
    const uint8_t Packed = Descriptor[8];
    TPalette Palette = FGlobal;
    int32_t TableBits = (FScreenPacked & gif::TableSizeMask) + 1;
    if (Packed & gif::TableFlag) {
        Palette.fill(TRGB{0, 0, 0});
        if (!ReadColorTable(FStream, gif::TableEntries(Packed), Palette))
            return false;
        TableBits = (Packed & gif::TableSizeMask) + 1;
    }
    if (!Wanted) {
        uint8_t CodeSize = 0;
        return ReadByte(FStream, CodeSize) && SkipSubBlocks(FStream);
    }
    return DecodeWanted(Descriptor, Palette, TableBits);
}

// Turns each row of indices the decoder completes into the bitmap's row
// (and the mask's) at once, so that the frame's indices are never held
// whole. A row is written once and never read back, which suits a bitmap
// kept in a temporary file as well as one in memory.
class TGifRowWriter : public TGifLzwRowTarget {
public:
    TGifRowWriter(TIEBitmap* Bitmap, const TPalette& Palette, int32_t Count, int32_t Width, int32_t Height,
                  TIEProgressRecord& Progress)
        : FBitmap(Bitmap), FPalette(Palette), FLargest(uint8_t(Count - 1)), FFormat(Bitmap->GetPixelFormat()),
          FWidth(Width), FHeight(Height), FProgress(Progress), FIndices(size_t(Width), 0)
    {
        // Each index's blue, green, red, an index past the table taking
        // its last colour.
        for (int32_t i = 0; i < gif::MaxPalette; ++i) {
            const TRGB C = FPalette[std::min(uint8_t(i), FLargest)];
            FBgr[size_t(i) * 3] = C.b;
            FBgr[size_t(i) * 3 + 1] = C.g;
            FBgr[size_t(i) * 3 + 2] = C.r;
        }
    }

    // The transparent index's pixels become 0 in the bitmap's alpha
    // channel, made only when the first such pixel comes.
    void WatchTransparency(uint8_t Index)
    {
        FWatch = true;
        FTransparent = Index;
    }
    // The picture has transparent pixels.
    bool AlphaMade() const { return FAlpha.Made(); }
    // Writes back the last alpha row.
    void Finish() { FAlpha.Finish(); }

    uint8_t* RowStart(int32_t) override
    {
        std::memset(FIndices.data(), 0, FIndices.size());
        return FIndices.data();
    }

    bool RowDone(int32_t Row) override
    {
        if (IEProgressAborting(FProgress))
            return false;
        Put(Row, FIndices.data());
        ++FRowsDone;
        // Progress between the 30 and 70 the reader reports around the
        // decoding; a report is also where a stop is heard.
        const int32_t Percent = 30 + int32_t(int64_t(FRowsDone) * 40 / FHeight);
        if (Percent != FLastPercent) {
            FLastPercent = Percent;
            IEProgressReport(FProgress, Percent);
        }
        return !IEProgressAborting(FProgress);
    }

    // Row Row from Width indices.
    void Put(int32_t Row, const uint8_t* Source)
    {
        uint8_t* Target = FBitmap->GetScanline(Row);
        if (FFormat == ie1g) {
            std::memset(Target, 0, size_t((FWidth + 7) / 8));
            for (int32_t x = 0; x < FWidth; ++x)
                if (Source[x] != 0)
                    Target[x >> 3] |= uint8_t(0x80 >> (x & 7));
        } else if (FFormat == ie8p) {
            for (int32_t x = 0; x < FWidth; ++x)
                Target[x] = std::min(Source[x], FLargest);
        } else {
            for (int32_t x = 0; x < FWidth; ++x)
                std::memcpy(Target + int64_t(x) * 3, &FBgr[size_t(Source[x]) * 3], 3);
        }
        if (FWatch)
            PutAlpha(Row, Source);
    }

private:
    // Rows without the transparent index are left to the channel's opaque
    // start; a row with it is written whole.
    void PutAlpha(int32_t Row, const uint8_t* Source)
    {
        const uint8_t* Found = std::find(Source, Source + FWidth, FTransparent);
        if (Found == Source + FWidth)
            return;
        uint8_t* AlphaRow = FAlpha.WriteRow(Row);
        if (AlphaRow == nullptr) {
            FWatch = false;
            return;
        }
        const int32_t First = int32_t(Found - Source);
        std::memset(AlphaRow, 255, size_t(First));
        for (int32_t x = First; x < FWidth; ++x)
            AlphaRow[x] = Source[x] == FTransparent ? 0 : 255;
    }

    TIEBitmap* FBitmap;
    const TPalette& FPalette;
    uint8_t FLargest;
    TIEPixelFormat FFormat;
    int32_t FWidth;
    int32_t FHeight;
    TIEProgressRecord& FProgress;
    std::vector<uint8_t> FIndices;
    std::array<uint8_t, gif::MaxPalette * 3> FBgr{};
    int32_t FRowsDone = 0;
    int32_t FLastPercent = 30;
    bool FWatch = false;
    uint8_t FTransparent = 0;
    TIEAlphaRows FAlpha{FBitmap};
};

bool TGifReader::DecodeWanted(const uint8_t* Descriptor, const TPalette& Palette, int32_t TableBits)
{
    IEProgressReport(FProgress, 30);
    if (Aborted())
        return false;
    const int32_t Width = gif::Word(Descriptor + 4);
    const int32_t Height = gif::Word(Descriptor + 6);
    const uint8_t Packed = Descriptor[8];
    const bool Interlaced = (Packed & gif::InterlaceFlag) != 0;

    FParams.GifTranspColor = Palette[FControl.TransparentIndex];
    FParams.GifXPos = gif::Word(Descriptor);
    FParams.GifYPos = gif::Word(Descriptor + 2);
    FParams.Width = FParams.OriginalWidth = Width;
    FParams.Height = FParams.OriginalHeight = Height;
    FParams.GifDelayTime = FControl.Delay;
    FParams.GifFlagTranspColor = (FControl.Packed & 1) != 0;
    FParams.GifInterlaced = Interlaced;
    FParams.GifAction = uint8_t((FControl.Packed >> 2) & 7);

    FParams.FreeColorMap();
    FParams.BitsPerSample = TableBits;
    const int32_t Count = 1 << TableBits;
    if (TRGB* Map = FParams.AllocColorMap(Count))
        std::copy(Palette.begin(), Palette.begin() + Count, Map);
    FParams.ColorMapCount = Count;

    if (FParamsOnly) {
        uint8_t CodeSize = 0;
        return ReadByte(FStream, CodeSize) && SkipSubBlocks(FStream) && !Aborted();
    }

    // Refused before anything is allocated: a size out of range, data that
    // cannot hold the pixels, or no decoder at all.
    TGifLzwDecompressProc Decode = FParams.GifLzwDecompress ? FParams.GifLzwDecompress : DefGifLzwDecompress;
    const int64_t Pixels = int64_t(Width) * Height;
    const int64_t Remaining = IEStreamRemaining(FStream);
    const bool Huge = Width > 65000 || Height > 65000;
    if (Decode == nullptr || IECheckedImageBytes(Width, Height, 8) < 0 ||
        (Remaining != IEUnknownRemaining &&
         (Pixels > Remaining * MaxPixelsPerDataByte || (Huge && Remaining < 2000)))) {
        Abort();
        return false;
    }
    uint8_t CodeSize = 0;
    const int64_t Start = FStream->GetPosition();
    if (!ReadByte(FStream, CodeSize) || CodeSize < 2 || CodeSize > 9) {
        FStream->SetPosition(Start);
        Abort();
        return false;
    }
    FStream->SetPosition(Start);
    const bool Complete = FrameDataComplete(FStream);

    const TRGB Black{0, 0, 0}, White{255, 255, 255};
    const bool Bilevel = TableBits == 1 && Palette[0] == Black && Palette[1] == White;
    const TIEPixelFormat Format = Bilevel ? ie1g : FParams.NativePixelFormat ? ie8p : ie24RGB;
    if (!IEAllocateChecked(FBitmap, Width, Height, Format, FProgress))
        return false;
    if (Format == ie8p) {
        for (int32_t i = 0; i < gif::MaxPalette; ++i)
            FBitmap->SetPaletteEntry(i, TRGBToPacked(i < Count ? Palette[size_t(i)] : Black));
        FBitmap->PaletteUsed = Count;
    }

    TGifRowWriter Writer(FBitmap, Palette, Count, Width, Height, FProgress);
    if (FAlphaMask)
        FAlphaMask.reset();
    if (!FIgnoreAlpha && FParams.GifFlagTranspColor)
        Writer.WatchTransparency(FControl.TransparentIndex);
    {
        // Each row is written whole: reading it in from a temporary file
        // first would be wasted.
        TAccessModeScope WriteOnly(FBitmap, ieaWrite);
        if (Decode == DefGifLzwRowDecoder.Whole && DefGifLzwRowDecoder.Rows != nullptr) {
            DefGifLzwRowDecoder.Rows(FStream, Height, Width, Interlaced, Writer);
        } else {
            // A decoder of the caller's own fills a whole frame of indices.
            std::vector<uint8_t> Indices;
            try {
                Indices.assign(size_t(Pixels), 0);
            } catch (const std::bad_alloc&) {
                RethrowProgramFailure();
                return false;
            }
            Decode(FStream, Height, Width, Interlaced, Indices.data());
            for (int32_t y = 0; y < Height && !Aborted(); ++y)
                Writer.Put(y, Indices.data() + int64_t(y) * Width);
        }
        FBitmap->UnmapAllRows();
        Writer.Finish();
    }
    if (Aborted())
        return false;
    // The decoder puts the position back on codes no encoder makes; data
    // cut short end without a terminator. Either way the rows decoded so
    // far are kept.
    const bool DataFault = FStream->GetPosition() == Start || !Complete;
    if (DataFault && FStream->GetPosition() == Start) {
        uint8_t Skip = 0;
        ReadByte(FStream, Skip);
        SkipSubBlocks(FStream);
    }
    IEProgressReport(FProgress, 70);
    if (DataFault)
        Abort();
    return !Aborted();
}

int32_t TGifReader::Run()
{
    IEProgressReport(FProgress, 0);
    if (Aborted())
        return 0;
    FWanted = FParams.GifImageIndex;
    if (!ReadHeader())
        return 0;

    while (!Aborted()) {
        uint8_t Block = gif::Trailer;
        if (!ReadByte(FStream, Block) || IEStreamRemaining(FStream) <= 0)
            Block = gif::Trailer;
        if (Block == gif::Trailer)
            break;
        if (Block == gif::ExtensionIntroducer) {
            uint8_t Label = 0;
            if (!ReadByte(FStream, Label))
                break;
            if (Label == gif::GraphicControlLabel && FCounter == FWanted)
                ReadGraphicControl(FStream, FControl);
            else if (Label == gif::CommentLabel)
                ReadComments(FStream, FParams);
            else
                SkipSubBlocks(FStream);
        } else if (Block == gif::ImageSeparator) {
            const bool Wanted = FCounter == FWanted;
            const bool Complete = ReadFrame(Wanted);
            ++FCounter;
            if (!Complete) {
                // A frame cut short: counted, and the wanted one is a fault.
                if (Wanted)
                    Abort();
                break;
            }
        }
        // Any other byte is passed over.
    }
    FParams.SetImageCount(FCounter);
    if (!Aborted())
        IEProgressReport(FProgress, 100);
    return FCounter;
}

}  // namespace

void GifDecodeStream(TStream* Stream, TIEBitmap* Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
                     TIEProgressRecord& Progress, bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask,
                     bool IgnoreAlpha)
{
    FrameCount = 0;
    if (Stream == nullptr || (Bitmap == nullptr && !ParamsOnly)) {
        IEProgressAbort(Progress);
        return;
    }
    TGifReader Reader(Stream, Bitmap, Params, Progress, ParamsOnly, AlphaMask, IgnoreAlpha);
    FrameCount = Reader.Run();
}
