// Encoding a TIEBitmap as one PNG: the layout (colour type, depth, palette,
// transparency) chosen from the parameters and the picture, the ancillary
// chunks written before the image data, and each row built in the layout's
// samples for every pass. A library error becomes EInvalidGraphic once
// everything is released; the program's own failures met inside the library
// (memory run out, a stream whose storage fails) go on to the caller as
// they were raised.

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "codecs/png/png_library.h"
#include "codecs/png/pngfiltw.h"
#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/conversion_formulas.h"
#include "core/convert/quantizer.h"
#include "core/mask/iemask.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

constexpr const char* CreateErrorText = "Error on creating PNG";

// Longest keyword a text chunk may carry.
constexpr size_t MaxKeywordBytes = 79;

// Pixels per metre of a resolution in dots per inch (the default one for
// none), within what the chunk can hold.
png_uint_32 PixelsPerMetre(int32_t Dpi, int32_t Default)
{
    if (Dpi < 1)
        Dpi = Default;
    const double Value = double(Dpi) * 100.0 / 2.54;
    if (Value <= 0)
        return 0;
    if (Value >= double(PNG_UINT_31_MAX))
        return PNG_UINT_31_MAX;
    return png_uint_32(Round(Value));
}

// Whether libpng takes Key as a keyword: 1 to 79 bytes with at least one
// character it does not turn into a space.
bool UsableKeyword(const std::string& Key)
{
    if (Key.empty() || Key.size() > MaxKeywordBytes || Key.find('\0') != std::string::npos)
        return false;
    for (unsigned char C : Key)
        if ((C > 32 && C <= 126) || C >= 161)
            return true;
    return false;
}

class PngWriter {
public:
    PngWriter(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, bool* Abort)
        : FBitmap(Bitmap), FParams(Params), FProgress(Progress), FAbort(Abort)
    {
        PngInitRecord(FRecord, Stream, Abort, &FProgramFailure);
    }
    ~PngWriter() { Release(); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // False when the library raised.
    bool Run(TIEMask* AlphaMask);

private:
    // A guarded library call; the program's own failures met inside it (an
    // allocation of the library's, the stream) are raised here, back in
    // ordinary C++.
    template <class TBody>
    bool Guarded(TBody&& Body);

    bool Create();
    bool PrepareWorkBitmap();
    void ChooseLayout();
    bool WriteHeader();
    void CollectTexts();
    bool WriteRows();
    void BuildRow(int32_t Y, png_bytep& Row);
    void Release();

    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    bool* FAbort;

    TPngLibraryRecord FRecord;
    std::exception_ptr FProgramFailure;
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;

    // The bitmap the rows come from: the caller's, or a converted copy.
    TIEBitmap* FWork = nullptr;
    std::unique_ptr<TIEBitmap> FCopy;
    TIEMask* FMask = nullptr;  // 8-bit, the picture's size; nullptr without alpha

    int FColorType = PNG_COLOR_TYPE_RGB;
    int FDepth = 8;
    std::unique_ptr<TIEQuantizer> FQuantizer;
    // Entries of the PLTE chunk (0 without one).
    TRGB FPalette[256] = {};
    int FPaletteCount = 0;
    bool FHasBackground = false;
    png_color_16 FBackground = {};

    std::vector<std::string> FTextKeys;
    std::vector<std::string> FTextValues;
    std::vector<png_text> FTexts;
    std::vector<uint8_t> FRow;
};

bool PngWriter::Run(TIEMask* AlphaMask)
{
    if (!Create())
        return false;
    // One sample per pixel is a palette or grey: of 1, 8 or 16 bits.
    if (FParams.SamplesPerPixel == 1 && FParams.BitsPerSample != 1 && FParams.BitsPerSample != 8 &&
        FParams.BitsPerSample != 16)
        FParams.BitsPerSample = 8;
    // Transparency needs an 8-bit mask that covers the picture and is not
    // wholly opaque; 1-bit pictures have none.
    if (AlphaMask && !AlphaMask->Full && AlphaMask->GetBitsPerPixel() == 8 &&
        AlphaMask->GetWidth() >= FBitmap->GetWidth() && AlphaMask->GetHeight() >= FBitmap->GetHeight() &&
        FParams.BitsPerSample != 1)
        FMask = AlphaMask;
    if (!PrepareWorkBitmap()) {
        *FAbort = true;
        return true;
    }
    ChooseLayout();
    CollectTexts();
    if (!WriteHeader())
        return false;
    if (!WriteRows())
        return false;
    if (!*FAbort && !Guarded([&] { png_write_end(FPng, nullptr); }))
        return false;
    return true;
}

template <class TBody>
bool PngWriter::Guarded(TBody&& Body)
{
    const bool Ok = PngGuarded(FRecord, static_cast<TBody&&>(Body));
    PngRaiseProgramFailure(FRecord);
    return Ok;
}

bool PngWriter::Create()
{
    const bool Ok = Guarded([&] {
        FPng = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &FRecord, PngErrorHook, PngWarningHook, &FRecord,
                                         PngMallocHook, PngFreeHook);
        if (!FPng)
            return;
        FInfo = png_create_info_struct(FPng);
        if (!FInfo)
            return;
        png_set_write_fn(FPng, &FRecord, PngWriteHook, PngFlushHook);
    });
    return Ok && FPng && FInfo;
}

// The bitmap whose rows the layout can take: bilevel pictures as ie1g; a
// palette or grey picture as ie24RGB, ie8p, ie8g or ie16g (with
// transparency as ie24RGB only); RGB as ie24RGB. Anything else goes
// through a converted copy.
bool PngWriter::PrepareWorkBitmap()
{
    const TIEPixelFormat Format = FBitmap->GetPixelFormat();
    if (FParams.BitsPerSample == 1) {
        if (Format == ie1g) {
            FWork = FBitmap;
            return true;
        }
        TRGB Dark{}, Light{};
        FCopy = FindTwoColors(FBitmap, Dark, Light);
        if (!FCopy) {
            FCopy = std::make_unique<TIEBitmap>();
            FCopy->Assign(FBitmap);
            if (FCopy->IsEmpty() || !FCopy->SetPixelFormat(ie1g))
                return false;
        }
        FWork = FCopy.get();
        return true;
    }
    bool Keep = Format == ie24RGB;
    if (FParams.SamplesPerPixel == 1 && !FMask)
        Keep = Keep || Format == ie8p || Format == ie8g || Format == ie16g;
    if (Keep) {
        FWork = FBitmap;
        return true;
    }
    FCopy = std::make_unique<TIEBitmap>();
    FCopy->Assign(FBitmap);
    FCopy->RemoveAlphaChannel(false, 0);
    if (FCopy->IsEmpty() || !FCopy->SetPixelFormat(ie24RGB))
        return false;
    FWork = FCopy.get();
    return true;
}

// Colour type, depth, palette and background.
void PngWriter::ChooseLayout()
{
    const TRGB Back = FParams.PngBackground;
    if (FParams.BitsPerSample == 1) {
        FColorType = PNG_COLOR_TYPE_GRAY;
        FDepth = 1;
        FHasBackground = true;
        FBackground.gray = Grey8(Back) >= 128 ? 1 : 0;
        return;
    }
    if (FParams.SamplesPerPixel != 1) {
        FColorType = FMask ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        FDepth = 8;
        FHasBackground = true;
        FBackground.red = Back.r;
        FBackground.green = Back.g;
        FBackground.blue = Back.b;
        return;
    }
    if (FMask) {
        // Entry 0 is the background, transparent; the picture's colours
        // follow it.
        FColorType = PNG_COLOR_TYPE_PALETTE;
        FDepth = 8;
        FQuantizer = std::make_unique<TIEQuantizer>(FWork, FPalette + 1, 255);
        FPalette[0] = Back;
        FPaletteCount = 256;
        FHasBackground = true;
        FBackground.index = 0;
        return;
    }
    FQuantizer = std::make_unique<TIEQuantizer>(FWork, FPalette, 256);
    if (FQuantizer->IsGray()) {
        FColorType = PNG_COLOR_TYPE_GRAY;
        FDepth = FParams.BitsPerSample;
        const uint32_t Grey = Grey8(Back);
        FHasBackground = true;
        FBackground.gray = png_uint_16(FDepth == 16 ? Grey * 257u : Grey);
        return;
    }
    // A palette holds at most 256 entries of 8 bits: a colour picture asked
    // for 16 bits gets the 8-bit palette rather than a refusal.
    FColorType = PNG_COLOR_TYPE_PALETTE;
    FDepth = 8;
    FPaletteCount = 256;
    const int32_t Index = FQuantizer->ColorIndex(Back);
    // A colour the palette lacks gets no background chunk rather than some
    // other entry's colour.
    if (Index >= 0 && Index < FPaletteCount) {
        FHasBackground = true;
        FBackground.index = png_byte(Index);
    }
}

// Every usable key with its value, as many as both lists have lines.
void PngWriter::CollectTexts()
{
    const size_t Count = std::min(FParams.PngTextKeys.size(), FParams.PngTextValues.size());
    for (size_t i = 0; i < Count; ++i) {
        if (!UsableKeyword(FParams.PngTextKeys[i]))
            continue;
        FTextKeys.push_back(FParams.PngTextKeys[i]);
        FTextValues.push_back(FParams.PngTextValues[i]);
    }
    FTexts.resize(FTextKeys.size());
    for (size_t i = 0; i < FTexts.size(); ++i) {
        png_text& T = FTexts[i];
        std::memset(static_cast<void*>(&T), 0, sizeof T);
        T.compression = PNG_TEXT_COMPRESSION_NONE;
        T.key = FTextKeys[i].data();
        T.text = FTextValues[i].data();
        T.text_length = FTextValues[i].size();
    }
}

bool PngWriter::WriteHeader()
{
    png_color Plte[256];
    for (int i = 0; i < FPaletteCount; ++i)
        Plte[i] = png_color{FPalette[i].r, FPalette[i].g, FPalette[i].b};
    png_byte Transparent[1] = {0};
    const png_uint_32 Width = png_uint_32(FWork->GetWidth());
    const png_uint_32 Height = png_uint_32(FWork->GetHeight());
    const png_uint_32 ResX = PixelsPerMetre(FParams.DpiX(), DefaultDpiX);
    const png_uint_32 ResY = PixelsPerMetre(FParams.DpiY(), DefaultDpiY);
    const int Level = std::clamp(FParams.PngCompression, 0, 9);
    return Guarded([&] {
        png_set_IHDR(FPng, FInfo, Width, Height, FDepth, FColorType,
                     FParams.PngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (FPaletteCount > 0)
            png_set_PLTE(FPng, FInfo, Plte, FPaletteCount);
        if (FColorType == PNG_COLOR_TYPE_PALETTE && FMask)
            png_set_tRNS(FPng, FInfo, Transparent, 1, nullptr);
        png_set_pHYs(FPng, FInfo, ResX, ResY, PNG_RESOLUTION_METER);
        switch (FParams.PngFilter) {
        case 0:
            png_set_filter(FPng, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
            break;
        case 1:
            png_set_filter(FPng, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
            break;
        case 2:
            png_set_filter(FPng, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
            break;
        default:
            break;  // the library's adaptive choice
        }
        if (FHasBackground)
            png_set_bKGD(FPng, FInfo, &FBackground);
        png_set_compression_level(FPng, Level);
        if (!FTexts.empty())
            png_set_text(FPng, FInfo, FTexts.data(), int(FTexts.size()));
        png_write_info(FPng, FInfo);
        if (FColorType == PNG_COLOR_TYPE_RGB || FColorType == PNG_COLOR_TYPE_RGB_ALPHA)
            png_set_bgr(FPng);  // the bitmap's order
    });
}

// Row Y in the layout's samples; Row points at it (the bitmap's own row
// where it already is one).
void PngWriter::BuildRow(int32_t Y, png_bytep& Row)
{
    const int32_t Width = FWork->GetWidth();
    const TIEPixelFormat Format = FWork->GetPixelFormat();
    uint8_t* Source = FWork->GetScanline(Y);
    uint8_t* Out = FRow.data();
    Row = Out;
    const TIEQuantizer* Q = FQuantizer.get();
    const TRGB* Pixels = reinterpret_cast<const TRGB*>(Source);
    const TRGB* Entries = Format == ie8p ? FWork->GetPaletteBuffer() : nullptr;

    if (FDepth == 1 || (FColorType == PNG_COLOR_TYPE_RGB && Format == ie24RGB)) {
        Row = Source;
        return;
    }
    if (FColorType == PNG_COLOR_TYPE_RGB_ALPHA) {
        const uint8_t* Alpha = FMask->GetScanline(Y);
        for (int32_t X = 0; X < Width; ++X, Out += 4) {
            Out[0] = Pixels[X].b;
            Out[1] = Pixels[X].g;
            Out[2] = Pixels[X].r;
            Out[3] = Alpha[X];
        }
        return;
    }
    if (FColorType == PNG_COLOR_TYPE_PALETTE && FMask) {
        const uint8_t* Alpha = FMask->GetScanline(Y);
        for (int32_t X = 0; X < Width; ++X)
            Out[X] = Alpha[X] == 255 ? uint8_t(std::clamp(Q->ColorIndex(Pixels[X]), 0, 254) + 1) : 0;
        return;
    }
    if (FColorType == PNG_COLOR_TYPE_PALETTE) {
        if (Format == ie8p) {
            Row = Source;
            return;
        }
        for (int32_t X = 0; X < Width; ++X)
            Out[X] = uint8_t(std::clamp(Q->ColorIndex(Pixels[X]), 0, 255));
        return;
    }
    // Grey of 8 or 16 bits: the grey level of each pixel, on the 16-bit
    // scale every 8-bit level times 257 so that white stays white.
    for (int32_t X = 0; X < Width; ++X) {
        uint32_t Level16;
        switch (Format) {
        case ie16g:
            Level16 = reinterpret_cast<const uint16_t*>(Source)[X];
            break;
        case ie8g:
            Level16 = Source[X] * 257u;
            break;
        case ie8p:
            Level16 = Entries[Source[X]].r * 257u;
            break;
        default:
            Level16 = uint32_t(std::clamp(Q->ColorIndex(Pixels[X]), 0, 255)) * 257u;
            break;
        }
        if (FDepth == 16) {
            Out[2 * X] = uint8_t(Level16 >> 8);  // big-endian samples
            Out[2 * X + 1] = uint8_t(Level16 & 0xFF);
        } else {
            Out[X] = uint8_t(Level16 >> 8);
        }
    }
}

bool PngWriter::WriteRows()
{
    int Passes = 1;
    if (!Guarded([&] { Passes = png_set_interlace_handling(FPng); }))
        return false;
    const int32_t Width = FWork->GetWidth();
    const int32_t Height = FWork->GetHeight();
    FRow.assign(size_t(Width) * 4 + 16, 0);
    IEProgressBegin(FProgress, int64_t(Height) * Passes);
    for (int Pass = 0; Pass < Passes; ++Pass) {
        for (int32_t Y = 0; Y < Height; ++Y) {
            png_bytep Row = nullptr;
            BuildRow(Y, Row);
            if (!Guarded([&] { png_write_row(FPng, Row); }))
                return false;
            IEProgressStep(FProgress);
            if (*FAbort)
                return true;
        }
    }
    return true;
}

void PngWriter::Release()
{
    if (FPng) {
        PngGuarded(FRecord, [&] { png_destroy_write_struct(&FPng, FInfo ? &FInfo : nullptr); });
        FPng = nullptr;
        FInfo = nullptr;
    }
}

}  // namespace

void PngEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     TIEMask* AlphaMask)
{
    bool LocalAbort = false;
    bool* Abort = Progress.Aborting ? Progress.Aborting : &LocalAbort;
    if (!Stream || !Bitmap || Bitmap->IsEmpty()) {
        *Abort = true;
        return;
    }
    bool Ok = false;
    {
        PngWriter Writer(Stream, Bitmap, Params, Progress, Abort);
        Ok = Writer.Run(AlphaMask);
    }
    if (!Ok) {
        *Abort = true;
        throw EInvalidGraphic(CreateErrorText);
    }
}
