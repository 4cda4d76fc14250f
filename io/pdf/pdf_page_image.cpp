#include "io/pdf/pdf_page_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/util/bit_helpers.h"
#include "io/pdf/pdf_document.h"
#include "io/pdf/rle_ascii85.h"
#include "platform/system/exceptions.h"

std::unique_ptr<uint8_t[]> PdfNewBlock(int64_t Size)
{
    if (Size < 0 || uint64_t(Size) >= SIZE_MAX / 2)
        throw EOutOfMemory();
    uint8_t* Block = new (std::nothrow) uint8_t[size_t(Size > 0 ? Size : 1)];
    if (!Block)
        throw EOutOfMemory();
    return std::unique_ptr<uint8_t[]>(Block);
}

namespace {

bool IsBilevel(TIEBitmap* Bitmap) { return Bitmap->GetPixelFormat() == ie1g; }

// Bytes of one row as the page holds it.
int64_t PageRowBytes(TIEBitmap* Bitmap)
{
    const int64_t Width = Bitmap->GetWidth();
    return IsBilevel(Bitmap) ? (Width + 7) / 8 : Width * 3;
}

// Copies row Row of the bitmap into Dest as the page holds it.
void CopyPageRow(TIEBitmap* Bitmap, int32_t Row, uint8_t* Dest, int64_t RowBytes)
{
    const uint8_t* Source = Bitmap->GetScanline(Row);
    if (IsBilevel(Bitmap))
        std::memcpy(Dest, Source, size_t(RowBytes));
    else
        CopySwapRB24(Dest, Source, Bitmap->GetWidth());
}

}  // namespace

bool PdfPageStopped(TIEProgressRecord& Progress)
{
    if (Progress.Cancel == nullptr || !Progress.Cancel->load(std::memory_order_acquire))
        return false;
    IEProgressAbort(Progress);
    return true;
}

void PdfRawRows(TIEBitmap* Bitmap, TStream* Sink, TIEProgressRecord* Progress)
{
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    const int64_t RowBytes = PageRowBytes(Bitmap);
    auto Row = PdfNewBlock(RowBytes);
    for (int32_t Y = 0; Y < Bitmap->GetHeight(); ++Y) {
        if (Progress != nullptr && PdfPageStopped(*Progress))
            return;
        CopyPageRow(Bitmap, Y, Row.get(), RowBytes);
        Sink->WriteBuffer(Row.get(), RowBytes);
    }
}

namespace {

// PackBits chooses each code from the bytes at its start and at most this
// many after it (a run or a literal is at most 128 bytes, and deciding where
// it ends reads one byte beyond).
constexpr int64_t PackBitsLookahead = 129;
// Rows are gathered into windows of about this size before they are coded.
constexpr int64_t PackBitsWindow = int64_t(1) << 18;

// Codes Window and writes to Sink the codes that start at least
// PackBitsLookahead bytes before its end: they come out as they would from
// coding the rows as one buffer. Their input is dropped from the window;
// the rest is coded again with the next rows.
void WriteSettledCodes(std::vector<uint8_t>& Window, std::vector<uint8_t>& Coded, TStream* Sink)
{
    const int64_t Length = int64_t(Window.size());
    Coded.resize(size_t(PackBitsEncodeBound(Length)));
    const int64_t CodedSize = PackBitsEncode(Window.data(), Length, Coded.data());
    int64_t In = 0, Out = 0;
    while (Out < CodedSize && In + PackBitsLookahead <= Length) {
        const uint8_t Head = Coded[size_t(Out)];
        if (Head == 128)
            break;
        const int64_t Bytes = Head < 128 ? Head + 1 : 257 - Head;  // input the code stands for
        In += Bytes;
        Out += Head < 128 ? 1 + Bytes : 2;
    }
    Sink->WriteBuffer(Coded.data(), Out);
    Window.erase(Window.begin(), Window.begin() + std::ptrdiff_t(In));
}

}  // namespace

void PdfRunLengthData(TIEBitmap* Bitmap, TStream* Sink, TIEProgressRecord* Progress)
{
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    const int64_t RowBytes = PageRowBytes(Bitmap);
    const int32_t Height = Bitmap->GetHeight();
    std::vector<uint8_t> Window, Coded;
    try {
        Window.reserve(size_t(PackBitsWindow + PackBitsLookahead + RowBytes));
        if (Progress != nullptr)
            IEProgressBegin(*Progress, Height);
        for (int32_t Y = 0; Y < Height; ++Y) {
            if (Progress != nullptr && PdfPageStopped(*Progress))
                return;
            const size_t End = Window.size();
            Window.resize(End + size_t(RowBytes));
            CopyPageRow(Bitmap, Y, Window.data() + End, RowBytes);
            if (int64_t(Window.size()) >= PackBitsWindow + PackBitsLookahead && Y + 1 < Height)
                WriteSettledCodes(Window, Coded, Sink);
            if (Progress != nullptr)
                IEProgressStep(*Progress);
        }
        // The last window is coded whole, with the closing byte.
        Coded.resize(size_t(PackBitsEncodeBound(int64_t(Window.size()))));
        Sink->WriteBuffer(Coded.data(), PackBitsEncode(Window.data(), int64_t(Window.size()), Coded.data()));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

void PdfLzwData(TIEBitmap* Bitmap, TIOParamsVals& Params, TStream* Sink, TIEProgressRecord* Progress)
{
    if (!Params.TiffLzwCompress)
        throw EIEPdfError("LZW compression is not available");
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    const int64_t RowBytes = PageRowBytes(Bitmap);
    if (RowBytes > INT32_MAX)
        throw EIEPdfError("The picture is too wide for an LZW page");
    auto Row = PdfNewBlock(RowBytes);
    void* State = nullptr;
    try {
        for (int32_t Y = 0; Y < Bitmap->GetHeight(); ++Y) {
            if (Progress != nullptr && PdfPageStopped(*Progress))
                break;
            CopyPageRow(Bitmap, Y, Row.get(), RowBytes);
            Params.TiffLzwCompress(Row.get(), int32_t(RowBytes), Sink, State);
        }
    } catch (...) {
        // The closing call frees the coder's state.
        if (State) {
            try {
                Params.TiffLzwCompress(nullptr, 0, Sink, State);
            } catch (...) {
                // The first failure is the one to report.
            }
        }
        throw;
    }
    Params.TiffLzwCompress(nullptr, 0, Sink, State);
}

// ---- The image stream

namespace {

TIEPDFDictionaryObject* CcittDecodeParms(int32_t K, int32_t Width, int32_t Height)
{
    auto* Parms = new TIEPDFDictionaryObject();
    Parms->Add("K", new TIEPDFNumericObject(K));
    Parms->Add("BlackIs1", new TIEPDFBooleanObject(true));
    Parms->Add("Columns", new TIEPDFNumericObject(Width));
    Parms->Add("Rows", new TIEPDFNumericObject(Height));
    Parms->Add("EndOfLine", new TIEPDFBooleanObject(false));
    Parms->Add("Uncompressed", new TIEPDFBooleanObject(true));
    Parms->Add("EncodedByteAlign", new TIEPDFBooleanObject(false));
    Parms->Add("EndOfBlock", new TIEPDFBooleanObject(false));
    return Parms;
}

TIEPDFArrayObject* NameArray(const char* Name)
{
    auto* Array = new TIEPDFArrayObject();
    Array->Add(new TIEPDFNameObject(Name));
    return Array;
}

// Each builds the image's dictionary entries on Image and writes its data
// to Sink.
void BilevelImage(TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, TIEPDFStreamObject& Image,
                  TStream* Sink)
{
    const int32_t Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
    // A 1-bit page is never DCT-coded; the changed code stays in the
    // parameters.
    if (Params.PdfCompression == iepdfDct)
        Params.PdfCompression = iepdfG3;
    TIEPDFDictionaryObject& Dictionary = *Image.Dictionary;
    switch (Params.PdfCompression) {
    case iepdfNone:
        PdfRawRows(Bitmap, Sink, &Progress);
        break;
    case iepdfRunLength:
        PdfRunLengthData(Bitmap, Sink, &Progress);
        Dictionary.Add("Filter", NameArray("RunLengthDecode"));
        break;
    case iepdfG4:
    case iepdfG3: {
        const bool G4 = Params.PdfCompression == iepdfG4;
        PdfCcittData(Bitmap, G4, Progress, Sink);
        Dictionary.Add("Filter", new TIEPDFNameObject("CCITTFaxDecode"));
        Dictionary.Add("DecodeParms", CcittDecodeParms(G4 ? -1 : 1, Width, Height));
        break;
    }
    case iepdfLzw:
        PdfLzwData(Bitmap, Params, Sink, &Progress);
        Dictionary.Add("Filter", new TIEPDFNameObject("LZWDecode"));
        break;
    default:
        throw EIEPdfError("PDF compression code " + std::to_string(Params.PdfCompression) +
                          " is not valid for a 1-bit page");
    }
    Dictionary.Add("ColorSpace", new TIEPDFNameObject("DeviceGray"));
    Dictionary.Add("BitsPerComponent", new TIEPDFNumericObject(1));
}

void ColourImage(TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, TIEPDFStreamObject& Image,
                 TStream* Sink)
{
    TIEPDFDictionaryObject& Dictionary = *Image.Dictionary;
    const char* ColorSpace = "DeviceRGB";
    // A panorama longer than any JPEG file is stored as it is; the
    // parameters keep DCT for the pages after it.
    uint8_t Compression = Params.PdfCompression;
    if (Compression == iepdfDct && !PdfDctHolds(Bitmap))
        Compression = iepdfNone;
    switch (Compression) {
    case iepdfLzw:
        PdfLzwData(Bitmap, Params, Sink, &Progress);
        Dictionary.Add("Filter", new TIEPDFNameObject("LZWDecode"));
        break;
    case iepdfDct: {
        bool Grey = false;
        PdfDctData(Bitmap, Params, Progress, Grey, Sink);
        Dictionary.Add("Filter", new TIEPDFNameObject("DCTDecode"));
        if (Grey)
            ColorSpace = "DeviceGray";
        break;
    }
    default:
        // Run-length and fax codes do not apply to colour: stored as it is.
        PdfRawRows(Bitmap, Sink, &Progress);
        break;
    }
    Dictionary.Add("ColorSpace", new TIEPDFNameObject(ColorSpace));
    Dictionary.Add("BitsPerComponent", new TIEPDFNumericObject(8));
}

}  // namespace

std::unique_ptr<TIEBitmap> PdfOnWhitePaper(TIEBitmap* Bitmap, TIEProgressRecord* Progress)
{
    if (!Bitmap->HasAlphaChannel())
        return nullptr;
    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    const int32_t Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
    const int32_t AlphaWidth = std::min(Width, Alpha->GetWidth());
    const int32_t AlphaHeight = std::min(Height, Alpha->GetHeight());
    TAccessModeScope AlphaReadOnly(Alpha, ieaRead);
    bool Transparent = false;
    for (int32_t Y = 0; Y < AlphaHeight && !Transparent; ++Y) {
        const uint8_t* A = Alpha->GetScanline(Y);
        for (int32_t X = 0; X < AlphaWidth && !Transparent; ++X)
            Transparent = A[X] != 255;
    }
    if (!Transparent)
        return nullptr;

    const bool Bilevel = IsBilevel(Bitmap);
    auto Paper = std::make_unique<TIEBitmap>(Width, Height, Bitmap->GetPixelFormat());
    if (Paper->IsEmpty())
        throw EOutOfMemory();
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    TAccessModeScope WriteOnly(Paper.get(), ieaWrite);
    const size_t RowBytes = size_t(Bilevel ? (int64_t(Width) + 7) / 8 : int64_t(Width) * 3);
    for (int32_t Y = 0; Y < Height; ++Y) {
        if (Progress != nullptr && PdfPageStopped(*Progress))
            return Paper;
        uint8_t* Out = Paper->GetScanline(Y);
        std::memcpy(Out, Bitmap->GetScanline(Y), RowBytes);
        if (Y >= AlphaHeight)
            continue;
        const uint8_t* A = Alpha->GetScanline(Y);
        for (int32_t X = 0; X < AlphaWidth; ++X) {
            const uint32_t Opacity = A[X];
            if (Bilevel) {
                if (Opacity < 128)
                    Out[X / 8] |= uint8_t(0x80 >> (X % 8));
                continue;
            }
            // Colour times opacity plus white times the rest, rounded.
            for (int32_t C = 0; C < 3; ++C) {
                uint8_t& Sample = Out[int64_t(X) * 3 + C];
                Sample = uint8_t((Sample * Opacity + 255 * (255 - Opacity) + 127) / 255);
            }
        }
    }
    return Paper;
}

std::unique_ptr<TIEPDFStreamObject> PdfMakePageImage(TIEBitmap* Bitmap, TIOParamsVals& Params,
                                                     TIEProgressRecord& Progress, TIEPdfPageStore& Store)
{
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format != ie1g && Format != ie24RGB)
        throw EIEPdfError("A PDF page needs a 1-bit or 24-bit bitmap");
    if (Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1)
        throw EIEPdfError("A PDF page needs a bitmap of at least one pixel");

    const std::unique_ptr<TIEBitmap> Paper = PdfOnWhitePaper(Bitmap, &Progress);
    if (Paper)
        Bitmap = Paper.get();

    const bool Bilevel = Format == ie1g;
    Params.BitsPerSample = Bilevel ? 1 : 8;
    Params.SamplesPerPixel = Bilevel ? 1 : 3;

    auto Image = std::make_unique<TIEPDFStreamObject>();
    TIEPdfStoreWriter Writer(Store);
    try {
        if (Bilevel)
            BilevelImage(Bitmap, Params, Progress, *Image, &Writer);
        else
            ColourImage(Bitmap, Params, Progress, *Image, &Writer);
    } catch (const EWriteError&) {
        // A short write of a coder is the store's failure: raise that, with
        // its reason.
        Writer.CheckFailure();
        throw;
    }
    // Stopped part of the way: the rows coded so far go with the writer,
    // and the store stays as it was.
    if (PdfPageStopped(Progress))
        return nullptr;
    const int64_t Size = Writer.Finish();
    Image->Source = &Store;
    Image->SourceOffset = Writer.Start();
    Image->Size = Size;
    Image->Dictionary->Insert(0, "Type", new TIEPDFNameObject("XObject"));
    Image->Dictionary->Insert(1, "Subtype", new TIEPDFNameObject("Image"));
    Image->Dictionary->Add("Width", new TIEPDFNumericObject(Bitmap->GetWidth()));
    Image->Dictionary->Add("Height", new TIEPDFNumericObject(Bitmap->GetHeight()));
    return Image;
}
