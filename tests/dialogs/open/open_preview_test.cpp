// The open dialog's preview: the facts it tells (against ImageMagick,
// tiffinfo, giftext, dcmdump and LibRaw's raw-identify), the reads on an
// I/O thread that a newer selection stops, multi-frame files as a grid,
// oversized pictures refused without being decoded, the panel driven
// through the dialog as a user's selection changes drive it, and a close
// that stops the read in flight.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "core/bitmap/iebitmap.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/open/ieopensavedlg.h"
#include "dialogs/open/open_preview_panel.h"
#include "dialogs/open/preview_facts.h"
#include "dialogs/open/preview_load.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"
#include "platform/windowing/controls/combo_box.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/controls/panel.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_hints.h"
#include "platform/windowing/loop/queued_calls.h"
#include "tests/codecs/dicom/dicom_test_support.h"
#include "tests/codecs/raw/raw_test_support.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/io/registry/slow_format.h"
#include "tests/peer_tools.h"
#include "views/grid/iemview.h"
#include "views/imageview/vevuzizview.h"
#include "views/vector/ievect.h"

namespace {

// ---- Facts

TEST(OpenPreviewFacts, ColourCountsSizesAndMemoryIn64Bits)
{
    struct TColors {
        int32_t Samples, Bits;
        const char* Text;
    };
    const TColors Colors[] = {{1, 1, "2"},        {1, 4, "16"},   {1, 8, "256"},   {3, 8, "16777216"},
                              {4, 8, "16777216"}, {1, 16, "65536"}, {3, 16, "2^48"}, {4, 16, "2^64"},
                              {1, 32, "2^32"},    {1, 31, "2^31"}, {3, 10, "1073741824"}};
    for (const TColors& C : Colors)
        EXPECT_EQ(PreviewColorCount(C.Samples, C.Bits), C.Text) << C.Samples << " x " << C.Bits;

    // Rows of whole 32-bit words: 1 bit or 24 bits a pixel.
    EXPECT_EQ(PreviewMemorySize(100, 10, true), 160);
    EXPECT_EQ(PreviewMemorySize(100, 10, false), 3000);
    EXPECT_EQ(PreviewMemorySize(100000, 100000, false), int64_t(30000000000));
    EXPECT_EQ(PreviewMemorySize(0, 10, false), 0);

    EXPECT_EQ(PreviewByteSize(1023, msEnglish), "1023 byte");
    EXPECT_EQ(PreviewByteSize(1024, msEnglish), "1 KB");
    EXPECT_EQ(PreviewByteSize(int64_t(5) << 32, msEnglish), "20971520 KB");
}

TEST(OpenPreviewFacts, TheFiveLinesOfAParameterRecord)
{
    TIOParamsVals Params(nullptr);
    Params.OriginalWidth = 100;
    Params.OriginalHeight = 10;
    Params.SamplesPerPixel = 1;
    Params.BitsPerSample = 1;
    Params.SetDpiX(300);
    Params.SetDpiY(150);
    Params.FileType = ioTIFF;
    TPreviewFacts Facts = PreviewFactsOf(&Params, 2048, 3, msEnglish);
    EXPECT_EQ(Facts.Size, "100 x 10 pixel   3 frames");
    EXPECT_EQ(Facts.Colors, "2 Colors (1 bit)");
    EXPECT_EQ(Facts.Resolution, "300 x 150 dpi");
    EXPECT_EQ(Facts.Sizes, "File: 2 KB   Mem: 160 byte");
    EXPECT_FALSE(Facts.Format.empty());

    // No size known: only the frames, trimmed.
    Params.OriginalWidth = 0;
    Facts = PreviewFactsOf(&Params, 10, 2, msEnglish);
    EXPECT_EQ(Facts.Size, "2 frames");
    Facts = PreviewFactsOf(nullptr, 10, 2, msEnglish);
    EXPECT_TRUE(Facts.Size.empty() && Facts.Colors.empty() && Facts.Sizes.empty() && Facts.Format.empty());
}

// ---- Fixtures made by the tests

class PreviewFiles : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Dir = std::make_unique<ScratchDir>();
        const std::string D = Dir->Path();
        if (!peer::MissingTools({"convert", "tiffcp"}).empty())
            return;  // each test's SetUp says which
        // A photo-like JPEG with a resolution, a 3-page TIFF of different
        // sizes and depths, a 4-frame GIF.
        Ok = peer::RunQuiet("convert -size 640x480 plasma:fractal -seed 7 -density 72 -units PixelsPerInch -quality 90 " +
                            D + "photo.jpg") &&
             peer::RunQuiet("convert -size 120x80 gradient:red-blue -density 200 -units PixelsPerInch " + D +
                            "p1.tif") &&
             peer::RunQuiet("convert -size 64x48 xc:gray -depth 8 -colorspace Gray " + D + "p2.tif") &&
             peer::RunQuiet("convert -size 30x20 pattern:checkerboard -monochrome " + D + "p3.tif") &&
             peer::RunQuiet("tiffcp " + D + "p1.tif " + D + "p2.tif " + D + "p3.tif " + D + "pages.tif") &&
             peer::RunQuiet("tiffcp " + D + "p1.tif " + D + "p2.tif " + D + "two.tif") &&
             peer::RunQuiet("convert -delay 10 -size 50x40 xc:red xc:green xc:blue xc:yellow -loop 0 " + D +
                            "anim.gif");
        // A 3-frame DICOM and a camera raw (a colour-filter DNG).
        dicomtest::TPicture Picture;
        Picture.Width = 40;
        Picture.Height = 30;
        Picture.Frames = 3;
        dicomtest::FillPattern(Picture);
        Ok = Ok && peer::WriteFileBytes(D + "series.dcm", dicomtest::PictureFile(Picture)) &&
             peer::WriteFileBytes(D + "shot.dng", rawtest::MakeDng(rawtest::TDngSpec{}));
    }
    static void TearDownTestSuite() { Dir.reset(); }
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("convert", "tiffcp");
        ASSERT_TRUE(Ok) << "ImageMagick or tiffcp could not make the fixtures";
    }
    static std::string P(const std::string& Name) { return Dir->Path() + Name; }

    static TPreviewOutcome Load(const std::string& File, bool ShowAllFrames = true)
    {
        TIEBitmap Bitmap;
        auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
        TPreviewRequest Request;
        Request.FileName = File;
        Request.ShowAllFrames = ShowAllFrames;
        TPreviewOutcome Outcome;
        LoadPreview(*IO, Request, Outcome);
        return Outcome;
    }

    static inline std::unique_ptr<ScratchDir> Dir;
    static inline bool Ok = false;
};

int32_t IntAfter(const std::string& Text, const std::string& Key)
{
    const size_t At = Text.find(Key);
    return At == std::string::npos ? -1 : std::atoi(Text.c_str() + At + Key.size());
}

TEST_F(PreviewFiles, FactsAgreeWithImageMagickAndTheFormatsOwnTools)
{
    REQUIRE_PEER_TOOL("tiffinfo", "giftext");
    struct TCase {
        const char* File;
        int32_t Frames;  // what the preview counts
        bool MultiFrame;
    };
    const TCase Cases[] = {{"photo.jpg", 1, false}, {"pages.tif", 3, true}, {"anim.gif", 4, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.File);
        const std::string File = P(Case.File);
        // Width, height, resolution, depth and frame count of the first
        // frame, as ImageMagick tells them.
        std::istringstream Peer(peer::RunCapture("identify -format \"%w %h %x %y %z %n\\n\" " + File + "[0]"));
        int32_t W = 0, H = 0, Depth = 0, Frames = 0;
        double XRes = 0, YRes = 0;
        Peer >> W >> H >> XRes >> YRes >> Depth >> Frames;
        ASSERT_GT(W, 0);
        const int32_t AllFrames = std::atoi(peer::RunCapture("identify " + File + " | wc -l").c_str());

        const TPreviewOutcome Outcome = Load(File);
        ASSERT_TRUE(Outcome.Error.empty()) << Outcome.Error;
        ASSERT_TRUE(Outcome.Params);
        EXPECT_EQ(Outcome.Params->OriginalWidth, W);
        EXPECT_EQ(Outcome.Params->OriginalHeight, H);
        // ImageMagick tells GIFs as 8 bits deep whatever their palette;
        // giftext's bits per pixel below tell theirs.
        if (Outcome.FileType != ioGIF) {
            EXPECT_EQ(Outcome.Params->BitsPerSample, Depth);
        }
        EXPECT_EQ(Outcome.FrameCount, AllFrames);
        EXPECT_EQ(Outcome.FrameCount, Case.Frames);
        EXPECT_EQ(Outcome.MultiFrame, Case.MultiFrame);
        EXPECT_EQ(Outcome.FileSize, int64_t(std::filesystem::file_size(File)));
        if (Case.File == std::string("photo.jpg")) {
            EXPECT_EQ(Outcome.Params->DpiX(), int32_t(XRes));
            EXPECT_EQ(Outcome.Params->DpiY(), int32_t(YRes));
            // Decoded at a reduced scale that still covers the view.
            ASSERT_TRUE(Outcome.Picture);
            EXPECT_LT(Outcome.Picture->GetWidth(), W);
            EXPECT_GE(Outcome.Picture->GetWidth(), 233 - 4);
        }
    }

    // The TIFF's first page resolution as tiffinfo reads it; the GIF's
    // logical screen as giftext reads it.
    {
        const std::string Info = peer::RunCapture("tiffinfo " + P("pages.tif"));
        const TPreviewOutcome Tiff = Load(P("pages.tif"));
        EXPECT_EQ(Tiff.Params->DpiX(), IntAfter(Info, "Resolution: "));
        EXPECT_EQ(Tiff.Params->OriginalWidth, IntAfter(Info, "Image Width: "));
    }
    {
        const std::string Info = peer::RunCapture("giftext " + P("anim.gif"));
        const TPreviewOutcome Gif = Load(P("anim.gif"));
        EXPECT_EQ(Gif.Params->OriginalWidth, IntAfter(Info, "Width = "));
        EXPECT_EQ(Gif.Params->BitsPerSample, IntAfter(Info, "BitsPerPixel = "));
    }
}

TEST_F(PreviewFiles, DicomSeriesAndCameraRawAgreeWithDcmtkAndLibRaw)
{
    REQUIRE_PEER_TOOL("dcmdump", "raw-identify");
    {
        const std::string Dump = peer::RunCapture("dcmdump +L " + P("series.dcm"));
        const TPreviewOutcome Dicom = Load(P("series.dcm"));
        ASSERT_TRUE(Dicom.Error.empty()) << Dicom.Error;
        EXPECT_EQ(Dicom.FileType, ioDICOM);
        EXPECT_TRUE(Dicom.MultiFrame);
        const size_t Frames = Dump.find("(0028,0008) IS [");
        ASSERT_NE(Frames, std::string::npos);
        EXPECT_EQ(Dicom.FrameCount, std::atoi(Dump.c_str() + Frames + 16));
        EXPECT_EQ(Dicom.Params->OriginalWidth, IntAfter(Dump, "(0028,0011) US "));
        EXPECT_EQ(Dicom.Params->OriginalHeight, IntAfter(Dump, "(0028,0010) US "));
        // One picture of the series when frames are not shown as a grid.
        const TPreviewOutcome One = Load(P("series.dcm"), false);
        EXPECT_FALSE(One.MultiFrame);
        EXPECT_EQ(One.FrameCount, Dicom.FrameCount);
        EXPECT_TRUE(One.Picture);
    }
    {
        const std::string Info = peer::RunCapture("raw-identify -v " + P("shot.dng"));
        const TPreviewOutcome Raw = Load(P("shot.dng"));
        ASSERT_TRUE(Raw.Error.empty()) << Raw.Error;
        EXPECT_EQ(Raw.FileType, ioRAW);
        const size_t Size = Info.find("Image size:");
        ASSERT_NE(Size, std::string::npos);
        int32_t W = 0, H = 0;
        std::sscanf(Info.c_str() + Size, "Image size: %d x %d", &W, &H);
        // LibRaw counts the outer ring of sensor pixels that our decoder
        // leaves out (as the camera-raw tests establish).
        EXPECT_EQ(Raw.Params->OriginalWidth, W - 2);
        EXPECT_EQ(Raw.Params->OriginalHeight, H - 2);
        // Half-size decoding for the preview.
        ASSERT_TRUE(Raw.Picture);
        EXPECT_LE(Raw.Picture->GetWidth(), (W + 1) / 2);
    }
}

// A PNG whose header claims a picture far beyond the cap, with a few bytes
// of data: what a decompression bomb looks like before it explodes.
std::string WriteBombPng(const std::string& File, uint32_t Side)
{
    std::string Png = "\x89PNG\r\n\x1a\n";
    auto Be = [](uint32_t V) {
        return std::string{char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
    };
    auto Chunk = [&](const std::string& Type, const std::string& Data) {
        uint32_t Crc = 0xFFFFFFFFu;
        for (unsigned char C : Type + Data) {
            Crc ^= C;
            for (int K = 0; K < 8; ++K)
                Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
        }
        Png += Be(uint32_t(Data.size())) + Type + Data + Be(~Crc);
    };
    Chunk("IHDR", Be(Side) + Be(Side) + std::string{8, 2, 0, 0, 0});
    Chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    Chunk("IEND", "");
    peer::WriteFileBytes(File, peer::Bytes(Png.begin(), Png.end()));
    return File;
}

TEST_F(PreviewFiles, APictureBeyondTheCapIsToldButNeverDecoded)
{
    const std::string Bomb = WriteBombPng(P("bomb.png"), 60000);
    const TPreviewOutcome Outcome = Load(Bomb);
    EXPECT_FALSE(Outcome.Picture);
    EXPECT_NE(Outcome.Error.find("Too large"), std::string::npos) << Outcome.Error;
    ASSERT_TRUE(Outcome.Params);
    EXPECT_EQ(Outcome.Params->OriginalWidth, 60000);
    // Its facts still show, memory in 64 bits.
    const TPreviewFacts Facts = PreviewFactsOf(Outcome.Params.get(), Outcome.FileSize, 1, msEnglish);
    EXPECT_EQ(Facts.Size, "60000 x 60000 pixel");
    EXPECT_NE(Facts.Sizes.find("Mem: 10546875 KB"), std::string::npos) << Facts.Sizes;

    // Not a picture at all.
    std::ofstream(P("junk.jpg")) << "not a picture";
    const TPreviewOutcome Junk = Load(P("junk.jpg"));
    EXPECT_FALSE(Junk.Picture);
    EXPECT_EQ(Junk.Failure, TPreviewFailure::UnknownFormat);
    EXPECT_EQ(Junk.Error, "Unknown or unreadable picture format");
}

// ---- The panel inside the dialog

using OpenPreviewDialog = PreviewFiles;

// Handles the GUI thread's events until the panel has shown its preview.
void WaitForPreview(TOpenPreviewPanel& Panel)
{
    // A safety net against a hang, not a measure of speed.
    const auto Limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (Panel.Loading() && std::chrono::steady_clock::now() < Limit) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Application->ProcessMessages();
}

TEST_F(OpenPreviewDialog, SelectionChangesPreviewEachFileAndAnOlderReadNeverWins)
{
    const std::vector<std::string> Shown = {P("photo.jpg"), P("pages.tif"), P("anim.gif"), P("missing.png"),
                                            P("photo.jpg")};
    TOpenVevuzIzDialog Dialog(nullptr);
    TOpenPreviewPanel& Panel = Dialog.Preview();
    // The user moves through the files; each round the dialog refuses to
    // close, so the next round selects the next file.
    size_t Round = 0;
    std::vector<std::string> Sizes, Formats;
    std::vector<bool> GridShown;
    std::vector<int32_t> Cells;
    Dialog.OnCanClose = [&](TObject*, bool& CanClose) {
        WaitForPreview(Panel);
        Sizes.push_back(Panel.PicLabel1->Caption());
        Formats.push_back(Panel.InfoLabel1->Caption());
        GridShown.push_back(Panel.Grid->Visible());
        Cells.push_back(Panel.Grid->GetImageCount());
        CanClose = ++Round >= Shown.size();
    };
    std::vector<TFileDialogAnswer> Answers;
    for (const std::string& File : Shown)
        Answers.push_back(TFileDialogAnswer{true, {File}, 0});
    SetFileDialogSeam([&, Answers](TWinControl* Window, const TOpenFileName&) {
        // The placed panels: to the right of the standard controls.
        EXPECT_EQ(Panel.PicturePanel->Parent(), Window);
        return Answers[std::min(Round, Answers.size() - 1)];
    });
    ASSERT_TRUE(Dialog.Execute());
    SetFileDialogSeam(nullptr);

    ASSERT_EQ(Sizes.size(), Shown.size());
    EXPECT_EQ(Sizes[0], "640 x 480 pixel");
    EXPECT_FALSE(GridShown[0]);
    // The TIFF's pages as a grid, its first page's facts.
    EXPECT_EQ(Sizes[1], "120 x 80 pixel   3 frames");
    EXPECT_TRUE(GridShown[1]);
    EXPECT_EQ(Cells[1], 3);
    EXPECT_EQ(Sizes[2], "50 x 40 pixel   4 frames");
    EXPECT_EQ(Cells[2], 4);
    // A file that is gone: nothing shown, the dialog goes on.
    EXPECT_EQ(Sizes[3], "");
    EXPECT_EQ(Formats[3], "");
    EXPECT_EQ(Cells[3], 0);
    EXPECT_EQ(Sizes[4], "640 x 480 pixel");
    // The panels left the dialog window with it.
    EXPECT_EQ(Panel.PicturePanel->Parent(), nullptr);
}

TEST_F(OpenPreviewDialog, ANewerSelectionStopsAnOlderReadAndABombLeavesTheDialogUsable)
{
    const std::string Bomb = WriteBombPng(P("bomb2.png"), 50000);
    ASSERT_TRUE(peer::RunQuiet("convert -size 3000x3000 plasma:fractal " + P("big.png")));
    TOpenVevuzIzDialog Dialog(nullptr);
    TOpenPreviewPanel& Panel = Dialog.Preview();
    SetFileDialogSeam([&](TWinControl*, const TOpenFileName&) {
        // Straight after one another: the big picture's read is still
        // running when the photo is selected.
        Panel.Preview(P("big.png"));
        EXPECT_TRUE(Panel.Loading());
        Panel.Preview(P("photo.jpg"));
        WaitForPreview(Panel);
        EXPECT_EQ(Panel.PicLabel1->Caption(), "640 x 480 pixel");
        EXPECT_EQ(Panel.PreviewedFile(), P("photo.jpg"));
        EXPECT_TRUE(Panel.PreviewButton->Enabled());

        Panel.Preview(Bomb);
        WaitForPreview(Panel);
        EXPECT_EQ(Panel.PicLabel1->Caption(), "50000 x 50000 pixel");
        EXPECT_NE(Panel.InfoLabel1->Caption().find("Too large"), std::string::npos);
        EXPECT_FALSE(Panel.PreviewButton->Enabled());
        EXPECT_LE(Panel.View->GetIEBitmap()->GetWidth(), 1);
        return TFileDialogAnswer{};
    });
    EXPECT_FALSE(Dialog.Execute());
}

TEST_F(OpenPreviewDialog, WithoutAllFramesATiffIsOnePictureAndClearingThePreviewKeepsTheFacts)
{
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.ShowAllFrames = false;
    TOpenPreviewPanel& Panel = Dialog.Preview();
    TIEBitmap* Opened = nullptr;
    Panel.OnShowPreviewWindow = [&](TIEBitmap* Picture) { Opened = Picture; };
    SetFileDialogSeam([&](TWinControl*, const TOpenFileName&) {
        Panel.Preview(P("two.tif"));
        WaitForPreview(Panel);
        EXPECT_FALSE(Panel.Grid->Visible());
        EXPECT_EQ(Panel.FrameCount(), 2);
        EXPECT_EQ(Panel.PicLabel1->Caption(), "120 x 80 pixel   2 frames");
        EXPECT_EQ(Panel.View->GetIEBitmap()->GetWidth(), 120);
        // The zoom list: fit and ten zooms.
        EXPECT_EQ(Panel.ZoomCombo->Items()->Count(), 11);
        Panel.ZoomCombo->SetItemIndex(4);
        Panel.ApplyZoom();
        EXPECT_DOUBLE_EQ(Panel.View->Zoom(), 100.0);
        EXPECT_FALSE(Panel.View->AutoFit());
        Panel.PreviewButton->Click();
        EXPECT_EQ(Opened, Panel.View->GetIEBitmap());

        // Preview switched off: the facts only, the zoom list disabled.
        Panel.PreviewCheck->SetChecked(false);
        EXPECT_FALSE(Panel.ZoomCombo->Enabled());
        EXPECT_FALSE(Panel.PreviewButton->Enabled());
        Panel.Preview(P("photo.jpg"));
        WaitForPreview(Panel);
        EXPECT_EQ(Panel.PicLabel1->Caption(), "640 x 480 pixel");
        EXPECT_LE(Panel.View->GetIEBitmap()->GetWidth(), 1);
        return TFileDialogAnswer{};
    });
    EXPECT_FALSE(Dialog.Execute());
}

TEST_F(OpenPreviewDialog, AHandlerPreviewsFramesInTheGridAndPicturesInTheView)
{
    struct TCase {
        const char* File;
        bool AllFrames;
        bool PreviewOn;
        bool WantGrid;  // the handler is handed the grid, else the single view
        const char* Size;
        int32_t Frames;
    };
    const TCase Cases[] = {
        {"pages.tif", true, true, true, "120 x 80 pixel   3 frames", 3},
        {"two.tif", true, true, true, "120 x 80 pixel   2 frames", 2},
        {"two.tif", false, true, false, "120 x 80 pixel   2 frames", 2},
        {"photo.jpg", true, true, false, "640 x 480 pixel", 1},
        // Preview switched off: the parameters only, counted as one frame.
        {"anim.gif", true, false, false, "50 x 40 pixel", 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.File);
        TOpenVevuzIzDialog Dialog(nullptr);
        Dialog.ShowAllFrames = Case.AllFrames;
        TOpenPreviewPanel& Panel = Dialog.Preview();
        struct TCall {
            TObject* Sender;
            TObject* Viewer;
            std::string File;
            bool ParamsOnly;
        };
        std::vector<TCall> Calls;
        Dialog.OnPreviewFile = [&](TObject* Sender, TObject* Viewer, const std::string& File, bool ParamsOnly) {
            Calls.push_back({Sender, Viewer, File, ParamsOnly});
            if (Viewer == Panel.Grid) {
                Panel.Grid->FillFromFile(File);
                return;
            }
            TVevuzIzIO* IO = Panel.View->GetIO();
            const TIESynchronousScope Synchronous(*IO);
            if (ParamsOnly)
                IO->ParamsFromFile(File);
            else
                IO->LoadFromFile(File);
        };
        SetFileDialogSeam([&](TWinControl*, const TOpenFileName&) {
            Panel.PreviewCheck->SetChecked(Case.PreviewOn);
            Panel.Preview(P(Case.File));
            // The handler ran on the spot: nothing was left to a read.
            EXPECT_FALSE(Panel.Loading());
            EXPECT_EQ(Panel.Grid->Visible(), Case.WantGrid);
            EXPECT_EQ(Panel.Grid->GetImageCount(), Case.WantGrid ? Case.Frames : 0);
            EXPECT_EQ(Panel.PlayButton->Enabled(), Case.WantGrid);
            EXPECT_EQ(Panel.PreviewButton->Enabled(), Case.PreviewOn);
            EXPECT_EQ(Panel.FrameCount(), Case.Frames);
            EXPECT_EQ(Panel.PicLabel1->Caption(), Case.Size);
            EXPECT_FALSE(Panel.ProgressBar->Visible());
            return TFileDialogAnswer{};
        });
        EXPECT_FALSE(Dialog.Execute());
        SetFileDialogSeam(nullptr);
        ASSERT_EQ(Calls.size(), 1u);
        EXPECT_EQ(Calls[0].Sender, &Dialog);
        EXPECT_EQ(Calls[0].Viewer, Case.WantGrid ? static_cast<TObject*>(Panel.Grid) : Panel.View);
        EXPECT_EQ(Calls[0].File, P(Case.File));
        EXPECT_EQ(Calls[0].ParamsOnly, !Case.PreviewOn);
    }

    // A handler that raises: no facts but why, nothing to open, and the
    // next selection previews again.
    TOpenVevuzIzDialog Dialog(nullptr);
    TOpenPreviewPanel& Panel = Dialog.Preview();
    bool Fail = true;
    Dialog.OnPreviewFile = [&](TObject*, TObject*, const std::string& File, bool) {
        if (Fail)
            throw std::runtime_error("no viewer for this");
        const TIESynchronousScope Synchronous(*Panel.View->GetIO());
        Panel.View->GetIO()->LoadFromFile(File);
    };
    SetFileDialogSeam([&](TWinControl*, const TOpenFileName&) {
        Panel.Preview(P("photo.jpg"));
        EXPECT_EQ(Panel.InfoLabel1->Caption(), "no viewer for this");
        EXPECT_EQ(Panel.PicLabel1->Caption(), "");
        EXPECT_FALSE(Panel.PreviewButton->Enabled());
        Fail = false;
        Panel.Preview(P("photo.jpg"));
        EXPECT_EQ(Panel.PicLabel1->Caption(), "640 x 480 pixel");
        EXPECT_TRUE(Panel.PreviewButton->Enabled());
        return TFileDialogAnswer{};
    });
    EXPECT_FALSE(Dialog.Execute());
    SetFileDialogSeam(nullptr);
}

TEST_F(OpenPreviewDialog, ClosingStopsPlaybackEmptiesThePreviewAndTakesTheHintAway)
{
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.SetInitialDir(Dir->Path());
    TOpenPreviewPanel& Panel = Dialog.Preview();
    std::string HintShown;
    bool PlayingBeforeClose = false;
    int32_t CellsBeforeClose = 0;
    TPoint ThumbWhilePlaying{}, GridSize{};
    int32_t BorderWhilePlaying = -1;
    std::vector<std::string> Order;
    Dialog.OnClose = [&](TObject*) {
        // The event comes first, with the preview still there.
        Order.push_back("close");
        PlayingBeforeClose = Panel.Grid->Playing();
        CellsBeforeClose = Panel.Grid->GetImageCount();
        ThumbWhilePlaying = TPoint{Panel.Grid->ThumbWidth(), Panel.Grid->ThumbHeight()};
        GridSize = TPoint{Panel.Grid->Width(), Panel.Grid->Height()};
        BorderWhilePlaying = Panel.Grid->HorizBorder();
    };
    Dialog.OnShow = [&](TObject*) {
        TWinControl* Window = Dialog.Handle();
        QueueCall(Window, [&, Window] {
            Panel.Preview(P("anim.gif"));
            WaitForPreview(Panel);
            // The mouse rests on the zoom list: its hint shows.
            const TPoint Over = Panel.ZoomCombo->ClientToScreen(TPoint{10, 10});
            ActivateApplicationHint(Over);
            HintShown = ShownApplicationHint();
            FileDialogCommand(Window, IDCANCEL);
        });
    };
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(HintShown, "Zoom");
    EXPECT_EQ(ShownApplicationHint(), "");
    ASSERT_EQ(Order.size(), 1u);
    // A GIF plays as soon as its frames are shown.
    EXPECT_TRUE(PlayingBeforeClose);
    EXPECT_EQ(CellsBeforeClose, 4);
    // While playing one frame fills the grid.
    EXPECT_EQ(ThumbWhilePlaying.X, GridSize.X - 4);
    EXPECT_EQ(ThumbWhilePlaying.Y, GridSize.Y - 4);
    EXPECT_EQ(BorderWhilePlaying, 0);
    EXPECT_FALSE(Panel.Grid->Playing());
    EXPECT_FALSE(Panel.PlayButton->Down());
    EXPECT_EQ(Panel.Grid->GetImageCount(), 0);
    EXPECT_LE(Panel.View->GetIEBitmap()->GetWidth(), 1);
}

// Closing the dialog while a preview is read, in this process or in the
// decoding program, stops the read: the dialog goes away at once instead
// of waiting for it to run its course.
TEST_F(OpenPreviewDialog, ClosingTheDialogStopsAReadInFlight)
{
    RegisterFileFormat(slow_format::Info());
    RegisterFileFormat(slow_format::IsolatedInfo());
    const struct {
        const char* Name;
        const char* Content;
        slow_format::TCounts& Reads;
    } kinds[] = {{"inflight.slow", "SLOW and then nothing", slow_format::Counts},
                 {"inflight.hang", "HANG and then nothing", slow_format::IsolatedCounts}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        ASSERT_TRUE(peer::WriteFileBytes(P(kind.Name), std::string(kind.Content)));
        const int Started = kind.Reads.Started.load();
        std::chrono::steady_clock::time_point ClosedAt;
        {
            TOpenVevuzIzDialog Dialog(nullptr);
            TOpenPreviewPanel& Panel = Dialog.Preview();
            SetFileDialogSeam([&](TWinControl*, const TOpenFileName&) {
                Panel.Preview(P(kind.Name));
                slow_format::WaitForReadsBeyond(kind.Reads, Started);
                ClosedAt = std::chrono::steady_clock::now();
                return TFileDialogAnswer{};
            });
            EXPECT_FALSE(Dialog.Execute());
            SetFileDialogSeam(nullptr);
        }
        // A watchdog, not a measure of speed: a read the close did not
        // reach runs to its guard.
        EXPECT_LT(std::chrono::steady_clock::now() - ClosedAt, slow_format::Guard / 2);
        EXPECT_GT(kind.Reads.Started.load(), Started);
        EXPECT_EQ(kind.Reads.GuardExpired.load(), 0);
        EXPECT_EQ(kind.Reads.Ended.load(), kind.Reads.Started.load());
    }
    UnregisterFileFormat(slow_format::FileType);
    UnregisterFileFormat(slow_format::IsolatedFileType);
}

TEST(OpenPreviewControls, TheChildControlsAndTheAdvancedButtonBesideThePlacesBar)
{
    struct TCase {
        bool PlacesBar;
        int32_t Left;
    };
    for (const TCase Case : {TCase{true, 474}, TCase{false, 333}}) {
        SCOPED_TRACE(Case.PlacesBar);
        TOpenVevuzIzDialog Dialog(nullptr);
        Dialog.MsgLanguage = msEnglish;
        TOpenPreviewPanel& Panel = Dialog.Preview();
        // Before any run: the check box ticked but hidden, nothing to
        // press, the grid and the progress bar out of sight.
        EXPECT_TRUE(Panel.PreviewCheck->Checked());
        EXPECT_FALSE(Panel.PreviewCheck->Visible());
        EXPECT_FALSE(Panel.PlayButton->Enabled());
        EXPECT_FALSE(Panel.PreviewButton->Enabled());
        EXPECT_FALSE(Panel.Grid->Visible());
        EXPECT_FALSE(Panel.ProgressBar->Visible());
        EXPECT_FALSE(Panel.View->LegacyBitmap());
        EXPECT_FALSE(Panel.View->GetIO()->Params->GetOutputIccProfile()->IsValid());
        EXPECT_EQ(Panel.ZoomCombo->Hint(), "Zoom");

        Dialog.ShowPlacesBar = Case.PlacesBar;
        bool Asked = false;
        SetFileDialogSeam([&](TWinControl*, const TOpenFileName& Ofn) {
            Asked = true;
            EXPECT_EQ((Ofn.FlagsEx & OFN_EX_NOPLACESBAR) == 0, Case.PlacesBar);
            EXPECT_EQ(Panel.AdvancedButton->Left(), Case.Left);
            EXPECT_EQ(Panel.AdvancedButton->Top(), 0);
            EXPECT_EQ(Panel.AdvancedButton->Width(), 75);
            EXPECT_EQ(Panel.AdvancedButton->Height(), 23);
            EXPECT_FALSE(Panel.AdvancedButton->Visible());
            EXPECT_EQ(Panel.AdvancedButton->Caption(), "Advanced...");
            EXPECT_TRUE(Panel.PreviewCheck->Visible());
            EXPECT_EQ(Panel.PreviewCheck->Caption(), "Preview");
            EXPECT_EQ(Panel.PlayButton->Hint(), "Animate");
            // Fit, then the zooms in percent, fit chosen.
            EXPECT_EQ(Panel.ZoomCombo->Items()->Strings(0), "Fit");
            EXPECT_EQ(Panel.ZoomCombo->Items()->Strings(10), "400%");
            EXPECT_EQ(Panel.ZoomCombo->ItemIndex(), 0);
            return TFileDialogAnswer{};
        });
        EXPECT_FALSE(Dialog.Execute());
        SetFileDialogSeam(nullptr);
        EXPECT_TRUE(Asked);
    }
}

// Videos of every kind the program adds preview as their first frame, with
// their facts: MPEG and WMV as AVI does, whether the frames are shown as
// a grid or one picture, in the loader and in the panel.
TEST_F(PreviewFiles, EveryVideoKindPreviewsItsFirstFrame)
{
    REQUIRE_PEER_TOOL("ffmpeg");
    for (const char* Name : {"clip.avi", "clip.mpg", "clip.wmv"}) {
        SCOPED_TRACE(Name);
        const std::string File = P(Name);
        ASSERT_TRUE(peer::RunQuiet("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 5 '" + File +
                                   "'"));
        for (const bool AllFrames : {false, true}) {
            SCOPED_TRACE(AllFrames ? "all frames" : "one picture");
            const TPreviewOutcome Outcome = Load(File, AllFrames);
            EXPECT_EQ(Outcome.Failure, TPreviewFailure::None) << Outcome.Error;
            ASSERT_TRUE(Outcome.Params);
            EXPECT_EQ(Outcome.Params->OriginalWidth, 64);
            EXPECT_EQ(Outcome.Params->OriginalHeight, 48);
            EXPECT_EQ(Outcome.FrameCount, 5);
            EXPECT_EQ(Outcome.MultiFrame, AllFrames);
            if (!AllFrames) {
                // The frame the grid and the conversion read.
                TIEBitmap First;
                auto Reader = TVevuzIzIO::CreateForBitmap(&First);
                {
                    const TIESynchronousScope Synchronous(*Reader);
                    Reader->LoadFromFile(File);
                }
                ASSERT_TRUE(Outcome.Picture);
                ASSERT_EQ(Outcome.Picture->GetWidth(), 64);
                ASSERT_EQ(Outcome.Picture->GetHeight(), 48);
                ASSERT_EQ(First.GetWidth(), 64);
                ASSERT_EQ(First.GetPixelFormat(), ie24RGB);
                ASSERT_EQ(Outcome.Picture->GetPixelFormat(), ie24RGB);
                for (int32_t Y = 0; Y < 48; ++Y)
                    ASSERT_EQ(std::memcmp(Outcome.Picture->GetScanline(Y), First.GetScanline(Y), 64 * 3), 0) << Y;
            }
        }
        for (const bool AllFrames : {false, true}) {
            SCOPED_TRACE(AllFrames ? "the panel, all frames" : "the panel, one picture");
            TOpenVevuzIzDialog Dialog(nullptr);
            Dialog.MsgLanguage = msChinese;
            Dialog.ShowAllFrames = AllFrames;
            TOpenPreviewPanel& Panel = Dialog.Preview();
            SetFileDialogSeam([&](TWinControl*, const TOpenFileName&) {
                Panel.Preview(File);
                WaitForPreview(Panel);
                EXPECT_EQ(Panel.PicLabel1->Caption(), "64 x 48 像素   5 帧");
                EXPECT_NE(Panel.InfoLabel1->Caption(),
                          PreviewFailureText(TPreviewFailure::UnknownFormat, "", msChinese));
                EXPECT_EQ(Panel.Grid->Visible(), AllFrames);
                EXPECT_EQ(Panel.Grid->GetImageCount(), AllFrames ? 5 : 0);
                // (An AVI's frames play at once, which greys the preview
                // button meanwhile.)
                if (!AllFrames) {
                    EXPECT_EQ(Panel.View->GetIEBitmap()->GetWidth(), 64);
                    EXPECT_TRUE(Panel.PreviewButton->Enabled());
                }
                return TFileDialogAnswer{};
            });
            EXPECT_FALSE(Dialog.Execute());
            SetFileDialogSeam(nullptr);
        }
    }
}

// A dialog worded in Chinese (the program's) tells a failed preview in
// Chinese too, as its own controls are.
TEST_F(PreviewFiles, AFailedPreviewIsToldInTheDialogsLanguage)
{
    std::ofstream(P("notes.jpg")) << "not a picture";
    const std::string Bomb = WriteBombPng(P("bomb3.png"), 50000);
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.MsgLanguage = msChinese;
    TOpenPreviewPanel& Panel = Dialog.Preview();
    SetFileDialogSeam([&](TWinControl*, const TOpenFileName&) {
        EXPECT_EQ(Panel.PreviewCheck->Caption(), "预览");
        EXPECT_EQ(Panel.ZoomCombo->Items()->Strings(0), "适合");
        Panel.Preview(P("notes.jpg"));
        WaitForPreview(Panel);
        EXPECT_EQ(Panel.InfoLabel1->Caption(), "未知或无法读取的图片格式");
        Panel.Preview(Bomb);
        WaitForPreview(Panel);
        EXPECT_EQ(Panel.InfoLabel1->Caption(), "图片太大，无法预览（50000 x 50000）");
        return TFileDialogAnswer{};
    });
    EXPECT_FALSE(Dialog.Execute());
    SetFileDialogSeam(nullptr);
    EXPECT_EQ(PreviewFailureText(TPreviewFailure::Unreadable, "", msChinese), "无法读取图片");
    EXPECT_EQ(PreviewFailureText(TPreviewFailure::Unreadable, "", msChineseTraditional), "無法讀取圖片");
    EXPECT_EQ(PreviewFailureText(TPreviewFailure::Unreadable, "", msGerman), "The picture could not be read");
}

// Opened again in another folder, with nothing selected yet, the dialog
// tells nothing of the file the last run previewed, whether that was a
// picture or a file it could not read.
TEST_F(PreviewFiles, ARunInAnotherFolderShowsNothingOfTheLastRunsFile)
{
    std::ofstream(P("notes.jpg")) << "not a picture";
    for (const char* Name : {"photo.jpg", "notes.jpg"}) {
        SCOPED_TRACE(Name);
        TOpenVevuzIzDialog Dialog(nullptr);
        Dialog.MsgLanguage = msChinese;
        TOpenPreviewPanel& Panel = Dialog.Preview();
        const auto Told = [&] {
            std::vector<std::string> Lines;
            for (TLabel* Label : {Panel.PicLabel1, Panel.PicLabel2, Panel.PicLabel3, Panel.InfoLabel1,
                                  Panel.InfoLabel2})
                Lines.push_back(Label->Caption());
            return Lines;
        };
        std::vector<std::vector<std::string>> Seen;
        SetFileDialogSeam([&](TWinControl*, const TOpenFileName&) {
            Seen.push_back(Told());
            if (Seen.size() == 1) {
                Panel.Preview(P(Name));
                WaitForPreview(Panel);
                Seen.push_back(Told());
            }
            return TFileDialogAnswer{};
        });
        Dialog.SetInitialDir(Dir->Path());
        EXPECT_FALSE(Dialog.Execute());
        ScratchDir Other;
        Dialog.SetInitialDir(Other.Path());
        EXPECT_FALSE(Dialog.Execute());
        SetFileDialogSeam(nullptr);
        ASSERT_EQ(Seen.size(), 3u);
        const std::vector<std::string> Nothing(5);
        EXPECT_EQ(Seen[0], Nothing);
        // The first run told its file (a size line, or the failure's).
        EXPECT_NE(Seen[1], Nothing);
        EXPECT_FALSE(Seen[1][4].empty());
        EXPECT_EQ(Seen[2], Nothing);
        EXPECT_TRUE(Panel.PreviewedFile().empty());
        EXPECT_EQ(Panel.FileSize(), 0);
    }
}

}  // namespace
