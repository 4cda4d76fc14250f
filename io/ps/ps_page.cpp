// One page of a PostScript document: the placement and image operator
// lines, and the picture's data as ASCII85 text made by the PDF writer's
// page coders.

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/util/math_helpers.h"
#include "io/pdf/pdf_objects.h"
#include "io/pdf/pdf_output_buffer.h"
#include "io/pdf/pdf_page_image.h"
#include "io/pdf/rle_ascii85.h"
#include "io/ps/ps_ascii85_sink.h"
#include "io/ps/ps_writer.h"

namespace {

std::string IntText(int64_t Value) { return std::to_string(Value); }

// Sets the JPEG colour space of one DCT page and puts the caller's value
// back. A DCT page is always declared with three components, so its data
// must have three whatever the last JPEG read into the same parameters left
// (grey or CMYK): RGB when asked for, else YCbCr.
class DctColourScope {
public:
    explicit DctColourScope(TIOParamsVals& Params) : FParams(Params), FSaved(Params.JpegColorSpace)
    {
        constexpr uint8_t JpegRGB = 0, JpegYCbCr = 2;
        Params.JpegColorSpace = FSaved == JpegRGB ? JpegRGB : JpegYCbCr;
    }
    ~DctColourScope() { FParams.JpegColorSpace = FSaved; }
    DctColourScope(const DctColourScope&) = delete;
    DctColourScope& operator=(const DctColourScope&) = delete;

private:
    TIOParamsVals& FParams;
    uint8_t FSaved;
};

// Colour run-length data, row by row: the red, green and blue samples of
// each row are run-length coded apart, each plane's row a complete ASCII85
// block of its own with its own end-of-data byte, which the page's three
// plane procedures read one row at a time.
int64_t ColourRunLengthRows(TStream* Sink, TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    const int32_t Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
    auto Plane = PdfNewBlock(Width);
    const int64_t CodedRoom = PackBitsEncodeBound(Width);
    auto Coded = PdfNewBlock(CodedRoom);
    auto Text = PdfNewBlock(Ascii85EncodeBound(CodedRoom));
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    IEProgressBegin(Progress, Height);
    int64_t Written = 0, Groups = 0;
    for (int32_t Y = 0; Y < Height; ++Y) {
        const uint8_t* Row = Bitmap->GetScanline(Y);
        // Stored blue, green, red: red is sample 2.
        for (int32_t Sample = 2; Sample >= 0; --Sample) {
            for (int32_t X = 0; X < Width; ++X)
                Plane[size_t(X)] = Row[int64_t(X) * 3 + Sample];
            const int64_t CodedSize = PackBitsEncode(Plane.get(), Width, Coded.get());
            const uint8_t* Source = Coded.get();
            char* Dest = reinterpret_cast<char*>(Text.get());
            const int64_t TextSize = Ascii85Encode(Source, CodedSize, Dest, Groups);
            Sink->WriteBuffer(Text.get(), TextSize);
            Written += TextSize;
        }
        IEProgressStep(Progress);
    }
    return Written;
}

// A coder writing binary data into an ASCII85 sink over Sink.
template <typename TCoder>
int64_t Ascii85Of(TStream* Sink, TCoder Coder)
{
    TPsAscii85Sink Text(Sink);
    Coder(&Text);
    Text.Finish();
    return Text.TextSize();
}

bool IsBilevel(TIEBitmap* Bitmap) { return Bitmap->GetPixelFormat() == ie1g; }

// Whether a colour page is DCT-coded: asked for, and no side longer than a
// JPEG file can have (a panorama takes the run-length planes instead).
bool DctColour(TIEBitmap* Bitmap, uint8_t Compression)
{
    return Compression == iepsDct && PdfDctHolds(Bitmap);
}

// The lines that set up the image operator: the data source (and for
// run-length colour the plane strings and procedures), then the operands
// that follow the matrix.
std::string ImageSetup(TIEBitmap* Bitmap, uint8_t Compression)
{
    const std::string W = IntText(Bitmap->GetWidth()), H = IntText(Bitmap->GetHeight());
    const char* const Ascii85 = "currentfile /ASCII85Decode filter";
    if (!IsBilevel(Bitmap)) {
        if (DctColour(Bitmap, Compression))
            return std::string(Ascii85) + " << >> /DCTDecode filter\r\nfalse 3";
        std::string Lines;
        for (const char* Plane : {"rstr", "gstr", "bstr"})
            Lines += std::string("/") + Plane + " " + W + " string def\r\n";
        for (const char* Plane : {"rstr", "gstr", "bstr"})
            Lines += std::string("{") + Ascii85 + " /RunLengthDecode filter " + Plane + " readstring pop}\r\n";
        return Lines + "true 3";
    }
    switch (Compression) {
    case iepsRunLength:
        return std::string(Ascii85) + " /RunLengthDecode filter";
    case iepsG4:
    case iepsG3:
        return std::string(Ascii85) + " << /K " + (Compression == iepsG4 ? "-1" : "1") +
               " /BlackIs1 true /Columns " + W + " /Rows " + H +
               " /EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false >> "
               "/CCITTFaxDecode filter";
    default:
        throw EIEPsError("PostScript compression code " + IntText(Compression) + " is not valid for a 1-bit page");
    }
}

// The count field of "%%BeginData:", rewritten once the data are written.
constexpr size_t DataCountWidth = 12;
const std::string BeginData = "%%BeginData: ";

void SeekTo(TStream* Stream, int64_t Position)
{
    if (Stream->Seek(Position, soFromBeginning) != Position)
        throw EIEPsError("The PostScript output cannot go back to complete a page");
}

}  // namespace

int64_t PsEncodeImageData(TStream* Sink, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    const uint8_t Compression = Params.PsCompression;
    if (IsBilevel(Bitmap)) {
        switch (Compression) {
        case iepsRunLength:
            return Ascii85Of(Sink, [&](TStream* Data) { PdfRunLengthData(Bitmap, Data, &Progress); });
        case iepsG4:
        case iepsG3:
            return Ascii85Of(Sink, [&](TStream* Data) { PdfCcittData(Bitmap, Compression == iepsG4, Progress, Data); });
        default:
            throw EIEPsError("PostScript compression code " + IntText(Compression) + " is not valid for a 1-bit page");
        }
    }
    if (DctColour(Bitmap, Compression)) {
        DctColourScope Colour(Params);
        bool Grey = false;
        return Ascii85Of(Sink, [&](TStream* Data) { PdfDctData(Bitmap, Params, Progress, Grey, Data); });
    }
    return ColourRunLengthRows(Sink, Bitmap, Progress);
}

void PsWritePage(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, int32_t PaperHeight, int32_t PaperWidth,
                 int32_t PageNumber, TIEProgressRecord& Progress)
{
    if (!Bitmap)
        throw EIEPsError("A PostScript page needs a picture");
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format != ie1g && Format != ie24RGB)
        throw EIEPsError("A PostScript page needs a 1-bit or 24-bit picture");
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    if (W < 1 || H < 1)
        throw EIEPsError("A PostScript page needs a picture of at least one pixel");
    if (PaperWidth < 1 || PaperHeight < 1)
        throw EIEPsError("The PostScript page size " + IntText(PaperWidth) + " x " + IntText(PaperHeight) +
                         " is not valid");

    const std::unique_ptr<TIEBitmap> Paper = PdfOnWhitePaper(Bitmap);
    if (Paper)
        Bitmap = Paper.get();
    const bool Bilevel = Format == ie1g;
    Params.BitsPerSample = Bilevel ? 1 : 8;
    Params.SamplesPerPixel = Bilevel ? 1 : 3;
    // Checked before anything is written.
    const std::string Setup = ImageSetup(Bitmap, Params.PsCompression);

    int32_t FitW = 0, FitH = 0;
    FitKeepingAspect(W, H, PaperWidth, PaperHeight, FitW, FitH);

    TPdfOutputBuffer Out(Stream);
    PsWriteLine(&Out, "%%Page: " + IntText(PageNumber) + " " + IntText(PageNumber));
    // The picture's top-left corner at the page's; the negative height
    // makes its rows run downwards.
    PsWriteLine(&Out, "0 " + IntText(PaperHeight) + " translate");
    PsWriteLine(&Out, IntText(FitW) + " -" + IntText(FitH) + " scale");
    PsWriteLine(&Out, IntText(W) + " " + IntText(H) + " " + IntText(Params.BitsPerSample));
    PsWriteLine(&Out, "[ " + IntText(W) + " 0 0 " + IntText(H) + " 0 0 ]");
    PsWriteLine(&Out, Setup);
    const int64_t CountPosition = Out.GetPosition() + int64_t(BeginData.size());
    PsWriteLine(&Out, BeginData + std::string(DataCountWidth, ' ') + " ASCII Bytes");
    // The count covers every byte from here to %%EndData: the operator line
    // and the data with their line ends.
    const int64_t DataStart = Out.GetPosition();
    PsWriteLine(&Out, Bilevel ? "image" : "colorimage");
    PsEncodeImageData(&Out, Bitmap, Params, Progress);
    const int64_t DataCount = Out.GetPosition() - DataStart;
    PsWriteLine(&Out, "%%EndData");
    PsWriteLine(&Out, "showpage");
    Out.Flush();

    const std::string Count = PadLeft(IntText(DataCount), DataCountWidth, ' ');
    if (Count.size() > DataCountWidth)
        throw EIEPsError("The PostScript page is too large");
    const int64_t End = Stream->GetPosition();
    SeekTo(Stream, CountPosition);
    Stream->WriteBuffer(Count.data(), int64_t(Count.size()));
    SeekTo(Stream, End);
}
