// The conversion road through a hidden single-image view, as the program
// takes it: the view is never shown and has no parent; its I/O component
// loads every picture and writes the whole PDF.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_document.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/loop/timer.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/views/imageview/view_test_probe.h"

namespace {

using pdftest::ScratchDir;

// Writes the picture through a component without a view. A failed assertion leaves just this
// helper, and the calling test runs on.
void WriteBmp(TIEBitmap& Picture, const std::string& Name, int32_t Dpi = 0)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(&Picture);
    // A one-bit picture needs matching sample settings, so that the file is written as bilevel.
    if (Picture.GetPixelFormat() == ie1g) {
        IO.Params->BitsPerSample = 1;
        IO.Params->SamplesPerPixel = 1;
    }
    if (Dpi != 0) {
        IO.Params->SetDpiX(Dpi);
        // The vertical resolution is made twice the horizontal one, so a swap of the two axes
        // shows up: 150 gives 150 x 300.
        IO.Params->SetDpiY(Dpi * 2);
    }
    IO.SaveBmpToFile(Name);
    ASSERT_FALSE(IO.Aborting);
}

// The program's loop: open, then per picture load, set the compression and
// add a page, then close.
void Convert(TVevuzIzIO& IO, const std::vector<std::pair<std::string, uint8_t>>& Pictures,
             const std::string& Target)
{
    IO.Params->PdfPaperWidth = 595;
    IO.Params->PdfPaperHeight = 842;
    IO.Params->PdfTitle = "Hidden road";
    IO.Params->PdfCreator = "Quirebind";
    // Paper size and texts are set before the document is opened; the compression is set per
    // picture, between its load and its page.
    IO.CreatePdfFile(Target);
    for (const auto& [Picture, Compression] : Pictures) {
        IO.LoadFromFile(Picture);
        // A failed load ends the conversion here, before ClosePdfFile runs.
        ASSERT_FALSE(IO.Aborting) << Picture;
        IO.Params->PdfCompression = Compression;
        IO.AddPdfPage();
    }
    IO.ClosePdfFile();
}

// Runs the same conversion twice, with a bare component and with one belonging to a hidden view,
// and expects identical files. The clock scope spans both runs, so the time of writing cannot make
// them differ.
TEST(ViewHeadless, PicturesThroughAHiddenViewMakeTheSamePdfAsABareComponent)
{
    pdftest::FixedClockScope Clock;
    ScratchDir Dir;
    auto Colour = pdftest::ColourPicture(80, 60);
    auto Bilevel = pdftest::BilevelPicture(50, 70);
    auto Photo = pdftest::PhotoPicture(64, 48);
    WriteBmp(*Colour, Dir / "one.bmp");
    WriteBmp(*Bilevel, Dir / "two.bmp");
    WriteBmp(*Photo, Dir / "three.bmp");
    // Two pictures come back with another compression, so reloading is covered too. The list ends
    // with one.bmp, which is why the view must finish at 80 x 60.
    const std::vector<std::pair<std::string, uint8_t>> Pictures = {
        {Dir / "one.bmp", 1}, {Dir / "two.bmp", 2}, {Dir / "three.bmp", 4}, {Dir / "two.bmp", 3}, {Dir / "one.bmp", 0}};

    {
        TVevuzIzIO Bare(nullptr);
        Convert(Bare, Pictures, Dir / "bare.pdf");
    }
    // Declared outside the block because the handler refers to it for as long as the view lives,
    // and it is checked after the view is gone.
    int32_t ImageChanges = 0;
    {
        TViewProbe EngineView(nullptr);
        EngineView.OnImageChange = [&](TObject*) { ++ImageChanges; };
        ASSERT_FALSE(EngineView.HasParentWindow());
        TVevuzIzIO* IO = EngineView.GetIO();
        ASSERT_EQ(IO, EngineView.GetIO());
        EXPECT_EQ(IO->AttachedVevuzIz(), &EngineView);
        // Component and view share one bitmap, so a load puts the picture straight into the view.
        EXPECT_EQ(IO->IEBitmap, EngineView.GetIEBitmap());
        Convert(*IO, Pictures, Dir / "view.pdf");
        // The view followed every load.
        EXPECT_EQ(EngineView.ImageWidth(), 80);
        EXPECT_EQ(EngineView.ImageHeight(), 60);
    }
    // One notice per load, five in all; neither adding pages nor destroying the view may add
    // another.
    EXPECT_EQ(ImageChanges, 5);
    const std::string Bare = pdftest::ReadFileText(Dir / "bare.pdf");
    const std::string View = pdftest::ReadFileText(Dir / "view.pdf");
    // Two missing or empty files would compare equal, so the content is checked first.
    ASSERT_FALSE(Bare.empty());
    // Comparing inside EXPECT_TRUE keeps the whole documents out of the failure message.
    EXPECT_TRUE(Bare == View) << "the documents differ";
    pdftest::ExpectQpdfAccepts(Dir / "view.pdf");
}

TEST(ViewHeadless, AHiddenViewWithoutItsPlatformBitmapConvertsToo)
{
    pdftest::FixedClockScope Clock;
    ScratchDir Dir;
    auto Colour = pdftest::ColourPicture(33, 17);
    WriteBmp(*Colour, Dir / "one.bmp");
    TViewProbe EngineView(nullptr);
    // Switched before the component is first asked for, so the whole conversion runs on a bitmap
    // held in plain memory.
    EngineView.SetLegacyBitmap(false);
    TVevuzIzIO* IO = EngineView.GetIO();
    Convert(*IO, {{Dir / "one.bmp", 1}}, Dir / "view.pdf");
    EXPECT_EQ(EngineView.GetIEBitmap()->GetLocation(), ieMemory);
    EXPECT_EQ(EngineView.ImageWidth(), 33);
    EXPECT_NE(pdftest::ReadFileText(Dir / "view.pdf").find("/Width 33"), std::string::npos);
}

TEST(ViewHeadless, ResolutionsReachTheViewWithoutALayoutPass)
{
    ScratchDir Dir;
    auto Colour = pdftest::ColourPicture(20, 10);
    WriteBmp(*Colour, Dir / "dpi.bmp", 150);
    TViewProbe View(nullptr);
    TVevuzIzIO* IO = View.GetIO();
    IO->LoadFromFile(Dir / "dpi.bmp");
    ASSERT_FALSE(IO->Aborting);
    EXPECT_EQ(View.DpiX(), 150);
    EXPECT_EQ(View.DpiY(), 300);
    // The parameters' setters pass a resolution on at once, with no layout.
    const int64_t Passes = View.UpdatePasses();
    IO->Params->SetDpiX(72);
    IO->Params->SetDpiY(96);
    EXPECT_EQ(View.DpiX(), 72);
    EXPECT_EQ(View.DpiY(), 96);
    // An unchanged pass count shows that the values arrived without a layout. The lock count of 0
    // rules out that a lock left over from the load was merely holding one back.
    EXPECT_EQ(View.UpdatePasses(), Passes);
    EXPECT_EQ(View.UpdateLockCount(), 0);
}

TEST(ViewHeadless, AnIOThreadsNoticesReachTheViewOnTheGuiThread)
{
    ScratchDir Dir;
    auto Colour = pdftest::ColourPicture(300, 200);
    WriteBmp(*Colour, Dir / "async.bmp");
    TForm Form(nullptr);
    // The form owns the view and frees it, so there is no delete here.
    auto* View = new TViewProbe(&Form);
    View->SetParent(&Form);
    const std::thread::id Gui = std::this_thread::get_id();
    std::vector<int32_t> Percents;
    // Atomic because a handler called on the wrong thread would count from there; the list of
    // percentages is touched on the GUI thread alone.
    std::atomic<int32_t> OffThread{0};
    bool Finished = false;
    View->SetOnProgress([&](TObject* Sender, int32_t Percent) {
        if (std::this_thread::get_id() != Gui)
            ++OffThread;
        else if (Sender == View)
            Percents.push_back(Percent);
    });
    View->SetOnFinishWork([&](TObject* Sender) {
        Finished = Sender == View && std::this_thread::get_id() == Gui;
    });
    TVevuzIzIO* IO = View->GetIO();
    IO->AsyncMode = true;
    IO->LoadFromFile(Dir / "async.bmp");
    // Waits for the loading thread without delivering its notices, which is why Finished is still
    // false on the next line.
    IO->WaitIOThreads(false);
    EXPECT_FALSE(Finished);  // still queued for the GUI thread
    // The queued notices run inside ProcessMessages. The limit of 100 rounds turns a lost notice
    // into a failed check instead of an endless loop.
    for (int I = 0; I < 100 && !Finished; ++I)
        Application->ProcessMessages();
    EXPECT_TRUE(Finished);
    EXPECT_EQ(OffThread.load(), 0);
    ASSERT_FALSE(Percents.empty());
    EXPECT_EQ(Percents.back(), 100);
    // The repaint notice laid the view out with the new picture.
    EXPECT_EQ(View->ImageWidth(), 300);
    EXPECT_EQ(View->ImageHeight(), 200);
}

TEST(ViewHeadless, AnIdleHiddenViewRunsNoTimerAndOwnsItsCompanions)
{
    auto View = std::make_unique<TViewProbe>(nullptr);
    // The I/O and processing components are created on first request, so a fresh view owns nothing
    // and the two calls below bring the count to 2.
    EXPECT_EQ(View->ComponentCount(), 0);
    View->GetIO();
    View->GetProc();
    EXPECT_EQ(View->ComponentCount(), 2);
    View->SetZoom(300);
    View->SetViewXY(10, 10);
    // Zooming and scrolling are done first, so a timer they added to the view's components would
    // be found here.
    for (int32_t I = 0; I < View->ComponentCount(); ++I)
        EXPECT_EQ(dynamic_cast<TTimer*>(View->Components(I)), nullptr);
    View.reset();  // frees both companions (the leak checker watches)
}

}  // namespace
