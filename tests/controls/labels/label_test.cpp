/*
 * Checks TRzLabel and TRzURLLabel, mostly by painting a label to a surface and measuring the box
 * that a given colour covers. MakeLabel gives a label of fixed size with black text on white; a
 * test paints it, changes a property, paints it again and compares the two boxes. Blinking labels
 * depend on one shared TRzBlinkingControlsList, which holds the phase and exists only while there
 * are labels. The URL label tests replace the shell's opening of addresses with a handler that
 * records them, so a click starts no other program.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "controls/labels/RzLabel.h"
#include "platform/system/shell.h"
#include "platform/windowing/input/input_simulation.h"
#include "tests/controls/common/control_fixture.h"

namespace {

using CountedLabel = Counted<TRzLabel>;

// Works on a copy, so a measured box can serve as the base of several expected places.
TRect Shifted(TRect R, int32_t DX, int32_t DY)
{
    OffsetRect(R, DX, DY);
    return R;
}

// Measures on a canvas of its own, so the expected size does not come from the label under test.
// DT_CALCRECT makes DrawText enlarge the empty rectangle to the text instead of drawing. The
// height is that of the line, including the space above and below the letters.
TSize TextSize(const TFont& Font, const std::string& Text)
{
    TCanvas C;
    C.SetFont(Font);
    TRect R{};
    C.DrawText(Text, R, DT_CALCRECT | DT_EXPANDTABS);
    return {R.Width(), R.Height()};
}

class RzLabel : public ControlFixture {
protected:
    // A fixed-size label with large black text on white.
    template <typename T = TRzLabel>
    T* MakeLabel(const std::string& Caption = "HH")
    {
        auto* L = Make<T>();
        // Auto size goes off before the bounds are set; otherwise setting the caption would
        // replace the 120 by 60 size.
        L->SetAutoSize(false);
        L->SetBounds(10, 10, 120, 60);
        L->SetColor(clWhite);
        L->Font()->SetSize(20);
        L->Font()->SetStyle(TFontStyles{fsBold});
        L->Font()->SetColor(clBlack);
        L->SetCaption(Caption);
        return L;
    }
};

TEST_F(RzLabel, NewLabelHasTheDocumentedDefaults)
{
    auto* L = Make<TRzLabel>();
    EXPECT_EQ(L->Color(), clBtnFace);
    EXPECT_EQ(L->Angle(), 0);
    EXPECT_EQ(L->Rotation(), roNone);
    EXPECT_EQ(L->CenterPoint(), cpCenter);
    EXPECT_EQ(L->TextStyle(), tsNormal);
    EXPECT_EQ(L->ShadowDepth(), 2);
    EXPECT_EQ(L->BorderSides(), sdAllSides);
    EXPECT_EQ(L->FlatColorAdjustment(), 30);
    EXPECT_EQ(L->GetBlinkIntervalOn(), 500);
    // csOpaque says that the label fills its whole rectangle, so nothing behind it has to show
    // through.
    EXPECT_TRUE(L->ControlStyle().Contains(csOpaque));
}

TEST_F(RzLabel, AngleIsKeptInOneTurnAndTurnsAStraightLabel)
{
    auto* L = Make<TRzLabel>();
    // Whole turns are added or taken away until the angle lies in 0 to 359: -90 + 360 = 270, 450 -
    // 360 = 90, -450 + 720 = 270, and 360 becomes 0.
    const std::vector<std::pair<int32_t, int32_t>> Cases = {{-90, 270}, {450, 90}, {360, 0}, {-450, 270}, {45, 45}};
    for (const auto& [In, Out] : Cases) {
        L->SetAngle(In);
        EXPECT_EQ(L->Angle(), Out) << In;
    }
    // The last case left the angle at 45; roNone clears it.
    L->SetRotation(roNone);
    EXPECT_EQ(L->Angle(), 0);
    // An angle has no meaning on a label with roNone, so setting one also switches the rotation to
    // roFlat.
    L->SetAngle(30);
    EXPECT_EQ(L->Rotation(), roFlat);
    L->SetRotation(roCurve);
    L->SetCenterPoint(cpLowerLeft);
    L->SetRotation(roFlat);  // back to flat: angle and centre point reset
    EXPECT_EQ(L->Angle(), 0);
    EXPECT_EQ(L->CenterPoint(), cpCenter);
}

TEST_F(RzLabel, AutoSizeGrowsForFramesShadowAndTurn)
{
    auto* L = Make<TRzLabel>();
    L->Font()->SetSize(12);
    L->SetCaption("Quirebind");
    const TSize Text = TextSize(*L->Font(), "Quirebind");
    EXPECT_EQ(L->Width(), Text.cx);
    EXPECT_EQ(L->Height(), Text.cy);

    L->SetBorderOuter(fsFlatBold);
    L->SetCaption("Quirebind ");  // auto size runs when the text changes
    L->SetCaption("Quirebind");
    // The bold flat frame is 2 pixels wide, once on each side: 2 + 2 = 4.
    EXPECT_EQ(L->Width(), Text.cx + 4);
    EXPECT_EQ(L->Height(), Text.cy + 4);

    L->SetBorderOuter(fsNone);
    L->SetTextStyle(tsShadow);
    L->SetCaption("Quirebind ");
    L->SetCaption("Quirebind");
    // The shadow falls to one side only, so the default depth of 2 is added once in each
    // direction.
    EXPECT_EQ(L->Width(), Text.cx + 2);
    EXPECT_EQ(L->Height(), Text.cy + 2);

    L->SetTextStyle(tsNormal);
    // The angle resizes the label at once, without a new caption. A quarter turn swaps the text's
    // width and height.
    L->SetAngle(90);
    EXPECT_EQ(L->Width(), Text.cy);
    EXPECT_EQ(L->Height(), Text.cx);
}

TEST_F(RzLabel, RightAlignedAutoSizeKeepsTheRightEdge)
{
    auto* L = Make<TRzLabel>();
    L->SetAlignment(taRightJustify);
    L->SetCaption("A");
    const int32_t Right = L->Left() + L->Width();
    L->SetCaption("A much longer caption");
    EXPECT_EQ(L->Left() + L->Width(), Right);
    // Makes sure that the label really grew; one that kept its size would hold its right edge too.
    EXPECT_GT(L->Width(), 40);
}

TEST_F(RzLabel, CondensedCaptionEndsInAnEllipsisAndStopsAutoSize)
{
    auto* L = Make<TRzLabel>();
    // Shortening needs a fixed width to shorten to, so this also turns auto size off.
    L->SetCondenseCaption(ccAtEnd);
    EXPECT_FALSE(L->AutoSize());
    L->SetBounds(0, 0, 60, 20);
    L->SetColor(clWhite);
    L->Font()->SetColor(clBlack);
    L->SetCaption("A caption far too long for the label");
    auto S = Render(*L);
    // Without condensing the text runs to the right edge.
    const TRect Condensed = BoxOf(*S, clBlack);
    L->SetCondenseCaption(ccNone);
    // Auto size is turned off and the bounds are set again so that both texts are measured in the
    // same 60 by 20 label.
    L->SetAutoSize(false);
    L->SetBounds(0, 0, 60, 20);
    const TRect Plain = BoxOf(*Render(*L), clBlack);
    ASSERT_FALSE(IsRectEmpty(Condensed));
    EXPECT_LT(Condensed.Right, Plain.Right);
}

TEST_F(RzLabel, TextStylesDrawOffsetCopies)
{
    auto* L = MakeLabel();
    L->SetShadowColor(clRed);
    L->SetHighlightColor(clLime);
    // The plain text is the reference for every style below.
    const TRect Text = BoxOf(*Render(*L), clBlack);
    ASSERT_FALSE(IsRectEmpty(Text));

    L->SetTextStyle(tsShadow);
    L->SetShadowDepth(3);
    auto S = Render(*L);
    // The shadow is added beside the text; the text itself does not move.
    EXPECT_EQ(BoxOf(*S, clBlack), Text);
    const TRect Shadow = BoxOf(*S, clRed);
    // The text covers part of its shadow, so only the two edges that stick out are compared.
    EXPECT_EQ(Shadow.Right, Text.Right + 3);
    EXPECT_EQ(Shadow.Bottom, Text.Bottom + 3);

    L->SetTextStyle(tsRaised);
    S = Render(*L);
    EXPECT_EQ(BoxOf(*S, clRed).Right, Text.Right + 1);    // dark copy down-right
    EXPECT_EQ(BoxOf(*S, clRed).Bottom, Text.Bottom + 1);
    EXPECT_EQ(BoxOf(*S, clLime).Left, Text.Left - 1);     // light copy up-left
    EXPECT_EQ(BoxOf(*S, clLime).Top, Text.Top - 1);
    // The light variant leaves out the dark copy and keeps the highlight.
    L->SetLightTextStyle(true);
    S = Render(*L);
    EXPECT_TRUE(IsRectEmpty(BoxOf(*S, clRed)));
    EXPECT_FALSE(IsRectEmpty(BoxOf(*S, clLime)));

    L->SetLightTextStyle(false);
    L->SetTextStyle(tsRecessed);
    S = Render(*L);
    EXPECT_EQ(BoxOf(*S, clLime).Right, Text.Right + 1);   // light copy down-right
    EXPECT_EQ(BoxOf(*S, clRed).Left, Text.Left - 1);      // dark copy up-left

    L->SetColor(clYellow);  // the white highlight shows on it
    L->SetEnabled(false);
    S = Render(*L);
    // Disabled text ignores the font colour: it is drawn in clBtnShadow at the usual place, with a
    // clBtnHighlight copy one pixel further down.
    EXPECT_EQ(BoxOf(*S, clBtnShadow), Text);
    EXPECT_EQ(BoxOf(*S, clBtnHighlight).Bottom, Text.Bottom + 1);
    EXPECT_TRUE(IsRectEmpty(BoxOf(*S, clBlack)));
}

TEST_F(RzLabel, LayoutPlacesTheTextVertically)
{
    auto* L = MakeLabel();
    const TSize Text = TextSize(*L->Font(), "HH");
    const TRect Top = BoxOf(*Render(*L), clBlack);
    L->SetLayout(tlCenter);
    EXPECT_EQ(BoxOf(*Render(*L), clBlack), Shifted(Top, 0, (60 - Text.cy) / 2));
    L->SetLayout(tlBottom);
    EXPECT_EQ(BoxOf(*Render(*L), clBlack), Shifted(Top, 0, 60 - Text.cy));

    // A shadow at the bottom is lifted so that it stays inside.
    L->SetTextStyle(tsShadow);
    L->SetShadowColor(clRed);
    auto S = Render(*L);
    // The default shadow depth of 2 is what the text gives up.
    EXPECT_EQ(BoxOf(*S, clBlack), Shifted(Top, 0, 60 - Text.cy - 2));
}

TEST_F(RzLabel, FramesAndMarginInsetTheText)
{
    auto* L = MakeLabel();
    const TRect Plain = BoxOf(*Render(*L), clBlack);
    L->SetBorderOuter(fsFlatBold);
    L->SetFlatColor(clRed);
    // An adjustment of 0 keeps the frame in the red that was set, so it can be compared exactly.
    L->SetFlatColorAdjustment(0);
    L->SetBorderWidth(3);
    L->SetBorderColor(clYellow);
    L->SetTextMargin(4);
    auto S = Render(*L);
    // From the left edge inward come two columns of frame (0 and 1), three of border (2 to 4) and
    // then, from 5, the margin in the label's own colour.
    EXPECT_EQ(S->At(0, 0), Rgb(clRed));
    EXPECT_EQ(S->At(1, 30), Rgb(clRed));
    EXPECT_EQ(S->At(2, 30), Rgb(clYellow));
    EXPECT_EQ(S->At(4, 30), Rgb(clYellow));
    EXPECT_EQ(S->At(5, 30), Rgb(clWhite));
    // Frame, border and margin add up to 9 pixels, and the text moves by that much both to the
    // right and down.
    EXPECT_EQ(BoxOf(*S, clBlack), Shifted(Plain, 2 + 3 + 4, 2 + 3 + 4));

    L->SetBorderSides(TSides{sdTop});
    S = Render(*L);
    // The left edge shows neither frame nor border, so BorderSides governs the 3-pixel border as
    // well.
    EXPECT_EQ(S->At(0, 30), Rgb(clWhite));
}

TEST_F(RzLabel, TransparentLabelLeavesItsBackground)
{
    auto* L = MakeLabel();
    L->SetTransparent(true);
    // The point checked below lies near the lower right corner of the 120 by 60 label, far from
    // the text at the upper left.
    auto S = Render(*L);
    // The test surface's own colour shows where no text is.
    EXPECT_EQ(S->At(115, 55), kTestBackground);
}

TEST_F(RzLabel, TurnedTextRunsUpward)
{
    auto* L = MakeLabel("HHHH");
    // A square gives the text the same room in both directions and puts the centre at 50, 50.
    L->SetBounds(10, 10, 100, 100);
    const TRect Flat = BoxOf(*Render(*L), clBlack);
    L->SetAngle(90);
    const TRect Up = BoxOf(*Render(*L), clBlack);
    ASSERT_FALSE(IsRectEmpty(Up));
    // Four letters make the text clearly wider than high, so the turn can be seen in its
    // proportions.
    EXPECT_GT(Flat.Width(), Flat.Height());
    EXPECT_GT(Up.Height(), Up.Width());
    // Turned letters are rounded to pixels differently, hence the tolerance here and below.
    EXPECT_NEAR(Up.Height(), Flat.Width(), 2);
    // Left-aligned text starts at the bottom and reads upward.
    EXPECT_NEAR(Up.Bottom, 100 - Flat.Left, 2);
    EXPECT_NEAR((Up.Left + Up.Right) / 2, 50, 3);

    L->SetAlignment(taCenter);
    const TRect Centred = BoxOf(*Render(*L), clBlack);
    EXPECT_NEAR((Centred.Top + Centred.Bottom) / 2, 50, 3);
    EXPECT_NEAR((Centred.Left + Centred.Right) / 2, 50, 3);

    L->SetAngle(270);  // reads downward from the top
    const TRect Down = BoxOf(*Render(*L), clBlack);
    EXPECT_NEAR((Down.Top + Down.Bottom) / 2, 50, 3);
    EXPECT_EQ(Down.Height(), Up.Height());
}

TEST_F(RzLabel, ArcTextStartsAtTheTopOfTheArc)
{
    // A single narrow letter is enough to mark a place on the arc by the middle of its box.
    auto* L = MakeLabel("I");
    L->SetBounds(10, 10, 100, 100);
    L->SetRotation(roCurve);
    const TRect Glyph = BoxOf(*Render(*L), clBlack);
    ASSERT_FALSE(IsRectEmpty(Glyph));
    // cpCenter, angle 0: centred on x = 50 with its baseline at
    // y = 50 - (50 - text height of "Yy").
    const int32_t T = TextSize(*L->Font(), "Yy").cy;
    EXPECT_NEAR((Glyph.Left + Glyph.Right) / 2, 50, 2);
    EXPECT_NEAR(Glyph.Bottom, T, 2);

    // Further characters run clockwise: to the right and down.
    L->SetCaption("III");
    const TRect Three = BoxOf(*Render(*L), clBlack);
    // Added characters leave the first one where it was, so the arc is filled from its start and
    // not centred again.
    EXPECT_EQ(Three.Left, Glyph.Left);
    EXPECT_GT(Three.Right, Glyph.Right + 10);
    EXPECT_GT(Three.Bottom, Glyph.Bottom);

    L->SetCaption("");
    EXPECT_TRUE(IsRectEmpty(BoxOf(*Render(*L), clBlack)));
    // A label smaller than its border band has no arc.
    L->SetCaption("Arc");
    L->SetBorderWidth(60);
    // A border of 60 on both sides needs 120 pixels and the label has 100. Nothing is compared;
    // painting without any room just has to return.
    Render(*L);
}

TEST_F(RzLabel, BlinkingFollowsTheSharedTimer)
{
    auto* A = MakeLabel();
    auto* B = MakeLabel();
    A->SetBlinkColor(clRed);
    A->SetBlinking(true);
    TRzBlinkingControlsList* List = TRzBlinkingControlsList::Instance();
    ASSERT_NE(List, nullptr);

    // Two ticks bring the blink phase round; only the blinking label follows.
    if (List->Phase() == 1)
        List->Tick();
    // A phase of 1 has been ticked away above, so this tick starts from 0 and brings the phase in
    // which the blink colour shows. Ticking by hand avoids waiting for the timer.
    List->Tick();
    ASSERT_EQ(List->Phase(), 1);
    EXPECT_EQ(A->CurrentTextColor(), clRed);
    EXPECT_EQ(B->CurrentTextColor(), clBlack);
    EXPECT_FALSE(IsRectEmpty(BoxOf(*Render(*A), clRed)));
    List->Tick();
    EXPECT_EQ(A->CurrentTextColor(), clBlack);

    // Back in phase 1, so that blinking is switched off while the label shows red.
    List->Tick();
    A->SetBlinking(false);  // back to the normal colour at once
    EXPECT_EQ(A->CurrentTextColor(), clBlack);

    // The intervals are shared by every label.
    A->SetBlinkIntervalOn(120);
    B->SetBlinkIntervalOff(80);
    EXPECT_EQ(B->GetBlinkIntervalOn(), 120);
    EXPECT_EQ(A->GetBlinkIntervalOff(), 80);
}

TEST_F(RzLabel, BlinkingRunsOnTheTimer)
{
    auto* L = MakeLabel();
    L->SetBlinkColor(clRed);
    L->SetBlinkIntervalOn(5);
    L->SetBlinkIntervalOff(5);
    L->SetBlinking(true);
    std::vector<TColor> Seen;
    // The deadline ends the loop if the timer never fires, and the test then fails at the count
    // instead of hanging.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < Deadline) {
        Settle();
        // A colour is noted only when it differs from the last one, so three entries mean two
        // changes, such as black, red, black.
        if (Seen.empty() || Seen.back() != L->CurrentTextColor())
            Seen.push_back(L->CurrentTextColor());
        if (Seen.size() >= 3)
            break;
        // Gives the 5 millisecond intervals time to pass without keeping the processor busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(Seen.size(), 3u);
}

TEST_F(RzLabel, ListLivesWhileLabelsDo)
{
    // Other tests' labels are gone with their forms.
    EXPECT_EQ(TRzBlinkingControlsList::Instance(), nullptr);
    auto* L = MakeLabel();
    EXPECT_NE(TRzBlinkingControlsList::Instance(), nullptr);
    // The first label brings the list into being and the last one takes it away, so a pointer from
    // Instance must not be kept beyond the labels.
    delete L;
    EXPECT_EQ(TRzBlinkingControlsList::Instance(), nullptr);
}

TEST_F(RzLabel, FlyOverColourShowsWhileTheMouseIsOver)
{
    auto* L = MakeLabel();
    L->SetFlyByEnabled(true);
    L->SetFlyByColor(clBlue);
    TColor ColourInEvent = clNone;
    L->OnMouseEnter = [&](TObject*) { ColourInEvent = L->Font()->Color(); };
    int Leaves = 0;
    L->OnMouseLeave = [&](TObject*) { ++Leaves; };
    ShowAndSettle();
    // Starts from a known state with the mouse outside. This call may itself raise the event, so
    // the counter is cleared after it.
    SimulateMouseLeave(*L);
    Leaves = 0;

    SimulateMouseEnter(*L);
    EXPECT_EQ(ColourInEvent, clBlue);  // the event comes after the change
    EXPECT_FALSE(IsRectEmpty(BoxOf(*Render(*L), clBlue)));
    SimulateMouseLeave(*L);
    EXPECT_EQ(L->Font()->Color(), clBlack);
    EXPECT_EQ(Leaves, 1);

    SimulateMouseEnter(*L);
    // Switching the effect off while the mouse is over restores the colour at once, and the later
    // leave must not change it again.
    L->SetFlyByEnabled(false);
    EXPECT_EQ(L->Font()->Color(), clBlack);
    SimulateMouseLeave(*L);
    EXPECT_EQ(L->Font()->Color(), clBlack);
}

TEST_F(RzLabel, FrameControllerSetsFrameAndColours)
{
    auto* FC = new TRzFrameController(Form);
    auto* L = MakeLabel();
    L->SetFrameController(FC);
    // The controller keeps the style but passes it on only once its frames are visible.
    FC->SetFrameStyle(fsGroove);
    EXPECT_EQ(L->BorderOuter(), fsNone);  // frames are not visible yet
    FC->SetFrameVisible(true);
    EXPECT_EQ(L->BorderOuter(), fsGroove);
    // The label's own default is 30; the controller sets it to 0.
    EXPECT_EQ(L->FlatColorAdjustment(), 0);
    FC->SetColor(clYellow);
    EXPECT_EQ(L->Color(), clYellow);
    // Both edge colours are worked out from the controller's colour, so they follow when it
    // changes.
    EXPECT_EQ(L->BorderHighlight(), ShadeLighter(clYellow, 100));
    EXPECT_EQ(L->BorderShadow(), ShadeDarker(clYellow, 50));
    delete FC;
    // The label drops its pointer when the controller is deleted, so it is not left pointing at a
    // dead object.
    EXPECT_EQ(L->FrameController(), nullptr);
}

TEST_F(RzLabel, SettersRepaintOnlyOnChange)
{
    auto* L = MakeLabel<CountedLabel>();
    ShowAndSettle();
    // A value has to differ from the one the label holds for its first setting to count as a
    // change: the shadow depth, for example, goes from 2 to 4.
    ExpectRepaintsOnlyOnChange(*L, {
        {"TextStyle", [&] { L->SetTextStyle(tsRaised); }},
        {"ShadowColor", [&] { L->SetShadowColor(clRed); }},
        {"ShadowDepth", [&] { L->SetShadowDepth(4); }},
        {"TextMargin", [&] { L->SetTextMargin(2); }},
        {"BorderOuter", [&] { L->SetBorderOuter(fsRaised); }},
        {"BorderWidth", [&] { L->SetBorderWidth(1); }},
        {"FlatColor", [&] { L->SetFlatColor(clGreen); }},
        {"Angle", [&] { L->SetAngle(45); }},
        {"CenterPoint", [&] { L->SetCenterPoint(cpLowerLeft); }},
        {"BlinkColor", [&] { L->SetBlinkColor(clAqua); }},
        {"CondenseCaption", [&] { L->SetCondenseCaption(ccWithinPath); }},
    });
}

// Puts a handler in place of the shell that notes each address and answers with Accept, which a
// test can turn to false to play a failed opening.
class URLLabel : public RzLabel {
protected:
    void SetUp() override
    {
        RzLabel::SetUp();
        SetShellOpenHandler([this](const std::string& Target) {
            Opened.push_back(Target);
            return Accept;
        });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so it is removed before the fixture goes
        // away.
        SetShellOpenHandler({});
        RzLabel::TearDown();
    }
    std::vector<std::string> Opened;
    bool Accept = true;
};

TEST_F(URLLabel, NewURLLabelLooksLikeALink)
{
    auto* L = Make<TRzURLLabel>();
    EXPECT_EQ(L->Cursor(), TRzURLLabel::crRzHandCursor);
    // The cursor number is of use only if Screen has a cursor under it.
    EXPECT_NE(Screen->Cursors(TRzURLLabel::crRzHandCursor), nullptr);
    EXPECT_EQ(L->Font()->Color(), clHighlight);
    EXPECT_TRUE(L->Font()->Style().Contains(fsUnderline));
    EXPECT_FALSE(L->Visited());
    EXPECT_EQ(L->VisitedColor(), clPurple);
}

TEST_F(URLLabel, ClickOpensTheAddressAndMarksItVisited)
{
    auto* L = MakeLabel<TRzURLLabel>("Write to us");
    // MakeLabel has made the text black, so the link colour is set again.
    L->Font()->SetColor(clHighlight);
    L->SetURL("mailto:someone@example.org");
    int Clicks = 0;
    L->OnClick = [&](TObject*) { ++Clicks; };
    ShowAndSettle();
    SimulateClick(*L, 5, 5);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Opened, (std::vector<std::string>{"mailto:someone@example.org"}));
    EXPECT_TRUE(L->Visited());
    EXPECT_EQ(L->Font()->Color(), clPurple);
    EXPECT_FALSE(IsRectEmpty(BoxOf(*Render(*L), clPurple)));

    // Visiting changed the font's colour, but the earlier one was kept and comes back here.
    L->SetVisited(false);
    EXPECT_EQ(L->Font()->Color(), clHighlight);
}

TEST_F(URLLabel, WithoutAnAddressTheCaptionIsOpened)
{
    auto* L = MakeLabel<TRzURLLabel>("https://example.org/quirebind");
    // An address of blanks counts as none, and the caption takes its place.
    L->SetURL("   ");
    ShowAndSettle();
    SimulateClick(*L, 5, 5);
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://example.org/quirebind"}));

    Opened.clear();
    L->SetCaption("  ");
    // The first click marked the label visited. Without this reset the last check could not tell
    // whether the second click did so.
    L->SetVisited(false);
    SimulateClick(*L, 5, 5);
    EXPECT_TRUE(Opened.empty());
    EXPECT_FALSE(L->Visited());
}

TEST_F(URLLabel, AnAddressThatCannotBeOpenedStaysUnvisited)
{
    Accept = false;
    auto* L = MakeLabel<TRzURLLabel>("nowhere");
    L->SetURL("unknown-scheme:nothing");
    ShowAndSettle();
    SimulateClick(*L, 5, 5);
    // The opening was tried once; the refusal is what keeps the label unvisited.
    EXPECT_EQ(Opened.size(), 1u);
    EXPECT_FALSE(L->Visited());
}

TEST_F(URLLabel, ReleasedOutsideOpensNothing)
{
    auto* L = MakeLabel<TRzURLLabel>("link");
    L->SetURL("https://example.org/");
    ShowAndSettle();
    SimulateMouseDown(*L, mbLeft, 5, 5);
    // The label is 120 wide, so x = 500 lies well outside it and the press does not become a
    // click.
    SimulateMouseUp(*L, mbLeft, 500, 5);
    EXPECT_TRUE(Opened.empty());
}

}  // namespace
