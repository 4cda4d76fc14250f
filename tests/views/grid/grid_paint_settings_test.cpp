// The grid's secondary drawing settings as the whole grid paints them: the
// wallpaper behind the cells, each image's own background in its cell, and
// the soft shadow under the pictures.

#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/controls/image_control.h"
#include "processing/filters/filters.h"
#include "tests/views/grid/grid_layout_test_support.h"

using namespace gridview;

// Named, so that its helpers keep apart from a unity group's mates.
namespace gridsettings {
namespace {

const TColor Back = RGB(10, 20, 30);
const TColor CellColor = RGB(200, 200, 0);
const TColor PictureColor = RGB(255, 0, 0);

TColor ColorAt(TBitmap& B, int32_t X, int32_t Y)
{
    const uint8_t* Row = B.ScanLine(Y);
    return RGB(Row[X * 3 + 2], Row[X * 3 + 1], Row[X * 3]);
}

// 80 x 80 flat cells with 6-pixel borders on a 300 x 200 client, no
// captions; cell 0 lies at (6, 6), cell 1 at (92, 6). Every picture is
// 40 x 20 red, drawn enlarged to 80 x 40 at (L, T + 20).
struct GridSettings : GridFixture {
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
        Grid->SetGridWidth(-1);
        Out.SetPixelFormat(pf24bit);
        Out.SetSize(Grid->ClientWidth(), Grid->ClientHeight());
    }

    void AddPicture()
    {
        const int32_t Index = Grid->AppendImage();
        auto Picture = SolidPicture(40, 20, TRGB{0, 0, 255});
        Grid->StoreImageBitmap(Index, Picture.get());
    }

    void Paint() { Grid->PaintTo(&Out); }
};

}  // namespace

TEST_F(GridSettings, WallPaperIsDrawnBehindTheCellsInEachStyle)
{
    // A 20 x 10 wallpaper: its left half one colour, its right half another.
    const TColor PaperLeft = RGB(0, 0, 160), PaperRight = RGB(0, 160, 0);
    TBitmap PaperBitmap;
    PaperBitmap.SetPixelFormat(pf24bit);
    PaperBitmap.SetSize(20, 10);
    PaperBitmap.Canvas()->Brush()->SetColor(PaperLeft);
    PaperBitmap.Canvas()->FillRect(Rect(0, 0, 10, 10));
    PaperBitmap.Canvas()->Brush()->SetColor(PaperRight);
    PaperBitmap.Canvas()->FillRect(Rect(10, 0, 20, 10));
    TPicture Paper;
    Paper.SetGraphic(&PaperBitmap);
    AddPicture();

    const struct {
        TIEWallPaperStyle Style;
        int32_t X, Y;
        TColor Want;
    } Cases[] = {
        {iewoNormal, 2, 2, PaperLeft},
        {iewoNormal, 15, 2, PaperRight},
        {iewoNormal, 25, 2, Back},
        {iewoNormal, 2, 15, Back},
        // Stretched over the 300 x 200 client: halves of 150 columns.
        {iewoStretch, 140, 100, PaperLeft},
        {iewoStretch, 160, 100, PaperRight},
        {iewoStretch, 2, 195, PaperLeft},
        {iewoStretch, 295, 195, PaperRight},
        // Tiled from (0, 0) to the client's far corner.
        {iewoTile, 25, 2, PaperLeft},
        {iewoTile, 35, 2, PaperRight},
        {iewoTile, 2, 15, PaperLeft},
        {iewoTile, 295, 195, PaperRight},
    };
    for (const auto& C : Cases) {
        Grid->SetWallPaper(&Paper);
        Grid->SetWallPaperStyle(C.Style);
        Paint();
        EXPECT_EQ(ColorAt(Out, C.X, C.Y), C.Want) << int(C.Style) << " at " << C.X << "," << C.Y;
        // The cell goes over the wallpaper.
        EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 10), CellColor) << int(C.Style);
        EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 40), PictureColor) << int(C.Style);
    }
    // Without a wallpaper only the background remains.
    Grid->SetWallPaper(nullptr);
    Paint();
    EXPECT_EQ(ColorAt(Out, 2, 2), Back);
    EXPECT_EQ(ColorAt(Out, 295, 195), Back);
}

TEST_F(GridSettings, CellsShowTheirImagesOwnBackgroundWhenAsked)
{
    // Each image keeps the view's background of the moment it was added.
    const TColor First = RGB(0, 0, 90), Second = RGB(90, 0, 0);
    Grid->SetBackground(First);
    AddPicture();
    Grid->SetBackground(Second);
    AddPicture();
    Grid->SetBackground(Back);
    ASSERT_EQ(Grid->GetImageBackground(0), First);
    ASSERT_EQ(Grid->GetImageBackground(1), Second);

    const struct {
        bool Own;
        TIESStyle Selection;
        TColor Cell0, Cell1;
    } Cases[] = {
        {false, iessAround, CellColor, CellColor},
        {true, iessAround, First, Second},
        // A selected cell in the ACD style keeps the highlight colour.
        {true, iessACD, ColorToRGB(clHighlight), Second},
    };
    for (const auto& C : Cases) {
        Grid->SetDrawImageBackground(C.Own);
        Grid->SetSelectionStyle(C.Selection);
        Grid->SetSelectedImage(0);
        Paint();
        // Above and below the picture, away from the selection frame.
        EXPECT_EQ(ColorAt(Out, 6 + 40, 6 + 10), C.Cell0) << C.Own << " " << int(C.Selection);
        EXPECT_EQ(ColorAt(Out, 92 + 40, 6 + 70), C.Cell1) << C.Own << " " << int(C.Selection);
        EXPECT_EQ(ColorAt(Out, 92 + 40, 6 + 40), PictureColor);
        // The space between the cells stays the view's background.
        EXPECT_EQ(ColorAt(Out, 89, 40), Back);
    }
}

TEST_F(GridSettings, SoftShadowFallsBelowAndRightOfTheShrunkPicture)
{
    AddPicture();
    TIEVSoftShadow& S = Grid->SoftShadow();
    S.Enabled = true;
    S.Radius = 3;
    S.OffsetX = 4;
    S.OffsetY = 4;
    S.Intensity = 100;
    S.Color = TRGB{0, 0, 0};
    Grid->Update();
    Paint();

    // The display copy keeps the 80 x 40 size; the picture inside it shrinks
    // by the shadow's margin, centred on the enlarged canvas.
    const int32_t Margin = IEShadowMargin(3, 4, 4, 80);
    const int32_t FW = 80 + Margin, FH = 40 + Margin;
    const double SX = 80.0 / FW, SY = 40.0 / FH;
    const int32_t DX = (FW - 80) / 2, DY = (FH - 40) / 2;
    const TRect Want{int32_t(DX * SX), int32_t(DY * SY), int32_t((80 + DX) * SX) + 1, int32_t((40 + DY) * SY) + 1};
    const TRect Got = Grid->ImageRecord(0)->ImageRect;
    EXPECT_EQ(Got, Want);
    ASSERT_GT(Got.Left, 0);
    ASSERT_LT(Got.Right, 80);

    // Picture at (6, 26): its middle is still red; just past its bottom
    // right corner lies the shadow, much darker than the cell; the same
    // distance before its top left corner is hardly touched.
    const int32_t X = 6, Y = 26;
    EXPECT_EQ(ColorAt(Out, X + (Got.Left + Got.Right) / 2, Y + (Got.Top + Got.Bottom) / 2), PictureColor);
    const TColor Shade = ColorAt(Out, X + Got.Right + 1, Y + Got.Bottom + 1);
    const TColor Lit = ColorAt(Out, X + Got.Left - 2, Y + Got.Top - 2);
    EXPECT_LT(GetRValue(Shade) + 40, GetRValue(CellColor)) << std::hex << Shade;
    EXPECT_LT(GetRValue(Shade) + 40, GetRValue(Lit)) << std::hex << Shade << " " << Lit;
    // Outside the display copy the cell is untouched.
    EXPECT_EQ(ColorAt(Out, X + 40, Y - 5), CellColor);

    // Switched off, a new layout draws the picture over the whole area.
    S.Enabled = false;
    Grid->Update();
    Paint();
    EXPECT_EQ(Grid->ImageRecord(0)->ImageRect, (TRect{0, 0, 80, 40}));
    EXPECT_EQ(ColorAt(Out, X + 78, Y + 38), PictureColor);
}

}  // namespace gridsettings
