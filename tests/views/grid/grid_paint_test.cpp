#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "io/component/vevuzizio.h"
#include "platform/graphics/bitmap.h"
#include "platform/system/exceptions.h"
#include "platform/system/scratch_dir.h"
#include "platform/system/thread_start.h"
#include "platform/windowing/forms/window_grab.h"
#include "platform/windowing/loop/application.h"
#include "tests/views/grid/grid_layout_test_support.h"

using namespace gridview;

namespace {

const TColor Back = RGB(10, 20, 30);        // behind the cells
const TColor CellColor = RGB(200, 200, 0);  // in the cells
const TRGB Red{0, 0, 255};                  // blue, green, red

TColor ColorAt(TBitmap& B, int32_t X, int32_t Y)
{
    const uint8_t* Row = B.ScanLine(Y);
    return RGB(Row[X * 3 + 2], Row[X * 3 + 1], Row[X * 3]);
}

// One 80 x 80 cell with 6-pixel borders, flat, no captions, holding a
// 40 x 20 red picture (drawn enlarged to 80 x 40).
struct GridPaint : GridFixture {
    TBitmap Out;

    void SetUp() override
    {
        GridFixture::SetUp();
        Grid->SetScrollBars(ssNone);
        Grid->SetBounds(0, 0, 300, 200);
        Grid->SetThumbWidth(80);
        Grid->SetThumbHeight(80);
        Grid->SetHorizBorder(6);
        Grid->SetVertBorder(6);
        Grid->SetStyle(iemsFlat);
        Grid->SetBackground(Back);
        Grid->SetThumbnailsBackground(CellColor);
        Grid->SetSelectionColor(RGB(0, 255, 0));
        Grid->SetGridWidth(-1);
        AddImages(1);
        auto Picture = SolidPicture(40, 20, Red);
        Grid->StoreImageBitmap(0, Picture.get());
        Out.SetPixelFormat(pf24bit);
        Out.SetSize(Grid->ClientWidth(), Grid->ClientHeight());
    }

    void Paint() { Grid->PaintTo(&Out); }
};

}  // namespace

TEST_F(GridPaint, PictureIsFittedAndCentredInItsCell)
{
    Paint();
    const int32_t L = 6, T = 6;
    EXPECT_EQ(ColorAt(Out, 2, 2), Back);
    EXPECT_EQ(ColorAt(Out, L + 40, T + 10), CellColor);
    EXPECT_EQ(ColorAt(Out, L + 40, T + 19), CellColor);
    EXPECT_EQ(ColorAt(Out, L + 40, T + 20), RGB(255, 0, 0));
    EXPECT_EQ(ColorAt(Out, L, T + 40), RGB(255, 0, 0));
    EXPECT_EQ(ColorAt(Out, L + 79, T + 59), RGB(255, 0, 0));
    EXPECT_EQ(ColorAt(Out, L + 40, T + 60), CellColor);
    EXPECT_EQ(ColorAt(Out, L + 80, T + 40), Back);
    const TVevuzIzMViewImage* R = Grid->ImageRecord(0);
    EXPECT_EQ(R->ImageRect, (TRect{0, 0, 80, 40}));

    // A later paint draws the kept display copy the same way.
    Paint();
    EXPECT_EQ(ColorAt(Out, L + 40, T + 20), RGB(255, 0, 0));
    EXPECT_EQ(ColorAt(Out, L + 40, T + 19), CellColor);
}

TEST_F(GridPaint, SelectionFrameRoundsTheCurrentCellOnly)
{
    Paint();
    EXPECT_EQ(ColorAt(Out, 6, 6 + 5), CellColor) << "nothing selected";
    Grid->SetSelectedImage(0);
    Paint();
    // Unfocused: a one-pixel frame on the cell's own edge.
    EXPECT_EQ(ColorAt(Out, 6, 6 + 5), RGB(0, 255, 0));
    EXPECT_EQ(ColorAt(Out, 6 + 79, 6 + 5), RGB(0, 255, 0));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 79), RGB(0, 255, 0));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 1), CellColor);

    Grid->SetVisibleSelection(false);
    Paint();
    EXPECT_EQ(ColorAt(Out, 6, 6 + 5), CellColor);
}

TEST_F(GridPaint, OwnerDrawingShrinksThePictureAreaAndReplacesTheFrame)
{
    Grid->SetSelectedImage(0);
    struct Call {
        int32_t idx, L, T;
        TBitmap* Dest;
    };
    std::vector<Call> Calls;
    Grid->OnBeforeImageDrawEx = [&](TObject*, int32_t idx, int32_t L, int32_t T, TBitmap* Dest, TRect& R) {
        Calls.push_back({idx, L, T, Dest});
        R.Bottom -= 20;  // a strip for the program's own caption
    };
    Paint();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].idx, 0);
    EXPECT_EQ(Calls[0].L, 6);
    EXPECT_EQ(Calls[0].T, 6);
    EXPECT_EQ(Calls[0].Dest, &Out);
    // 80 x 60 area: the picture 80 x 40 lies 10 pixels down.
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 9), CellColor);
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 10), RGB(255, 0, 0));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 49), RGB(255, 0, 0));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 50), CellColor);
    // The strip is the program's: the grid left it as the background.
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 70), Back);
    // No selection frame of the grid's own.
    EXPECT_EQ(ColorAt(Out, 6, 6 + 5), CellColor);
}

TEST_F(GridPaint, CaptionBandsTakeTheirPlaceAndCaptionFreeModeDrawsNone)
{
    TIEMText* Bottom = Grid->GetImageBottomText(0);
    Bottom->Background = RGB(0, 0, 200);
    Bottom->Font()->SetColor(clWhite);
    Bottom->SetCaption("Name");
    Grid->Update();
    Paint();
    const int32_t GapBelow = Grid->BottomGap();
    ASSERT_GT(GapBelow, 0);
    // The band fills the cell's foot.
    EXPECT_EQ(ColorAt(Out, 6 + 1, 6 + 78), RGB(0, 0, 200));
    // The picture is centred in what remains: 80 x (80 - gap).
    const int32_t A = 80 - GapBelow;
    const int32_t Top = 6 + (A - 40) / 2;
    EXPECT_EQ(ColorAt(Out, 6 + 40, Top), RGB(255, 0, 0));
    EXPECT_EQ(ColorAt(Out, 6 + 40, Top - 1), CellColor);

    // With captions off the base gaps count and nothing is written.
    Grid->SetShowText(false);
    Paint();
    EXPECT_EQ(Grid->BottomGap(), 0);
    EXPECT_EQ(ColorAt(Out, 6 + 1, 6 + 78), CellColor);
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 20), RGB(255, 0, 0));
}

TEST_F(GridPaint, APictureAreaOfNoHeightShowsNoPicture)
{
    Grid->SetUpperGap(50);
    Grid->SetBottomGap(40);
    Paint();
    for (int32_t Y = 6; Y < 86; Y += 5)
        EXPECT_EQ(ColorAt(Out, 6 + 40, Y), CellColor) << Y;
}

TEST_F(GridPaint, ProgressAndAllDisplayedNotices)
{
    std::vector<std::pair<int32_t, int32_t>> Progress;
    int32_t AllDisplayed = 0;
    Grid->OnDrawProgress = [&](TObject*, int32_t Per, int32_t Idx) { Progress.push_back({Per, Idx}); };
    Grid->OnAllDisplayed = [&](TObject*) { ++AllDisplayed; };
    Paint();
    EXPECT_TRUE(Progress.empty()) << "one cell reports no progress";
    EXPECT_EQ(AllDisplayed, 1);
    Paint();
    EXPECT_EQ(AllDisplayed, 1) << "only when the cells become complete";

    for (int32_t I = 1; I < 4; ++I) {
        auto Picture = SolidPicture(8, 8, Red);
        Grid->StoreImageBitmap(Grid->AppendImage(), Picture.get());
    }
    Paint();
    const std::vector<std::pair<int32_t, int32_t>> Expected{{0, 0}, {25, 1}, {50, 2}, {75, 3}, {100, 0}};
    EXPECT_EQ(Progress, Expected);

    Grid->ClearImages();
    Progress.clear();
    Paint();
    EXPECT_TRUE(Progress.empty());
    EXPECT_EQ(ColorAt(Out, 40, 40), Back);
}

// A handler that empties the grid while its last cell is drawn ends the
// paint with nothing visible (the screenful's cache sizing divided by the
// count left); the next paint shows the empty grid.
TEST_F(GridPaint, HandlersThatEmptyTheGridMidPaintEndThePaint)
{
    for (const bool ByProgress : {true, false}) {
        SCOPED_TRACE(ByProgress ? "progress handler" : "owner-draw handler");
        Grid->ClearImages();
        for (int32_t I = 0; I < 4; ++I) {
            auto Picture = SolidPicture(8, 8, Red);
            Grid->StoreImageBitmap(Grid->AppendImage(), Picture.get());
        }
        int32_t Cleared = 0;
        const auto ClearAt = [&](int32_t Index) {
            if (Index == 3 && Grid->GetImageCount() > 0) {
                Grid->ClearImages();
                ++Cleared;
            }
        };
        Grid->OnDrawProgress = nullptr;
        Grid->OnBeforeImageDrawEx = nullptr;
        if (ByProgress)
            Grid->OnDrawProgress = [&](TObject*, int32_t, int32_t Index) { ClearAt(Index); };
        else
            Grid->OnBeforeImageDrawEx = [&](TObject*, int32_t Index, int32_t, int32_t, TBitmap*, TRect&) {
                ClearAt(Index);
            };
        Paint();
        EXPECT_EQ(Cleared, 1);
        EXPECT_EQ(Grid->GetImageCount(), 0);
        Paint();
        EXPECT_EQ(ColorAt(Out, 40, 40), Back);
    }
    Grid->OnDrawProgress = nullptr;
    Grid->OnBeforeImageDrawEx = nullptr;
}

TEST(GridCaptions, OverLongCaptionsAreCutFromTheirSide)
{
    TBitmap B;
    B.SetPixelFormat(pf24bit);
    B.SetSize(10, 10);
    TCanvas& C = *B.Canvas();
    const std::string Caption = "abcdefgh";
    const int32_t Width = C.TextWidth("abcde");
    const std::string Cut0 = TVevuzIzMView::ShortenCaption(C, Caption, 0, Width);
    const std::string Cut1 = TVevuzIzMView::ShortenCaption(C, Caption, 1, Width);
    EXPECT_EQ(Cut0.substr(Cut0.size() - 3), "...");
    EXPECT_EQ(Caption.compare(0, Cut0.size() - 3, Cut0, 0, Cut0.size() - 3), 0);
    EXPECT_LE(C.TextWidth(Cut0), Width);
    // One character more would not fit.
    EXPECT_GT(C.TextWidth(Caption.substr(0, Cut0.size() - 2) + "..."), Width);
    EXPECT_EQ(Cut1.substr(0, 3), "...");
    EXPECT_EQ(Caption.substr(Caption.size() - (Cut1.size() - 3)), Cut1.substr(3));
    EXPECT_LE(C.TextWidth(Cut1), Width);
    EXPECT_EQ(TVevuzIzMView::ShortenCaption(C, Caption, 2, Width), Caption) << "side 2 never cuts";
    EXPECT_EQ(TVevuzIzMView::ShortenCaption(C, Caption, 0, 10000), Caption);
    // Nothing fits: the shortest text of the steps stays.
    EXPECT_EQ(TVevuzIzMView::ShortenCaption(C, Caption, 0, 1), "a...");
    EXPECT_EQ(TVevuzIzMView::ShortenCaption(C, "\xE5\x9B\xBE\xE7\x89\x87\xE5\xB1\x9E\xE6\x80\xA7", 1, 1),
              "...\xE6\x80\xA7")
        << "characters, not bytes, are cut";
}

TEST_F(GridPaint, TheWindowShowsTheBackBuffer)
{
    // What the platform paints for the window: Paint draws through the
    // back buffer and copies it out.
    Grid->SetSelectedImage(0);
    TBitmap Shown;
    Shown.SetPixelFormat(pf24bit);
    Shown.SetSize(Grid->Width(), Grid->Height());
    static_cast<TControl&>(*Grid).PaintTo(*Shown.Canvas(), 0, 0);
    Paint();
    for (const TPoint P : {TPoint{2, 2}, TPoint{46, 30}, TPoint{46, 10}, TPoint{6, 11}, TPoint{200, 100}})
        EXPECT_EQ(ColorAt(Shown, P.X, P.Y), ColorAt(Out, P.X, P.Y)) << P.X << "," << P.Y;

    // A chessboard behind the cells takes the 24-bit buffer; the window
    // shows the same as PaintTo does.
    Grid->SetBackgroundStyle(iebsChessboard);
    static_cast<TControl&>(*Grid).PaintTo(*Shown.Canvas(), 0, 0);
    Paint();
    for (const TPoint P : {TPoint{2, 2}, TPoint{20, 2}, TPoint{46, 30}, TPoint{200, 100}})
        EXPECT_EQ(ColorAt(Shown, P.X, P.Y), ColorAt(Out, P.X, P.Y)) << P.X << "," << P.Y;
}

TEST_F(GridPaint, OwnerDrawEventsFireAroundEachCellWithThePicturesPlace)
{
    std::vector<std::string> Calls;
    TRect Place{};
    Grid->OnBeforeImageDraw = [&](TObject*, int32_t idx, int32_t L, int32_t T, TCanvas*) {
        Calls.push_back("before " + std::to_string(idx) + " " + std::to_string(L) + "," + std::to_string(T));
    };
    Grid->OnImageDraw = [&](TObject*, int32_t idx, int32_t, int32_t, TCanvas*) {
        Calls.push_back("after " + std::to_string(idx));
    };
    Grid->OnImageDraw2 = [&](TObject*, int32_t idx, int32_t, int32_t, const TRect& R, TCanvas*) {
        Calls.push_back("after2 " + std::to_string(idx));
        Place = R;
    };
    Paint();
    EXPECT_EQ(Calls, (std::vector<std::string>{"before 0 6,6", "after 0", "after2 0"}));
    EXPECT_EQ(Place, (TRect{6, 26, 86, 66}));
}

TEST_F(GridPaint, BordersOutsideTheCellAndAroundThePicture)
{
    Grid->SetThumbnailsBorderWidth(2);
    Grid->SetThumbnailsBorderColor(RGB(0, 0, 255));
    Grid->SetThumbnailsInternalBorder(true);
    Grid->SetThumbnailsInternalBorderColor(RGB(255, 255, 255));
    Paint();
    EXPECT_EQ(ColorAt(Out, 6 - 1, 6 + 40), RGB(0, 0, 255));
    EXPECT_EQ(ColorAt(Out, 6 - 2, 6 + 40), RGB(0, 0, 255));
    EXPECT_EQ(ColorAt(Out, 6 - 3, 6 + 40), Back);
    EXPECT_EQ(ColorAt(Out, 6 + 80, 6 + 40), RGB(0, 0, 255));
    // The picture's own frame lies on its first and last rows.
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 20), RGB(255, 255, 255));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 59), RGB(255, 255, 255));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 40), RGB(255, 0, 0));
}

TEST_F(GridPaint, PlaybackShowsFramesOnATimerAndStoppingRestoresTheGrid)
{
    Grid->SetSelectedImage(0);
    std::vector<int32_t> Frames;
    std::vector<std::chrono::steady_clock::time_point> When;
    Grid->OnPlayFrame = [&](TObject*, int32_t Frame) {
        Frames.push_back(Frame);
        When.push_back(std::chrono::steady_clock::now());
    };
    Grid->SetPlaying(true);
    EXPECT_EQ(Grid->DisplayMode(), mdSingle);
    EXPECT_EQ(Grid->CurrentImage(), -1);
    // Each frame comes on the timer's event, however busy the machine, at
    // least one interval after the one before; the deadline is a watchdog
    // only.
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < Until && Frames.size() < 4)
        Application->HandleMessage();
    ASSERT_GE(Frames.size(), 3u);
    for (size_t I = 0; I < Frames.size(); ++I) {
        EXPECT_EQ(Frames[I], 0);
        if (I > 0) {
            EXPECT_GE(When[I] - When[I - 1], std::chrono::milliseconds(9));
        }
    }
    Grid->SetSelectedImage(0);
    EXPECT_EQ(Grid->CurrentImage(), -1) << "playback freezes the selection";
    Grid->SetPlaying(false);
    EXPECT_EQ(Grid->DisplayMode(), mdGrid);
    EXPECT_EQ(Grid->CurrentImage(), 0);
}

TEST_F(GridPaint, PicturesThatCannotBeLoadedAreRemovedWhilePaintingWhenAsked)
{
    const int32_t Bad = Grid->AppendImage();
    Grid->SetImageFileName(Bad, "/nonexistent/quirebind-grid-test.png");
    const int32_t Good = Grid->AppendImage();
    auto Picture = SolidPicture(8, 8, Red);
    Grid->StoreImageBitmap(Good, Picture.get());
    Grid->SetRemoveCorrupted(true);
    Paint();
    EXPECT_EQ(Grid->GetImageCount(), 2);
    EXPECT_EQ(Grid->GetImageFileName(1), "");
    // Without the setting the placeholder takes the cell.
    const int32_t Kept = Grid->AppendImage();
    Grid->SetImageFileName(Kept, "/nonexistent/quirebind-grid-test.png");
    Grid->SetRemoveCorrupted(false);
    Paint();
    EXPECT_EQ(Grid->GetImageCount(), 3);
    EXPECT_TRUE(Grid->HasStoredImage(2));
}

TEST_F(GridPaint, HighlightSelectionAndThreeDimensionalOutlines)
{
    Grid->SetSelectionStyle(iessACD);
    Grid->SetSelectedImage(0);
    Paint();
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 10), ColorToRGB(clHighlight)) << "the selected cell takes the highlight";
    EXPECT_EQ(ColorAt(Out, 6, 6 + 5), ColorToRGB(clHighlight)) << "and no frame";
    Grid->DeselectAll();
    Paint();
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 10), CellColor);

    // Raised outline of the picture: grey left and top, white right and bottom.
    Grid->SetStyle(iemsACD);
    Paint();
    EXPECT_EQ(ColorAt(Out, 6, 6 + 30), RGB(128, 128, 128));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 20), RGB(128, 128, 128));
    EXPECT_EQ(ColorAt(Out, 6 + 79, 6 + 30), RGB(255, 255, 255));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 59), RGB(255, 255, 255));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 40), RGB(255, 0, 0));
}

TEST_F(GridPaint, TheInfoCaptionTakesItsHeightFromThePictureArea)
{
    TIEMText* Info = Grid->GetImageInfoText(0);
    Info->Background = RGB(0, 120, 0);
    Info->SetCaption("info");
    Grid->Update();
    TBitmap Probe;
    Probe.SetPixelFormat(pf24bit);
    Probe.SetSize(4, 4);
    Probe.Canvas()->Font()->Assign(*Info->Font());
    const int32_t IH = Probe.Canvas()->TextHeight("info");
    Paint();
    // The picture is centred in 80 x (80 - IH); the band lies below it.
    const int32_t A = 80 - IH;
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + (A - 40) / 2), RGB(255, 0, 0));
    EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + (A - 40) / 2 - 1), CellColor);
    EXPECT_EQ(ColorAt(Out, 6 + 1, 6 + 80 - 1), RGB(0, 120, 0));
}

TEST_F(GridPaint, ACaptionsNewFontIsDrawnAtItsOwnHeight)
{
    TIEMText* Bottom = Grid->GetImageBottomText(0);
    Bottom->Background = RGB(0, 0, 200);
    Bottom->SetCaption("Name");
    Grid->Update();
    Paint();
    TBitmap Probe;
    Probe.SetPixelFormat(pf24bit);
    Probe.SetSize(4, 4);
    Probe.Canvas()->Font()->Assign(*Bottom->Font());
    const int32_t Small = Probe.Canvas()->TextHeight("Name");
    // The same caption object with a taller font, between two paints.
    Bottom->Font()->SetHeight(-(Small + 10));
    Probe.Canvas()->Font()->Assign(*Bottom->Font());
    const int32_t Tall = Probe.Canvas()->TextHeight("Name");
    ASSERT_GT(Tall, Small + 4);
    const int32_t Y = 6 + 80 - Tall;  // inside the tall band only
    EXPECT_NE(ColorAt(Out, 6 + 1, Y), RGB(0, 0, 200));
    Paint();
    EXPECT_EQ(ColorAt(Out, 6 + 1, Y), RGB(0, 0, 200));
}

// A failure of the program's own met while painting (a thread that could
// not start, memory run out) leaves no grid to show: the grid tells why in
// its place, on its background, instead of staying blank; the next paint
// that works draws the grid again.
TEST_F(GridPaint, AFailureOfTheProgramsOwnIsToldInTheGridsPlace)
{
    ScratchDir Dir;
    const struct {
        const char* Name;
        std::function<void()> Raise;
    } Failures[] = {
        {"no thread to be had", [] { throw EThreadUnavailable(EAGAIN); }},
        {"memory run out", [] { throw std::bad_alloc(); }},
    };
    Form.Show();
    for (const auto& F : Failures) {
        SCOPED_TRACE(F.Name);
        bool Fail = true;
        Grid->OnBeforeImageDraw = [&](TObject*, int32_t, int32_t, int32_t, TCanvas*) {
            if (Fail)
                F.Raise();
        };
        const std::string Shot = Dir / "grid.png";
        ASSERT_TRUE(GrabControlToPng(*Grid, Shot));
        try {
            F.Raise();
        } catch (...) {
            EXPECT_EQ(Grid->DrawFailure(), FailureReason(std::current_exception()));
        }
        TIEBitmap Seen;
        TVevuzIzIO::CreateForBitmap(&Seen)->LoadFromFile(Shot);
        ASSERT_FALSE(Seen.IsEmpty());
        Seen.SetPixelFormat(ie24RGB);
        int64_t Written = 0;
        for (int32_t Y = 0; Y < Seen.GetHeight(); ++Y)
            for (int32_t X = 0; X < Seen.GetWidth(); ++X) {
                const TRGB P = *Seen.PixelRGBPtr(X, Y);
                Written += RGB(P.r, P.g, P.b) != Back;
            }
        EXPECT_GT(Written, 20) << "the grid's place shows no text";
        Fail = false;
        ASSERT_TRUE(GrabControlToPng(*Grid, Shot));
        EXPECT_EQ(Grid->DrawFailure(), "");
    }
    Grid->OnBeforeImageDraw = nullptr;
}

// A picture the program itself could not read shows the reason in its
// cell, never a picture or a placeholder that would pass for a damaged
// file's.
TEST_F(GridPaint, APictureTheProgramCouldNotReadTellsWhyInItsCell)
{
    Grid->SetImageUnread(0, "", "No room to read it");
    Paint();
    int64_t Written = 0, Red = 0;
    for (int32_t Y = 6; Y < 86; ++Y)
        for (int32_t X = 6; X < 86; ++X) {
            Written += ColorAt(Out, X, Y) != CellColor;
            Red += ColorAt(Out, X, Y) == RGB(255, 0, 0);
        }
    EXPECT_GT(Written, 20) << "the cell shows no text";
    EXPECT_EQ(Red, 0);
    EXPECT_EQ(Grid->GetImageCount(), 1);
}
