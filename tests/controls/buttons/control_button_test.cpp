/*
 * Checks TRzControlButton through simulated input: how a glyph sets the number of its cells, when
 * clicks come, and how the classic and flat faces look. Repeated clicks are tested without
 * waiting, as a fake clock reads the interval of the button's own timer and calls its handler
 * directly. A test therefore presses the button first, to start the timer, and then runs the
 * clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "controls/buttons/rz_control_button.h"
#include "platform/windowing/input/input_simulation.h"
#include "tests/controls/common/control_fixture.h"

namespace {

using ControlButton = ControlFixture;

// A clock for the repeat timer: advances by the timer's interval and fires
// it, as the event loop would, and notes when each click came.
struct TFakeClock {
    TRzControlButton& Button;
    uint32_t Now = 0;
    void RunUntil(uint32_t End)
    {
        TTimer* T = Button.RepeatTimer();
        // Enabled and Interval are read again after each firing, because the click handling may
        // change the interval or stop the timer. Without a timer only the time moves on.
        while (T != nullptr && T->Enabled() && Now + T->Interval() <= End) {
            // The time advances before the handler runs, so a click notes the moment at which it
            // is due.
            Now += T->Interval();
            T->OnTimer()(T);
        }
        Now = End;
    }
};

std::unique_ptr<TBitmap> Strip(int32_t W, int32_t H)
{
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf24bit);
    B->SetSize(W, H);
    return B;
}

TEST_F(ControlButton, GlyphDecidesItsNumberOfCells)
{
    auto* B = Make<TRzControlButton>();
    EXPECT_EQ(B->Width(), 17);
    EXPECT_EQ(B->Height(), 21);
    struct Case {
        int32_t W, H, Cells;
    };
    for (const Case& C : std::vector<Case>{{32, 16, 2}, {64, 16, 4}, {96, 16, 1}, {0, 16, 1}, {16, 16, 1}}) {
        // Starting from 3 each time shows that the glyph itself sets the count. Width over height
        // gives 2 and 4 for the first strips; 96 / 16 = 6 is not taken over and falls back to 1,
        // as do an empty and a square glyph.
        B->SetNumGlyphs(3);
        // The strip is destroyed at the end of this statement, so the button cannot go on using
        // it.
        B->SetGlyph(Strip(C.W, C.H).get());
        EXPECT_EQ(B->NumGlyphs(), C.Cells) << C.W << "x" << C.H;
    }
    B->SetNumGlyphs(3);
    B->SetGlyph(Strip(30, 16).get());  // not whole cells: kept
    EXPECT_EQ(B->NumGlyphs(), 3);
}

TEST_F(ControlButton, HeldButtonRepeatsAfterTheInitialDelay)
{
    auto* B = Make<TRzControlButton>();
    B->SetRepeatClicks(true);
    TFakeClock Clock{*B};
    std::vector<uint32_t> Clicks;
    B->OnClick = [&](TObject*) { Clicks.push_back(Clock.Now); };
    SimulateMouseDown(*B, mbLeft, 5, 5);
    EXPECT_TRUE(B->Down());
    Clock.RunUntil(650);
    // The first interval is 400 and the following ones 100. The next click would be due at 700,
    // past the end at 650, where the release adds one more.
    EXPECT_EQ(Clicks, (std::vector<uint32_t>{400, 500, 600}));
    SimulateMouseUp(*B, mbLeft, 5, 5);
    EXPECT_EQ(Clicks, (std::vector<uint32_t>{400, 500, 600, 650}));
    EXPECT_FALSE(B->Down());
    EXPECT_FALSE(B->RepeatTimer()->Enabled());
}

TEST_F(ControlButton, ReleaseOutsideDoesNotClick)
{
    auto* B = Make<TRzControlButton>();
    int Clicks = 0;
    B->OnClick = [&](TObject*) { ++Clicks; };
    SimulateMouseDown(*B, mbLeft, 5, 5);
    // Rows count from 0, so ClientHeight is the first row outside and ClientHeight - 1 the last
    // inside.
    SimulateMouseUp(*B, mbLeft, 5, B->ClientHeight());
    EXPECT_EQ(Clicks, 0);
    SimulateMouseDown(*B, mbLeft, 5, 5);
    SimulateMouseUp(*B, mbLeft, 5, B->ClientHeight() - 1);
    EXPECT_EQ(Clicks, 1);
    // A disabled button takes no press.
    B->SetEnabled(false);
    SimulateMouseDown(*B, mbLeft, 5, 5);
    SimulateMouseUp(*B, mbLeft, 5, 5);
    EXPECT_EQ(Clicks, 1);
}

TEST_F(ControlButton, FailingClickStopsTheRepeat)
{
    auto* B = Make<TRzControlButton>();
    B->SetRepeatClicks(true);
    int Calls = 0;
    B->OnClick = [&](TObject*) {
        ++Calls;
        throw std::runtime_error("handler failed");
    };
    SimulateMouseDown(*B, mbLeft, 5, 5);
    TFakeClock Clock{*B};
    // A repeat that went on would click 17 times by 2000. The exception must not leave the timer's
    // handler, and must switch the timer off after the first call.
    EXPECT_NO_THROW(Clock.RunUntil(2000));
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(B->RepeatTimer()->Enabled());
}

TEST_F(ControlButton, FacesOfTheClassicLook)
{
    auto* B = Make<TRzControlButton>();
    B->SetStyle(cbsUp);
    auto Up = Render(*B);
    // Button frame: light top-left, dark bottom-right; arrow in black.
    EXPECT_EQ(Up->At(0, 0), Rgb(clBtnHighlight));
    // The button is 17 x 21, so (16, 20) is its last pixel and (15, 19) lies on the inner line of
    // the frame.
    EXPECT_EQ(Up->At(16, 20), Rgb(cl3DDkShadow));
    EXPECT_EQ(Up->At(15, 19), Rgb(clBtnShadow));
    EXPECT_FALSE(IsRectEmpty(BoxOf(*Up, clBlack)));

    SimulateMouseDown(*B, mbLeft, 5, 5);
    auto Pressed = Render(*B);
    EXPECT_EQ(Pressed->At(0, 0), Rgb(clBtnShadow));  // box lines while down
    const TRect ArrowUp = BoxOf(*Up, clBlack);
    const TRect ArrowDown = BoxOf(*Pressed, clBlack);
    EXPECT_EQ(ArrowDown.Left, ArrowUp.Left + 1);  // the arrow moves while down
    EXPECT_EQ(ArrowDown.Top, ArrowUp.Top + 1);
    SimulateMouseUp(*B, mbLeft, 5, 5);

    // Flat and idle: only the colour.
    B->SetFlat(true);
    B->SetColor(clYellow);
    auto Flat = Render(*B);
    EXPECT_EQ(Flat->At(0, 0), Rgb(clYellow));
    EXPECT_EQ(Flat->At(16, 20), Rgb(clYellow));
    SimulateMouseEnter(*B);
    auto Hot = Render(*B);
    EXPECT_EQ(Hot->At(0, 0), Rgb(clBtnHighlight));  // popup frame while hot
    B->SetEnabled(false);
    auto Disabled = Render(*B);
    // A disabled arrow is drawn in the shadow colour instead of black.
    EXPECT_TRUE(IsRectEmpty(BoxOf(*Disabled, clBlack)));
    EXPECT_FALSE(IsRectEmpty(BoxOf(*Disabled, clBtnShadow)));
}

}  // namespace
