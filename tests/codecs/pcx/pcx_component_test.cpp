// PCX and DCX through the I/O component: loads by name, extension and
// content, parameters and page counts, stream headers, saves that fail,
// and the road into a PDF.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "io/registry/format_registry.h"
#include "tests/codecs/pcx/pcx_test_support.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

using namespace pcxtest;

// Hands PCX and DCX bytes made here, and pictures built in memory, to TVevuzIzIO through scratch
// files and memory streams, then looks at the bitmap, Params and Aborting it leaves. Aborting
// tells how the last call went, so it is read before the next one. The page of a DCX is chosen
// with Params->SetImageIndex, which has to come before the load. The last test chains it all:
// peers make the files, the component turns them into PDF pages, and other tools check the result.
Bytes Uncompressed24(int32_t W, int32_t H, uint8_t Value)
{
    // The header gives W bytes a line for each of 3 planes, so 3 x 2 needs 18 data bytes. One
    // value in all planes makes each pixel grey, and a single channel is enough to check it.
    return PcxFile(Header(W, H, 8, 3, uint16_t(W)), Bytes(size_t(W * H * 3), Value));
}

// A two-page container made by hand.
Bytes TwoPages()
{
    // Size and grey both differ, so a width of 3 or 5 and a red of 10 or 20 tell which page was
    // loaded.
    const Bytes A = Uncompressed24(3, 2, 10), B = Uncompressed24(5, 4, 20);
    // Magic, two page offsets of 4 bytes and a zero that ends the offset table: 16 bytes, so the
    // first page starts at 16.
    Bytes Out(16, 0);
    PcxPut32(Out.data(), DcxMagic);
    PcxPut32(Out.data() + 4, 16);
    // A is a 128-byte header and 18 bytes of data, 146 in all, which puts the second page at 162.
    PcxPut32(Out.data() + 8, uint32_t(16 + A.size()));
    Out.insert(Out.end(), A.begin(), A.end());
    Out.insert(Out.end(), B.begin(), B.end());
    return Out;
}

TEST(PcxComponent, LoadsByExtensionAndByContent)
{
    ScratchDir Dir;
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "a.pcx", Uncompressed24(3, 2, 10)));
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "a.dcx", TwoPages()));
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "pcx.bin", Uncompressed24(3, 2, 10)));
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "dcx.bin", TwoPages()));
    EXPECT_EQ(DetectFileFormat(Dir / "pcx.bin", false), ioPCX);
    EXPECT_EQ(DetectFileFormat(Dir / "dcx.bin", false), ioDCX);
    EXPECT_EQ(ImageCountOfFile(Dir / "a.dcx"), 2);
    EXPECT_EQ(ImageCountOfFile(Dir / "a.pcx"), 1);

    TVevuzIzIO IO(nullptr);
    IO.LoadFromFile(Dir / "a.pcx");
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, ioPCX);
    EXPECT_EQ(IO.Params->FileName, Dir / "a.pcx");
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 3);
    // Page 1 comes before page 0, so a load that kept to the first page, or to the page loaded
    // last, would fail here.
    for (int32_t Page : {1, 0}) {
        IO.Params->SetImageIndex(Page);
        IO.LoadFromFile(Dir / "a.dcx");
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.Params->FileType, ioDCX);
        EXPECT_EQ(IO.IEBitmap->GetWidth(), Page ? 5 : 3);
        EXPECT_EQ(IO.IEBitmap->GetPixelRGB(0, 0).r, Page ? 20 : 10);
    }
    TMemoryStream Stream;
    const Bytes Dcx = TwoPages();
    Stream.WriteBuffer(Dcx.data(), int64_t(Dcx.size()));
    Stream.SetPosition(0);
    IO.Params->SetImageIndex(1);
    IO.LoadFromStream(&Stream);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, ioDCX);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 5);

    // The properties dialog's and the page size's parameters read.
    IO.Params->SetImageIndex(1);
    // 5 x 4 is the size of the second page, so this read follows the image index just as a load
    // does.
    IO.ParamsFromFile(Dir / "a.dcx");
    EXPECT_EQ(IO.Params->FileType, ioDCX);
    EXPECT_EQ(IO.Params->Width, 5);
    EXPECT_EQ(IO.Params->Height, 4);
    EXPECT_EQ(IO.Params->ImageCount(), 2);
    IO.ParamsFromFile(Dir / "a.pcx");
    EXPECT_EQ(IO.Params->FileType, ioPCX);
    EXPECT_EQ(IO.Params->Width, 3);

    // A broken file fails and leaves no picture behind.
    Bytes Broken = TwoPages();
    // Offset 8 holds the second page's entry in the table; 99999 points far beyond the 350 bytes
    // of the file.
    PcxPut32(Broken.data() + 8, 99999);
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "broken.dcx", Broken));
    IO.LoadFromFile(Dir / "broken.dcx");
    EXPECT_TRUE(IO.Aborting);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
}

TEST(PcxComponent, StreamHeadersLetPicturesFollowOneAnother)
{
    TVevuzIzIO IO(nullptr);
    // With this set, a save puts a header with a length before the picture, so that a load knows
    // where the picture ends and the next one begins.
    IO.StreamHeaders = true;
    TMemoryStream Stream;
    auto First = Picture(7, 3), Second = Picture(4, 9, 20);
    IO.IEBitmap->Assign(First.get());
    IO.SavePcxToStream(&Stream);
    ASSERT_FALSE(IO.Aborting);
    IO.IEBitmap->Assign(Second.get());
    IO.SavePcxToStream(&Stream);
    ASSERT_FALSE(IO.Aborting);
    const Bytes Written = StreamBytes(Stream);
    EXPECT_EQ(Bytes(Written.begin(), Written.begin() + 5), Bytes({'P', 'C', 'X', '2', 0}));

    // The stream is rewound once only: the second load has to start where the first one stopped.
    Stream.SetPosition(0);
    for (TIEBitmap* Expected : {First.get(), Second.get()}) {
        IO.LoadPcxFromStream(&Stream);
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(RgbBytes(*IO.IEBitmap), RgbBytes(*Expected));
    }
    // Landing on the end shows that the loads used up both headers and pictures to the last byte.
    EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());

    // The older header: "PCX" and a fourth byte, the picture behind it.
    TMemoryStream Old;
    const Bytes Picture = Uncompressed24(2, 2, 77);
    Old.WriteBuffer("PCX1", 4);
    Old.WriteBuffer(Picture.data(), int64_t(Picture.size()));
    Old.SetPosition(0);
    IO.LoadPcxFromStream(&Old);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetPixelRGB(1, 1).g, 77);
    // Anything else is not a picture of ours.
    TMemoryStream Plain;
    Plain.WriteBuffer(Picture.data(), int64_t(Picture.size()));
    Plain.SetPosition(0);
    IO.LoadPcxFromStream(&Plain);
    EXPECT_TRUE(IO.Aborting);
    // A header whose length covers nothing, or less than nothing.
    for (int32_t Length : {0, -5}) {
        TMemoryStream Empty;
        // The name is right and a good picture follows, so only the length at offset 8 can make
        // the load fail.
        uint8_t Head[12] = {'P', 'C', 'X', '2', 0, 0, 0, 0};
        PcxPut32(Head + 8, uint32_t(Length));
        Empty.WriteBuffer(Head, 12);
        Empty.WriteBuffer(Picture.data(), int64_t(Picture.size()));
        Empty.SetPosition(0);
        IO.LoadPcxFromStream(&Empty);
        EXPECT_TRUE(IO.Aborting) << Length;
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    }
}

TEST(PcxComponent, SavesConvertWhatTheWriterCannotTake)
{
    ScratchDir Dir;
    TVevuzIzIO IO(nullptr);
    // Keeps says whether the component's own bitmap is still 16-bit grey after the save. Saving a
    // PCX turns it into 24-bit RGB; saving a DCX leaves it as it was.
    const struct {
        const char* Name;
        bool Keeps;
    } Cases[] = {{"grey.pcx", false}, {"grey.dcx", true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        IO.IEBitmap->Allocate(6, 5, ie16g);
        IO.IEBitmap->Fill(30000);
        IO.SaveToFile(Dir / C.Name);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), C.Keeps ? ie16g : ie24RGB);
        TIEBitmap Expected;
        Expected.Assign(IO.IEBitmap);
        Expected.SetPixelFormat(ie24RGB);
        TVevuzIzIO Back(nullptr);
        Back.LoadFromFile(Dir / C.Name);
        EXPECT_FALSE(Back.Aborting);
        EXPECT_EQ(RgbBytes(*Back.IEBitmap), RgbBytes(Expected));
    }
}

TEST(PcxComponent, AFailedSaveLeavesTheOldFile)
{
    ScratchDir Dir;
    const Bytes Old = TwoPages();
    TVevuzIzIO IO(nullptr);
    // Wider than a PCX header can say.
    IO.IEBitmap->Allocate(70000, 1, ie24RGB);
    for (const char* Name : {"old.pcx", "old.dcx"}) {
        SCOPED_TRACE(Name);
        ASSERT_TRUE(peer::WriteFileBytes(Dir / Name, Old));
        IO.SaveToFile(Dir / Name);
        EXPECT_TRUE(IO.Aborting);
        // A saver that cleared the target before finding the width too large would leave an empty
        // or cut file here.
        EXPECT_EQ(peer::ReadFileBytes(Dir / Name), Old);
    }
}

TEST(PcxComponent, TheDcxStreamSaverReplacesWhatTheStreamHeld)
{
    TVevuzIzIO IO(nullptr);
    auto Pic = Picture(4, 4);
    IO.IEBitmap->Assign(Pic.get());
    TMemoryStream Stream;
    const Bytes Before = TwoPages();
    Stream.WriteBuffer(Before.data(), int64_t(Before.size()));
    // The stream holds two pages and stands at its end. One page at offset 0 afterwards means the
    // old container was replaced, not added to.
    IO.SaveDcxToStream(&Stream);
    ASSERT_FALSE(IO.Aborting);
    Stream.SetPosition(0);
    EXPECT_EQ(DcxPageCount(&Stream), 1);
    auto L = LoadDcx(StreamBytes(Stream), 0);
    EXPECT_EQ(RgbBytes(L->Bitmap), RgbBytes(*Pic));
}

// The program's road: a PCX picture and every page of a DCX file loaded
// through one component into one PDF, which qpdf accepts and poppler
// draws as the peers decode the pictures.
TEST(PcxComponent, PcxAndEveryDcxPageBecomePdfPages)
{
    REQUIRE_PEER_TOOL("convert", "ppmtopcx", "pcxtoppm", "qpdf", "pdftoppm");
    ScratchDir Dir;
    ASSERT_TRUE(WritePpm(*Picture(41, 27), Dir / "colour.ppm"));
    ASSERT_TRUE(WritePpm(*Picture(30, 12, 90), Dir / "palette.ppm"));
    TIEBitmap BwRgb(33, 19, ie24RGB);
    for (int32_t y = 0; y < 19; ++y)
        for (int32_t x = 0; x < 33; ++x) {
            uint8_t* P = BwRgb.GetScanline(y) + 3 * x;
            // The first row and column come out solid white, the rest a mixed pattern: x = 3, y =
            // 2 gives 6, black; x = 5, y = 3 gives 15 % 7 = 1, white.
            P[0] = P[1] = P[2] = (x * y) % 7 < 3 ? 255 : 0;
        }
    ASSERT_TRUE(WritePpm(BwRgb, Dir / "bw.ppm"));
    ASSERT_TRUE(peer::RunQuiet("(ppmtopcx '" + Dir / "bw.ppm" + "' > '" + Dir / "bw.pcx" + "')"));
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "colour.ppm" + "' \\( '" + Dir / "palette.ppm" +
                               "' -type palette \\) '" + Dir / "colour.ppm" + "' -resize 50% '" + Dir / "book.dcx" +
                               "'"));
    // What each page must show, in the peers' words.
    struct TPage {
        std::string File;
        int32_t Index;
        Bytes Rgb;
    };
    std::vector<TPage> Pages = {{Dir / "bw.pcx", 0, NetpbmDecode(Dir / "bw.pcx")}};
    const int32_t DcxPages = ImageCountOfFile(Dir / "book.dcx");
    ASSERT_EQ(DcxPages, 3);
    for (int32_t i = 0; i < DcxPages; ++i)
        Pages.push_back({Dir / "book.dcx", i, MagickDecode(Dir / "book.dcx[" + std::to_string(i) + "]")});

    const std::string Pdf = Dir / "book.pdf";
    std::vector<std::pair<int32_t, int32_t>> Sizes;
    std::vector<bool> Bilevel;
    {
        TVevuzIzIO IO(nullptr);
        IO.CreatePdfFile(Pdf);
        for (const TPage& Page : Pages) {
            SCOPED_TRACE(Page.File + " page " + std::to_string(Page.Index));
            IO.Params->SetImageIndex(Page.Index);
            IO.LoadFromFile(Page.File);
            ASSERT_FALSE(IO.Aborting);
            ASSERT_EQ(RgbBytes(*IO.IEBitmap), Page.Rgb);
            Sizes.emplace_back(IO.IEBitmap->GetWidth(), IO.IEBitmap->GetHeight());
            Bilevel.push_back(IO.IEBitmap->GetPixelFormat() == ie1g);
            // One picture pixel per point.
            IO.Params->PdfPaperWidth = IO.IEBitmap->GetWidth();
            IO.Params->PdfPaperHeight = IO.IEBitmap->GetHeight();
            // G4 codes bilevel pictures only, so the others take run lengths. Both are lossless,
            // which the exact pixel comparison at the end depends on.
            IO.Params->PdfCompression = Bilevel.back() ? iepdfG4 : iepdfRunLength;
            IO.AddPdfPage();
            ASSERT_FALSE(IO.Aborting);
        }
        IO.ClosePdfFile();
        ASSERT_FALSE(IO.Aborting);
    }
    // If the 1-bit file came in as RGB, the G4 path would go untested without any other sign.
    EXPECT_TRUE(Bilevel[0]);
    pdftest::ExpectQpdfAccepts(Pdf);
    // Poppler smooths an image drawn at its own size, so it draws at four
    // times: each picture pixel an exact 4 x 4 block.
    for (size_t i = 0; i < Pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const auto [Width, Height] = Sizes[i];
        // A PDF point is 1/72 inch, so 288 dpi gives 4 dots a point and, at one pixel a point, 4 a
        // pixel. Poppler counts pages from 1, hence i + 1.
        const pdftest::Pnm Image =
            pdftest::RenderPage("pdftoppm", Pdf, int32_t(i + 1), false, 288, Dir / ("page" + std::to_string(i)));
        ASSERT_EQ(Image.Width, Width * 4);
        ASSERT_EQ(Image.Height, Height * 4);
        EXPECT_EQ(Image.Samples, pdftest::Enlarge(Pages[i].Rgb, Width, 3, 4));
    }
}

}  // namespace
