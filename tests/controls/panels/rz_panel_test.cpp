/*
 * Tests the framed panel by itself: default values, the room its frames leave for children,
 * painting of frames, gradient, grid and caption, and how setters, a frame controller and
 * InvalidateNonClientFrame cause repaints. Layout is measured through a client-aligned child,
 * whose bounds are exactly the space inside the frames. Painting is checked on small rendered
 * panels, most often without a frame so that pixel counts and positions come out exactly. Repaint
 * tests count requests on a subclass, which works even on a form that is not shown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/panels/RzPanel.h"
#include "tests/controls/common/control_fixture.h"

namespace {

class RzPanelTest : public ControlFixture {
protected:
    // A client-aligned child's bounds inside a 100 x 60 panel.
    TRect ClientChildBounds(TRzPanel* Panel)
    {
        Panel->SetBounds(0, 0, 100, 60);
        auto* Child = new TPanel(Form);
        Child->SetParent(Panel);
        Child->SetAlign(alClient);
        // The child takes its place only when the panel aligns it, so this must come before its
        // bounds are read.
        Panel->Realign();
        return Child->BoundsRect();
    }

    // Renders a frameless 40 x 40 panel with a white face and black text.
    std::unique_ptr<TSurface> RenderCaption(TAlignmentVertical Where, const std::string& Text, int32_t Height)
    {
        // The width is fixed at 60 and the height is the caller's. This narrow width makes a long
        // caption wrap into many lines, which the tall caption case needs.
        auto* P = Make<TRzPanel>();
        P->SetBounds(0, 0, 60, Height);
        // With no frame and a white face, a pixel that is not white must belong to the text.
        P->SetBorderOuter(fsNone);
        P->SetColor(clWhite);
        P->Font()->SetColor(clBlack);
        P->SetCaption(Text);
        P->SetAlignmentVertical(Where);
        return Render(*P);
    }
};

// Compares the stored pixel with C as it is, so a system colour has to be passed through Rgb
// first; plain colours such as clBlack can be given directly.
int CountPixels(TSurface& S, int32_t W, int32_t H, TColor C)
{
    int N = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            N += S.At(x, y) == C;
    return N;
}

// Looks only at the top left W x H pixels, so both surfaces must be at least that large.
bool SameImage(TSurface& A, TSurface& B, int32_t W, int32_t H)
{
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (A.At(x, y) != B.At(x, y))
                return false;
    return true;
}

}  // namespace

TEST_F(RzPanelTest, NewPanel)
{
    auto* P = Make<TRzPanel>();
    EXPECT_EQ(P->BorderOuter(), fsRaised);
    EXPECT_EQ(P->BorderInner(), fsNone);
    EXPECT_EQ(P->BorderSides(), sdAllSides);
    EXPECT_EQ(P->AlignmentVertical(), avCenter);
    EXPECT_EQ(P->Alignment(), taCenter);
    // The raised edge comes from BorderOuter, and the inherited bevel stays off so that two edges
    // are not drawn.
    EXPECT_EQ(P->BevelOuter(), bvNone);
    EXPECT_EQ(P->FlatColorAdjustment(), 30);
    EXPECT_EQ(P->VisualStyle(), vsWinXP);
    EXPECT_EQ(P->GridXSize(), 8);
    EXPECT_TRUE(P->WordWrap());
    EXPECT_TRUE(P->FullRepaint());
    EXPECT_EQ(P->Color(), clBtnFace);
}

TEST_F(RzPanelTest, ChildrenAlignInsideTheFrames)
{
    // The inset is the sum of both frames and the band between them: raised 2, band 2 and flat 1
    // make 5, so a 100 x 60 panel leaves (5, 5, 95, 55). The status frame is as thick as
    // BevelWidth, and a side that is not in Sides takes no room.
    struct Case {
        const char* Name;
        TFrameStyleEx Outer, Inner;
        TSides Sides;
        int32_t BevelWidth, BorderWidth;
        TRect Expected;
    } Cases[] = {
        {"rounded, all sides", fsFlatRounded, fsNone, sdAllSides, 1, 0, Rect(2, 2, 98, 58)},
        {"rounded, left and right", fsFlatRounded, fsNone, TSides{sdLeft, sdRight}, 1, 0, Rect(2, 0, 98, 60)},
        {"status, bevel 3", fsStatus, fsNone, sdAllSides, 3, 0, Rect(3, 3, 97, 57)},
        {"raised and flat with a band", fsRaised, fsFlat, sdAllSides, 1, 2, Rect(5, 5, 95, 55)},
        {"no frame", fsNone, fsNone, sdAllSides, 1, 0, Rect(0, 0, 100, 60)},
    };
    for (const Case& C : Cases) {
        auto* P = Make<TRzPanel>();
        P->SetBorderOuter(C.Outer);
        P->SetBorderInner(C.Inner);
        P->SetBorderSides(C.Sides);
        P->SetBevelWidth(C.BevelWidth);
        P->SetBorderWidth(C.BorderWidth);
        EXPECT_EQ(ClientChildBounds(P), C.Expected) << C.Name;
    }
}

TEST_F(RzPanelTest, ChangingTheFrameRealigns)
{
    auto* P = Make<TRzPanel>();
    P->SetBorderOuter(fsNone);
    EXPECT_EQ(ClientChildBounds(P), Rect(0, 0, 100, 60));
    auto* Child = P->Controls(0);
    // No Realign follows, so the setter itself must move the child: one pixel in on each side for
    // the flat frame.
    P->SetBorderOuter(fsFlat);
    EXPECT_EQ(Child->BoundsRect(), Rect(1, 1, 99, 59));
    P->SetBorderSides(TSides{sdTop});
    // With only the top side left, the child gets back the pixel at the left, right and bottom.
    EXPECT_EQ(Child->BoundsRect(), Rect(0, 1, 100, 60));
}

TEST_F(RzPanelTest, PaintsFramesAndFace)
{
    auto* P = Make<TRzPanel>();
    P->SetBounds(0, 0, 30, 20);
    auto S = Render(*P);
    // Raised: outer ring light / dark shadow, inner ring highlight / shadow.
    EXPECT_EQ(S->At(0, 10), Rgb(cl3DLight));
    // The panel is 30 x 20, so column 29 is its outer right edge and column 28 the inner ring. Row
    // 18 below is the inner ring at the bottom in the same way.
    EXPECT_EQ(S->At(29, 10), Rgb(cl3DDkShadow));
    EXPECT_EQ(S->At(1, 10), Rgb(clBtnHighlight));
    EXPECT_EQ(S->At(28, 10), Rgb(clBtnShadow));
    EXPECT_EQ(S->At(15, 18), Rgb(clBtnShadow));
    EXPECT_EQ(S->At(15, 10), Rgb(clBtnFace));

    // A flat frame in the adjusted flat colour around a band of BorderColor.
    P->SetBorderOuter(fsFlat);
    P->SetFlatColor(clBlue);
    // The default adjustment of 30 would change the blue; 0 paints FlatColor as given.
    P->SetFlatColorAdjustment(0);
    P->SetBorderWidth(2);
    P->SetBorderColor(clYellow);
    P->SetColor(clAqua);
    S = Render(*P);
    // From the left, pixel 0 is the frame, 1 and 2 the band that BorderWidth adds, and 3 the first
    // pixel of the face.
    EXPECT_EQ(S->At(0, 10), clBlue);
    EXPECT_EQ(S->At(1, 10), clYellow);
    EXPECT_EQ(S->At(2, 10), clYellow);
    EXPECT_EQ(S->At(3, 10), clAqua);
}

TEST_F(RzPanelTest, GradientFace)
{
    auto* P = Make<TRzPanel>();
    P->SetBounds(0, 0, 30, 50);
    P->SetBorderOuter(fsNone);
    P->SetVisualStyle(vsGradient);
    P->SetGradientColorStyle(gcsCustom);
    P->SetGradientColorStart(clRed);
    P->SetGradientColorStop(clBlue);
    auto S = Render(*P);
    EXPECT_EQ(S->At(15, 0), clRed);
    // The first row has exactly the start colour, while the last row may fall a little short of
    // the stop colour, hence the margins of 10.
    EXPECT_LE(GetRValue(S->At(15, 49)), 10);
    EXPECT_GE(GetBValue(S->At(15, 49)), 245);

    // The system colour style: the window colour down to a darker face.
    P->SetGradientColorStyle(gcsSystem);
    S = Render(*P);
    EXPECT_EQ(S->At(15, 0), Rgb(clWindow));
    EXPECT_LE(GetRValue(S->At(15, 49)) - GetRValue(ShadeDarker(clBtnFace, 10)), 1);

    // Transparent: no face at all.
    P->SetTransparent(true);
    int64_t Published = 0;
    EXPECT_TRUE(P->GetPublishedOrdinal("Transparent", Published));
    EXPECT_EQ(Published, 1);
    // An opaque control promises to cover its whole area, so the flag has to go before what lies
    // behind the panel can show through.
    EXPECT_FALSE(P->ControlStyle().Contains(csOpaque));
}

TEST_F(RzPanelTest, Grid)
{
    // On a 32 x 24 face a step of 8 gives columns 7, 15, 23 and 31 and rows 7, 15 and 23, so 4 x 3
    // = 12 dots. Solid lines cover 4 x 24 + 3 x 32 = 192 pixels, less the 12 crossings counted
    // twice, which leaves 180. Dotted lines have half of that, 96, again less 12. A step of 0
    // turns that direction off, and dots then have no place to go.
    struct Case {
        TRzGridStyle Style;
        uint16_t X, Y;
        int Expected;  // black pixels on a 32 x 24 face
    } Cases[] = {
        {gsDots, 8, 8, 4 * 3},
        {gsSolidLines, 8, 8, 4 * 24 + 3 * 32 - 4 * 3},
        {gsDots, 0, 8, 0},
        {gsSolidLines, 0, 8, 3 * 32},  // no vertical lines
        {gsDottedLines, 8, 8, 4 * 12 + 3 * 16 - 4 * 3},  // odd rows and columns meet
    };
    for (const Case& C : Cases) {
        auto* P = Make<TRzPanel>();
        P->SetBounds(0, 0, 32, 24);
        P->SetBorderOuter(fsNone);
        P->SetColor(clWhite);
        P->SetShowGrid(true);
        P->SetGridColor(clBlack);
        P->SetGridStyle(C.Style);
        P->SetGridXSize(C.X);
        P->SetGridYSize(C.Y);
        auto S = Render(*P);
        EXPECT_EQ(CountPixels(*S, 32, 24, clBlack), C.Expected) << C.Style << " " << C.X;
        // The dots case with a step of 0 is left out, as it has no pixels to look at.
        if (C.Style == gsDots && C.X == 8) {
            EXPECT_EQ(S->At(7, 7), clBlack);
            EXPECT_EQ(S->At(31, 23), clBlack);
            // The grid takes the last pixel of each cell, not the first: it falls on 7 and leaves
            // 8 free.
            EXPECT_EQ(S->At(8, 8), clWhite);
        }
    }
}

TEST_F(RzPanelTest, CaptionPlacement)
{
    // A short caption sits at the top, centre or bottom.
    auto Top = RenderCaption(avTop, "Ag", 60);
    auto Bottom = RenderCaption(avBottom, "Ag", 60);
    // Gives the topmost row that has a pixel other than white, or -1 for a blank surface.
    auto FirstInkRow = [](TSurface& S) {
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 60; ++x)
                if (S.At(x, y) != clWhite)
                    return y;
        return -1;
    };
    EXPECT_LT(FirstInkRow(*Top), 10);
    EXPECT_GT(FirstInkRow(*Bottom), 35);

    // A caption taller than the interior starts at the interior's top
    // whatever the vertical alignment.
    const std::string Tall = "one two three four five six seven eight nine ten";
    // Wrapped at 60 pixels, ten words need far more than the 20 pixels of height, so there is no
    // room to move the text up or down.
    auto TallTop = RenderCaption(avTop, Tall, 20);
    auto TallBottom = RenderCaption(avBottom, Tall, 20);
    // Bottom alignment on its own would push the first lines out of sight above the panel; equal
    // images show that both start at the top.
    EXPECT_TRUE(SameImage(*TallTop, *TallBottom, 60, 20));
}

TEST_F(RzPanelTest, DisabledCaptionIsEtched)
{
    auto* P = Make<TRzPanel>();
    P->SetBounds(0, 0, 60, 30);
    P->SetBorderOuter(fsNone);
    // Neither etching colour may match the face, or counting their pixels would count the
    // background too.
    P->SetColor(clAqua);
    P->Font()->SetColor(clBlack);
    P->SetCaption("Hello");
    P->SetEnabled(false);
    auto S = Render(*P);
    // No pixel keeps the font's own black: the text is drawn in the shadow and highlight colours
    // instead.
    EXPECT_EQ(CountPixels(*S, 60, 30, clBlack), 0);
    EXPECT_GT(CountPixels(*S, 60, 30, Rgb(clBtnShadow)), 0);
    EXPECT_GT(CountPixels(*S, 60, 30, Rgb(clBtnHighlight)), 0);
}

TEST_F(RzPanelTest, EnablingRestoresTheChildrensOwnState)
{
    auto* P = Make<TRzPanel>();
    auto* A = new TPanel(Form);
    A->SetParent(P);
    auto* B = new TPanel(Form);
    B->SetParent(P);
    // A is switched off before the panel, so the panel has to remember which children it disabled
    // itself and enable only those again.
    A->SetEnabled(false);
    P->SetEnabled(false);
    EXPECT_FALSE(A->Enabled());
    EXPECT_FALSE(B->Enabled());
    P->SetEnabled(true);
    EXPECT_FALSE(A->Enabled());
    EXPECT_TRUE(B->Enabled());
}

TEST_F(RzPanelTest, BottomAndRightAlignedPanelsKeepTheirEdge)
{
    auto* Bottom = Make<TRzPanel>();
    Bottom->SetAlign(alBottom);
    Bottom->SetHeight(40);
    // Measured after the first height is set. Growing from 40 to 70 must then move Top up by 30,
    // or the lower edge would leave its place.
    const int32_t Edge = Bottom->Top() + Bottom->Height();
    Bottom->SetHeight(70);
    EXPECT_EQ(Bottom->Top() + Bottom->Height(), Edge);
    EXPECT_EQ(Bottom->Height(), 70);

    auto* Right = Make<TRzPanel>();
    Right->SetAlign(alRight);
    Right->SetWidth(50);
    const int32_t RightEdge = Right->Left() + Right->Width();
    Right->SetWidth(20);
    // Shrinking from 50 to 20 must move Left 30 to the right for the same reason.
    EXPECT_EQ(Right->Left() + Right->Width(), RightEdge);
}

TEST_F(RzPanelTest, SettersRepaintOnlyOnChange)
{
    // Each row has a name, a call that sets the value a new panel already has, and a call that
    // sets another one; only the second may repaint. A changed default must be changed here too.
    // The last row goes through the published property names instead of a setter.
    ExpectRepaintsOnlyOnNewValues<TRzPanel>({
        {"BorderOuter", [](TRzPanel& P) { P.SetBorderOuter(fsRaised); }, [](TRzPanel& P) { P.SetBorderOuter(fsFlat); }},
        {"BorderInner", [](TRzPanel& P) { P.SetBorderInner(fsNone); }, [](TRzPanel& P) { P.SetBorderInner(fsBump); }},
        {"BorderSides", [](TRzPanel& P) { P.SetBorderSides(sdAllSides); },
         [](TRzPanel& P) { P.SetBorderSides(TSides{sdTop}); }},
        {"BorderColor", [](TRzPanel& P) { P.SetBorderColor(clBtnFace); }, [](TRzPanel& P) { P.SetBorderColor(clRed); }},
        {"FlatColorAdjustment", [](TRzPanel& P) { P.SetFlatColorAdjustment(30); },
         [](TRzPanel& P) { P.SetFlatColorAdjustment(0); }},
        {"AlignmentVertical", [](TRzPanel& P) { P.SetAlignmentVertical(avCenter); },
         [](TRzPanel& P) { P.SetAlignmentVertical(avTop); }},
        {"GradientColorStart", [](TRzPanel& P) { P.SetGradientColorStart(clWhite); },
         [](TRzPanel& P) { P.SetGradientColorStart(clRed); }},
        {"GradientDirection", [](TRzPanel& P) { P.SetGradientDirection(gdHorizontalEnd); },
         [](TRzPanel& P) { P.SetGradientDirection(gdSquareBox); }},
        {"GridXSize", [](TRzPanel& P) { P.SetGridXSize(8); }, [](TRzPanel& P) { P.SetGridXSize(4); }},
        {"ShowGrid", [](TRzPanel& P) { P.SetShowGrid(false); }, [](TRzPanel& P) { P.SetShowGrid(true); }},
        {"Transparent", [](TRzPanel& P) { P.SetTransparent(false); }, [](TRzPanel& P) { P.SetTransparent(true); }},
        {"TextMargin", [](TRzPanel& P) { P.SetTextMargin(0); }, [](TRzPanel& P) { P.SetTextMargin(3); }},
        {"WordWrap", [](TRzPanel& P) { P.SetWordWrap(true); }, [](TRzPanel& P) { P.SetWordWrap(false); }},
        {"VisualStyle", [](TRzPanel& P) { P.SetVisualStyle(vsWinXP); },
         [](TRzPanel& P) { P.SetVisualStyle(vsGradient); }},
        {"by name", [](TRzPanel& P) { P.SetPublishedOrdinal("bordercolor", clBtnFace); },
         [](TRzPanel& P) { P.SetPublishedOrdinal("BorderColor", clLime); }},
    });
}

TEST_F(RzPanelTest, TakesFrameSettingsFromAController)
{
    auto* FC = new TRzFrameController(Form);
    FC->SetFrameStyle(fsGroove);
    FC->SetFrameColor(clRed);
    FC->SetColor(clYellow);

    auto* P = Make<TRzPanel>();
    // A controller whose FrameVisible is off may be attached without changing the border.
    P->SetFrameController(FC);
    EXPECT_EQ(P->BorderOuter(), fsRaised);  // FrameVisible is off

    // Turning it on reaches the attached panel at once. The adjustment drops to 0 so that the
    // controller's red is shown unchanged, and highlight and shadow are worked out from its
    // yellow.
    FC->SetFrameVisible(true);
    EXPECT_EQ(P->BorderOuter(), fsGroove);
    EXPECT_EQ(P->FlatColor(), clRed);
    EXPECT_EQ(P->FlatColorAdjustment(), 0);
    EXPECT_EQ(P->Color(), clYellow);
    EXPECT_EQ(P->BorderHighlight(), ShadeLighter(clYellow, 100));
    EXPECT_EQ(P->BorderShadow(), ShadeDarker(clYellow, 50));

    // A panel whose mask lacks fcpColor keeps its colour.
    auto* Q = Make<TRzPanel>();
    Q->SetColor(clAqua);
    // The mask has to be set before the controller is attached, because attaching copies the
    // settings straight away and would replace the aqua.
    Q->SetFrameControllerNotifications(fcpAllNotifications - TRzFrameControllerNotifications{fcpColor});
    Q->SetFrameController(FC);
    EXPECT_EQ(Q->Color(), clAqua);
    EXPECT_EQ(Q->BorderOuter(), fsGroove);

    FC->SetFrameSides(TSides{sdLeft});
    EXPECT_EQ(P->BorderSides(), TSides{sdLeft});
    EXPECT_EQ(Q->BorderSides(), TSides{sdLeft});

    // The controller goes first; the panels forget it.
    delete FC;
    // The panels are told when the controller is destroyed and clear their pointers, so later
    // painting or changes cannot reach a deleted object.
    EXPECT_EQ(P->FrameController(), nullptr);
    EXPECT_EQ(Q->FrameController(), nullptr);
}

namespace {

// Counts the repaint requests it receives.
class TInvalidationCounter : public TRzPanel {
public:
    using TRzPanel::TRzPanel;
    // Counts the request and passes it on, so the panel behaves as usual. Requests are counted and
    // not paints, which a hidden form would never carry out.
    void Invalidate() override
    {
        ++Requests;
        TRzPanel::Invalidate();
    }
    int Requests = 0;
};

}  // namespace

TEST_F(RzPanelTest, GradientChangesRepaintTransparentChildren)
{
    auto* P = Make<TRzPanel>();
    auto* Seen = new TInvalidationCounter(Form);
    Seen->SetParent(P);
    Seen->SetTransparent(true);
    auto* Opaque = new TInvalidationCounter(Form);
    Opaque->SetParent(P);
    // Setting the parent and transparency can ask for repaints as well, so both counters start
    // again from 0 here.
    Seen->Requests = Opaque->Requests = 0;
    P->SetGradientColorStop(clNavy);
    P->SetGradientDirection(gdVerticalBox);
    // One request for each of the two changes. A transparent child shows the panel's gradient
    // behind it and goes stale when that changes, while the other child covers it and needs
    // nothing.
    EXPECT_EQ(Seen->Requests, 2);
    EXPECT_EQ(Opaque->Requests, 0);
    // The same colour again is no change, so the count stays at 2.
    P->SetGradientColorStop(clNavy);
    EXPECT_EQ(Seen->Requests, 2);
    // Turning the panel transparent repaints every child.
    P->SetTransparent(true);
    EXPECT_EQ(Seen->Requests, 3);
    EXPECT_EQ(Opaque->Requests, 1);
}

TEST_F(RzPanelTest, FrameRepaintReachesOnlyAControlWithSomethingShown)
{
    auto* P = new TInvalidationCounter(Form);
    P->SetParent(Form);
    P->SetBounds(0, 0, 50, 30);
    P->Requests = 0;
    InvalidateNonClientFrame(P, Rect(0, 0, 50, 30));
    EXPECT_EQ(P->Requests, 0) << "the form is not shown";
    ShowAndSettle();
    P->Requests = 0;
    InvalidateNonClientFrame(P, Rect(0, 0, 50, 30));
    EXPECT_EQ(P->Requests, 1);
    P->SetBounds(0, 0, 0, 30);
    // Changing the bounds may itself ask for a repaint, so the counter is cleared after it and
    // before the call under test.
    P->Requests = 0;
    InvalidateNonClientFrame(P, Rect(0, 0, 0, 30));
    EXPECT_EQ(P->Requests, 0) << "no area";
    // A null control must be accepted and ignored; the check is simply that the call returns.
    InvalidateNonClientFrame(nullptr, Rect(0, 0, 1, 1));
}
