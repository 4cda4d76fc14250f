// Icons and cursors through TVevuzIzIO: the members, the dispatch by
// extension and by content, the parameters-only read, the image count, a
// save that fails leaving the old file, and the road of the program: icon
// pages in a PDF that qpdf accepts and poppler draws as the pictures. The
// files come from icoutils, never from our writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/ico/icofilt.h"
#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "io/registry/format_registry.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/peer_tools.h"

namespace {

// A 40 x 30 picture as a PAM with alpha (transparent where Transparent
// says), written for the peers.
void WritePam(const std::string& File, bool Alpha)
{
    const int32_t W = 40, H = 30;
    std::string Data = "P7\nWIDTH 40\nHEIGHT 30\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const bool Clear = Alpha && (x - 20) * (x - 20) + (y - 15) * (y - 15) > 200;
            Data.push_back(char(x * 6));
            Data.push_back(char(y * 8));
            Data.push_back(char((x * y) & 255));
            Data.push_back(char(Clear ? 0 : 255));
        }
    ASSERT_TRUE(peer::WriteFileBytes(File, Data));
}

// Picture's colours over white by its alpha (rounded), the alpha removed.
void OnWhite(TIEBitmap& Picture)
{
    if (!Picture.HasAlphaChannel())
        return;
    ASSERT_TRUE(Picture.SetPixelFormat(ie24RGB));
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        for (int32_t x = 0; x < Picture.GetWidth(); ++x) {
            const uint32_t Opacity = Picture.GetAlpha(x, y);
            uint8_t* P = Picture.GetScanline(y) + x * 3;
            for (int32_t C = 0; C < 3; ++C)
                P[C] = uint8_t((P[C] * Opacity + 255 * (255 - Opacity) + 127) / 255);
        }
    Picture.RemoveAlphaChannel(false, 0);
}

class IcoComponent : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("icotool", "convert");
        WritePam(Dir / "opaque.pam", false);
        WritePam(Dir / "round.pam", true);
        Convert("'" + (Dir / "opaque.pam") + "' 'png32:" + (Dir / "opaque.png") + "'");
        Convert("'" + (Dir / "round.pam") + "' 'png32:" + (Dir / "round.png") + "'");
        Convert("'" + (Dir / "opaque.pam") + "' -resize 16x16! -threshold 50% -type bilevel 'png32:" +
                (Dir / "bw.png") + "'");
        Icon = Dir / "two.ico";
        Run("icotool -c -o '" + Icon + "' -b 24 '" + (Dir / "opaque.png") + "' -b 32 '" + (Dir / "round.png") +
            "' -b 1 '" + (Dir / "bw.png") + "'");
        Cursor = Dir / "one.cur";
        Run("icotool -c --cursor -X 4 -Y 9 -o '" + Cursor + "' -b 32 '" + (Dir / "round.png") + "'");
    }

    void Convert(const std::string& Arguments) { Run("convert " + Arguments); }

    void Run(const std::string& Command)
    {
        int Status = -1;
        const std::string Log = peer::RunTool(Command, &Status);
        ASSERT_EQ(Status, 0) << Command << "\n" << Log;
    }

    pdftest::ScratchDir Dir;
    std::string Icon;
    std::string Cursor;
};

}  // namespace

TEST_F(IcoComponent, LoadFromFileByExtension)
{
    TVevuzIzIO IO(nullptr);
    int32_t Finished = 0;
    IO.OnFinishWork = [&](TObject*) { ++Finished; };
    IO.Params->IcoImageIndex = 1;
    IO.LoadFromFile(Icon);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finished, 1);
    EXPECT_EQ(IO.Params->FileType, ioICO);
    EXPECT_EQ(IO.Params->FileName, Icon);
    ASSERT_EQ(IO.IEBitmap->GetWidth(), 40);
    ASSERT_EQ(IO.IEBitmap->GetHeight(), 30);
    // The round picture's transparency is the alpha channel.
    ASSERT_TRUE(IO.IEBitmap->HasAlphaChannel());
    EXPECT_EQ(IO.IEBitmap->GetAlpha(0, 0), 0);
    EXPECT_EQ(IO.IEBitmap->GetAlpha(20, 15), 255);
    // The opaque picture has none, whatever came before.
    IO.Params->IcoImageIndex = 0;
    IO.LoadFromFile(Icon);
    EXPECT_FALSE(IO.IEBitmap->HasAlphaChannel());

    IO.Params->CurImageIndex = 0;
    IO.LoadFromFile(Cursor);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, ioCUR);
    EXPECT_EQ(IO.Params->CurXHotSpot, 4);
    EXPECT_EQ(IO.Params->CurYHotSpot, 9);
    EXPECT_TRUE(IO.IEBitmap->HasAlphaChannel());
}

TEST_F(IcoComponent, LoadFromStreamByContent)
{
    for (const std::string& File : {Icon, Cursor}) {
        const std::vector<uint8_t> Bytes = peer::ReadFileBytes(File);
        TMemoryStream S;
        S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
        S.SetPosition(0);
        EXPECT_EQ(DetectStreamFormat(&S), File == Icon ? ioICO : ioCUR);
        TVevuzIzIO IO(nullptr);
        IO.LoadFromStream(&S);
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.Params->FileType, File == Icon ? ioICO : ioCUR);
        EXPECT_EQ(IO.IEBitmap->GetWidth(), 40);
        // And from memory.
        TVevuzIzIO Memory(nullptr);
        Memory.LoadFromBuffer(Bytes.data(), int64_t(Bytes.size()), ioUnknown);
        EXPECT_FALSE(Memory.Aborting);
        EXPECT_EQ(Memory.IEBitmap->GetHeight(), 30);
    }
    EXPECT_EQ(DetectFileFormat(Icon, true), ioICO);
    EXPECT_EQ(DetectFileFormat(Cursor, true), ioCUR);
}

TEST_F(IcoComponent, ParametersAndImageCount)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Allocate(3, 3, ie24RGB);
    IO.Params->IcoImageIndex = 2;
    IO.ParamsFromFile(Icon);
    EXPECT_EQ(IO.Params->FileType, ioICO);
    EXPECT_EQ(IO.Params->Width, 16);
    EXPECT_EQ(IO.Params->Height, 16);
    EXPECT_EQ(IO.Params->BitsPerSample, 1);
    EXPECT_EQ(IO.Params->IcoSizes[1].cx, 40);
    // The picture in the component stays as it was.
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 3);
    EXPECT_EQ(ImageCountOfFile(Icon), 3);
    EXPECT_EQ(IcoImageCountOfFile(Icon), 3);
    EXPECT_EQ(ImageCountOfFile(Cursor), 1);
}

TEST_F(IcoComponent, SaveToFileAndAFailedSaveKeepsTheOldFile)
{
    TVevuzIzIO IO(nullptr);
    IO.LoadFromFile(Icon);
    ASSERT_FALSE(IO.Aborting);
    // A 16-bit grey picture is saved from its 24-bit conversion.
    IO.IEBitmap->SetPixelFormat(ie16g);
    IO.Params->IcoSizes.fill(TSize{0, 0});
    IO.Params->IcoSizes[0] = TSize{32, 32};
    IO.Params->IcoSizes[1] = TSize{16, 16};
    IO.Params->IcoBitCounts[0] = 32;
    IO.Params->IcoBitCounts[1] = 8;
    const std::string Out = Dir / "saved.ico";
    IO.SaveToFile(Out);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie24RGB);
    EXPECT_EQ(IO.Params->FileType, ioICO);
    const std::string Listed = peer::RunTool("icotool -l '" + Out + "'");
    EXPECT_NE(Listed.find("--index=1 --width=32 --height=32 --bit-depth=32"), std::string::npos) << Listed;
    EXPECT_NE(Listed.find("--index=2 --width=16 --height=16 --bit-depth=8"), std::string::npos) << Listed;
    const std::vector<uint8_t> Saved = peer::ReadFileBytes(Out);

    // No sizes to write: the save fails and the file stays as it was.
    IO.Params->IcoSizes.fill(TSize{0, 0});
    IO.SaveToFile(Out);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(peer::ReadFileBytes(Out), Saved);
    // The stream saver writes the same bytes as the file saver.
    IO.Params->IcoSizes[0] = TSize{32, 32};
    IO.Params->IcoSizes[1] = TSize{16, 16};
    TMemoryStream S;
    IO.SaveToStreamFormat(&S, ioICO);
    ASSERT_FALSE(IO.Aborting);
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    EXPECT_EQ(std::vector<uint8_t>(P, P + S.GetSize()), Saved);
}

TEST_F(IcoComponent, TruncatedIconKeepsWhatItHolds)
{
    std::vector<uint8_t> Bytes = peer::ReadFileBytes(Icon);
    Bytes.resize(Bytes.size() - 2000);
    const std::string Cut = Dir / "cut.ico";
    ASSERT_TRUE(peer::WriteFileBytes(Cut, Bytes));
    TVevuzIzIO IO(nullptr);
    IO.Params->IcoImageIndex = 2;  // the last image is gone
    IO.LoadFromFile(Cut);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
}

TEST_F(IcoComponent, IconPagesInAPdfRenderAsThePictures)
{
    REQUIRE_PEER_TOOL("qpdf", "pdftoppm");
    // Page 1: the opaque 24-bit image; page 2: the 1-bit image; page 3: the
    // cursor. Each page has its picture's size at 72 dpi.
    struct TPage {
        std::string File;
        int32_t Index;
        uint8_t Compression;
    };
    const TPage Pages[] = {{Icon, 0, iepdfNone}, {Icon, 2, iepdfG4}, {Cursor, 0, iepdfNone}};
    std::vector<std::unique_ptr<TIEBitmap>> Pictures;
    const std::string Pdf = Dir / "icons.pdf";
    {
        TVevuzIzIO IO(nullptr);
        IO.CreatePdfFile(Pdf);
        for (const TPage& Page : Pages) {
            SCOPED_TRACE(Page.File + " image " + std::to_string(Page.Index));
            IO.Params->SetImageIndex(Page.Index);
            IO.LoadFromFile(Page.File);
            ASSERT_FALSE(IO.Aborting);
            // What the page shows: the picture on white paper, as a viewer
            // shows a transparent picture.
            auto Shown = std::make_unique<TIEBitmap>();
            Shown->Assign(IO.IEBitmap);
            OnWhite(*Shown);
            Pictures.push_back(std::move(Shown));
            IO.Params->PdfPaperWidth = IO.IEBitmap->GetWidth();
            IO.Params->PdfPaperHeight = IO.IEBitmap->GetHeight();
            IO.Params->PdfCompression = Page.Compression;
            IO.AddPdfPage();
            ASSERT_FALSE(IO.Aborting);
        }
        IO.ClosePdfFile();
        ASSERT_FALSE(IO.Aborting);
    }
    pdftest::ExpectQpdfAccepts(Pdf);
    // The opaque image is the peer's own picture, pixel for pixel.
    {
        std::vector<uint8_t> Peer;
        int Status = -1;
        Peer = peer::RunCaptureBytes("convert '" + (Dir / "opaque.png") + "' -depth 8 rgb:- 2>/dev/null", &Status);
        ASSERT_EQ(Status, 0);
        EXPECT_EQ(pdftest::RgbSamples(*Pictures[0]), Peer);
    }
    // Poppler smooths pictures drawn at their own size: it draws at 4x.
    for (size_t I = 0; I < Pictures.size(); ++I) {
        SCOPED_TRACE("page " + std::to_string(I + 1));
        TIEBitmap& Picture = *Pictures[I];
        const bool Grey = Picture.GetPixelFormat() == ie1g;
        if (!Grey) {
            ASSERT_TRUE(Picture.SetPixelFormat(ie24RGB));
        }
        const pdftest::Pnm Image =
            pdftest::RenderPage("pdftoppm", Pdf, int32_t(I + 1), Grey, 288, Dir / ("page" + std::to_string(I + 1)));
        ASSERT_EQ(Image.Width, Picture.GetWidth() * 4);
        ASSERT_EQ(Image.Height, Picture.GetHeight() * 4);
        const std::vector<uint8_t> Expected = pdftest::Enlarge(
            Grey ? pdftest::GreySamples(Picture) : pdftest::RgbSamples(Picture), Picture.GetWidth(), Grey ? 1 : 3, 4);
        ASSERT_EQ(Image.Samples.size(), Expected.size());
        size_t Wrong = 0;
        for (size_t K = 0; K < Expected.size(); ++K)
            Wrong += Image.Samples[K] != Expected[K];
        EXPECT_EQ(Wrong, 0u);
    }
}
