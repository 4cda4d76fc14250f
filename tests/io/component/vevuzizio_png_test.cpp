// PNG through the I/O component: its members, the dispatch by extension
// and by content, parameters-only reads, the image count, and PNG pictures
// becoming pages of a PDF the way the application makes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/convert/pixel_helpers.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

using pdftest::ScratchDir;

constexpr int32_t PngType = 8;

// A picture with an alpha channel that ramps across it.
std::unique_ptr<TIEBitmap> PictureWithAlpha(int32_t W, int32_t H)
{
    auto B = pdftest::ColourPicture(W, H);
    TIEBitmap* Alpha = B->GetAlphaChannel();
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            Alpha->SetPixel8(X, Y, uint8_t((X * 255) / (W - 1)));
    Alpha->Full = false;
    return B;
}

// A picture of a few flat colours, which a palette holds exactly.
std::unique_ptr<TIEBitmap> FewColours(int32_t W, int32_t H)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            const uint32_t I = uint32_t((X / 4 + Y / 3) % 7);
            B->SetPixelRGB(X, Y, (I * 40) << 16 | (200 - I * 25) << 8 | (I * 97 % 256));
        }
    return B;
}

void SavePng(TIEBitmap& Picture, const std::string& Name, int32_t Samples = 3)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(&Picture);
    IO.Params->SamplesPerPixel = Samples;
    IO.SavePngToFile(Name);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, PngType);
}

bool SameColours(TIEBitmap& A, TIEBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return false;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y)
        for (int32_t X = 0; X < A.GetWidth(); ++X)
            if (!(A.GetPixelAsRGB(X, Y) == B.GetPixelAsRGB(X, Y)))
                return false;
    return true;
}

}  // namespace

TEST(VevuzIzIOPng, MembersCarryPixelsAndAlphaBothWays)
{
    ScratchDir Dir;
    auto Picture = PictureWithAlpha(33, 21);
    SavePng(*Picture, Dir / "a.png");

    TVevuzIzIO IO(nullptr);
    int32_t Finishes = 0;
    IO.OnFinishWork = [&](TObject*) { ++Finishes; };
    IO.LoadPngFromFile(Dir / "a.png");
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(Finishes, 1);
    EXPECT_EQ(IO.Params->FileType, PngType);
    EXPECT_EQ(IO.Params->FileName, Dir / "a.png");
    EXPECT_TRUE(SameColours(*IO.IEBitmap, *Picture));
    ASSERT_TRUE(IO.IEBitmap->HasAlphaChannel());
    for (int32_t X = 0; X < 33; ++X)
        EXPECT_EQ(IO.IEBitmap->GetAlphaChannel()->GetPixel8(X, 5), Picture->GetAlphaChannel()->GetPixel8(X, 5));

    // Through streams, and a second load of a picture without alpha drops
    // the first one's.
    TMemoryStream Stream;
    auto Opaque = pdftest::ColourPicture(10, 10);
    IO.IEBitmap->Assign(Opaque.get());
    IO.SavePngToStream(&Stream);
    ASSERT_FALSE(IO.Aborting);
    IO.LoadPngFromFile(Dir / "a.png");
    Stream.SetPosition(0);
    IO.LoadPngFromStream(&Stream);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_FALSE(IO.IEBitmap->HasAlphaChannel());
    EXPECT_TRUE(SameColours(*IO.IEBitmap, *Opaque));
    EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());
}

// A background chunk becomes the component's background; a file without
// one leaves it.
TEST(VevuzIzIOPng, BackgroundComesFromTheFileWhenItHasOne)
{
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(8, 8);
    {
        TVevuzIzIO Writer(nullptr);
        Writer.IEBitmap->Assign(Picture.get());
        Writer.Params->PngBackground = TRGB{0x30, 0x20, 0x10};  // blue, green, red
        Writer.SavePngToFile(Dir / "with.png");
    }
    // The same picture without the chunk: made by cutting it out.
    std::string File = pdftest::ReadFileText(Dir / "with.png");
    const size_t At = File.find("bKGD");
    ASSERT_NE(At, std::string::npos);
    File.erase(At - 4, 4 + 4 + 6 + 4);  // length, type, red, green and blue words, CRC
    pdftest::WriteFileBytes(Dir / "without.png", File);

    TVevuzIzIO IO(nullptr);
    IO.SetBackground(0x00ABCDEF);
    IO.LoadPngFromFile(Dir / "without.png");
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.GetBackground(), 0x00ABCDEF);
    IO.LoadPngFromFile(Dir / "with.png");
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.GetBackground(), 0x00302010);  // red in the low byte
}

TEST(VevuzIzIOPng, DispatchDetectionParamsAndCountCoverPng)
{
    ScratchDir Dir;
    auto Picture = FewColours(40, 30);
    SavePng(*Picture, Dir / "pic.png", 1);
    std::filesystem::copy_file(Dir / "pic.png", Dir / "pic.jpg");

    EXPECT_TRUE(IsKnownFileExtension("x.PNG"));
    EXPECT_EQ(DetectFileFormat(Dir / "pic.png", true), PngType);
    EXPECT_EQ(DetectFileFormat(Dir / "pic.jpg", false), PngType);
    EXPECT_EQ(DetectFileFormat(Dir / "pic.jpg", true), 0);
    EXPECT_EQ(ImageCountOfFile(Dir / "pic.png"), 1);

    TVevuzIzIO IO(nullptr);
    IO.LoadFromFile(Dir / "pic.png");
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, PngType);
    EXPECT_TRUE(SameColours(*IO.IEBitmap, *Picture));

    TIEWideFileStream File(Dir / "pic.png", fmOpenRead | fmShareDenyWrite);
    IO.IEBitmap->FreeImage(true);
    IO.LoadFromStream(&File);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_TRUE(SameColours(*IO.IEBitmap, *Picture));

    TVevuzIzIO Facts(nullptr);
    Facts.ParamsFromFile(Dir / "pic.png");
    EXPECT_EQ(Facts.Params->FileType, PngType);
    EXPECT_EQ(Facts.Params->Width, 40);
    EXPECT_EQ(Facts.Params->Height, 30);
    EXPECT_EQ(Facts.Params->SamplesPerPixel, 1);
    EXPECT_EQ(Facts.Params->BitsPerSample, 8);
    EXPECT_GT(Facts.Params->ColorMapCount, 0);
    EXPECT_TRUE(Facts.IEBitmap->IsEmpty());
    Facts.ParamsFromFile(Dir / "pic.jpg");
    EXPECT_EQ(Facts.Params->FileType, 0);

    // Saving by extension picks the PNG writer; a 16-bit grey picture is
    // written as it is, the component's bitmap left alone.
    IO.IEBitmap->Allocate(5, 4, ie16g);
    IO.IEBitmap->SetPixel16(2, 2, 0x1234);
    IO.Params->SamplesPerPixel = 1;
    IO.Params->BitsPerSample = 16;
    IO.SaveToFile(Dir / "grey.png");
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie16g);
    IO.Params->NativePixelFormat = true;
    IO.LoadFromFile(Dir / "grey.png");
    ASSERT_EQ(IO.IEBitmap->GetPixelFormat(), ie16g);
    EXPECT_EQ(IO.IEBitmap->GetPixel16(2, 2), 0x1234);
}

// A file that cannot be read leaves no picture; a cut one keeps its rows.
TEST(VevuzIzIOPng, FailedLoadsFollowTheComponentsRule)
{
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(200, 120);
    SavePng(*Picture, Dir / "whole.png");
    const std::string Whole = pdftest::ReadFileText(Dir / "whole.png");
    pdftest::WriteFileBytes(Dir / "cut.png", Whole.substr(0, Whole.size() * 2 / 3));
    pdftest::WriteFileBytes(Dir / "head.png", Whole.substr(0, 40));

    TVevuzIzIO IO(nullptr);
    IO.LoadFromFile(Dir / "whole.png");
    ASSERT_FALSE(IO.Aborting);
    IO.LoadFromFile(Dir / "head.png");
    EXPECT_TRUE(IO.Aborting);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());

    IO.LoadFromFile(Dir / "cut.png");
    EXPECT_TRUE(IO.Aborting);
    ASSERT_EQ(IO.IEBitmap->GetHeight(), 120);
    EXPECT_TRUE(IO.IEBitmap->GetPixelAsRGB(10, 0) == Picture->GetPixelAsRGB(10, 0));
    EXPECT_TRUE(IO.IEBitmap->GetPixelAsRGB(10, 119) == TRGB({0, 0, 0}));

    IO.LoadFromFile(Dir / "whole.png");
    EXPECT_THROW(IO.LoadPngFromFile(Dir / "missing.png"), EFOpenError);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
}

// PNG pictures (with alpha, and with a palette) become pages of one PDF
// that qpdf accepts and poppler renders as the pictures (the one with alpha
// over white paper).
TEST(VevuzIzIOPng, PngPicturesBecomePdfPages)
{
    REQUIRE_PEER_TOOL("qpdf", "pdftoppm");
    ScratchDir Dir;
    auto Rgba = PictureWithAlpha(48, 32);
    auto Palette = FewColours(48, 32);
    SavePng(*Rgba, Dir / "rgba.png");
    SavePng(*Palette, Dir / "palette.png", 1);

    const std::string Target = Dir / "book.pdf";
    {
        TVevuzIzIO IO(nullptr);
        // Pages of the pictures' shape, so each picture fills its page.
        IO.Params->PdfPaperWidth = 48;
        IO.Params->PdfPaperHeight = 32;
        IO.CreatePdfFile(Target);
        for (const std::string Name : {"rgba.png", "palette.png"}) {
            IO.LoadFromFile(Dir / Name);
            ASSERT_FALSE(IO.Aborting) << Name;
            IO.Params->PdfCompression = 0;
            IO.AddPdfPage();
            ASSERT_FALSE(IO.Aborting) << Name;
        }
        IO.ClosePdfFile();
    }
    pdftest::ExpectQpdfAccepts(Target);
    TIEBitmap* Pictures[] = {Rgba.get(), Palette.get()};
    for (int32_t Page = 1; Page <= 2; ++Page) {
        SCOPED_TRACE(Page);
        // Four times the size: poppler draws each pixel as a 4 x 4 block
        // rather than smoothing it.
        const std::string Out = Dir / ("page" + std::to_string(Page));
        int Status = -1;
        const std::string Log = pdftest::RunTool("pdftoppm -r 288 -f " + std::to_string(Page) + " -l " +
                                                     std::to_string(Page) + " -singlefile '" + Target + "' '" + Out +
                                                     "'",
                                                 &Status);
        ASSERT_EQ(Status, 0) << Log;
        const pdftest::Pnm Image = pdftest::ReadPnm(Out + ".ppm");
        TIEBitmap& Picture = *Pictures[Page - 1];
        ASSERT_EQ(Image.Width, 48 * 4);
        ASSERT_EQ(Image.Height, 32 * 4);
        // The picture with alpha lies on white paper.
        EXPECT_TRUE(Image.Samples ==
                    pdftest::Enlarge(pdftest::RgbSamples(*pdftest::OnWhitePaper(Picture)), 48, 3, 4));
    }
}
