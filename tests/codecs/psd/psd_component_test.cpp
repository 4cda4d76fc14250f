// PSD through the I/O component: detection, parameters and counts, the
// merged picture with a single layer's transparency, layers moved into and
// out of an attached view, and the road into a PDF.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "io/registry/format_registry.h"
#include "tests/codecs/psd/psd_test_support.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "views/imageview/vevuzizview.h"

namespace {

using namespace psdtest;

// W and H size the bitmap, not the control, which stays 64 x 64. The picture starts black, and the
// set-up runs between LockUpdate and UnlockUpdate, which must stay paired.
std::unique_ptr<TVevuzIzView> MakeView(int32_t W, int32_t H)
{
    auto V = std::make_unique<TVevuzIzView>(nullptr);
    V->LockUpdate();
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, 64, 64);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(W, H, ie24RGB);
    V->GetIEBitmap()->Fill(0);
    V->UnlockUpdate();
    return V;
}

// A 12 x 8 document with one translucent layer at (X, Y), 6 x 5.
Bytes OneLayerDoc(int32_t X, int32_t Y)
{
    TLayerSpec A;
    A.Left = X, A.Top = Y, A.Right = X + 6, A.Bottom = Y + 5;
    // Channel -1 is the transparency and 0 to 2 are the colours, all 99. The alpha 10 + x * 6 + y
    // differs at each pixel of the layer and is never 0, so a shift by one pixel or a wrong crop
    // shows up.
    for (int16_t Id : {-1, 0, 1, 2})
        A.Channels.push_back({Id, Plane(6, 5, [Id](int32_t x, int32_t y) { return Id == -1 ? 10 + x * 6 + y : 99; })});
    TDoc D;
    D.Width = 12;
    D.Height = 8;
    // The merged picture's own planes. They reach at most 11 * 20 + 7 + 2 = 229, so no value wraps
    // in a byte.
    for (int c = 0; c < 3; ++c)
        D.Planes.push_back(Plane(12, 8, [c](int32_t x, int32_t y) { return x * 20 + y + c; }));
    D.Layers = LayerSection({A});
    return BuildPsd(D);
}

// The alpha a 12 x 8 picture gets from OneLayerDoc's layer at (X, Y).
Bytes PlacedAlpha(int32_t X, int32_t Y)
{
    return Plane(12, 8, [X, Y](int32_t x, int32_t y) {
        // Canvas position turned into layer position. With the layer at (-2, -3), canvas pixel (0,
        // 0) is layer pixel (2, 3) and gets 10 + 12 + 3 = 25; outside the layer the alpha is 0.
        const int32_t lx = x - X, ly = y - Y;
        return lx >= 0 && lx < 6 && ly >= 0 && ly < 5 ? 10 + lx * 6 + ly : 0;
    });
}

TEST(PsdComponent, DetectsCountsAndReadsParameters)
{
    ScratchDir Dir;
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "doc.bin", OneLayerDoc(0, 0)));
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "doc.psd", OneLayerDoc(0, 0)));
    // The extension .bin says nothing about the format, so the answer has to come from the
    // content.
    EXPECT_EQ(DetectFileFormat(Dir / "doc.bin", false), ioPSD);
    // The layer is not counted as a picture of its own.
    EXPECT_EQ(ImageCountOfFile(Dir / "doc.psd"), 1);
    TVevuzIzIO IO(nullptr);
    IO.ParamsFromFile(Dir / "doc.psd");
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, ioPSD);
    EXPECT_EQ(IO.Params->Width, 12);
    EXPECT_EQ(IO.Params->Height, 8);
    EXPECT_EQ(IO.Params->SamplesPerPixel, 3);
    IO.LoadFromFile(Dir / "doc.psd");
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, ioPSD);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 12);
    // Saved by extension, read back by content.
    IO.SaveToFile(Dir / "again.psd");
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(DetectFileFormat(Dir / "again.psd", true), ioPSD);
}

TEST(PsdComponent, ASingleLayerGivesTheMergedPictureItsTransparency)
{
    ScratchDir Dir;
    // Inside, and cut at every side: offsets past the canvas are cropped.
    for (auto [X, Y] : {std::pair{3, 2}, std::pair{-2, -3}, std::pair{9, 6}, std::pair{0, 0}}) {
        SCOPED_TRACE(std::to_string(X) + "," + std::to_string(Y));
        TMemoryStream S;
        const Bytes File = OneLayerDoc(X, Y);
        S.WriteBuffer(File.data(), int64_t(File.size()));
        S.SetPosition(0);
        TVevuzIzIO IO(nullptr);
        IO.LoadPsdFromStream(&S);
        EXPECT_FALSE(IO.Aborting);
        // 101 is the value of the merged plane. With the layer at (0, 0) it covers this pixel with
        // 99, so the check shows that the layer lends its alpha but not its colours.
        EXPECT_EQ(IO.IEBitmap->GetPixelRGB(5, 1).r, 5 * 20 + 1 + 0);
        EXPECT_EQ(AlphaOf(*IO.IEBitmap), PlacedAlpha(X, Y));
    }
}

TEST(PsdComponent, LoadsLayersIntoAnAttachedView)
{
    const Bytes File = OneLayerDoc(3, 2);
    for (bool Replace : {true, false}) {
        SCOPED_TRACE(Replace ? "replacing" : "adding");
        auto View = MakeView(5, 5);
        TVevuzIzIO* IO = View->GetIO();
        // Both switches have to be set before the load, which reads them from the view's own I/O
        // object.
        IO->Params->PsdLoadLayers = true;
        IO->Params->PsdReplaceLayers = Replace;
        TMemoryStream S;
        S.WriteBuffer(File.data(), int64_t(File.size()));
        S.SetPosition(0);
        IO->LoadPsdFromStream(&S);
        EXPECT_FALSE(IO->Aborting);
        // A transparent background of the document's size, then the layer
        // (after the view's own layer when adding).
        const int32_t First = Replace ? 0 : 1;
        // Fatal, because the layers are fetched by index next. Two layers are expected when
        // replacing, three when the view's own one stays below them.
        ASSERT_EQ(View->GetLayerCount(), First + 2);
        TIELayer* Background = View->GetLayer(First);
        EXPECT_EQ(Background->Bitmap->GetWidth(), 12);
        EXPECT_EQ(Background->Bitmap->GetHeight(), 8);
        EXPECT_EQ(AlphaOf(*Background->Bitmap), Bytes(96, 0));
        EXPECT_TRUE(Background->PositionFixed);
        TIELayer* Layer = View->GetLayer(First + 1);
        EXPECT_EQ(Layer->PosX, 3);
        EXPECT_EQ(Layer->PosY, 2);
        EXPECT_EQ(Layer->Bitmap->GetWidth(), 6);
        EXPECT_EQ(Layer->Bitmap->GetPixelRGB(1, 1).g, 99);
        // The layer keeps its own coordinates: pixel (2, 1) has alpha 23 wherever the layer lies
        // on the canvas.
        EXPECT_EQ(Layer->Bitmap->GetAlpha(2, 1), 10 + 2 * 6 + 1);
    }
    // At (0, 0) the layer itself is the first.
    auto View = MakeView(5, 5);
    View->GetIO()->Params->PsdLoadLayers = true;
    TMemoryStream S;
    const Bytes AtOrigin = OneLayerDoc(0, 0);
    S.WriteBuffer(AtOrigin.data(), int64_t(AtOrigin.size()));
    S.SetPosition(0);
    View->GetIO()->LoadPsdFromStream(&S);
    // No background is added here although the layer is smaller than the 12 x 8 document, so the
    // offset decides and not the size. The view's own layer is gone too, without PsdReplaceLayers
    // having been set.
    EXPECT_EQ(View->GetLayerCount(), 1);
    EXPECT_EQ(View->GetLayer(0)->Bitmap->GetWidth(), 6);
}

TEST(PsdComponent, SavesTheViewsLayersWithoutChangingThem)
{
    auto View = MakeView(16, 10);
    View->GetIEBitmap()->Fill(double(0x204060));
    View->GetLayer(View->AddLayer())->Bitmap->Allocate(5, 4, ie24RGB);
    TIELayer* Top = View->GetLayer(1);
    Top->Bitmap->Fill(double(0xFF0000));
    Top->PosX = 9;
    // Puts the layer's first row above the canvas, to see that saving keeps pixels that are not
    // visible.
    Top->PosY = -1;
    Top->Name = "top";
    // Taken before the save, because the layer has no alpha channel and the writer must not leave
    // one behind, or altered pixels, in the view.
    const Bytes TopBefore = PixelBytes(*Top->Bitmap);
    TVevuzIzIO* IO = View->GetIO();
    TMemoryStream S;
    IO->SavePsdToStream(&S);
    EXPECT_FALSE(IO->Aborting);
    EXPECT_EQ(View->GetLayerCount(), 2);
    EXPECT_EQ(PixelBytes(*Top->Bitmap), TopBefore);
    EXPECT_FALSE(Top->Bitmap->HasAlphaChannel());

    auto L = LoadPsd(StreamBytes(S), {.LoadLayers = true});
    EXPECT_FALSE(L->Aborted);
    // Layers come back bottom first, as in the view, so index 1 is the one named "top".
    ASSERT_EQ(L->Layers.size(), 2u);
    EXPECT_EQ(L->Layers[1]->Name, "top");
    EXPECT_EQ(L->Layers[1]->PosY, -1);
    // Compares all four rows, the one above the canvas included.
    EXPECT_EQ(RgbBytes(*L->Layers[1]->Bitmap), RgbBytes(*Top->Bitmap));
    // The merged picture is the layers drawn together.
    TIEBitmap Rendered;
    View->RenderLayersTo(&Rendered);
    // Loaded without layers this time, which gives the merged picture stored in the file.
    auto Merged = LoadPsd(StreamBytes(S));
    EXPECT_EQ(RgbBytes(Merged->Bitmap), RgbBytes(Rendered));
}

// The program's road: a PSD among the pictures of a conversion becomes a
// page that poppler draws as ImageMagick decodes the document.
TEST(PsdComponent, APsdBecomesAPdfPage)
{
    REQUIRE_PEER_TOOL("convert", "qpdf", "pdftoppm");
    ScratchDir Dir;
    // The flattened copy is inserted at index 0, where a PSD keeps its merged picture, with the
    // gradient and the green box behind it as layers. The slash binds tighter than the plus, so
    // the path is complete before the quotes are joined to it.
    ASSERT_TRUE(peer::RunQuiet("convert -size 30x20 gradient:navy-orange \\( -size 9x7 xc:green -repage +4+3 \\) "
                               "\\( -clone 0--1 -flatten \\) -insert 0 -alpha off -depth 8 -compress RLE '" +
                               Dir / "page.psd" + "'"));
    // Index [0] picks the merged picture, and rgb:- gives bare samples that can be compared with
    // RgbBytes directly.
    const Bytes Expected = peer::RunCaptureBytes("convert '" + Dir / "page.psd[0]" + "' -depth 8 rgb:-");
    const std::string Pdf = Dir / "book.pdf";
    {
        TVevuzIzIO IO(nullptr);
        IO.CreatePdfFile(Pdf);
        IO.LoadFromFile(Dir / "page.psd");
        ASSERT_FALSE(IO.Aborting);
        ASSERT_EQ(RgbBytes(*IO.IEBitmap), Expected);
        // Paper of 30 x 20 points for 30 x 20 pixels makes each pixel one point wide. These
        // settings have to be in place before AddPdfPage.
        IO.Params->PdfPaperWidth = 30;
        IO.Params->PdfPaperHeight = 20;
        // Run-length coding loses nothing, which the exact comparison at the end depends on.
        IO.Params->PdfCompression = iepdfRunLength;
        IO.AddPdfPage();
        ASSERT_FALSE(IO.Aborting);
        // The file has to be closed before qpdf and pdftoppm open it.
        IO.ClosePdfFile();
        ASSERT_FALSE(IO.Aborting);
    }
    pdftest::ExpectQpdfAccepts(Pdf);
    const pdftest::Pnm Image = pdftest::RenderPage("pdftoppm", Pdf, 1, false, 288, Dir / "page");
    ASSERT_EQ(Image.Width, 120);
    // At 288 dots per inch a point, 1/72 inch, covers 288 / 72 = 4 dots, so each pixel must appear
    // as a 4 x 4 block and the page is 120 wide.
    EXPECT_EQ(Image.Samples, pdftest::Enlarge(Expected, 30, 3, 4));
}

}  // namespace
