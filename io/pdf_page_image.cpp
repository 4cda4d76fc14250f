/*
 * Turns a 1-bit or 24-bit bitmap into the image stream of a PDF page. PdfMakePageImage checks the
 * bitmap and goes by its pixel format to BilevelImage or ColourImage, which choose a coder from
 * Params.PdfCompression. The coder's bytes come back as a block that StreamOf moves into the
 * stream object, and the dictionary entries added next must describe exactly that coding. Raw,
 * run-length and LZW data all take their rows from CopyPageRow; the fax and DCT coders are handed
 * the bitmap itself.
 */
#include "io/pdf_page_image.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "core/bit_helpers.h"
#include "core/iebitmap_access_scope.h"
#include "io/pdf_document.h"
#include "io/rle_ascii85.h"
#include "platform/exceptions.h"

// Size 0 still gives a one-byte block, so the result is never null. A negative size, one of half
// the address range or more, and a refused allocation all raise EOutOfMemory. The bytes are not
// initialised.
std::unique_ptr<uint8_t[]> PdfNewBlock(int64_t Size)
{
    if (Size < 0 || uint64_t(Size) >= SIZE_MAX / 2)
        throw EOutOfMemory();
    uint8_t* Block = new (std::nothrow) uint8_t[size_t(Size > 0 ? Size : 1)];
    if (!Block)
        throw EOutOfMemory();
    return std::unique_ptr<uint8_t[]>(Block);
}

// Copies the bytes while the stream keeps its own, so both exist until the caller drops the
// stream. An empty stream skips the copy and gives Size 0 with a valid block.
TIEPdfImageData PdfTakeStreamData(TMemoryStream& Stream)
{
    TIEPdfImageData Result;
    Result.Size = Stream.GetSize();
    Result.Block = PdfNewBlock(Result.Size);
    if (Result.Size > 0)
        std::memcpy(Result.Block.get(), Stream.Memory(), size_t(Result.Size));
    return Result;
}

namespace {

bool IsBilevel(TIEBitmap* Bitmap) { return Bitmap->GetPixelFormat() == ie1g; }

// Bytes of one row as the page holds it.
int64_t PageRowBytes(TIEBitmap* Bitmap)
{
    // Rows are packed without alignment padding: 10 pixels take (10 + 7) / 8 = 2 bytes at 1 bit
    // and 30 bytes at 24 bits.
    const int64_t Width = Bitmap->GetWidth();
    return IsBilevel(Bitmap) ? (Width + 7) / 8 : Width * 3;
}

// Copies row Row of the bitmap into Dest as the page holds it.
void CopyPageRow(TIEBitmap* Bitmap, int32_t Row, uint8_t* Dest, int64_t RowBytes)
{
    // Red and blue change places in 24-bit pixels, since DeviceRGB wants red first; 1-bit rows go
    // over unchanged.
    const uint8_t* Source = Bitmap->GetScanline(Row);
    if (IsBilevel(Bitmap))
        std::memcpy(Dest, Source, size_t(RowBytes));
    else
        CopySwapRB24(Dest, Source, Bitmap->GetWidth());
}

}  // namespace

TIEPdfImageData PdfRawRows(TIEBitmap* Bitmap)
{
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    const int64_t RowBytes = PageRowBytes(Bitmap);
    const int32_t Height = Bitmap->GetHeight();
    TIEPdfImageData Result;
    Result.Size = RowBytes * Height;
    Result.Block = PdfNewBlock(Result.Size);
    for (int32_t Y = 0; Y < Height; ++Y)
        CopyPageRow(Bitmap, Y, Result.Block.get() + RowBytes * Y, RowBytes);
    return Result;
}

// The rows are coded as one sequence, so a run may cross a row end. 1000 equal bytes reserve 2002
// and shrink to 17: seven runs of 128 and one of 104 at 2 bytes each, then the end byte.
TIEPdfImageData PdfRunLengthData(TIEBitmap* Bitmap)
{
    const TIEPdfImageData Raw = PdfRawRows(Bitmap);
    auto Packed = PdfNewBlock(PackBitsEncodeBound(Raw.Size));
    const int64_t PackedSize = PackBitsEncode(Raw.Block.get(), Raw.Size, Packed.get());
    // Keep only the coded bytes: the document holds every page until close.
    TIEPdfImageData Result;
    Result.Size = PackedSize;
    Result.Block = PdfNewBlock(PackedSize);
    std::memcpy(Result.Block.get(), Packed.get(), size_t(PackedSize));
    return Result;
}

TIEPdfImageData PdfLzwData(TIEBitmap* Bitmap, TIOParamsVals& Params)
{
    if (!Params.TiffLzwCompress)
        throw EIEPdfError("LZW compression is not available");
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    const int64_t RowBytes = PageRowBytes(Bitmap);
    // The coder takes its count as int32_t, and the cast below would cut a longer row.
    if (RowBytes > INT32_MAX)
        throw EIEPdfError("The picture is too wide for an LZW page");
    auto Row = PdfNewBlock(RowBytes);
    TMemoryStream Coded;
    void* State = nullptr;
    try {
        for (int32_t Y = 0; Y < Bitmap->GetHeight(); ++Y) {
            CopyPageRow(Bitmap, Y, Row.get(), RowBytes);
            Params.TiffLzwCompress(Row.get(), int32_t(RowBytes), &Coded, State);
        }
    } catch (...) {
        // The closing call frees the coder's state.
        if (State)
            Params.TiffLzwCompress(nullptr, 0, &Coded, State);
        throw;
    }
    // Stays outside the try block so that a failure here does not lead to a second closing call.
    // It is given Coded as well, so the bytes are copied out only after it.
    Params.TiffLzwCompress(nullptr, 0, &Coded, State);
    return PdfTakeStreamData(Coded);
}

// ---- The image stream

namespace {

// K selects the fax scheme: negative for pure two-dimensional coding (G4), positive for mixed one-
// and two-dimensional lines (G3). With EndOfBlock false the reader stops by Rows, not by an end
// marker, so Rows must be the coded height.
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

// A PDF Filter may be a name or an array of names; one entry means the same as the plain name the
// other codings use.
TIEPDFArrayObject* NameArray(const char* Name)
{
    auto* Array = new TIEPDFArrayObject();
    Array->Add(new TIEPDFNameObject(Name));
    return Array;
}

std::unique_ptr<TIEPDFStreamObject> StreamOf(TIEPdfImageData Data)
{
    return std::make_unique<TIEPDFStreamObject>(std::move(Data.Block), Data.Size);
}

// The switch from DCT to G3 outlives this call: a 24-bit page made next with the same Params
// reaches the default case of ColourImage and is stored uncoded.
std::unique_ptr<TIEPDFStreamObject> BilevelImage(TIEBitmap* Bitmap, TIOParamsVals& Params,
                                                 TIEProgressRecord& Progress)
{
    const int32_t Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
    // A 1-bit page is never DCT-coded; the changed code stays in the
    // parameters.
    if (Params.PdfCompression == iepdfDct)
        Params.PdfCompression = iepdfG3;
    std::unique_ptr<TIEPDFStreamObject> Image;
    switch (Params.PdfCompression) {
    case iepdfNone:
        Image = StreamOf(PdfRawRows(Bitmap));
        break;
    case iepdfRunLength:
        Image = StreamOf(PdfRunLengthData(Bitmap));
        Image->Dictionary->Add("Filter", NameArray("RunLengthDecode"));
        break;
    case iepdfG4:
    case iepdfG3: {
        const bool G4 = Params.PdfCompression == iepdfG4;
        Image = StreamOf(PdfCcittData(Bitmap, G4, Progress));
        Image->Dictionary->Add("Filter", new TIEPDFNameObject("CCITTFaxDecode"));
        Image->Dictionary->Add("DecodeParms", CcittDecodeParms(G4 ? -1 : 1, Width, Height));
        break;
    }
    case iepdfLzw:
        Image = StreamOf(PdfLzwData(Bitmap, Params));
        Image->Dictionary->Add("Filter", new TIEPDFNameObject("LZWDecode"));
        break;
    default:
        throw EIEPdfError("PDF compression code " + std::to_string(Params.PdfCompression) +
                          " is not valid for a 1-bit page");
    }
    Image->Dictionary->Add("ColorSpace", new TIEPDFNameObject("DeviceGray"));
    Image->Dictionary->Add("BitsPerComponent", new TIEPDFNumericObject(1));
    return Image;
}

std::unique_ptr<TIEPDFStreamObject> ColourImage(TIEBitmap* Bitmap, TIOParamsVals& Params,
                                                TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEPDFStreamObject> Image;
    const char* ColorSpace = "DeviceRGB";
    switch (Params.PdfCompression) {
    case iepdfLzw:
        Image = StreamOf(PdfLzwData(Bitmap, Params));
        Image->Dictionary->Add("Filter", new TIEPDFNameObject("LZWDecode"));
        break;
    case iepdfDct: {
        // The colour space must match the components in the JPEG data, so the coder reports a grey
        // result here.
        bool Grey = false;
        Image = StreamOf(PdfDctData(Bitmap, Params, Progress, Grey));
        Image->Dictionary->Add("Filter", new TIEPDFNameObject("DCTDecode"));
        if (Grey)
            ColorSpace = "DeviceGray";
        break;
    }
    default:
        // Run-length and fax codes do not apply to colour: stored as it is.
        Image = StreamOf(PdfRawRows(Bitmap));
        break;
    }
    Image->Dictionary->Add("ColorSpace", new TIEPDFNameObject(ColorSpace));
    Image->Dictionary->Add("BitsPerComponent", new TIEPDFNumericObject(8));
    return Image;
}

}  // namespace

std::unique_ptr<TIEPDFStreamObject> PdfMakePageImage(TIEBitmap* Bitmap, TIOParamsVals& Params,
                                                     TIEProgressRecord& Progress)
{
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    // Both checks come before Params is touched, so a refused bitmap leaves it as it was.
    if (Format != ie1g && Format != ie24RGB)
        throw EIEPdfError("A PDF page needs a 1-bit or 24-bit bitmap");
    if (Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1)
        throw EIEPdfError("A PDF page needs a bitmap of at least one pixel");

    const bool Bilevel = Format == ie1g;
    Params.BitsPerSample = Bilevel ? 1 : 8;
    Params.SamplesPerPixel = Bilevel ? 1 : 3;

    std::unique_ptr<TIEPDFStreamObject> Image =
        Bilevel ? BilevelImage(Bitmap, Params, Progress) : ColourImage(Bitmap, Params, Progress);
    // The coding's entries are already in the dictionary, so these two are inserted in front. A
    // fax page ends up with Type, Subtype, Filter, DecodeParms, ColorSpace, BitsPerComponent,
    // Width, Height.
    Image->Dictionary->Insert(0, "Type", new TIEPDFNameObject("XObject"));
    Image->Dictionary->Insert(1, "Subtype", new TIEPDFNameObject("Image"));
    Image->Dictionary->Add("Width", new TIEPDFNumericObject(Bitmap->GetWidth()));
    Image->Dictionary->Add("Height", new TIEPDFNumericObject(Bitmap->GetHeight()));
    return Image;
}
