/*
 * Drives a push button with simulated keys, mouse events and setter calls, then compares click
 * counters, button state and rendered pixels with what is expected. ControlFixture supplies the
 * form, which owns the controls that Make creates, so the tests delete none of them.
 * PushButtonClicks adds two buttons with click counters and a focusable non-button, because the
 * focus decides which button Enter reaches. Google Test builds a new fixture for each test, so
 * state carries over only between the steps inside one test, and there the order of the steps
 * matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls/buttons/RzButton.h"
#include "platform/windowing/input/input_simulation.h"
#include "tests/controls/common/control_fixture.h"

namespace {

using PushButton = ControlFixture;

// Something on the form that takes the focus and is no push button.
class TFocusable : public TCustomControl {
public:
    explicit TFocusable(TComponent* AOwner) : TCustomControl(AOwner)
    {
        SetTabStop(true);
        SetBounds(0, 0, 40, 20);
    }
    // Counts the key presses that get as far as this control. A key the form uses up for a button
    // click leaves it unchanged, which is how the tests tell the two cases apart.
    int Keys = 0;

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override
    {
        ++Keys;
        TCustomControl::KeyDown(Key, Shift);
    }
};

TEST_F(PushButton, NewButtonHasTheDocumentedDefaults)
{
    auto* B = Make<TRzButton>();
    EXPECT_EQ(B->Width(), 75);
    EXPECT_EQ(B->Height(), 25);
    EXPECT_EQ(B->Color(), clBtnFace);
    EXPECT_TRUE(B->TabStop());
    // The whole set is compared, so an additional style flag fails here just as a missing one
    // does.
    EXPECT_EQ(B->ControlStyle(), (TControlStyle{csCaptureMouse, csSetCaption, csDoubleClicks}));
    EXPECT_EQ(B->HotTrackColor(), RGB(240, 155, 20));
    EXPECT_EQ(B->TextShadowDepth(), 2);
    EXPECT_EQ(B->FrameColor(), cl3DDkShadow);
    EXPECT_FALSE(B->Active());

    // The caption follows the name while it still equals the old name.
    B->SetName("OkButton");
    EXPECT_EQ(B->Caption(), "OkButton");
    B->SetCaption("OK");
    B->SetName("Other");
    EXPECT_EQ(B->Caption(), "OK");
}

class PushButtonClicks : public ControlFixture {
protected:
    void SetUp() override
    {
        // The base SetUp creates Form, which Make uses as owner and parent, so it has to run
        // before the controls are made.
        ControlFixture::SetUp();
        Edit = Make<TFocusable>();
        A = Make<TRzButton>();
        A->SetBounds(50, 10, 75, 25);
        A->OnClick = [this](TObject*) { ++ClicksA; };
        B = Make<TRzButton>();
        B->SetBounds(50, 50, 75, 25);
        B->OnClick = [this](TObject*) { ++ClicksB; };
        ShowAndSettle();
        // Starts both buttons as not hovered, wherever the pointer is when the form appears.
        SimulateMouseLeave(*A);
        SimulateMouseLeave(*B);
    }
    // Moves the focus and processes pending messages before checking the result. A failing ASSERT
    // returns from this helper only, so the calling test still runs on.
    void Focus(TWinControl& C)
    {
        C.SetFocus();
        Settle();
        ASSERT_TRUE(C.Focused());
    }

    TFocusable* Edit = nullptr;
    TRzButton* A = nullptr;
    TRzButton* B = nullptr;
    int ClicksA = 0, ClicksB = 0;
};

TEST_F(PushButtonClicks, EnterClicksTheDefaultButtonUnlessAnotherButtonHasTheFocus)
{
    A->SetDefault(true);
    EXPECT_TRUE(A->Active());
    Focus(*Edit);
    // The key goes to the focused control, not to the button; the click has to come from the
    // form's handling of the default button.
    SimulateKeyDown(*Edit, VK_RETURN, {}, U'\r');
    EXPECT_EQ(ClicksA, 1);
    EXPECT_EQ(Edit->Keys, 0);  // the form took the key

    // The other button focused becomes the active one; Enter clicks it.
    Focus(*B);
    EXPECT_TRUE(B->Active());
    EXPECT_FALSE(A->Active());
    SimulateKeyDown(*B, VK_RETURN, {}, U'\r');
    // A is still the default button, so an unchanged count shows that the focused button took
    // precedence over it.
    EXPECT_EQ(ClicksA, 1);
    EXPECT_EQ(ClicksB, 1);

    // Back on a non-button: the default button is active again.
    Focus(*Edit);
    EXPECT_TRUE(A->Active());
    EXPECT_FALSE(B->Active());

    // With a shift key held, Enter clicks nothing and reaches the control.
    SimulateKeyDown(*Edit, VK_RETURN, {ssShift}, U'\r');
    EXPECT_EQ(ClicksA, 1);
    EXPECT_EQ(Edit->Keys, 1);

    // A disabled default button takes no key.
    A->SetEnabled(false);
    SimulateKeyDown(*Edit, VK_RETURN, {}, U'\r');
    EXPECT_EQ(ClicksA, 1);
}

TEST_F(PushButtonClicks, EscapeClicksTheCancelButton)
{
    B->SetCancel(true);
    // A click copies this value to the form, so the form's result below shows that Escape caused a
    // full click and not just a call of OnClick.
    B->SetModalResult(mrCancel);
    Focus(*Edit);
    SimulateKeyDown(*Edit, VK_ESCAPE, {}, U'\x1b');
    EXPECT_EQ(ClicksB, 1);
    EXPECT_EQ(Form->ModalResult(), mrCancel);
    SimulateKeyDown(*Edit, VK_RETURN, {}, U'\r');  // no default button
    // Escape already gave one click on B, so a sum of 1 means that Enter added none.
    EXPECT_EQ(ClicksA + ClicksB, 1);
}

TEST_F(PushButtonClicks, ClickWritesTheModalResultEvenWhenZero)
{
    // A non-zero start value makes the overwrite visible: A has no modal result of its own yet,
    // and its click still replaces mrOk with mrNone.
    Form->SetModalResult(mrOk);
    SimulateClick(*A, 10, 10);
    EXPECT_EQ(ClicksA, 1);
    EXPECT_EQ(Form->ModalResult(), mrNone);
    A->SetModalResult(mrOk);
    SimulateClick(*A, 10, 10);
    EXPECT_EQ(Form->ModalResult(), mrOk);
}

TEST_F(PushButtonClicks, PressLeavingTheButtonAndReleasedOutsideDoesNotClick)
{
    // Positions are relative to the button, which is 75 by 25, so its own pixels run from (0, 0)
    // to (74, 24). X = 100 is outside, y = 25 is one row below the last and still counts as
    // inside, and y = 40 is outside. The pressed look follows the pointer while the mouse button
    // is held, and only the place of the release decides about the click.
    SimulateMouseDown(*A, mbLeft, 10, 10);
    EXPECT_TRUE(A->ShowingPressed());
    SimulateMouseMove(*A, 100, 10, {ssLeft});
    EXPECT_FALSE(A->ShowingPressed());
    SimulateMouseMove(*A, 10, 25, {ssLeft});  // the row below still counts
    EXPECT_TRUE(A->ShowingPressed());
    SimulateMouseMove(*A, 10, 40, {ssLeft});
    SimulateMouseUp(*A, mbLeft, 10, 40);
    EXPECT_EQ(ClicksA, 0);
    EXPECT_FALSE(A->ShowingPressed());

    SimulateMouseDown(*A, mbLeft, 10, 10);
    // The last pixel inside the button, far from where the press began: a release anywhere on the
    // button completes the click.
    SimulateMouseUp(*A, mbLeft, 74, 24);
    EXPECT_EQ(ClicksA, 1);
}

TEST_F(PushButtonClicks, SpaceClicksOnceAndAltSpaceDoesNotPress)
{
    Focus(*A);
    SimulateKeyDown(*A, VK_SPACE, {}, U' ');
    EXPECT_TRUE(A->ShowingPressed());
    // Space only presses on the way down; the click comes with the key's release.
    EXPECT_EQ(ClicksA, 0);
    SimulateKeyUp(*A, VK_SPACE);
    EXPECT_FALSE(A->ShowingPressed());
    EXPECT_EQ(ClicksA, 1);

    SimulateKeyDown(*A, VK_SPACE, {ssAlt});
    EXPECT_FALSE(A->ShowingPressed());
    SimulateKeyUp(*A, VK_SPACE);
    EXPECT_EQ(ClicksA, 1);

    // Losing the focus with Space down forgets the press.
    SimulateKeyDown(*A, VK_SPACE, {}, U' ');
    Focus(*Edit);
    EXPECT_FALSE(A->ShowingPressed());
    // The release arrives after the press was dropped, so it must not count as the second half of
    // a click.
    SimulateKeyUp(*A, VK_SPACE);
    EXPECT_EQ(ClicksA, 1);
}

TEST_F(PushButtonClicks, AcceleratorClicksTheButton)
{
    B->SetCaption("&Apply");
    Focus(*Edit);
    // The focus is on Edit, so the accelerator has to find its button through the form. The "A"
    // comes from the letter after the ampersand in the caption.
    SimulateKeyDown(*Edit, 'A', {ssAlt}, U'a');
    EXPECT_EQ(ClicksB, 1);
}

TEST_F(PushButton, GroupMembersStayDownOneAtATime)
{
    auto* A = Make<TRzButton>();
    auto* B = Make<TRzButton>();
    A->SetDown(true);
    EXPECT_FALSE(A->Down());  // not in a group
    A->SetGroupIndex(1);
    B->SetGroupIndex(1);
    // Both are set down in turn: B going down must raise A, as they share group 1.
    A->SetDown(true);
    B->SetDown(true);
    EXPECT_FALSE(A->Down());
    EXPECT_TRUE(B->Down());
    B->SetDown(false);
    EXPECT_TRUE(B->Down());  // the last one down stays
    A->SetAllowAllUp(true);  // tells the group
    EXPECT_TRUE(B->AllowAllUp());
    B->SetDown(false);
    EXPECT_FALSE(B->Down());

    // A click toggles a member.
    ShowAndSettle();
    // B was raised above, so the group starts with no member down. The second click can raise A
    // again only because AllowAllUp is now set for the group.
    SimulateClick(*A, 5, 5);
    EXPECT_TRUE(A->Down());
    SimulateClick(*A, 5, 5);
    EXPECT_FALSE(A->Down());
}

// ---- Drawing ------------------------------------------------------------

TEST_F(PushButton, ClassicLookFramesTheActiveButtonInBlack)
{
    auto* B = Make<TRzButton>();
    // An empty caption keeps text pixels out of the sampled points, above all the centre at (37,
    // 12).
    B->SetCaption("");
    auto Plain = Render(*B);
    EXPECT_EQ(Plain->At(0, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(Plain->At(74, 24), Rgb(cl3DDkShadow));
    EXPECT_EQ(Plain->At(37, 12), Rgb(clBtnFace));

    // Being the default makes the button active. The outer ring turns to the window frame colour
    // and the raised edge moves in by one pixel, from (0, 0) to (1, 1).
    B->SetDefault(true);
    auto Default = Render(*B);
    EXPECT_EQ(Default->At(0, 0), Rgb(clWindowFrame));
    EXPECT_EQ(Default->At(74, 24), Rgb(clWindowFrame));
    EXPECT_EQ(Default->At(1, 1), Rgb(clBtnHighlight));

    // A stay-down member shows the checker pattern inside a lowered frame.
    auto* G = Make<TRzButton>();
    G->SetCaption("");
    G->SetGroupIndex(3);
    G->SetDown(true);
    auto Down = Render(*G);
    EXPECT_EQ(Down->At(0, 0), Rgb(clBtnShadow));
    // In a checker pattern diagonal neighbours match and horizontal ones differ. Which of the two
    // is silver depends on where the pattern starts, so either is accepted.
    EXPECT_EQ(Down->At(20, 10), Down->At(21, 11));
    EXPECT_NE(Down->At(20, 10), Down->At(21, 10));
    EXPECT_TRUE(Down->At(20, 10) == Rgb(clSilver) || Down->At(21, 10) == Rgb(clSilver));
}

TEST_F(PushButton, HotTrackLookFillsThePressedFaceAndFramesInFrameColor)
{
    auto* B = Make<TRzButton>();
    B->SetCaption("");
    B->SetHotTrack(true);
    EXPECT_TRUE(B->Transparent());
    B->SetFrameColor(clRed);
    // Takes the focus away from B, so that the first picture shows it neither focused nor hovered.
    auto* Other = Make<TFocusable>();
    ShowAndSettle();
    Other->SetFocus();
    Settle();
    SimulateMouseLeave(*B);
    // Down column 10 of the 25 rows: row 0 is the dark outer edge, row 1 the frame, row 22 the
    // last line of the face and row 24 the light outer edge.
    auto Up = Render(*B);
    EXPECT_EQ(Up->At(10, 1), Rgb(clRed));
    EXPECT_EQ(Up->At(1, 1), Rgb(ShadeDarker(clBtnFace, 20)));  // the corner is open
    EXPECT_EQ(Up->At(10, 0), Rgb(ShadeDarker(clBtnFace, 20)));
    EXPECT_EQ(Up->At(10, 24), Rgb(ShadeLighter(clBtnFace, 20)));
    EXPECT_EQ(Up->At(10, 22), Rgb(ShadeDarker(clBtnFace, 30)));  // the face's bottom line

    // The pointer over it: a two-pixel ring in the hot colours.
    SimulateMouseEnter(*B);
    // The bounds come from the default hot colour RGB(240, 155, 20) weighted 190 of 255, with
    // white for the other 65. Green is 155 x 190 / 255 + 65 = 180.5, hence 181, and blue is 20 x
    // 190 / 255 + 65 = 79.9, hence 80.
    const TColor Ring = Render(*B)->At(10, 22);
    // Between MixColors(white, hot, 190) and the hot colour itself.
    EXPECT_GE(GetRValue(Ring), 240);
    EXPECT_GE(GetGValue(Ring), 155);
    EXPECT_LE(GetGValue(Ring), 181);
    EXPECT_LE(GetBValue(Ring), 80);

    SimulateMouseDown(*B, mbLeft, 10, 10);
    EXPECT_EQ(Render(*B)->At(37, 12), Rgb(ShadeDarker(clBtnFace, 10)));
    SimulateMouseUp(*B, mbLeft, 10, 10);
}

TEST_F(PushButton, CaptionTextStylesPlaceTheirLayers)
{
    auto* B = Make<TRzButton>();
    B->SetCaption("MMMM");
    // Text, shadow and highlight each get a colour of their own, so BoxOf can find the bounds of
    // one layer without the others.
    B->Font()->SetColor(clBlue);
    B->SetTextShadowColor(clRed);
    B->SetTextHighlightColor(clLime);
    struct Case {
        TTextStyle Style;
        TColor Layer;
        int32_t Dx, Dy;
    } Cases[] = {{tsShadow, clRed, 2, 2}, {tsRaised, clLime, -1, -1}, {tsRecessed, clLime, 1, 1}};
    for (const Case& C : Cases) {
        B->SetTextStyle(C.Style);
        auto S = Render(*B);
        const TRect Text = BoxOf(*S, clBlue);
        const TRect Layer = BoxOf(*S, C.Layer);
        // An empty box would make the edge comparisons below meaningless, so the test stops here
        // and prints the style.
        ASSERT_FALSE(IsRectEmpty(Text)) << int(C.Style);
        // Only the edges on the side of the offset are compared, since the text can cover the
        // others. A shadow of depth 2 sticks out two pixels at the right and bottom, a raised
        // highlight one pixel at the left and top.
        if (C.Dx > 0) {
            EXPECT_EQ(Layer.Right, Text.Right + C.Dx) << int(C.Style);
            EXPECT_EQ(Layer.Bottom, Text.Bottom + C.Dy) << int(C.Style);
        } else {
            EXPECT_EQ(Layer.Left, Text.Left + C.Dx) << int(C.Style);
            EXPECT_EQ(Layer.Top, Text.Top + C.Dy) << int(C.Style);
        }
    }

    // Disabled: highlight one pixel down-right of the shadow-coloured text.
    B->SetEnabled(false);
    auto S = Render(*B);
    EXPECT_TRUE(IsRectEmpty(BoxOf(*S, clBlue)));
    const TRect Shadow = BoxOf(*S, clBtnShadow);
    const TRect Light = BoxOf(*S, clBtnHighlight);
    EXPECT_FALSE(IsRectEmpty(Shadow));
    EXPECT_GT(Light.Right, Shadow.Right - 2);
}

TEST_F(PushButton, SettersRepaintOnlyOnChange)
{
    auto* B = Make<Counted<TRzButton>>();
    ShowAndSettle();
    // The steps run in order on the same button and their values stay set. Each must therefore
    // differ from what the button has at that moment, or its first call would not repaint.
    ExpectRepaintsOnlyOnChange(*B, {
        {"Alignment", [&] { B->SetAlignment(taLeftJustify); }},
        {"TextStyle", [&] { B->SetTextStyle(tsRaised); }},
        {"FrameColor", [&] { B->SetFrameColor(clRed); }},
        {"HotTrack", [&] { B->SetHotTrack(true); }},
        {"ShowFocusRect", [&] { B->SetShowFocusRect(false); }},
        {"AlignmentVertical", [&] { B->SetAlignmentVertical(avTop); }},
    });
}

}  // namespace
