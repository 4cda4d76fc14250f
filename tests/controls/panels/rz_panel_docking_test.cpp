/*
 * Checks how a panel used as a dock site lays out and paints its docked clients: the grabber strip
 * beside each client, the caption bar and close box on it, and the repaints that keep it current.
 * Helpers make a site and dock a client on it, and the tests then ask the dock manager for the
 * client's zone and compare the geometry or rendered pixels with it. Turning DockSite on creates
 * the manager, so it must come before docking. Site and client colours differ from the caption
 * colours, so a pixel of a caption colour comes from the bar.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/panels/RzPanel.h"
#include "platform/windowing/input/input_simulation.h"
#include "tests/controls/common/control_fixture.h"

namespace {

// A colour no caption, frame or face colour of these tests has.
constexpr TColor kFace = 0x00C0FF;  // orange

// The box of the pixels of Color inside Area.
TRect BoxWithin(TSurface& S, TColor Color, const TRect& Area)
{
    // The box starts inside out, with its left at the area's right and so on, so the first
    // matching pixel sets all four sides. One pixel at (5, 7) gives (5, 7, 6, 8), as right and
    // bottom are exclusive. With no match the box stays inside out, counts as empty and is
    // returned as zeros.
    TRect Box{Area.Right, Area.Bottom, Area.Left, Area.Top};
    for (int32_t y = Area.Top; y < Area.Bottom; ++y)
        for (int32_t x = Area.Left; x < Area.Right; ++x)
            if (S.At(x, y) == Rgb(Color))
                Box = Rect(std::min(Box.Left, x), std::min(Box.Top, y), std::max(Box.Right, x + 1),
                           std::max(Box.Bottom, y + 1));
    return IsRectEmpty(Box) ? TRect{} : Box;
}

class RzPanelDocking : public ControlFixture {
protected:
    // A 120 x 80 dock site with a raised (2-pixel) frame in yellow and navy
    // (not in caption colours) and an orange face.
    TRzPanel* MakeSite(TAlign Align = alNone)
    {
        auto* Site = Make<TRzPanel>();
        Site->SetAlign(Align);
        Site->SetBounds(0, 0, 120, 80);
        Site->SetColor(kFace);
        Site->SetBorderHighlight(clYellow);
        Site->SetBorderShadow(clNavy);
        // This creates the dock manager, which docking and ManagerOf need.
        Site->SetDockSite(true);
        return Site;
    }
    // A windowed client that paints only its own face.
    TPanel* WindowedClient(TRzPanel* Site, TColor Face = clLime)
    {
        // The bevel is taken off because its edge colours could be mistaken for parts of the
        // caption bar or frame.
        auto* Client = new TPanel(Form);
        Client->SetBevelOuter(bvNone);
        Client->SetColor(Face);
        // EXPECT is used because ASSERT returns without a value, which a function that returns a
        // pointer cannot do.
        EXPECT_TRUE(Client->ManualDock(Site));
        return Client;
    }
    // A windowless client that paints nothing.
    TGraphicControl* WindowlessClient(TRzPanel* Site)
    {
        auto* Client = new TGraphicControl(Form);
        EXPECT_TRUE(Client->ManualDock(Site));
        return Client;
    }
    // Only for panels whose manager is a TRzPanelDockManager, as MakeSite's are: the result of the
    // cast is dereferenced without a check.
    static TRzPanelDockManager& ManagerOf(TRzPanel* Site)
    {
        return *dynamic_cast<TRzPanelDockManager*>(Site->DockManager());
    }
    // A windowless client captioned "WWWW" on a new site: the site's
    // render, the client's zone and its close box.
    struct TDocked {
        std::unique_ptr<TSurface> S;
        TRect Zone, Close;
    };
    TDocked RenderCaptioned(TAlign Align)
    {
        TRzPanel* Site = MakeSite(Align);
        TGraphicControl* Client = WindowlessClient(Site);
        Client->SetCaption("WWWW");
        // The zone covers the grabber and the client together, and CloseBox works out its place
        // from that same rectangle.
        const TRect Zone = Site->DockManager()->ZoneRect(Client);
        return {Render(*Site), Zone, ManagerOf(Site).CloseBox(Zone)};
    }
};

// A panel that can be put in design mode.
class DesignedPanel : public TRzPanel {
public:
    using TRzPanel::TRzPanel;
    // Must be called before a dock manager is made for the panel, because the manager decides on
    // its hook when it is constructed.
    void Design() { SetComponentStateFlag(csDesigning, true); }
};

}  // namespace

TEST_F(RzPanelDocking, ADockSitePanelMakesItsOwnManagerAndDoubleBuffers)
{
    auto* P = Make<TRzPanel>();
    EXPECT_EQ(P->DockManager(), nullptr);
    EXPECT_FALSE(P->DoubleBuffered());
    P->SetDockSite(true);
    auto* M = dynamic_cast<TRzPanelDockManager*>(P->DockManager());
    ASSERT_NE(M, nullptr);
    EXPECT_TRUE(P->DoubleBuffered());
    // These 14 pixels are the strip that the geometry in the tests below is built on.
    EXPECT_EQ(M->GrabberSize(), 14);
    EXPECT_EQ(M->CaptionFont().Name(), "Verdana");
    EXPECT_EQ(M->CaptionFont().Size(), 8);
    EXPECT_EQ(M->CloseFont().Name(), "Marlett");
    EXPECT_EQ(M->CloseFont().Size(), 8);
}

TEST_F(RzPanelDocking, DockedClientsLieInsideTheFramesBesideTheirGrabber)
{
    // The frame takes 2 pixels on each side; the grabber 14 at the left of
    // the client on a panel aligned to the top or bottom, above it otherwise.
    struct Case {
        TAlign Align;
        bool GrabberAtLeft;
    };
    for (const Case& C : {Case{alNone, false}, Case{alClient, false}, Case{alLeft, false}, Case{alRight, false},
                          Case{alTop, true}, Case{alBottom, true}}) {
        TRzPanel* Site = MakeSite(C.Align);
        TPanel* Client = WindowedClient(Site);
        // Read after alignment, which may have stretched the site beyond the 120 x 80 it asked
        // for.
        const int32_t W = Site->Width(), H = Site->Height();
        // 2 pixels of frame and 14 of grabber make 16 on the grabber's side. An unaligned 120 x 80
        // site gives its client (2, 16, 118, 78).
        const TRect Expected = C.GrabberAtLeft ? Rect(16, 2, W - 2, H - 2) : Rect(2, 16, W - 2, H - 2);
        EXPECT_EQ(Client->BoundsRect(), Expected) << "align " << C.Align;
        EXPECT_EQ(Site->DockManager()->ZoneRect(Client), Rect(2, 2, W - 2, H - 2)) << "align " << C.Align;
        // A site left on the form would take part in the alignment of the next one and change its
        // size.
        delete Site;
    }
}

TEST_F(RzPanelDocking, CaptionBarsTakeTheCaptionColoursOfTheFocus)
{
    struct Case {
        const char* Name;
        bool Windowed, Focus;
        TColor Bar;
    };
    // A windowless client can never hold the focus, yet its bar is painted in the active colour.
    const Case Cases[] = {
        {"windowless", false, false, clActiveCaption},
        {"windowed with the focus", true, true, clActiveCaption},
        {"windowed without the focus", true, false, clInactiveCaption},
    };
    for (const Case& C : Cases) {
        for (TAlign Align : {alNone, alTop}) {
            TRzPanel* Site = MakeSite(Align);
            TControl* Client = nullptr;
            if (C.Windowed) {
                TPanel* Windowed = WindowedClient(Site);
                Windowed->SetTabStop(true);
                Client = Windowed;
                // Focus can only go to a window that is shown, and the test must let the change be
                // handled before it renders.
                ShowAndSettle();
                if (C.Focus)
                    Windowed->SetFocus();
                Settle();
                // Makes sure the case is really set up, since a wrong focus state would make the
                // colour checks below meaningless.
                ASSERT_EQ(Windowed->Focused(), C.Focus) << C.Name;
            } else {
                Client = WindowlessClient(Site);
            }
            auto S = Render(*Site);
            const TRect Zone = Site->DockManager()->ZoneRect(Client);
            // The bar fills the grabber across the zone.
            const TRect Bar = Align == alTop ? Rect(Zone.Left, Zone.Top, Zone.Left + 14, Zone.Bottom)
                                             : Rect(Zone.Left, Zone.Top, Zone.Right, Zone.Top + 14);
            const TRect Close = ManagerOf(Site).CloseBox(Zone);
            const std::string What = std::string(C.Name) + (Align == alTop ? ", grabber at left" : ", grabber on top");
            // Two opposite corners and the middle stand for the whole bar. With an empty caption,
            // and the mark at one end, the middle is bare.
            EXPECT_EQ(S->At(Bar.Left, Bar.Top), Rgb(C.Bar)) << What;
            EXPECT_EQ(S->At(Bar.Right - 1, Bar.Bottom - 1), Rgb(C.Bar)) << What;
            EXPECT_EQ(S->At(Bar.Left + Bar.Width() / 2, Bar.Top + Bar.Height() / 2), Rgb(C.Bar)) << What;
            // Only the close mark is drawn on the bar (the caption is empty),
            // in the text colour that goes with the bar.
            const TColor Text = C.Bar == clActiveCaption ? clCaptionText : clInactiveCaptionText;
            const TRect Mark = BoxWithin(*S, Text, Zone);
            EXPECT_FALSE(IsRectEmpty(Mark)) << What;
            TRect Inside{};
            // If the overlap of mark and close box equals the mark, no part of the mark lies
            // outside the box.
            EXPECT_TRUE(IntersectRect(Inside, Mark, Close) && Inside == Mark) << What;
            EXPECT_GE(Mark.Width(), 5) << What;
            EXPECT_GE(Mark.Height(), 5) << What;
            delete Site;
        }
    }
}

TEST_F(RzPanelDocking, CloseBoxes)
{
    TRzPanel* OnTop = MakeSite(alNone);
    // On a bar at the top the box is 13 x 11 pixels, 2 in from the right and 1 down: 110 - 2 =
    // 108, 108 - 13 = 95, 20 + 1 = 21.
    EXPECT_EQ(ManagerOf(OnTop).CloseBox(Rect(10, 20, 110, 70)), Rect(95, 21, 108, 32));
    TRzPanel* AtLeft = MakeSite(alTop);
    // On a bar at the left it is 11 x 11, one pixel in from the zone's top left corner, so the
    // caption has to begin below it.
    EXPECT_EQ(ManagerOf(AtLeft).CloseBox(Rect(10, 20, 110, 70)), Rect(11, 21, 22, 32));
}

TEST_F(RzPanelDocking, TheCaptionIsTheClientsText)
{
    // On top: from 2 pixels in, along the bar, before the close mark.
    TDocked Top = RenderCaptioned(alNone);
    // The close mark has the same colour as the caption, so the searched area stops where the
    // close box starts.
    const TRect Before = Rect(Top.Zone.Left, Top.Zone.Top, Top.Close.Left, Top.Zone.Bottom);
    const TRect Text = BoxWithin(*Top.S, clCaptionText, Before);
    EXPECT_GE(Text.Left, Top.Zone.Left + 2);
    EXPECT_LE(Text.Left, Top.Zone.Left + 4);
    EXPECT_GE(Text.Top, Top.Zone.Top);
    EXPECT_LE(Text.Bottom, Top.Zone.Top + 14);
    EXPECT_GT(Text.Width(), Text.Height() * 2) << "the text runs along the bar";

    // At the left: turned to read upwards, standing on the bar's right edge
    // and ending 3 pixels above its bottom.
    TDocked Left = RenderCaptioned(alTop);
    const TRect Bar = Left.Zone;
    // Bar is the whole zone here, so the search also covers the client's part. The check on
    // Box.Right below is what shows that the text stays within the 14 pixels.
    const TRect Box = BoxWithin(*Left.S, clCaptionText, Rect(Bar.Left, Left.Close.Bottom, Bar.Right, Bar.Bottom));
    EXPECT_GT(Box.Height(), Box.Width() * 2) << "the text runs up the bar";
    EXPECT_GE(Box.Left, Bar.Left);
    EXPECT_LE(Box.Right, Bar.Left + 14);
    // Bottom is exclusive, and one more pixel is allowed for the shape of the letters. For a zone
    // ending at 78 the text must end between 72 and 76.
    EXPECT_LE(Box.Bottom, Bar.Bottom - 3 + 1);
    EXPECT_GE(Box.Bottom, Bar.Bottom - 6);
}

TEST_F(RzPanelDocking, WithoutClientCaptionsThePlatformFrameIsPainted)
{
    TRzPanel* Site = MakeSite(alNone);
    TGraphicControl* Client = WindowlessClient(Site);
    Site->SetShowDockClientCaptions(false);
    auto S = Render(*Site);
    const TRect Zone = Site->DockManager()->ZoneRect(Client);
    EXPECT_TRUE(IsRectEmpty(BoxOf(*S, clActiveCaption))) << "no caption bar";
    EXPECT_EQ(S->At(Zone.Left + 6, Zone.Top + 3), Rgb(clBtnHighlight)) << "grip line";
    // A caption bar would cover all 14 rows of the strip, so the panel's face 12 rows down shows
    // that only grips are drawn.
    EXPECT_EQ(S->At(Zone.Left + 6, Zone.Top + 12), Rgb(kFace)) << "the panel's face shows around the grips";
}

TEST_F(RzPanelDocking, TheHookRepaintsOnCommandsAndActivationAndIsUndoneWithTheManager)
{
    auto* Site = Make<Counted<TRzPanel>>();
    int Earlier = 0;
    // The test's own handler is in place before the manager is made, so the manager's hook has to
    // pass messages on to it.
    Site->WindowProc = [&Earlier, Site](TMessage& M) {
        ++Earlier;
        Site->WndProc(M);
    };
    ShowAndSettle();
    {
        // The manager lives only to the end of this block, and leaving it must take the hook off
        // again.
        TRzPanelDockManager Manager(Site);
        for (uint32_t Msg : {WM_COMMAND, WM_MOUSEACTIVATE}) {
            Site->Paints = 0;
            // Cleared for each message, so a count of 1 means it was passed on exactly once,
            // neither swallowed nor repeated.
            Earlier = 0;
            Site->Perform(Msg);
            Settle();
            EXPECT_GT(Site->Paints, 0) << Msg;
            EXPECT_EQ(Earlier, 1) << "handed on: " << Msg;
        }
        Site->Paints = 0;
        Site->Perform(WM_USER);
        Settle();
        EXPECT_EQ(Site->Paints, 0) << "other messages pass untouched";
    }
    Site->Paints = 0;
    Earlier = 0;
    Site->Perform(WM_COMMAND);
    Settle();
    EXPECT_EQ(Earlier, 1) << "the earlier window procedure is back";
    // The message still arrives but causes no paint, so nothing of the destroyed manager is called
    // any more.
    EXPECT_EQ(Site->Paints, 0);

    auto* Designed = Make<DesignedPanel>();
    Designed->Design();
    TRzPanelDockManager AtDesignTime(Designed);
    // This panel had no handler before, so an empty WindowProc means the manager has put nothing
    // there.
    EXPECT_FALSE(static_cast<bool>(Designed->WindowProc)) << "no hook at design time";
}

TEST_F(RzPanelDocking, APressOnADockedClientRepaintsTheBars)
{
    TRzPanel* Site = MakeSite(alNone);
    TPanel* Client = WindowedClient(Site);
    ShowAndSettle();
    int SitePaints = 0;
    // Attached after the form has settled, so the first paints of showing it are not counted.
    Site->OnPaint = [&SitePaints](TObject*) { ++SitePaints; };
    // The press goes to the client, not to the site, and the site that carries the bar must still
    // repaint.
    SimulateMouseDown(*Client, mbLeft, 3, 3);
    SimulateMouseUp(*Client, mbLeft, 3, 3);
    Settle();
    EXPECT_GT(SitePaints, 0);
}
