/*
 * Drives a TRzBmpButton with simulated mouse and keyboard input and checks its state, its events
 * and single pixels of its rendered face. Each picture has a colour of its own, so one pixel at
 * the centre tells which picture was drawn, and the olive border tells whether transparency works.
 * Tests that depend on the pointer first show the form and then simulate a leave, because the real
 * pointer may happen to rest on the button. The layout arithmetic is checked apart from any
 * control, through PlaceGlyphAndCaption.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "controls/buttons/RzBmpBtn.h"
#include "platform/windowing/input/input_simulation.h"
#include "tests/controls/common/control_fixture.h"

namespace {

using BitmapButton = ControlFixture;
using CountedButton = Counted<TRzBmpButton>;

// A picture of Size x Size: an olive (transparent) border Border pixels
// wide round a square of Color.
std::unique_ptr<TBitmap> Picture(int32_t Size, TColor Color, int32_t Border = 2)
{
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf24bit);
    B->SetSize(Size, Size);
    TCanvas& C = *B->Canvas();
    C.Brush()->SetColor(clOlive);
    C.FillRect(Rect(0, 0, Size, Size));
    C.Brush()->SetColor(Color);
    // Painted over the olive, with right and bottom exclusive: a size of 24 and a border of 2
    // colour the pixels 2 to 21 in both directions.
    C.FillRect(Rect(Border, Border, Size - Border, Size - Border));
    return B;
}

// Measures the caption in the control's own font on a separate canvas. DT_CALCRECT draws nothing
// and only sets R to the extent of the text, which is why R can start with no height.
TSize MeasureCaption(TControl& Control, int32_t Width)
{
    TCanvas C;
    C.SetFont(*Control.Font());
    TRect R = Rect(0, 0, Width, 0);
    C.DrawText(Control.Caption(), R, DT_CALCRECT);
    return {R.Width(), R.Height()};
}

TEST_F(BitmapButton, NewButtonHasTheDocumentedDefaults)
{
    auto* B = Make<TRzBmpButton>();
    EXPECT_EQ(B->Width(), 80);
    EXPECT_EQ(B->Height(), 30);
    EXPECT_EQ(B->ControlStyle(), (TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks}));
    EXPECT_TRUE(B->TabStop());
    EXPECT_TRUE(B->ParentFont());
    EXPECT_EQ(B->Color(), clBtnFace);
    EXPECT_EQ(B->Bitmaps()->TransparentColor(), clOlive);
    // -1 is the lowest margin accepted and stands for no fixed margin: the layout then centres or
    // spreads the picture and caption.
    EXPECT_EQ(B->Margin(), -1);
    EXPECT_EQ(B->Spacing(), 4);
}

TEST_F(BitmapButton, ButtonFitsItsUpPictureAndBorder)
{
    struct Case {
        TButtonBorder Border;
        TButtonStyle Style;
        int32_t Size;
    };
    // The border adds its thickness on both sides of the 27 pixel picture: 1 for the single line
    // (29), 2 for the button frame (31) and 3 for the same frame in the Win31 style (33).
    const std::vector<Case> Cases = {
        {bbNone, bsAutoDetect, 27}, {bbSingle, bsAutoDetect, 29}, {bbButton, bsAutoDetect, 31},
        {bbButton, bsNew, 31},      {bbButton, bsWin31, 33},
    };
    for (const Case& C : Cases) {
        auto* B = Make<TRzBmpButton>();
        B->SetButtonStyle(C.Style);
        B->SetButtonBorder(C.Border);
        B->Bitmaps()->SetUp(*Picture(27, clRed));
        EXPECT_EQ(B->Width(), C.Size) << int(C.Border) << "/" << int(C.Style);
        EXPECT_EQ(B->Height(), C.Size);
        B->SetBounds(0, 0, 100, 50);  // every resize returns to the picture
        EXPECT_EQ(B->Width(), C.Size);
        delete B;
    }

    auto* Free = Make<TRzBmpButton>();
    // With this size mode the picture no longer dictates the bounds, so the width of 100 stays.
    Free->SetButtonSize(bszStretchToButton);
    Free->Bitmaps()->SetUp(*Picture(27, clRed));
    Free->SetBounds(0, 0, 100, 50);
    EXPECT_EQ(Free->Width(), 100);
}

TEST_F(BitmapButton, ButtonBuiltWhileLoadingFitsItsPictureAtTheEnd)
{
    Form->BeginLoading();
    auto* B = Make<TRzBmpButton>();
    B->BeginLoading();
    B->Bitmaps()->SetUp(*Picture(27, clRed));
    // While loading, a new picture leaves the size at its default. The fit happens when the form
    // ends loading, which ends it for the button too.
    EXPECT_EQ(B->Width(), 80);
    Form->EndLoading();
    EXPECT_EQ(B->Width(), 27);
    EXPECT_EQ(B->Height(), 27);
}

TEST_F(BitmapButton, BitmapsChangeFiresOnChange)
{
    TRzButtonBitmaps Bitmaps;
    int Changes = 0;
    Bitmaps.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Bitmaps);
        ++Changes;
    };
    auto Source = Picture(8, clRed);
    Bitmaps.SetHot(*Source);
    // Only some notification is required here, as assigning a picture may raise more than one. The
    // colour change below must raise exactly one.
    EXPECT_GT(Changes, 0);
    EXPECT_NE(Bitmaps.Hot(), Source.get());  // copied, not taken
    EXPECT_EQ(Bitmaps.Hot()->Width(), 8);
    Changes = 0;
    // The same colour as before is no change and must stay silent.
    Bitmaps.SetTransparentColor(clOlive);
    EXPECT_EQ(Changes, 0);
    Bitmaps.SetTransparentColor(clFuchsia);
    EXPECT_EQ(Changes, 1);
}

// A shown button with a red up, a lime hot and a blue down picture, and a count of its clicks. It
// has no disabled or focused picture, so tests that need those states either add one or check the
// fallback.
class BitmapButtonStates : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        B = Make<TRzBmpButton>();
        // Only the position matters: the size of zero is replaced when the 24 pixel up picture
        // arrives.
        B->SetBounds(10, 10, 0, 0);
        B->Bitmaps()->SetUp(*Picture(24, clRed));
        B->Bitmaps()->SetHot(*Picture(24, clLime));
        B->Bitmaps()->SetDown(*Picture(24, clBlue));
        B->OnClick = [this](TObject*) { ++Clicks; };
        ShowAndSettle();
        // Wherever the platform put the pointer, start with it elsewhere.
        SimulateMouseLeave(*B);
    }
    // Renders anew at each call, so it shows the state of that moment. Without a border the button
    // is as large as its picture, and (12, 12) falls in the coloured square while (0, 0) falls in
    // the olive edge.
    TColor Centre() { return Render(*B)->At(12, 12); }
    TColor Corner() { return Render(*B)->At(0, 0); }

    TRzBmpButton* B = nullptr;
    int Clicks = 0;
};

TEST_F(BitmapButtonStates, FaceShowsThePictureOfTheState)
{
    EXPECT_EQ(Centre(), Rgb(clRed));
    // The olive border is see-through: the form shows behind it.
    EXPECT_EQ(Corner(), Rgb(clBtnFace));

    SimulateMouseEnter(*B);
    EXPECT_TRUE(B->MouseOver());
    EXPECT_EQ(Centre(), Rgb(clLime));

    SimulateMouseDown(*B, mbLeft, 5, 5);
    EXPECT_EQ(B->State(), TRzBmpButton::stDown);
    EXPECT_EQ(Centre(), Rgb(clBlue));
    SimulateMouseUp(*B, mbLeft, 5, 5);
    // The pointer is still over the button here, yet the state is stUp: hovering is kept in
    // MouseOver and is not a state of its own.
    EXPECT_EQ(B->State(), TRzBmpButton::stUp);

    SimulateMouseLeave(*B);
    EXPECT_FALSE(B->MouseOver());
    EXPECT_EQ(Centre(), Rgb(clRed));

    // A second button, which has no hot or down picture and is never touched by the pointer, so
    // grey can come only from its disabled picture.
    TRzBmpButton* Plain = Make<TRzBmpButton>();
    Plain->Bitmaps()->SetUp(*Picture(24, clRed));
    Plain->Bitmaps()->SetDisabled(*Picture(24, clGray));
    Plain->SetEnabled(false);
    EXPECT_EQ(Render(*Plain)->At(12, 12), Rgb(clGray));
}

TEST_F(BitmapButton, PictureOfEachStateFallsBackToThePresentOnes)
{
    // Which picture the face shows, by the pictures present and the state.
    enum TSituation { Focused, FocusedNoShowFocus, HotAndFocused, Pressed, HeldDown };
    // The colours give the order of choice: hot goes before focused, and focused counts only while
    // ShowFocus is set. A button held down takes its own picture (aqua), else the down picture
    // (blue), else the up picture (red).
    struct Case {
        const char* Name;
        bool Focus, Hot, Down, StayDown;
        TSituation Situation;
        TColor Shown;
    } Cases[] = {
        {"focused", true, false, false, false, Focused, clYellow},
        {"focused, focus not shown", true, false, false, false, FocusedNoShowFocus, clRed},
        {"hot wins over focused", true, true, false, false, HotAndFocused, clLime},
        {"pressed without a down picture", false, false, false, false, Pressed, clRed},
        {"held down", false, false, true, true, HeldDown, clAqua},
        {"held down without its picture", false, false, true, false, HeldDown, clBlue},
        {"held down with only the up picture", false, false, false, false, HeldDown, clRed},
    };
    for (const Case& C : Cases) {
        auto* B = Make<TRzBmpButton>();
        B->Bitmaps()->SetUp(*Picture(24, clRed));
        if (C.Focus)
            B->Bitmaps()->SetUpAndFocused(*Picture(24, clYellow));
        if (C.Hot)
            B->Bitmaps()->SetHot(*Picture(24, clLime));
        if (C.Down)
            B->Bitmaps()->SetDown(*Picture(24, clBlue));
        if (C.StayDown)
            B->Bitmaps()->SetStayDown(*Picture(24, clAqua));
        ShowAndSettle();
        SimulateMouseLeave(*B);
        switch (C.Situation) {
        case FocusedNoShowFocus:
            B->SetShowFocus(false);
            // This case takes the focus as well, so that ShowFocus is the only difference from the
            // plain focused one.
            [[fallthrough]];
        case Focused:
            SimulateFocusIn(*B);
            break;
        case HotAndFocused:
            SimulateFocusIn(*B);
            SimulateMouseEnter(*B);
            break;
        case Pressed:
            SimulateMouseDown(*B, mbLeft, 5, 5);
            ASSERT_EQ(B->State(), TRzBmpButton::stDown) << C.Name;
            break;
        case HeldDown:
            // The group index comes first, because SetDown has no effect on a button outside a
            // group.
            B->SetGroupIndex(1);
            B->SetDown(true);
            // Checks the state before the picture, so that a wrong state is not mistaken for a
            // wrong fallback.
            ASSERT_EQ(B->State(), TRzBmpButton::stStayDown) << C.Name;
            break;
        }
        EXPECT_EQ(Render(*B)->At(12, 12), Rgb(C.Shown)) << C.Name;
        // Ends the press before its button is deleted.
        if (C.Situation == Pressed)
            SimulateMouseUp(*B, mbLeft, 5, 5);
        delete B;
    }
}

TEST_F(BitmapButtonStates, DisabledButtonWithoutPictureShowsTheEmbossedUp)
{
    // The white parts of the picture become the raised grey shape.
    B->Bitmaps()->SetUp(*Picture(24, clWhite, 6));  // white square (6..18)
    B->SetEnabled(false);
    auto S = Render(*B);
    EXPECT_EQ(B->State(), TRzBmpButton::stDisabled);
    // The shape is drawn twice: the highlight covers 7 to 18 and the shadow 6 to 17 on top of it.
    // Only column 18 and row 18 of the highlight stay visible, and the olive at (2, 2) lets the
    // face colour through.
    EXPECT_EQ(S->At(12, 12), Rgb(clBtnShadow));
    EXPECT_EQ(S->At(6, 6), Rgb(clBtnShadow));
    EXPECT_EQ(S->At(18, 12), Rgb(clBtnHighlight));  // the highlight one pixel down-right
    EXPECT_EQ(S->At(12, 18), Rgb(clBtnHighlight));
    EXPECT_EQ(S->At(2, 2), Rgb(clBtnFace));

    B->SetEnabled(true);
    Render(*B);
    EXPECT_EQ(B->State(), TRzBmpButton::stUp);
}

TEST_F(BitmapButtonStates, ClickNeedsAReleaseInside)
{
    SimulateMouseDown(*B, mbLeft, 5, 5);
    SimulateMouseUp(*B, mbLeft, 5, 5);
    EXPECT_EQ(Clicks, 1);

    SimulateMouseDown(*B, mbLeft, 5, 5);
    // x = 40 is outside the 24 pixel face. The button comes up but the press is not over:
    // returning with the button still held, as in the next round, pushes it down again and the
    // release then clicks.
    SimulateMouseMove(*B, 40, 5, {ssLeft});
    EXPECT_EQ(B->State(), TRzBmpButton::stUp);  // the face comes up outside
    SimulateMouseUp(*B, mbLeft, 40, 5);
    EXPECT_EQ(Clicks, 1);

    SimulateMouseDown(*B, mbLeft, 5, 5);
    SimulateMouseMove(*B, 40, 5, {ssLeft});
    SimulateMouseMove(*B, 5, 24, {ssLeft});  // the row below the face counts as inside
    EXPECT_EQ(B->State(), TRzBmpButton::stDown);
    SimulateMouseUp(*B, mbLeft, 5, 24);
    EXPECT_EQ(Clicks, 2);

    // Only the left button presses.
    SimulateMouseDown(*B, mbRight, 5, 5);
    SimulateMouseUp(*B, mbRight, 5, 5);
    EXPECT_EQ(Clicks, 2);
}

TEST_F(BitmapButtonStates, KeysClickTheFocusedButton)
{
    B->SetFocus();
    // Space presses on key down and clicks on key up, so the count must still be zero in between.
    // Return clicks at once on key down.
    SimulateKeyDown(*B, VK_SPACE, {}, U' ');
    EXPECT_EQ(B->State(), TRzBmpButton::stDown);
    EXPECT_EQ(Clicks, 0);
    SimulateKeyUp(*B, VK_SPACE);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(B->State(), TRzBmpButton::stUp);

    SimulateKeyDown(*B, VK_RETURN);
    EXPECT_EQ(Clicks, 2);

    // The ampersand makes G the accelerator, and Alt+G then clicks without a release.
    B->SetCaption("&Go");
    SimulateKeyDown(*B, 'G', {ssAlt}, U'g');
    EXPECT_EQ(Clicks, 3);
}

TEST_F(BitmapButtonStates, ClickSetsTheFormsModalResultEvenToZero)
{
    Form->SetModalResult(mrCancel);
    SimulateClick(*B, 5, 5);
    // The button's own modal result is still mrNone, and the click writes it over the form's
    // mrCancel instead of skipping it.
    EXPECT_EQ(Form->ModalResult(), mrNone);
    B->SetModalResult(mrOk);
    SimulateClick(*B, 5, 5);
    EXPECT_EQ(Form->ModalResult(), mrOk);
}

TEST_F(BitmapButton, GroupHoldsOneButtonDown)
{
    std::vector<TRzBmpButton*> Group;
    for (int i = 0; i < 3; ++i) {
        auto* B = Make<TRzBmpButton>();
        // Buttons 80 wide at steps of 90 do not overlap, so each click reaches just the one it is
        // aimed at.
        B->SetBounds(i * 90, 0, 80, 30);
        B->SetGroupIndex(1);
        Group.push_back(B);
    }
    ShowAndSettle();
    auto DownOnes = [&] {
        std::vector<bool> D;
        for (auto* B : Group)
            D.push_back(B->Down());
        return D;
    };

    SimulateClick(*Group[0], 5, 5);
    EXPECT_EQ(DownOnes(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Group[0]->State(), TRzBmpButton::stStayDown);
    SimulateClick(*Group[1], 5, 5);
    EXPECT_EQ(DownOnes(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Group[0]->State(), TRzBmpButton::stUp);
    SimulateClick(*Group[1], 5, 5);  // a down button stays down
    EXPECT_EQ(DownOnes(), (std::vector<bool>{false, true, false}));
    // Refused while AllowAllUp is off, since it would leave the group with no button down. Once
    // AllowAllUp is set, clicking the down button releases it.
    Group[1]->SetDown(false);
    EXPECT_TRUE(Group[1]->Down());

    Group[2]->SetAllowAllUp(true);  // copied to the whole group
    EXPECT_TRUE(Group[1]->AllowAllUp());
    SimulateClick(*Group[1], 5, 5);
    EXPECT_EQ(DownOnes(), (std::vector<bool>{false, false, false}));

    // Outside a group a button is never down.
    auto* Single = Make<TRzBmpButton>();
    Single->SetDown(true);
    EXPECT_FALSE(Single->Down());
}

TEST_F(BitmapButton, DoubleClickReachesAButtonThatIsDown)
{
    auto* B = Make<TRzBmpButton>();
    int DblClicks = 0;
    B->OnDblClick = [&](TObject*) { ++DblClicks; };
    ShowAndSettle();
    // Outside a group the button is not down, and the double click raises no OnDblClick. The same
    // input raises it once the button is held down.
    SimulateDblClick(*B, 5, 5);
    EXPECT_EQ(DblClicks, 0);
    B->SetGroupIndex(1);
    B->SetDown(true);
    SimulateDblClick(*B, 5, 5);
    EXPECT_EQ(DblClicks, 1);
}

TEST_F(BitmapButton, CaptionSitsAboveTheBottomMarginAndMovesWhenPressed)
{
    // The main window's buttons: picture below the caption, margin 7, the
    // picture as large as the button (so it takes no room in the layout).
    auto* B = Make<TRzBmpButton>();
    B->SetCaption("Go");
    // BoxOf finds the caption by its colour, so nothing else on the face may be black. The olive
    // picture and the missing border see to that.
    B->Font()->SetColor(clBlack);
    B->SetLayout(blGlyphBottom);
    B->SetMargin(7);
    B->Bitmaps()->SetUp(*Picture(60, clOlive));  // entirely transparent
    ASSERT_EQ(B->Height(), 60);
    ShowAndSettle();
    const TSize Text = MeasureCaption(*B, 60);
    // Centred on x = 30 with its lower edge at 60 - 7 = 53. A text of 16 x 13, for example, would
    // get left 22 and top 40.
    const TRect Expected = Bounds(30 - Text.cx / 2, 60 - 7 - Text.cy, Text.cx, Text.cy);

    const TRect Up = BoxOf(*Render(*B), clBlack);
    ASSERT_FALSE(IsRectEmpty(Up));
    TRect Inside;
    IntersectRect(Inside, Up, Expected);
    // The intersection equals Up only if Up lies wholly inside the expected rectangle. The glyphs
    // may be smaller than the measured text, so equality with Expected is not asked for.
    EXPECT_EQ(Inside, Up) << "caption glyphs leave their rectangle";
    // Compares the space left of the glyphs with the space right of them, allowing 2 pixels for
    // rounding and uneven glyph edges.
    EXPECT_LE(std::abs((Up.Left - Expected.Left) - (Expected.Right - Up.Right)), 2) << "not centred";

    SimulateMouseDown(*B, mbLeft, 30, 30);
    TRect Down = BoxOf(*Render(*B), clBlack);
    // Takes back the shift of one pixel right and down, after which the pressed caption must match
    // the raised one exactly.
    OffsetRect(Down, -1, -1);  // CaptionDownOffset
    EXPECT_EQ(Down, Up);
    SimulateMouseUp(*B, mbLeft, 30, 30);
}

TEST_F(BitmapButton, DisabledCaptionIsGreyOverWhite)
{
    auto* B = Make<TRzBmpButton>();
    B->SetButtonBorder(bbSingle);
    B->SetCaption("Off");
    B->SetEnabled(false);
    auto S = Render(*B);
    const TRect Grey = BoxOf(*S, RGB(128, 128, 128));
    const TRect White = BoxOf(*S, clWhite);
    ASSERT_FALSE(IsRectEmpty(Grey));
    ASSERT_FALSE(IsRectEmpty(White));
    // The white copy lies one pixel right and below the grey text, so its box reaches one pixel
    // further on both sides.
    EXPECT_EQ(White.Right, Grey.Right + 1);
    EXPECT_EQ(White.Bottom, Grey.Bottom + 1);
    // The single border: a black frame round the face colour.
    EXPECT_EQ(S->At(0, 0), Rgb(clBlack));
    EXPECT_EQ(S->At(79, 29), Rgb(clBlack));
    EXPECT_EQ(S->At(1, 1), Rgb(clBtnFace));
}

TEST_F(BitmapButton, HeldDownFaceShowsTheCheckerPattern)
{
    auto* B = Make<TRzBmpButton>();
    B->SetButtonBorder(bbSingle);
    B->SetGroupIndex(1);
    B->SetDown(true);
    auto S = Render(*B);
    // The pattern starts at the canvas origin: white where x and y have the
    // same parity.
    EXPECT_EQ(S->At(4, 4), Rgb(clWhite));
    EXPECT_EQ(S->At(5, 4), Rgb(clBtnFace));
    B->SetShowDownPattern(false);
    S = Render(*B);
    EXPECT_EQ(S->At(4, 4), Rgb(clBtnFace));
}

TEST(BitmapButtonLayout, PictureAndCaptionShareTheFace)
{
    struct Case {
        TButtonLayout Layout;
        int32_t Margin, Spacing;
        TRect Glyph, Caption;
    };
    // Across the face, 100 - 10 - 30 leaves 60, so three parts of 20 put the glyph at 20 and the
    // caption at 20 + 10 + 20 = 50. For the centred pair, (100 - 44) / 2 = 28. With margin 5 the
    // glyph ends at 15, and the caption gets 15 + (85 - 30) / 2 = 42, rounded down. Vertically,
    // (40 - 10) / 2 = 15 and (40 - 12) / 2 = 14.
    const TRect Face = Rect(0, 0, 100, 40);
    const TSize Glyph{10, 10};
    const TSize Caption{30, 12};
    const std::vector<Case> Cases = {
        // Free room 60 in three equal parts.
        {blGlyphLeft, -1, -1, Bounds(20, 15, 10, 10), Bounds(50, 14, 30, 12)},
        {blGlyphRight, -1, -1, Bounds(70, 15, 10, 10), Bounds(20, 14, 30, 12)},
        // Centred pair: 10 + 4 + 30 = 44 wide.
        {blGlyphLeft, -1, 4, Bounds(28, 15, 10, 10), Bounds(42, 14, 30, 12)},
        {blGlyphTop, 3, 2, Bounds(45, 3, 10, 10), Bounds(35, 15, 30, 12)},
        {blGlyphBottom, 7, 0, Bounds(45, 23, 10, 10), Bounds(35, 11, 30, 12)},
        // Fixed margin, spread spacing: the caption centred in what is left.
        {blGlyphLeft, 5, -1, Bounds(5, 15, 10, 10), Bounds(42, 14, 30, 12)},
    };
    for (const Case& C : Cases) {
        const TRzGlyphCaptionPlacement P = PlaceGlyphAndCaption(Face, Glyph, Caption, C.Layout, C.Margin, C.Spacing);
        EXPECT_EQ(P.Glyph, C.Glyph) << int(C.Layout) << " " << C.Margin << " " << C.Spacing;
        EXPECT_EQ(P.Caption, C.Caption) << int(C.Layout) << " " << C.Margin << " " << C.Spacing;
    }
    // No caption: no spacing either.
    const TRzGlyphCaptionPlacement Alone = PlaceGlyphAndCaption(Face, Glyph, {}, blGlyphLeft, -1, 4);
    // (100 - 10) / 2 = 45. Had the spacing of 4 still counted, the glyph would start at 43.
    EXPECT_EQ(Alone.Glyph, Bounds(45, 15, 10, 10));
}

TEST_F(BitmapButton, SettersRepaintOnlyOnChange)
{
    auto* B = Make<CountedButton>();
    ShowAndSettle();
    // Each entry must set a value that differs from the button's present one, or there is no
    // change to repaint for.
    ExpectRepaintsOnlyOnChange(*B, {
        {"ButtonBorder", [&] { B->SetButtonBorder(bbSingle); }},
        {"Layout", [&] { B->SetLayout(blGlyphTop); }},
        {"Margin", [&] { B->SetMargin(3); }},
        {"Spacing", [&] { B->SetSpacing(9); }},
        {"CaptionDownOffset", [&] { B->SetCaptionDownOffset(2); }},
        {"ShowFocus", [&] { B->SetShowFocus(false); }},
        {"ShowDownPattern", [&] { B->SetShowDownPattern(false); }},
        {"ButtonStyle", [&] { B->SetButtonStyle(bsWin31); }},
        {"Caption", [&] { B->SetCaption("Changed"); }},
    });
    B->SetMargin(-5);  // below -1 is refused
    // Still the 3 set by the Margin entry above: a refused value leaves the old one and is not
    // clamped to -1.
    EXPECT_EQ(B->Margin(), 3);
}

}  // namespace
