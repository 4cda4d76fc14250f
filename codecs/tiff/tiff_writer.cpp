// The TIFF writer: one little-endian page from a bitmap and its parameters,
// as a new file or linked into an existing one.

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "codecs/tiff/tiff_write_layout.h"
#include "codecs/tiff/tiffilt.h"
#include "codecs/tiff/tiff_tags.h"
#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/quantizer.h"
#include "core/metadata/ieexif_ifd_writer.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "core/params/lzw_slots.h"

namespace {

// ExtraSamples: unassociated alpha (the colours are not multiplied by it).
constexpr uint16_t UnassociatedAlpha = 2;

// ---------------------------------------------------------------------------
// Settling the page

struct TPage {
    TIEBitmap* Work = nullptr;          // the bitmap whose rows are written
    std::unique_ptr<TIEBitmap> Owned;   // Work when it is a copy
    std::unique_ptr<TIEQuantizer> Quantizer;
    TRGB Palette[256]{};
    TTiffWriteInfo Info;
    bool Ccitt = false;
};

// A copy of Source in Format; nullptr when it cannot be made.
std::unique_ptr<TIEBitmap> ConvertedCopy(TIEBitmap* Source, TIEPixelFormat Format)
{
    auto Copy = std::make_unique<TIEBitmap>();
    if (!Copy->Allocate(Source->GetWidth(), Source->GetHeight(), Format))
        return nullptr;
    Copy->ConvertPixelFormat(Source);
    return Copy;
}

bool UseCopy(TPage& Page, std::unique_ptr<TIEBitmap> Copy)
{
    if (!Copy)
        return false;
    Page.Owned = std::move(Copy);
    Page.Work = Page.Owned.get();
    return true;
}

bool IsJpeg(int32_t Compression)
{
    return Compression == 6 || Compression == 7;
}

// Decides what the page's rows and tags are, with the parameters corrected
// to it. One pixel format (the working bitmap's) and one selector decide
// both the tags and the row packing, so they always describe the same rows.
// False when a working copy cannot be made.
bool SettlePage(TPage& Page, TIEBitmap* Bitmap, TIOParamsVals& Params)
{
    Page.Work = Bitmap;
    int32_t Bits = Params.BitsPerSample;
    int32_t Samples = Params.SamplesPerPixel;
    const bool Bilevel = Bits == 1 && Samples == 1;
    TIEPixelFormat Format = Bitmap->GetPixelFormat();

    // Formats the rows know nothing of, and palette pictures (whose indexes
    // are remade against the page's own palette), go through a colour copy.
    const bool KnownFormat = Format == ie1g || Format == ie8g || Format == ie16g || Format == ie24RGB ||
                             Format == ieCMYK || Format == ieRGB48;
    if (!KnownFormat || (Format == ie8p && !Bilevel))
        if (!UseCopy(Page, ConvertedCopy(Bitmap, ie24RGB)))
            return false;

    if (!Bilevel && Page.Work->GetPixelFormat() == ie1g) {
        if (!UseCopy(Page, ConvertedCopy(Page.Work, ie24RGB)))
            return false;
    } else if (Bilevel && Page.Work->GetPixelFormat() != ie1g) {
        TRGB Dark{}, Light{};
        std::unique_ptr<TIEBitmap> Two = FindTwoColors(Page.Work, Dark, Light);
        if (!Two)
            Two = ConvertedCopy(Page.Work, ie1g);
        if (!UseCopy(Page, std::move(Two)))
            return false;
    }
    Format = Page.Work->GetPixelFormat();

    // Grey pictures keep their own depth only when the page asks for it.
    if ((Format == ie8g && !(Samples == 1 && Bits == 8)) || (Format == ie16g && !(Samples == 1 && Bits == 16)) ||
        ((Format == ieCMYK || Format == ieRGB48) && Samples == 1 && Bits != 1)) {
        if (!UseCopy(Page, ConvertedCopy(Page.Work, ie24RGB)))
            return false;
        Format = ie24RGB;
    }

    int32_t Photometric = Params.TiffPhotometric;
    int32_t Compression = Params.TiffCompression;
    if (Samples == 1 && ((Bits >= 2 && Bits <= 8) || Bits == 16)) {
        Page.Quantizer = std::make_unique<TIEQuantizer>(Page.Work, Page.Palette, std::min(1 << std::min(Bits, 8), 256));
        if (Compression != 5 && Compression != 8 && Compression != 9)
            Compression = 0;
        Photometric = Page.Quantizer->IsGray() ? 1 : 3;
        if (Photometric == 3 && Bits == 16)
            Bits = 8;
    }

    if (Photometric == 3 && Samples > 1)
        Photometric = 2;
    if (Format == ieRGB48) {
        Samples = 3;
        Bits = 16;
        Photometric = 2;
    }
    if (Bits > 8 && Samples != 1) {
        Samples = 3;
        Bits = 8;
        Photometric = 2;
    }
    if ((Photometric == 0 || Photometric == 1) && Bits == 8 && Samples == 3)
        Photometric = 2;
    if (Photometric == 2 && Bits == 1 && Samples == 1)
        Photometric = 1;
    if (Photometric == 6 && Compression != 7)
        Photometric = 2;
    if (Photometric == 2 && Samples > 3)
        Samples = 3;
    if (Format == ieRGB48) {
        Samples = 3;
        Bits = 16;
        Photometric = 2;
    }
    if (Format == ieCMYK) {
        Samples = 4;
        Bits = 8;
        Photometric = 5;
    }

    int32_t Selector = tiffSelRGB;
    switch (Photometric) {
    case 0: case 1: Selector = tiffSelBlackIsZero; break;
    case 3: Selector = tiffSelPalette; break;
    case 5: Selector = tiffSelCMYK; Samples = 4; break;
    case 7: Selector = tiffSelCIELab; break;
    default: break;
    }

    TTiffWriteInfo& Info = Page.Info;
    Info.Params = &Params;
    Info.FillOrder = Params.TiffFillOrder == 2 ? 2 : 1;
    Info.Predictor = 1;
    Info.Compression = 1;
    int32_t Written = 0;  // the TiffCompression code of what is written
    switch (Compression) {
    case 1: case 2: case 3: case 4:
        Info.Compression = Compression == 1 ? 2 : Compression == 4 ? 4 : 3;
        Info.TwoDimensional = Compression == 3;
        Page.Ccitt = true;
        Written = Compression;
        break;
    case 5:
        Info.LzwCompress = Params.TiffLzwCompress ? Params.TiffLzwCompress : DefTiffLzwCompress;
        if (Info.LzwCompress) {
            Info.Compression = 5;
            Info.Predictor = 2;
            Written = 5;
        }
        break;
    case 6: case 7: {
        Info.Compression = Compression == 6 ? 6 : 7;
        Info.JpegQuality = Params.TiffJpegQuality;
        Written = Compression;
        static const int32_t Selectors[] = {tiffSelRGB, tiffSelBlackIsZero, tiffSelYCbCr, tiffSelCMYK, tiffSelRGB};
        uint8_t Space = Params.TiffJpegColorSpace <= 4 ? Params.TiffJpegColorSpace : 2;
        // The JPEG coder writes CMYK in the inverted Adobe convention, which
        // TIFF readers take as plain ink: such a page would change colour in
        // every reader. CMYK pictures go as YCbCr instead.
        if (Space == 3)
            Space = 2;
        Selector = Selectors[Space];
        Info.JpegColorSpace = Space == 4 ? 0 : Space;
        break;
    }
    case 8:
        Info.Compression = 32773;
        Written = 8;
        break;
    case 9: case 10:
        Info.Compression = 32946;
        Written = Compression;
        break;
    default:
        break;
    }

    if (Page.Ccitt && Format != ie1g) {
        Page.Ccitt = false;
        Info.Compression = 1;
        Info.TwoDimensional = false;
        Written = 0;
    }

    // The rows and the tags follow from the working format from here on.
    if (IsJpeg(Info.Compression)) {
        // The JPEG writer codes colour rows; its colour space decides the
        // samples.
        if (Format != ie24RGB) {
            if (!UseCopy(Page, ConvertedCopy(Page.Work, ie24RGB)))
                return false;
            Format = ie24RGB;
        }
        Page.Quantizer.reset();
        Bits = 8;
        Samples = Selector == tiffSelBlackIsZero ? 1 : Selector == tiffSelCMYK ? 4 : 3;
    } else {
        switch (Format) {
        case ie1g:
            Bits = 1;
            Samples = 1;
            Selector = Page.Ccitt ? tiffSelWhiteIsZero : tiffSelBlackIsZero;
            break;
        case ie8g:
        case ie16g:
            Bits = Format == ie8g ? 8 : 16;
            Samples = 1;
            Selector = tiffSelBlackIsZero;
            break;
        case ieCMYK:
            Bits = 8;
            Samples = 4;
            Selector = tiffSelCMYK;
            break;
        case ieRGB48:
            Bits = 16;
            Samples = 3;
            Selector = tiffSelRGB;
            break;
        default:  // ie24RGB
            if ((Selector == tiffSelBlackIsZero || Selector == tiffSelPalette) && !Page.Quantizer)
                Selector = tiffSelRGB;
            if (Selector == tiffSelBlackIsZero || Selector == tiffSelPalette) {
                Samples = 1;
            } else {
                if (Selector != tiffSelCMYK && Selector != tiffSelCIELab)
                    Selector = tiffSelRGB;
                Bits = 8;
                Samples = Selector == tiffSelCMYK ? 4 : 3;
            }
            break;
        }
    }
    Info.Photometric = Selector;
    Info.BitsPerSample = Bits;
    Info.Samples = Samples;
    Info.Quantizer = Page.Quantizer.get();
    Info.JpegChromaSubsampling = 1;

    // Alpha samples: a colour page with a transparent alpha channel and a
    // compression that codes them.
    TIEBitmap* AlphaSource = Page.Work->HasAlphaChannel() ? Page.Work : Bitmap;
    if (Format == ie24RGB && Selector == tiffSelRGB && Bitmap->HasAlphaChannel() &&
        !Bitmap->GetAlphaChannel()->Full &&
        (Info.Compression == 1 || Info.Compression == 5 || Info.Compression == 32773) &&
        AlphaSource->HasAlphaChannel()) {
        Info.Alpha = true;
        Info.AlphaChannel = AlphaSource->GetAlphaChannel();
        Info.Samples = 4;
    }

    if (!(Info.Predictor == 2 && Bits == 8 && Info.Samples == 3 && Format == ie24RGB && Selector == tiffSelRGB &&
          !Bitmap->HasAlphaChannel()))
        Info.Predictor = 1;

    // The fax coders take 1 as black: the rows are inverted as they are
    // packed (no copy of the page).
    Info.InvertBilevel = Page.Ccitt;

    Params.BitsPerSample = Bits;
    Params.SamplesPerPixel = Info.Samples;
    Params.TiffCompression = uint8_t(Written);
    Params.TiffPhotometric = uint8_t(Selector);
    return true;
}

// ---------------------------------------------------------------------------
// Linking a page into an existing file

struct TLink {
    int64_t Position = 0;  // of the offset field
    uint32_t OldValue = 0;
};

bool ReadAt(TTiffOutStream& Out, int64_t Position, void* Buffer, int64_t Count)
{
    Out.Seek(Position, soFromBeginning);
    return !Out.Failed() && Out.Read(Buffer, Count) == Count;
}

uint32_t LE32(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// Walks the chain of the file at Base, choosing the link that will point at
// the new page. Returns the page count after the append, 0 when the stream
// is no little-endian TIFF or its chain cannot be trusted.
int32_t WalkForAppend(TTiffOutStream& Out, int64_t Base, int32_t PageIndex, TLink& Chosen)
{
    const int64_t Size = Out.GetSize();
    uint8_t Header[8];
    if (!ReadAt(Out, Base, Header, 8) || Header[0] != 'I' || Header[1] != 'I')
        return 0;
    TLink Link{Base + 4, LE32(Header + 4)};
    bool Found = false;
    int32_t Pages = 0;
    std::unordered_set<uint32_t> Visited;
    for (int32_t i = 0;; ++i) {
        if (!Found && (i == PageIndex || (Link.OldValue == 0 && (i < PageIndex || PageIndex < 0)))) {
            Chosen = Link;
            Found = true;
        }
        if (Link.OldValue == 0)
            break;
        // Every directory must lie inside the stream, once, within the
        // depth limit: a chain that loops or points outside is refused
        // rather than extended.
        const int64_t At = Base + int64_t(Link.OldValue);
        if (Pages >= TiffMaxIfds || !Visited.insert(Link.OldValue).second || At + 2 > Size)
            return 0;
        uint8_t CountBytes[2];
        if (!ReadAt(Out, At, CountBytes, 2))
            return 0;
        const int64_t NextField = At + 2 + 12 * int64_t(CountBytes[0] | CountBytes[1] << 8);
        uint8_t Next[4];
        if (NextField + 4 > Size || !ReadAt(Out, NextField, Next, 4))
            return 0;
        ++Pages;
        Link = TLink{NextField, LE32(Next)};
    }
    return Found ? Pages + 1 : 0;
}

// ---------------------------------------------------------------------------
// Tags

// The output seen from the page's TIFF header: position 0 is the header,
// so that offsets taken from positions count from there.
class TTiffBaseView : public TStream {
public:
    TTiffBaseView(TStream* Target, int64_t Base) : FTarget(Target), FBase(Base) {}
    int64_t Read(void* Buffer, int64_t Count) override { return FTarget->Read(Buffer, Count); }
    int64_t Write(const void* Buffer, int64_t Count) override { return FTarget->Write(Buffer, Count); }
    int64_t Seek(int64_t Offset, int Origin) override
    {
        return FTarget->Seek(Origin == soFromBeginning ? Offset + FBase : Offset, Origin) - FBase;
    }

private:
    TStream* FTarget;
    int64_t FBase;
};

// Entries made by the directory writer of the EXIF steps (their values
// written to the page's output) into the page's list.
template <typename TMake>
void AddEntriesMadeBy(TTiffSink& Sink, TTiffTagList& Tags, TMake Make)
{
    TTiffBaseView View(Sink.Out, Sink.Base);
    bool Failed = false;
    TIETiffTagList Page(&View, Failed);
    Make(Page);
    if (Failed)
        Sink.Out->Fail();
    for (const TIETiffWriteEntry& W : Page.Entries) {
        TTiffEntry E;
        E.Tag = W.Tag;
        E.Type = W.Type;
        E.Count = W.Count;
        E.Raw = {uint8_t(W.Value), uint8_t(W.Value >> 8), uint8_t(W.Value >> 16), uint8_t(W.Value >> 24)};
        Tags.push_back(E);
    }
}

void AddDescriptiveTags(TTiffSink& Sink, TTiffTagList& Tags, TIOParamsVals& Params)
{
    // The EXIF set: descriptive tags for the page, and the EXIF and GPS
    // directories written here with their pointers.
    if (Params.HasExifData) {
        AddEntriesMadeBy(Sink, Tags, [&](TIETiffTagList& Page) { TiffWriteExif(Page, Params); });
        return;
    }
    TiffAddString(Sink, Tags, tagImageDescription, Params.TiffImageDescription);
    TiffAddRational(Sink, Tags, tagXResolution, Params.DpiX());
    TiffAddRational(Sink, Tags, tagYResolution, Params.DpiY());
    TiffAddShort(Sink, Tags, tagResolutionUnit, 2);
    // A page without EXIF directory keeps the descriptive tags it was read
    // with (make, model, artist, copyright, date, software, the Windows
    // texts...), and its orientation.
    if (Params.TiffOrientation() >= 2 && Params.TiffOrientation() <= 8)
        TiffAddShort(Sink, Tags, tagOrientation, uint16_t(Params.TiffOrientation()));
    AddEntriesMadeBy(Sink, Tags, [&](TIETiffTagList& Page) { TiffWriteDescriptiveTags(Page, Params); });
}

uint16_t PhotometricTag(const TPage& Page)
{
    switch (Page.Info.Photometric) {
    case tiffSelWhiteIsZero: return 0;
    case tiffSelBlackIsZero: return 1;
    case tiffSelPalette: return 3;
    case tiffSelCMYK: return 5;
    case tiffSelYCbCr: return 6;
    case tiffSelCIELab: return 8;
    default: return 2;
    }
}

void AddLayoutTags(TTiffSink& Sink, TTiffTagList& Tags, TIEBitmap* Work, const TPage& Page, TIOParamsVals& Params)
{
    const TTiffWriteInfo& Info = Page.Info;
    TiffAddLong(Sink, Tags, tagImageWidth, uint32_t(Work->GetWidth()));
    TiffAddLong(Sink, Tags, tagImageLength, uint32_t(Work->GetHeight()));
    std::vector<uint16_t> Bits(size_t(Info.Samples), uint16_t(Info.BitsPerSample));
    TiffAddShorts(Sink, Tags, tagBitsPerSample, Bits.data(), int32_t(Bits.size()));
    TiffAddShort(Sink, Tags, tagCompression, uint16_t(Info.Compression));
    TiffAddShort(Sink, Tags, tagPhotometric, PhotometricTag(Page));
    TiffAddString(Sink, Tags, tagDocumentName, Params.TiffDocumentName);
    if (Page.Ccitt) {
        TiffAddShort(Sink, Tags, tagFillOrder, uint16_t(Info.FillOrder));
        TiffAddShort(Sink, Tags, tagCleanFaxData, 0);
    }
    if (Info.Samples > 1 || Page.Ccitt)
        TiffAddShort(Sink, Tags, tagPlanarConfiguration, 1);
    if (Info.Photometric == tiffSelCMYK)
        TiffAddShort(Sink, Tags, tagInkSet, 1);
    if (Info.Photometric == tiffSelYCbCr && Info.Compression == 7) {
        uint16_t Sub[2];
        TiffJpegSubsampling(Info.JpegChromaSubsampling, Sub[0], Sub[1]);
        TiffAddShorts(Sink, Tags, tagYCbCrSubsampling, Sub, 2);
    }
}

void AddPageTags(TTiffSink& Sink, TTiffTagList& Tags, const TPage& Page, TIOParamsVals& Params)
{
    const TTiffWriteInfo& Info = Page.Info;
    TiffAddShort(Sink, Tags, tagSamplesPerPixel, uint16_t(Info.Samples));
    if (Info.Alpha)
        TiffAddShort(Sink, Tags, tagExtraSamples, UnassociatedAlpha);
    if (Info.Predictor == 2)
        TiffAddShort(Sink, Tags, tagPredictor, 2);
    TiffAddString(Sink, Tags, tagPageName, Params.TiffPageName);
    if (Params.TiffXPos != 0)
        TiffAddRational(Sink, Tags, tagXPosition, Params.TiffXPos);
    if (Params.TiffYPos != 0)
        TiffAddRational(Sink, Tags, tagYPosition, Params.TiffYPos);
    // Each fax option tag only where its compression defines it: readers
    // take the other as an unknown tag.
    if (Info.Compression == 3)
        TiffAddLong(Sink, Tags, tagT4Options, Info.TwoDimensional ? 1 : 0);
    if (Info.Compression == 4)
        TiffAddLong(Sink, Tags, tagT6Options, 0);
    TiffAddLong(Sink, Tags, tagNewSubfileType, 0);
    if (Params.TiffPageNumber >= 0 || Params.TiffPageCount >= 0) {
        const uint16_t Numbers[2] = {uint16_t(std::clamp(Params.TiffPageNumber, 0, 65535)),
                                     uint16_t(std::clamp(Params.TiffPageCount, 0, 65535))};
        TiffAddShorts(Sink, Tags, tagPageNumber, Numbers, 2);
    }
    if (Params.IptcInfo.Count() > 0) {
        void* Block = nullptr;
        int32_t Length = 0;
        Params.IptcInfo.SaveToBuffer(Block, Length, false);
        if (Block && Length > 0)
            TiffAddBlock(Sink, Tags, tagIptc, tiffLong, Block, Length);
        std::free(Block);
    }
    if (!Params.XmpInfo.empty())
        TiffAddBlock(Sink, Tags, tagXmp, tiffByte, Params.XmpInfo.data(), int64_t(Params.XmpInfo.size()));
    if (Params.ImagingAnnot) {
        const std::vector<uint8_t> Annotations = Params.ImagingAnnot->SaveToBytes();
        if (!Annotations.empty())
            TiffAddBlock(Sink, Tags, tagImagingAnnotations, tiffByte, Annotations.data(),
                         int64_t(Annotations.size()));
    }
    if (Params.InputIccProfile && !Params.InputIccProfile->Applied && Params.InputIccProfile->RawLength() > 0)
        TiffAddBlock(Sink, Tags, tagIccProfile, tiffUndefined, Params.InputIccProfile->RawProfile(),
                     Params.InputIccProfile->RawLength());
    if (Info.Photometric == tiffSelPalette) {
        // Exactly 2^bits entries; those the quantizer did not fill are black.
        const int32_t N = 1 << Info.BitsPerSample;
        std::vector<uint16_t> Map(size_t(N) * 3, 0);
        for (int32_t i = 0; i < N && i < 256; ++i) {
            Map[size_t(i)] = uint16_t(Page.Palette[i].r * 257);
            Map[size_t(N + i)] = uint16_t(Page.Palette[i].g * 257);
            Map[size_t(2 * N + i)] = uint16_t(Page.Palette[i].b * 257);
        }
        TiffAddShorts(Sink, Tags, tagColorMap, Map.data(), int32_t(Map.size()));
    }
}

void WriteHeader(TTiffSink& Sink, uint32_t FirstIfd)
{
    const uint8_t Order[2] = {'I', 'I'};
    Sink.Write(Order, 2);
    Sink.WriteU16(42);
    Sink.WriteU32(FirstIfd);
}

}  // namespace

int32_t TiffEncodeStream(TStream* Stream, bool Append, TIEBitmap* Bitmap, TIOParamsVals& Params,
                         TIEProgressRecord& Progress)
{
    TTiffOutStream Out(Stream);
    TTiffSink Sink{&Out, Out.Position()};
    auto Fail = [&] { IEProgressAbort(Progress); };
    if (Bitmap && Bitmap->IsEmpty()) {
        Fail();
        return Append ? 0 : 1;
    }

    int32_t Result = 1;
    TLink Link;
    if (Append) {
        Result = WalkForAppend(Out, Sink.Base, Params.TiffImageIndex, Link);
        if (Result == 0 || Out.Failed()) {
            Fail();
            return 0;
        }
        Out.Seek(0, soFromEnd);
    } else {
        WriteHeader(Sink, 0);  // completed once the page stands
    }

    TTiffTagList Tags;
    AddDescriptiveTags(Sink, Tags, Params);
    if (Bitmap) {
        TPage Page;
        if (!SettlePage(Page, Bitmap, Params)) {
            Fail();
            return Result;
        }
        TIEBitmap* Work = Page.Work;
        TAccessModeScope ReadOnly(Work, ieaRead);
        AddLayoutTags(Sink, Tags, Work, Page, Params);
        if (Page.Info.Compression == 6)
            TiffWriteOldJpeg(Sink, Work, Tags, Progress, Page.Info);
        else
            TiffWriteStrips(Sink, Work, Tags, Progress, Page.Info);
        if (Out.Failed() || IEProgressAborting(Progress)) {
            Out.Flush();
            Fail();
            return Result;
        }
        AddPageTags(Sink, Tags, Page, Params);
    }
    if (Out.Failed() || IEProgressAborting(Progress)) {
        Out.Flush();
        Fail();
        return Result;
    }

    const uint32_t Ifd = TiffWriteIfd(Sink, Tags, Append ? Link.OldValue : 0);
    if (Out.Failed()) {
        Out.Flush();
        Fail();
        return Result;
    }
    const int64_t End = Out.Position();
    if (Append) {
        Out.Seek(Link.Position, soFromBeginning);
        Sink.WriteU32(Ifd);
    } else {
        Out.Seek(Sink.Base, soFromBeginning);
        WriteHeader(Sink, Ifd);
    }
    Out.Seek(End, soFromBeginning);
    if (!Out.Flush())
        Fail();
    return Result;
}
