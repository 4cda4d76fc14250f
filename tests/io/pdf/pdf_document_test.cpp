/*
 * Builds PDF documents in memory and checks the bytes that come out: object numbers, dictionaries,
 * cross-reference offsets, picture placement, filters and the behaviour on failure. A test creates
 * a document, adds pages through the fixture, closes it and often looks up single objects by
 * number in the result. The parameters are shared state: adding a page reads the compression and
 * paper size from them and writes back the sample format and sometimes the compression. Numbers
 * follow one scheme: catalog 1, resources 2, then image, content and page for each picture, and at
 * the close the page tree and the information.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/pdf/pdf_document.h"
#include "tests/io/pdf/pdf_test_support.h"

using namespace pdftest;
using namespace std::string_literals;

namespace {

// Googletest builds a fresh fixture for each test, so parameters changed in one test do not reach
// the next; within a test they carry over from page to page.
class PdfDocument : public testing::Test {
protected:
    // Writes the document and returns its bytes.
    std::string Close(std::unique_ptr<TIEPDFDocument>& Doc)
    {
        TMemoryStream Out;
        // The pointer goes in by reference and comes back null, so whatever a test wants to read
        // from the document itself must be read before this call.
        PdfDocClose(Doc, &Out, Params);
        EXPECT_EQ(Doc, nullptr);
        ExpectQpdfAcceptsBytes(ToString(Out));
        return ToString(Out);
    }
    void Add(TIEPDFDocument* Doc, TIEBitmap& B) { PdfDocAddImage(Doc, &B, Params, Progress); }

    // The bytes between "N 0 obj\n" and "\nendobj" of object N.
    static std::string Object(const std::string& Pdf, int32_t N)
    {
        // The leading line break keeps a search for object 1 from stopping inside "11 0 obj".
        const std::string Open = "\n" + std::to_string(N) + " 0 obj\n";
        const size_t Start = Pdf.find(Open);
        if (Start == std::string::npos)
            return "<missing>";
        const size_t Body = Start + Open.size();
        // The first end mark after the header closes the body, so stream data holding those same
        // bytes would cut it short. With no end mark the count becomes huge and substr runs to the
        // end of the file.
        return Pdf.substr(Body, Pdf.find("\nendobj\n", Body) - Body);
    }

    // The creation date is part of the output, so the exact comparisons hold only with a fixed
    // clock.
    FixedClockScope Clock;
    TIOParamsVals Params{nullptr};
    TIEProgressRecord Progress;
};

}  // namespace

TEST_F(PdfDocument, EmptyDocumentIsComplete)
{
    auto Doc = PdfDocCreate();
    // Offsets count bytes from the start: 9 for the version line and 6 for the binary comment put
    // object 1 at 15, and its 49 bytes put object 2 at 64. One byte more in an object shifts the
    // later entries and the startxref figure.
    const std::string Expected =
        "%PDF-1.4\n"
        "%\xC8\xD2\xF0\xFE\n"
        "1 0 obj\n<< /Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n"
        "2 0 obj\n<< /ProcSet [/PDF /ImageB ]\n/XObject << >>\n>>\nendobj\n"
        "3 0 obj\n<< /Type /Pages\n/Kids []\n/Count 0\n>>\nendobj\n"
        "4 0 obj\n<< /CreationDate (D:20240305070809)\n>>\nendobj\n"
        "xref\n0 5\n"
        "0000000000 65535 f \n"
        "0000000015 00000 n \n"
        "0000000064 00000 n \n"
        "0000000125 00000 n \n"
        "0000000177 00000 n \n"
        "trailer\n<< /Size 5\n/Root 1 0 R\n/Info 4 0 R\n>>\nstartxref\n231\n%%EOF\n";
    EXPECT_EQ(Close(Doc), Expected);
}

TEST_F(PdfDocument, OneBilevelPageGolden)
{
    // Width 9: rows of 2 bytes, the bitmap's padding not copied.
    TIEBitmap B(9, 2, ie1g);
    // Nine pixels of 1 bit need (9 + 7) / 8 = 2 bytes a row, so two rows give the /Length 4
    // expected below.
    B.GetScanline(0)[0] = 0xAA, B.GetScanline(0)[1] = 0x80;
    B.GetScanline(1)[0] = 0x0F, B.GetScanline(1)[1] = 0x00;
    Params.PdfCompression = 0;
    Params.PdfPaperWidth = 18;
    Params.PdfPaperHeight = 10;
    Params.PdfTitle = "T(1)";
    auto Doc = PdfDocCreate();
    Add(Doc.get(), B);
    EXPECT_EQ(Params.BitsPerSample, 1);
    EXPECT_EQ(Params.SamplesPerPixel, 1);
    // On paper of 18 x 10 the 9 x 2 picture is scaled by 2: it is drawn 4 high with its lower edge
    // at 10 - 4 = 6, hence "18 0 0 4 0 6 cm". The s suffix at the end is needed because the image
    // data hold a zero byte, at which a plain literal would be cut off.
    const std::string Expected =
        "%PDF-1.4\n"
        "%\xC8\xD2\xF0\xFE\n"
        "1 0 obj\n<< /Type /Catalog\n/Pages 6 0 R\n>>\nendobj\n"
        "2 0 obj\n<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n>>\n>>\nendobj\n"
        "3 0 obj\n<< /Type /XObject\n/Subtype /Image\n/Length 4\n/ColorSpace /DeviceGray\n/BitsPerComponent 1\n"
        "/Width 9\n/Height 2\n>>\nstream\n\xAA\x80\x0F\x00\nendstream\nendobj\n"
        "4 0 obj\n<< /Length 27\n>>\nstream\nq\n18 0 0 4 0 6 cm\n/lm1 Do\nQ\nendstream\nendobj\n"
        "5 0 obj\n<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 18 10 ]\n/Contents 4 0 R\n/Parent 6 0 R\n>>\n"
        "endobj\n"
        "6 0 obj\n<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>\nendobj\n"
        "7 0 obj\n<< /Title (T\\(1\\))\n/CreationDate (D:20240305070809)\n>>\nendobj\n"
        "xref\n0 8\n"
        "0000000000 65535 f \n"
        "0000000015 00000 n \n"
        "0000000064 00000 n \n"
        "0000000136 00000 n \n"
        "0000000283 00000 n \n"
        "0000000360 00000 n \n"
        "0000000463 00000 n \n"
        "0000000521 00000 n \n"
        "trailer\n<< /Size 8\n/Root 1 0 R\n/Info 7 0 R\n>>\nstartxref\n591\n%%EOF\n"s;
    EXPECT_EQ(Close(Doc), Expected);
}

TEST_F(PdfDocument, PictureFitsThePageAtItsTopLeftCorner)
{
    struct Case {
        int32_t W, H;
        const char* Drawing;
    };
    // The paper is the default 595 x 842; the smaller of the two scales counts and fractions are
    // dropped. For 800 x 600 the height is 600 * 595 / 800 = 446.25, cut to 446, and the lower
    // edge is 842 - 446 = 396, taken from the cut height. The 10 x 2000 picture is bound by the
    // paper's height instead: 10 * 842 / 2000 = 4.21 gives width 4.
    const Case Cases[] = {
        {100, 50, "q\n595 0 0 297 0 545 cm\n/lm1 Do\nQ"},
        {800, 600, "q\n595 0 0 446 0 396 cm\n/lm1 Do\nQ"},
        {1000, 1000, "q\n595 0 0 595 0 247 cm\n/lm1 Do\nQ"},
        {2480, 3508, "q\n595 0 0 841 0 1 cm\n/lm1 Do\nQ"},
        {10, 2000, "q\n4 0 0 842 0 0 cm\n/lm1 Do\nQ"},
    };
    Params.PdfCompression = 0;
    for (const Case& C : Cases) {
        TIEBitmap B(C.W, C.H, ie1g);
        auto Doc = PdfDocCreate();
        Add(Doc.get(), B);
        // The drawing commands are in the document as soon as the page is added, so no close is
        // needed here; the unique_ptr frees the document at the end of each turn.
        EXPECT_EQ(Doc->Contents[0]->Size, int64_t(std::string(C.Drawing).size()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Doc->Contents[0]->Data.get()),
                              size_t(Doc->Contents[0]->Size)),
                  C.Drawing)
            << C.W << " x " << C.H;
    }
}

TEST_F(PdfDocument, PagesAreNumberedAndNamedInOrder)
{
    auto Grey = BilevelPicture(20, 10);
    auto Colour = ColourPicture(6, 4);
    auto Doc = PdfDocCreate();
    Params.PdfCompression = 1;
    Add(Doc.get(), *Grey);
    Params.PdfPaperWidth = 300;  // each page takes the size in force when added
    Params.PdfPaperHeight = 200;
    Add(Doc.get(), *Colour);
    EXPECT_EQ(Params.BitsPerSample, 8);
    EXPECT_EQ(Params.SamplesPerPixel, 3);
    const std::string Pdf = Close(Doc);

    // Two pages take objects 3 to 8, so the page tree becomes 9 and the information 10. The tree
    // gets its number only at the close, yet the /Parent of each page must name it.
    EXPECT_EQ(Object(Pdf, 1), "<< /Type /Catalog\n/Pages 9 0 R\n>>");
    EXPECT_EQ(Object(Pdf, 2), "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n/lm2 6 0 R\n>>\n>>");
    EXPECT_NE(Object(Pdf, 3).find("/Filter [/RunLengthDecode ]\n/ColorSpace /DeviceGray"), std::string::npos);
    EXPECT_EQ(Object(Pdf, 5),
              "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 595 842 ]\n/Contents 4 0 R\n/Parent 9 0 R\n>>");
    // A colour page asked for RunLength is stored as it is.
    const std::string ColourImage = Object(Pdf, 6);
    EXPECT_EQ(ColourImage.find("/Filter"), std::string::npos);
    // 6 * 4 pixels of 3 bytes make the 72. A filter named over unencoded samples would make a
    // reader decode them wrongly, so its absence matters as much as the length.
    EXPECT_NE(ColourImage.find("/Length 72\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n/Width 6\n/Height 4\n"),
              std::string::npos);
    // 300 / 6 and 200 / 4 both give a scale of 50, so the picture fills this page with no offset.
    EXPECT_NE(Object(Pdf, 7).find("q\n300 0 0 200 0 0 cm\n/lm2 Do\nQ"), std::string::npos);
    EXPECT_NE(Object(Pdf, 8).find("/MediaBox [0 0 300 200 ]"), std::string::npos);
    EXPECT_EQ(Object(Pdf, 9), "<< /Type /Pages\n/Kids [5 0 R 8 0 R ]\n/Count 2\n>>");
    EXPECT_NE(Pdf.find("trailer\n<< /Size 11\n/Root 1 0 R\n/Info 10 0 R\n>>"), std::string::npos);
}

TEST_F(PdfDocument, CrossReferenceEntriesPointAtTheirObjects)
{
    auto Doc = PdfDocCreate();
    Params.PdfCompression = 0;
    for (int32_t I = 0; I < 3; ++I)
        Add(Doc.get(), *BilevelPicture(8 + I, 5));
    const std::string Pdf = Close(Doc);
    // The search runs from the end because the figure that counts is in the trailer; 10 is the
    // length of the word with its line break, and stoll stops after the digits.
    const size_t Start = size_t(std::stoll(Pdf.substr(Pdf.rfind("startxref\n") + 10)));
    // Two fixed objects, three for each of three pages and two from the close make 13, and the
    // free entry 0 makes 14. The loop relies on this header being 10 bytes long, so a mismatch
    // ends the test.
    ASSERT_EQ(Pdf.substr(Start, 10), "xref\n0 14\n");
    for (int32_t N = 0; N <= 13; ++N) {
        // Entries are exactly 20 bytes, line end included, so entry N is found by multiplication
        // alone.
        const std::string Entry = Pdf.substr(Start + 10 + size_t(N) * 20, 20);
        ASSERT_EQ(Entry.size(), size_t(20));
        EXPECT_EQ(Entry.back(), '\n');
        if (N == 0)
            continue;
        EXPECT_EQ(Entry.substr(10), " 00000 n \n");
        const size_t Offset = size_t(std::stoll(Entry.substr(0, 10)));
        // Six is the length of " 0 obj"; an offset wrong by a single byte fails here.
        EXPECT_EQ(Pdf.substr(Offset, std::to_string(N).size() + 6), std::to_string(N) + " 0 obj");
    }
}

TEST_F(PdfDocument, InformationStringsAsciiRawOthersUtf16)
{
    Params.PdfTitle = "季度报告";
    Params.PdfAuthor = "Ann (A)";
    Params.PdfSubject = "";
    Params.PdfKeywords = "caf\xC3\xA9 \xF0\x9F\x98\x80";  // é and a character beyond the BMP
    Params.PdfCreator = "Quirebind";
    Params.PdfProducer = "bad \xFF";
    auto Doc = PdfDocCreate();
    const std::string Info = Object(Close(Doc), 4);
    // Text beyond ASCII is written as big-endian UTF-16 after the mark FE FF: é becomes 00 E9, and
    // U+1F600 the surrogate pair D83D DE00. The invalid byte FF in the producer becomes the
    // replacement character FFFD. The empty subject gets no entry.
    EXPECT_EQ(Info, "<< /Title (\xFE\xFF\x5B\x63\x5E\xA6\x62\xA5\x54\x4A)\n"
                                "/Author (Ann \\(A\\))\n"
                                "/Keywords (\xFE\xFF\0c\0a\0f\0\xE9\0 \xD8\x3D\xDE\0)\n"
                                "/Creator (Quirebind)\n"
                                "/Producer (\xFE\xFF\0b\0a\0d\0 \xFF\xFD)\n"
                                "/CreationDate (D:20240305070809)\n>>"s);
}

TEST_F(PdfDocument, FailedPageLeavesTheDocumentAsItWas)
{
    auto Doc = PdfDocCreate();
    Params.PdfCompression = 0;
    Add(Doc.get(), *BilevelPicture(8, 8));

    TIEBitmap Grey8(4, 4, ie8g);
    EXPECT_THROW(Add(Doc.get(), Grey8), EIEPdfError);
    TIEBitmap Empty;
    EXPECT_THROW(Add(Doc.get(), Empty), EIEPdfError);
    // A code past LZW, which is 5, must be refused rather than stored under some other filter.
    Params.PdfCompression = 6;
    EXPECT_THROW(Add(Doc.get(), *BilevelPicture(8, 8)), EIEPdfError);
    Params.PdfCompression = 5;
    Params.TiffLzwCompress = nullptr;  // no LZW coder: a clear error, never an unencoded LZW page
    EXPECT_THROW(Add(Doc.get(), *ColourPicture(8, 8)), EIEPdfError);
    // Back to a compression that works, so that the zero paper width is what raises.
    Params.PdfCompression = 0;
    Params.PdfPaperWidth = 0;
    EXPECT_THROW(Add(Doc.get(), *ColourPicture(8, 8)), EIEPdfError);
    EXPECT_THROW(PdfDocAddImage(nullptr, &Grey8, Params, Progress), EIEPdfError);

    // Two fixed objects and three of the one good page: a failed page may leave neither an object
    // nor a used number, or the numbers after it would shift.
    EXPECT_EQ(Doc->Objects.size(), size_t(5));
    EXPECT_EQ(Doc->Pages.size(), size_t(1));
    const std::string Pdf = Close(Doc);
    EXPECT_NE(Pdf.find("/XObject << /lm1 3 0 R\n>>"), std::string::npos);
    EXPECT_NE(Pdf.find("/Size 8\n"), std::string::npos);
}

TEST_F(PdfDocument, DefaultBilevelPageIsGroup4Fax)
{
    auto Doc = PdfDocCreate();
    Add(Doc.get(), *BilevelPicture(16, 4));
    const std::string Pdf = Close(Doc);
    const std::string Image = Object(Pdf, 3);
    const std::string Dictionary = Image.substr(0, Image.find("\nstream\n"));
    // The coded length is derived rather than fixed: 18 is "\nstream\n" (8 bytes) plus
    // "\nendstream" (10).
    EXPECT_EQ(Dictionary, "<< /Type /XObject\n/Subtype /Image\n/Length " +
                              std::to_string(Image.size() - Dictionary.size() - 18) +
                              "\n/Filter /CCITTFaxDecode\n"
                              "/DecodeParms << /K -1\n/BlackIs1 true\n/Columns 16\n/Rows 4\n/EndOfLine false\n"
                              "/Uncompressed true\n/EncodedByteAlign false\n/EndOfBlock false\n>>\n"
                              "/ColorSpace /DeviceGray\n/BitsPerComponent 1\n/Width 16\n/Height 4\n>>");
    EXPECT_EQ(Object(Pdf, 5),
              "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 595 842 ]\n/Contents 4 0 R\n/Parent 6 0 R\n>>");
    EXPECT_EQ(Object(Pdf, 6), "<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>");
    EXPECT_EQ(Object(Pdf, 7), "<< /CreationDate (D:20240305070809)\n>>");
    EXPECT_NE(Pdf.find("xref\n0 8\n"), std::string::npos);
    EXPECT_NE(Pdf.find("trailer\n<< /Size 8\n/Root 1 0 R\n/Info 7 0 R\n>>\n"), std::string::npos);
}

TEST_F(PdfDocument, BilevelDctBecomesG3InTheParameters)
{
    auto Doc = PdfDocCreate();
    Params.PdfCompression = 4;
    Add(Doc.get(), *BilevelPicture(16, 4));
    // JPEG cannot hold 1-bit pixels, so the page is coded as G3, and the change is written back to
    // the caller's parameters, where it stays for later pages.
    EXPECT_EQ(Params.PdfCompression, 3);
    const std::string Image = Object(Close(Doc), 3);
    EXPECT_NE(Image.find("/Filter /CCITTFaxDecode\n/DecodeParms << /K 1\n"), std::string::npos) << Image;
}

// A colour page with a side longer than a JPEG file can have (a panorama)
// is stored as it is, as colour pages under the run-length and fax codes
// are, whether its pixels lie in memory or in a temporary file; the pages
// around it stay JPEG, and the parameters keep JPEG for the pages after it.
TEST_F(PdfDocument, APanoramaLongerThanAJpegFileIsStoredAsItIsAndTheOtherPagesStayJpeg)
{
    // The limit lies between 65500, still JPEG, and 65501, stored raw; it is tried on both sides
    // of the picture.
    const struct {
        int32_t Width, Height;
        bool InFile, Jpeg;
    } Cases[] = {
        {65535, 16, false, false}, {16, 65535, false, false}, {65535, 16, true, false},
        {65501, 1, true, false},   {1, 65501, false, false},  {65500, 2, true, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Width << " x " << C.Height << (C.InFile ? " in a file" : ""));
        const auto Panorama = BlockPicture(C.Width, C.Height, C.InFile);
        ASSERT_EQ(Panorama->GetLocation(), C.InFile ? ieFile : ieMemory);
        auto Doc = PdfDocCreate();
        Params.PdfCompression = 4;
        Add(Doc.get(), *PhotoPicture(40, 30));
        Add(Doc.get(), *Panorama);
        EXPECT_EQ(Params.PdfCompression, 4);
        Add(Doc.get(), *PhotoPicture(30, 40));
        const std::string Pdf = Close(Doc);
        // Image, content and page objects of each page, from object 3 on.
        EXPECT_NE(Object(Pdf, 3).find("/Filter /DCTDecode\n"), std::string::npos);
        // Image objects are three numbers apart: 3, 6 for the panorama, and 9.
        EXPECT_NE(Object(Pdf, 9).find("/Filter /DCTDecode\n"), std::string::npos);
        const std::string Image = Object(Pdf, 6);
        const std::string Size = "/Width " + std::to_string(C.Width) + "\n/Height " + std::to_string(C.Height) + "\n";
        if (C.Jpeg) {
            EXPECT_NE(Image.find("/Filter /DCTDecode\n"), std::string::npos);
            continue;
        }
        EXPECT_EQ(Image.find("/Filter"), std::string::npos);
        EXPECT_NE(Image.find("/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n" + Size), std::string::npos);
        const std::vector<uint8_t> Samples = RgbSamples(*Panorama);
        const size_t Data = Image.find("\nstream\n") + 8;
        EXPECT_EQ(Image.size() - Data, Samples.size() + 10);  // "\nendstream"
        // Compared as a truth value, so a failure does not print megabytes of samples.
        EXPECT_TRUE(Image.compare(Data, Samples.size(), std::string(Samples.begin(), Samples.end())) == 0);
    }
}

namespace {

// A stream that accepts only Limit bytes.
class ShortStream : public TMemoryStream {
public:
    explicit ShortStream(int64_t Limit) : FLimit(Limit) {}
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        // Once the limit is near, a write is shortened: with 10 bytes of room, a write of 50
        // stores and reports 10. Room below zero counts as none.
        const int64_t Room = FLimit - GetSize();
        return TMemoryStream::Write(Buffer, Count < Room ? Count : (Room > 0 ? Room : 0));
    }

private:
    int64_t FLimit;
};

}  // namespace

TEST_F(PdfDocument, ShortWriteRaisesAndStillFreesTheDocument)
{
    auto Doc = PdfDocCreate();
    Params.PdfCompression = 0;
    // 300 * 300 * 3 = 270000 bytes of samples cannot fit in the 100000 the stream takes.
    Add(Doc.get(), *ColourPicture(300, 300));
    ShortStream Out(100000);
    EXPECT_THROW(PdfDocClose(Doc, &Out, Params), EWriteError);
    EXPECT_EQ(Doc, nullptr);
    std::unique_ptr<TIEPDFDocument> None;
    // The stream is full by now, so an attempt to write even one byte would raise.
    PdfDocClose(None, &Out, Params);  // nothing open: nothing happens
}

TEST_F(PdfDocument, WritingStartsAtTheStreamPosition)
{
    TIEBitmap B(1, 1, ie1g);
    TMemoryStream Out;
    PdfWriteString(&Out, "PREFIX");
    Params.PdfCompression = 0;
    PdfSaveSingleImage(&Out, &B, Params, Progress);
    const std::string Pdf = ToString(Out);
    EXPECT_EQ(Pdf.substr(0, 14), "PREFIX%PDF-1.4");
    // Offsets count from the start of the stream, not from the PDF header: 15 + 6 bytes of prefix
    // = 21.
    EXPECT_NE(Pdf.find("0000000021 00000 n \n"), std::string::npos);  // object 1 after the prefix
}
