/*
 * Turns a request for format pages into the pages to show, holds the parameter values being edited
 * apart from the caller's parameters, and feeds them either to a trial save or back into the
 * parameters. LoadPreviewsCopy fills the working copy, the list functions translate between list
 * indexes and stored values, and one shared routine puts a page's values into a parameter object
 * for both the trial and the write-back. The index functions work only as long as the order of the
 * lists matches the order of the values. The only data kept between calls is the constant tables,
 * so the results depend on the arguments and the registered file formats.
 */
#include "dialogs/previews/previews_model.h"

#include <algorithm>
#include <cstdlib>

#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"

namespace {

// TIFF compression values by list index, without and with "LZW".
constexpr uint8_t TiffValuesWithoutLzw[] = {0, 1, 2, 3, 4, 7, 8, 9};
// The position in these arrays must match the caption order in TiffCompressionItems. The extra 5
// moves the later values one place on: 7 is at index 5 without it and at index 6 with it.
constexpr uint8_t TiffValuesWithLzw[] = {0, 1, 2, 3, 4, 5, 7, 8, 9};

// One line of a colour list: the caption and the samples per pixel and bits per sample it stands
// for.
struct TColorEntry {
    const char* Text;
    int32_t Samples, Bits;
};

// The position of an entry is the list index that PreviewsColorIndex returns as a literal number,
// so inserting or moving an entry means changing that function too. The lists are static, which
// keeps the returned reference valid after the call.
const std::vector<TColorEntry>& ColorEntries(TPreviewsPage Page)
{
    static const std::vector<TColorEntry> Tiff1 = {
        {"B/W", 1, 1}, {"16", 1, 4}, {"256", 1, 8}, {"65536", 1, 16}, {"16M", 3, 8}};
    static const std::vector<TColorEntry> Tiff2 = {{"2", 1, 1}, {"16", 1, 4}, {"256", 1, 8}, {"16777216", 3, 8}};
    static const std::vector<TColorEntry> Bmp = {
        {"B/W", 1, 1}, {"16", 1, 4}, {"256", 1, 8}, {"16M", 3, 8}, {"16M (32bit)", 3, 8}};
    static const std::vector<TColorEntry> Pcx = {{"B/W", 1, 1}, {"16", 1, 4}, {"256", 1, 8}, {"16M", 3, 8}};
    static const std::vector<TColorEntry> PngTga = {{"B/W", 1, 1}, {"256", 1, 8}, {"16M", 3, 8}};
    static const std::vector<TColorEntry> Gif = {{"B/W", 1, 1}, {"4", 1, 2},  {"8", 1, 3},   {"16", 1, 4},
                                                 {"32", 1, 5},  {"64", 1, 6}, {"128", 1, 7}, {"256", 1, 8}};
    static const std::vector<TColorEntry> None;
    switch (Page) {
    case ppTIFF1:
        return Tiff1;
    case ppTIFF2:
        return Tiff2;
    case ppBMP:
        return Bmp;
    case ppPCX:
        return Pcx;
    case ppPNG:
    case ppTGA:
        return PngTga;
    case ppGIF1:
    case ppGIF2:
        return Gif;
    default:
        return None;
    }
}

}  // namespace

// The format's bit is added to the request and the automatic bit stays set, so explicitly
// requested pages are kept. A request of 2 with ioGIF becomes 2 | 16 = 18 and Any is true; with a
// type that has no case it stays 2 and Any is false.
uint16_t SelectPreviewsPages(uint16_t Pages, int32_t FileType, bool& Any)
{
    if (Pages & PreviewsAuto) {
        switch (FileType) {
        case ioTIFF:
            Pages |= PreviewsTIFF;
            break;
        case ioGIF:
            Pages |= PreviewsGIF;
            break;
        case ioJPEG:
            Pages |= PreviewsJPEG;
            break;
        case ioPCX:
            Pages |= PreviewsPCX;
            break;
        case ioBMP:
            Pages |= PreviewsBMP;
            break;
        case ioPNG:
            Pages |= PreviewsPNG;
            break;
        case ioTGA:
            Pages |= PreviewsTGA;
            break;
        // Both JPEG 2000 types share one page.
        case ioJP2:
        case ioJ2K:
            Pages |= PreviewsJ2K;
            break;
        default:
            break;
        }
    }
    // Nothing but the automatic bit (or nothing at all): no page to show.
    Any = (Pages & ~PreviewsAuto) != 0;
    return Pages;
}

uint16_t PreviewsPageBit(TPreviewsPage Page)
{
    switch (Page) {
    case ppJPEG1:
    case ppJPEG2:
        return PreviewsJPEG;
    case ppTIFF1:
    case ppTIFF2:
        return PreviewsTIFF;
    case ppGIF1:
    case ppGIF2:
        return PreviewsGIF;
    case ppBMP:
        return PreviewsBMP;
    case ppPCX:
        return PreviewsPCX;
    case ppPNG:
        return PreviewsPNG;
    case ppTGA:
        return PreviewsTGA;
    default:
        return PreviewsJ2K;
    }
}

// A page must first be requested, by its own bit or by the bit for every page. For JPEG, TIFF and
// GIF, Simplified then picks exactly one of the two pages, so both are never shown together.
bool PreviewsPageShown(TPreviewsPage Page, uint16_t Pages, bool Simplified)
{
    if (!(Pages & PreviewsAll) && !(Pages & PreviewsPageBit(Page)))
        return false;
    switch (Page) {
    case ppJPEG1:
    case ppTIFF1:
    case ppGIF1:
        return !Simplified;
    case ppJPEG2:
    case ppTIFF2:
    case ppGIF2:
        return Simplified;
    default:
        return true;
    }
}

// The format's DialogPage is a mask compared with the page bits. An unregistered type gives 0,
// which matches nothing, so the first shown page wins. With every page requested and Simplified
// set, that is ppJPEG2, as ppJPEG1 is skipped. If no page is shown at all, First stays -1 and the
// result is page 0.
TPreviewsPage PreviewsStartPage(uint16_t Pages, bool Simplified, int32_t FileType)
{
    const TIEFileFormatInfo* Info = FindFileFormat(FileType);
    const uint16_t Wanted = Info ? Info->DialogPage : 0;
    int32_t Found = -1, First = -1;
    for (int32_t P = 0; P < PreviewsPageCount; ++P) {
        const auto Page = TPreviewsPage(P);
        if (!PreviewsPageShown(Page, Pages, Simplified))
            continue;
        if (First < 0)
            First = P;
        // There is no break here, so a later match replaces an earlier one.
        if (Wanted & PreviewsPageBit(Page))
            Found = P;
    }
    return TPreviewsPage(Found >= 0 ? Found : std::max(First, 0));
}

// Both pages of a format give the same type, which UpdatePreview relies on to show one size on the
// full and the simplified page.
int32_t PreviewsPageFileType(TPreviewsPage Page)
{
    switch (Page) {
    case ppJPEG1:
    case ppJPEG2:
        return ioJPEG;
    case ppTIFF1:
    case ppTIFF2:
        return ioTIFF;
    case ppGIF1:
    case ppGIF2:
        return ioGIF;
    case ppBMP:
        return ioBMP;
    case ppPCX:
        return ioPCX;
    case ppPNG:
        return ioPNG;
    case ppTGA:
        return ioTGA;
    default:
        return ioJ2K;
    }
}

// The samples and bits of the parameters are copied into separate fields for TIFF, for GIF and for
// the remaining formats, so a colour choice on a TIFF page does not change the one on the PNG
// page. BMP, PCX, PNG and TGA share one pair.
TPreviewsCopy LoadPreviewsCopy(const TIOParamsVals& P)
{
    TPreviewsCopy C;
    C.JpegQuality = P.JpegQuality;
    C.JpegColorSpace = P.JpegColorSpace;
    C.JpegDctMethod = P.JpegDctMethod;
    C.JpegSmooth = P.JpegSmooth;
    C.JpegOptimalHuffman = P.JpegOptimalHuffman;
    C.JpegProgressive = P.JpegProgressive;
    C.TiffCompression = P.TiffCompression;
    C.TiffPhotometric = P.TiffPhotometric;
    C.TiffImageIndex = P.TiffImageIndex;
    C.TiffXPos = P.TiffXPos;
    C.TiffYPos = P.TiffYPos;
    C.TiffPageNumber = P.TiffPageNumber;
    C.TiffPageCount = P.TiffPageCount;
    C.TiffDocumentName = P.TiffDocumentName;
    C.TiffImageDescription = P.TiffImageDescription;
    C.TiffPageName = P.TiffPageName;
    C.TiffSamples = P.SamplesPerPixel;
    C.TiffBits = P.BitsPerSample;
    C.TiffLzwCompress = P.TiffLzwCompress;
    C.GifImageIndex = P.GifImageIndex;
    C.GifXPos = P.GifXPos;
    C.GifYPos = P.GifYPos;
    C.GifDelayTime = P.GifDelayTime;
    // The GIF list has entries for 1 to 8 bits only, so 16 bits per sample becomes 8.
    C.GifBits = std::clamp(P.BitsPerSample, 1, 8);
    C.GifFlagTranspColor = P.GifFlagTranspColor;
    C.GifInterlaced = P.GifInterlaced;
    C.GifTranspColor = P.GifTranspColor;
    C.GifBackground = P.GifBackground;
    C.GifLzwCompress = P.GifLzwCompress;
    C.BmpCompression = P.BmpCompression;
    C.PcxCompression = P.PcxCompression;
    C.Samples = P.SamplesPerPixel;
    C.Bits = P.BitsPerSample;
    C.PngInterlaced = P.PngInterlaced;
    C.PngFilter = P.PngFilter;
    C.PngCompression = P.PngCompression;
    C.PngBackground = P.PngBackground;
    C.TgaKeyColor = P.TgaKeyColor;
    C.TgaCompressed = P.TgaCompressed;
    C.TgaJobName = P.TgaJobName;
    C.TgaImageId = P.TgaImageId;
    C.J2kRate = P.J2kRate;
    C.J2kColorSpace = P.J2kColorSpace;
    return C;
}

std::vector<std::string> TiffCompressionItems(bool LzwListed)
{
    std::vector<std::string> Items = {"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D", "G4FAX"};
    if (LzwListed)
        Items.push_back("LZW");
    Items.insert(Items.end(), {"JPEG", "PACKBITS", "ZIP"});
    return Items;
}

// Without the test for 5, a stored LZW value with no compressor set would be looked up in the
// shorter array, land on index 0 and be written back as uncompressed. The same answer has to be
// passed to the item, index and value functions, or the indexes after G4FAX no longer agree.
bool TiffLzwListed(const TPreviewsCopy& Copy)
{
    return Copy.TiffLzwCompress != nullptr || Copy.TiffCompression == 5;
}

// Inverse of TiffCompressionValue for listed values. A value that is not listed, such as 6, gives
// index 0.
int32_t TiffCompressionIndex(uint8_t Value, bool LzwListed)
{
    const uint8_t* Values = LzwListed ? TiffValuesWithLzw : TiffValuesWithoutLzw;
    const int32_t Count = LzwListed ? 9 : 8;
    for (int32_t I = 0; I < Count; ++I)
        if (Values[I] == Value)
            return I;
    return 0;
}

uint8_t TiffCompressionValue(int32_t Index, bool LzwListed)
{
    const int32_t Count = LzwListed ? 9 : 8;
    // An index of -1 or one past the end gives 0, the uncompressed value, and never reads outside
    // the arrays.
    if (Index < 0 || Index >= Count)
        return 0;
    return LzwListed ? TiffValuesWithLzw[Index] : TiffValuesWithoutLzw[Index];
}

std::vector<std::string> PreviewsColorItems(TPreviewsPage Page)
{
    std::vector<std::string> Items;
    for (const TColorEntry& E : ColorEntries(Page))
        Items.emplace_back(E.Text);
    return Items;
}

std::pair<int32_t, int32_t> PreviewsColorValue(TPreviewsPage Page, int32_t Index)
{
    const auto& Entries = ColorEntries(Page);
    // An index outside the list, and any index on a page without a colour list, gives three
    // samples of 8 bits.
    if (Index < 0 || Index >= int32_t(Entries.size()))
        return {3, 8};
    return {Entries[size_t(Index)].Samples, Entries[size_t(Index)].Bits};
}

// Depths between two entries go to the next larger one: one sample of 2 bits shows as "16" on a
// TIFF page. Any sample count other than 1 counts as true colour.
int32_t PreviewsColorIndex(TPreviewsPage Page, int32_t Samples, int32_t Bits)
{
    switch (Page) {
    case ppTIFF1:
    case ppTIFF2: {
        const bool Full = Page == ppTIFF1;
        // The full page lists "65536" before "16M", which puts true colour at 4 there and at 3 on
        // the simplified page.
        const int32_t TrueColor = Full ? 4 : 3;
        if (Samples != 1)
            return TrueColor;
        if (Bits == 1)
            return 0;
        if (Bits <= 4)
            return 1;
        if (Bits <= 8)
            return 2;
        // One sample of more than 8 bits has its own entry only on the full page; the simplified
        // page shows "256" instead.
        return Full ? 3 : 2;
    }
    case ppBMP:
    case ppPCX:
        if (Samples == 1)
            return Bits == 1 ? 0 : Bits <= 4 ? 1 : 2;
        return 3;
    case ppPNG:
    case ppTGA:
        // These pages have no 16-colour entry, so 4 bits shows as "256".
        if (Samples == 1)
            return Bits == 1 ? 0 : 1;
        return 2;
    case ppGIF1:
    case ppGIF2:
        // The GIF list has one entry per bit depth, so 4 bits is index 3, "16".
        return std::clamp(Bits, 1, 8) - 1;
    default:
        return 0;
    }
}

// The whole text has to be a decimal number, with spaces allowed around it: " 12 " gives 12, while
// "12px" and an empty text give Fallback.
int32_t PreviewsNumber(const std::string& Text, int32_t Fallback)
{
    const char* Begin = Text.c_str();
    while (*Begin == ' ')
        ++Begin;
    char* End = nullptr;
    const long Value = std::strtol(Begin, &End, 10);
    // strtol leaves End at the start when it finds no digits, which tells an unreadable text from
    // a real 0.
    if (End == Begin)
        return Fallback;
    while (*End == ' ')
        ++End;
    if (*End != '\0' || Value < INT32_MIN || Value > INT32_MAX)
        return Fallback;
    return int32_t(Value);
}

namespace {

// The values of a page that a trial and the written parameters share.
void StorePageValues(TPreviewsPage Page, const TPreviewsCopy& C, TIOParamsVals& P)
{
    // The image index and the LZW compressors are left out on purpose of sharing:
    // SavePreviewsTrial adds the compressors and WritePreviewsCopy the image index.
    switch (Page) {
    case ppJPEG1:
    case ppJPEG2:
        P.JpegQuality = C.JpegQuality;
        P.JpegColorSpace = C.JpegColorSpace;
        P.JpegDctMethod = C.JpegDctMethod;
        P.JpegOptimalHuffman = C.JpegOptimalHuffman;
        P.JpegSmooth = C.JpegSmooth;
        P.JpegProgressive = C.JpegProgressive;
        break;
    case ppJ2K:
        P.J2kRate = C.J2kRate;
        P.J2kColorSpace = C.J2kColorSpace;
        // Only the bits are set here, because the two callers choose the sample count differently.
        P.BitsPerSample = 8;
        break;
    case ppTIFF1:
    case ppTIFF2:
        P.TiffCompression = C.TiffCompression;
        P.TiffPhotometric = C.TiffPhotometric;
        P.SamplesPerPixel = C.TiffSamples;
        P.BitsPerSample = C.TiffBits;
        // The texts and positions are tags of the file: a trial's size
        // counts them too.
        P.TiffXPos = C.TiffXPos;
        P.TiffYPos = C.TiffYPos;
        P.TiffDocumentName = C.TiffDocumentName;
        P.TiffImageDescription = C.TiffImageDescription;
        P.TiffPageName = C.TiffPageName;
        P.TiffPageNumber = C.TiffPageNumber;
        P.TiffPageCount = C.TiffPageCount;
        break;
    case ppGIF1:
    case ppGIF2:
        P.BitsPerSample = C.GifBits;
        P.SamplesPerPixel = 1;
        P.GifInterlaced = C.GifInterlaced;
        P.GifXPos = C.GifXPos;
        P.GifYPos = C.GifYPos;
        P.GifDelayTime = C.GifDelayTime;
        P.GifFlagTranspColor = C.GifFlagTranspColor;
        P.GifTranspColor = C.GifTranspColor;
        P.GifBackground = C.GifBackground;
        break;
    case ppBMP:
        P.BmpCompression = C.BmpCompression;
        P.SamplesPerPixel = C.Samples;
        P.BitsPerSample = C.Bits;
        break;
    case ppPCX:
        P.PcxCompression = C.PcxCompression;
        P.SamplesPerPixel = C.Samples;
        P.BitsPerSample = C.Bits;
        break;
    case ppPNG:
        P.SamplesPerPixel = C.Samples;
        P.BitsPerSample = C.Bits;
        P.PngInterlaced = C.PngInterlaced;
        P.PngFilter = C.PngFilter;
        P.PngCompression = C.PngCompression;
        P.PngBackground = C.PngBackground;
        break;
    case ppTGA:
        P.SamplesPerPixel = C.Samples;
        P.BitsPerSample = C.Bits;
        P.TgaCompressed = C.TgaCompressed;
        P.TgaKeyColor = C.TgaKeyColor;
        P.TgaJobName = C.TgaJobName;
        P.TgaImageId = C.TgaImageId;
        break;
    default:
        break;
    }
}

}  // namespace

// The values go in before the writer runs, since it works from the same parameter object. IO's
// parameters stay changed afterwards, so UpdatePreview passes an object made for the trial and
// later copies its parameters to the result view. The stream is not rewound; a caller that reads
// it back has to do that.
void SavePreviewsTrial(TPreviewsPage Page, const TPreviewsCopy& C, TVevuzIzIO& IO, TStream& Stream)
{
    TIOParamsVals& P = *IO.Params;
    StorePageValues(Page, C, P);
    switch (Page) {
    case ppJPEG1:
    case ppJPEG2:
        IO.SaveJpegToStream(&Stream);
        break;
    case ppJ2K:
        // The trial is always coded from three samples.
        P.SamplesPerPixel = 3;
        IO.SaveJ2kToStream(&Stream);
        break;
    case ppTIFF1:
    case ppTIFF2:
        P.TiffLzwCompress = C.TiffLzwCompress;
        IO.SaveTiffToStream(&Stream);
        break;
    case ppGIF1:
    case ppGIF2:
        P.GifLzwCompress = C.GifLzwCompress;
        IO.SaveGifToStream(&Stream);
        break;
    case ppBMP:
        IO.SaveBmpToStream(&Stream);
        break;
    case ppPCX:
        IO.SavePcxToStream(&Stream);
        break;
    case ppPNG:
        IO.SavePngToStream(&Stream);
        break;
    case ppTGA:
        IO.SaveTgaToStream(&Stream);
        break;
    default:
        break;
    }
}

// The file type follows the page, not the type the parameters came with: parameters loaded from a
// GIF and written from the PNG page become ioPNG. Values belonging to other formats' pages are not
// stored.
void WritePreviewsCopy(TPreviewsPage Page, const TPreviewsCopy& C, TIOParamsVals& P)
{
    P.FileType = PreviewsPageFileType(Page);
    StorePageValues(Page, C, P);
    switch (Page) {
    case ppTIFF1:
    case ppTIFF2:
        P.SetImageIndex(C.TiffImageIndex);
        break;
    case ppGIF1:
    case ppGIF2:
        P.SetImageIndex(C.GifImageIndex);
        break;
    case ppJ2K:
        // Grey is one sample; RGB and YCbCr three.
        P.SamplesPerPixel = C.J2kColorSpace == 0 ? 1 : 3;
        break;
    default:
        break;
    }
}
