// The palette dialog driven as a user drives it (the mouse over the cells,
// clicks, the cancel button), and the preview dialog's two backgrounds.

#include <gtest/gtest.h>

#include <vector>

#include "dialogs/palette/iepaldlg.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/queued_calls.h"

namespace {

// Entry i: blue i, green 255 - i, red 7 i (distinct for 0..255).
std::vector<TRGB> Ramp(size_t n)
{
    std::vector<TRGB> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(7 * i)};
    return p;
}

TColor ColourOf(const TRGB& e)
{
    return TColor(e.r) | TColor(e.g) << 8 | TColor(e.b) << 16;
}

// The middle of entry Index's cell.
TPoint Centre(int32_t Index)
{
    const TRect r = TVevuzIzPaletteDialog::CellRect(Index);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

TEST(PaletteDialog, ClickingAnEntryReturnsItsColour)
{
    const std::vector<TRGB> Palette = Ramp(100);
    TVevuzIzPaletteDialog Dialog(nullptr);
    EXPECT_EQ(Dialog.Caption(), "Palette");
    EXPECT_EQ(Dialog.CancelButton()->Caption(), "&Cancel");
    Dialog.SetPalette(Palette.data(), int32_t(Palette.size()));
    QueueCall(&Dialog, [&] {
        SimulateMouseMove(Dialog, Centre(33).X, Centre(33).Y);
        SimulateClick(Dialog, Centre(33).X, Centre(33).Y);
    });
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(Dialog.SelectedColor(), ColourOf(Palette[33]));
    EXPECT_FALSE(Dialog.Visible());
}

TEST(PaletteDialog, AClickBeforeAnyCellWasHoveredDoesNothing)
{
    const std::vector<TRGB> Palette = Ramp(2);
    TVevuzIzPaletteDialog Dialog(nullptr);
    Dialog.SetPalette(Palette.data(), 2);
    bool StillOpen = false;
    QueueCall(&Dialog, [&] {
        SimulateClick(Dialog, Centre(1).X, Centre(1).Y);
        StillOpen = Dialog.Visible() && Dialog.ModalResult() == mrNone;
        TButton* Cancel = Dialog.CancelButton();
        SimulateClick(*Cancel, 10, 10);
    });
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_TRUE(StillOpen);
}

TEST(PaletteDialog, HitTestCoversTheGapsAndRefusesWhatLiesBeyondTheGrid)
{
    const std::vector<TRGB> Palette = Ramp(256);
    TVevuzIzPaletteDialog Dialog(nullptr);
    Dialog.SetPalette(Palette.data(), 256);
    const struct {
        int32_t X, Y, Want;
    } Cases[] = {
        {1, 1, 0},       {15, 15, 0},     {16, 5, 0},     // the gap right of the first cell
        {5, 16, 0},      {17, 1, 1},      {5, 17, 32},    // the gap below it; the next cells
        {500, 120, 255}, {512, 128, 255},                 // the last cell and its gaps
        {513, 5, -1},    {519, 120, -1},                  // column 32 would be the next row's first
        {5, 129, -1},    {-3, 5, -1},     {5, -3, -1},    // below the 256 entries; outside
    };
    for (const auto& c : Cases)
        EXPECT_EQ(Dialog.EntryAt(c.X, c.Y), c.Want) << c.X << "," << c.Y;

    // Moving to the right of the grid picks nothing, so the click after it
    // leaves the dialog open; Escape closes it unpicked.
    bool StillOpen = false;
    QueueCall(&Dialog, [&] {
        SimulateMouseMove(Dialog, 515, Centre(3).Y);
        SimulateClick(Dialog, 515, Centre(3).Y);
        StillOpen = Dialog.Visible() && Dialog.HoveredIndex() == -1;
        SimulateKeyDown(*Dialog.CancelButton(), VK_ESCAPE);
    });
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_TRUE(StillOpen);
}

// Paints the dialog as it shows and returns the picture.
void PaintDialog(TVevuzIzPaletteDialog& Dialog, TBitmap& Shot)
{
    Shot.SetPixelFormat(pf24bit);
    Shot.SetSize(Dialog.Width(), Dialog.Height());
    Dialog.PaintTo(*Shot.Canvas(), 0, 0);
}

TEST(PaletteDialog, CountsAreCutTo256AndTheHoveredCellIsOutlinedBlack)
{
    // Exactly 256 entries behind a count of 1000: drawing or picking past
    // them would read outside the block (the sanitizers watch).
    const std::vector<TRGB> Palette = Ramp(256);
    TVevuzIzPaletteDialog Dialog(nullptr);
    Dialog.SetPalette(Palette.data(), 1000);
    EXPECT_EQ(Dialog.Count(), 256);
    Dialog.Show();
    SimulateMouseMove(Dialog, Centre(200).X, Centre(200).Y);
    EXPECT_EQ(Dialog.HoveredIndex(), 200);
    SimulateMouseMove(Dialog, 5, 131);  // where entry 256 would be
    EXPECT_EQ(Dialog.HoveredIndex(), 200);

    TBitmap Shot;
    PaintDialog(Dialog, Shot);
    TCanvas& C = *Shot.Canvas();
    for (int32_t i : {0, 31, 32, 199, 200, 255}) {
        const TRect r = TVevuzIzPaletteDialog::CellRect(i);
        EXPECT_EQ(C.Pixels(Centre(i).X, Centre(i).Y), ColourOf(Palette[size_t(i)])) << i;
        EXPECT_EQ(C.Pixels(r.Left, r.Top), i == 200 ? clBlack : clWhite) << i;
        EXPECT_EQ(C.Pixels(r.Right - 1, r.Bottom - 1), i == 200 ? clBlack : clWhite) << i;
    }
    // Nothing is drawn in the ninth row (the cancel button starts below it).
    const TColor Background = C.Pixels(8, 131);
    EXPECT_EQ(C.Pixels(40, 131), Background);
    EXPECT_NE(Background, clWhite);
    Dialog.Hide();

    Dialog.SetPalette(Palette.data(), -5);
    EXPECT_EQ(Dialog.Count(), 0);
    Dialog.SetPalette(nullptr, 10);
    EXPECT_EQ(Dialog.Count(), 0);
}

TEST(PreviewBackgrounds, StripesRepeatEveryFourRowsAndTheBrushStaysInItsRange)
{
    TBitmap B;
    PaintStripedBackground(B, 3, 9);
    ASSERT_EQ(B.Width(), 3);
    ASSERT_EQ(B.Height(), 9);
    EXPECT_EQ(B.PixelFormat(), pf24bit);
    const int Levels[4] = {240, 251, 255, 251};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(B.Canvas()->Pixels(x, y), TColor(Levels[y % 4] * 0x010101)) << y;
    PaintStripedBackground(B, 5, 1);
    EXPECT_EQ(B.Canvas()->Pixels(4, 0), TColor(0xF0F0F0));

    PaintBrushedBackground(B, 300, 40);
    ASSERT_EQ(B.Width(), 300);
    int Lowest = 255, Highest = 0, Varied = 0;
    for (int y = 0; y < 40; ++y) {
        const uint8_t* Row = B.ScanLine(y);
        for (int x = 0; x < 300; ++x) {
            ASSERT_TRUE(Row[3 * x] == Row[3 * x + 1] && Row[3 * x] == Row[3 * x + 2]);
            Lowest = std::min<int>(Lowest, Row[3 * x]);
            Highest = std::max<int>(Highest, Row[3 * x]);
        }
        Varied += Row[450] != B.ScanLine(0)[450];
    }
    EXPECT_GE(Lowest, 160);
    EXPECT_LE(Highest, 218);
    // Dark at the sides, bright in the middle, and the brush strokes vary.
    EXPECT_LT(B.ScanLine(0)[0], 175);
    EXPECT_GE(B.ScanLine(0)[450], 207);
    EXPECT_GT(Varied, 0);
}

} // namespace
