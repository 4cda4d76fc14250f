/*
 * Checks how controls dock into a site and how the site's dock tree shares out its area. A client
 * reaches a site through ManualDock, the site hands it to its dock manager, and that manager sets
 * the client's bounds to its zone less a 12 pixel grabber. The fixture holds one form that owns
 * the panels made by the helpers, so deleting the form in TearDown cleans up after a test. Two
 * subclassed trees look inside: one notes the frames it is told to paint, the other listens to its
 * site's messages. The form is not shown here, so layout and painting are exercised without a
 * visible window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/docking.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/controls/panel.h"

namespace {

// A dock site whose client area is its whole rectangle.
TPanel* MakeSite(TForm* Form, TAlign Align, int32_t Width, int32_t Height)
{
    auto* Site = new TPanel(Form);
    Site->SetParent(Form);
    Site->SetBevelOuter(bvNone);
    Site->SetAlign(Align);
    // On a site aligned to the top or bottom the form's width wins over Width: asked for 200, the
    // site becomes 300 wide, which is why those cases below end at 300.
    Site->SetBounds(0, 0, Width, Height);
    Site->SetDockSite(true);
    return Site;
}

// The client gets an owner but no parent, since docking is what parents it to a site.
TPanel* MakeClient(TForm* Form)
{
    auto* Client = new TPanel(Form);
    Client->SetBevelOuter(bvNone);
    Client->SetBounds(0, 0, 30, 30);
    return Client;
}

// A dock tree that tells which frames it was asked to paint.
class RecordingTree : public TDockTree {
public:
    using TDockTree::TDockTree;
    // Grows with each paint and is not reset by the tree, so a test clears it before counting a
    // second paint.
    std::vector<std::pair<TControl*, TRect>> Frames;
    void PaintDockFrame(TCanvas& Canvas, TControl* Control, const TRect& ARect) override
    {
        Frames.emplace_back(Control, ARect);
        TDockTree::PaintDockFrame(Canvas, Control, ARect);
    }
};

class RecordingSite : public TPanel {
public:
    using TPanel::TPanel;
    // The cast holds because CreateDockManager below makes a RecordingTree; the result is null
    // until the panel has become a dock site.
    RecordingTree* Tree() const { return static_cast<RecordingTree*>(DockManager()); }

protected:
    std::unique_ptr<TDockTree> CreateDockManager() override { return std::make_unique<RecordingTree>(this); }
};

// A dock tree that hooks its site's window procedure and counts what it
// hears there.
class HookingTree : public TDockTree {
public:
    // Hooking for the object's whole life ties the hook to scope: leaving the block that holds the
    // tree puts the site's window procedure back.
    explicit HookingTree(TWinControl* Site) : TDockTree(Site) { HookSiteWindowProc(); }
    ~HookingTree() override { UnhookSiteWindowProc(); }
    int Heard = 0;

protected:
    void WindowProcHook(TMessage& Message) override
    {
        Heard += Message.Msg == WM_USER;
        // The base hook passes the message to the procedure that was there before; without this
        // call the site would stop hearing its messages.
        TDockTree::WindowProcHook(Message);
    }
};

class DockingTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 300, 200);
    }
    void TearDown() override { delete Form; }
    TForm* Form = nullptr;
};

}  // namespace

TEST_F(DockingTest, ASiteGetsItsManagerOnceItIsADockSiteThatUsesOne)
{
    auto* Plain = new TWinControl(Form);
    Plain->SetDockSite(true);
    EXPECT_EQ(Plain->DockManager(), nullptr) << "a windowed control uses no dock manager by default";
    // The order does not matter: here the site flag comes first and the manager appears when its
    // use is switched on, while the panel below uses one already and waits for the flag.
    Plain->SetUseDockManager(true);
    EXPECT_NE(Plain->DockManager(), nullptr);

    auto* Panel = new TPanel(Form);
    EXPECT_TRUE(Panel->UseDockManager());
    EXPECT_EQ(Panel->DockManager(), nullptr);
    Panel->SetDockSite(true);
    ASSERT_NE(Panel->DockManager(), nullptr);
    EXPECT_EQ(Panel->DockManager()->DockSite(), Panel);
    EXPECT_EQ(Panel->DockManager()->GrabberSize(), 12);
}

TEST_F(DockingTest, ClientsShareTheSiteBesideTheirGrabbers)
{
    struct Case {
        const char* Name;
        TAlign SiteAlign;
        TAlign Side;
        TRect First, Second;  // client bounds in docking order
    };
    // Grabbers lie above the clients except on sites aligned to the top or
    // bottom; alTop and alBottom stack the zones, other sides put them side
    // by side; alLeft and alTop put the new client first.
    const Case Cases[] = {
        {"side by side, grabbers on top", alNone, alNone, {0, 12, 100, 100}, {100, 12, 200, 100}},
        {"new one at the left", alNone, alLeft, {100, 12, 200, 100}, {0, 12, 100, 100}},
        {"stacked, grabbers on top", alNone, alBottom, {0, 12, 200, 50}, {0, 62, 200, 100}},
        {"stacked on a top-aligned site, grabbers at the left", alTop, alBottom, {12, 0, 300, 50},
         {12, 50, 300, 100}},
        {"side by side on a bottom-aligned site", alBottom, alRight, {12, 0, 150, 100}, {162, 0, 300, 100}},
    };
    // Each zone is half the site, and the grabber comes off the client's part of it. Stacked in
    // 200 by 100, the zones are 0 to 50 and 50 to 100, so the second client starts at 50 + 12 =
    // 62. Side by side on a 300 wide bottom site, the second zone starts at 150 and its client at
    // 162.
    for (const Case& C : Cases) {
        TPanel* Site = MakeSite(Form, C.SiteAlign, 200, 100);
        TPanel* A = MakeClient(Form);
        TPanel* B = MakeClient(Form);
        ASSERT_TRUE(A->ManualDock(Site, nullptr, C.Side)) << C.Name;
        // Docking B relative to A makes the side count from A's zone, which B then splits.
        ASSERT_TRUE(B->ManualDock(Site, A, C.Side)) << C.Name;
        EXPECT_EQ(A->HostDockSite(), Site) << C.Name;
        EXPECT_EQ(A->Parent(), Site) << C.Name;
        EXPECT_EQ(Site->DockClientCount(), 2) << C.Name;
        EXPECT_EQ(A->BoundsRect(), C.First) << C.Name;
        EXPECT_EQ(B->BoundsRect(), C.Second) << C.Name;
        // The next case needs the form's edges free, or its aligned site would share them with
        // this one.
        delete Site;
    }
}

TEST_F(DockingTest, ADockedClientKeepsItsZoneWhateverItsAlignment)
{
    TPanel* Site = MakeSite(Form, alNone, 200, 100);
    TPanel* A = MakeClient(Form);
    // Ordinary alClient alignment would cover the whole site, grabber included; the expected top
    // of 12 shows that the zone decides instead.
    A->SetAlign(alClient);
    ASSERT_TRUE(A->ManualDock(Site));
    EXPECT_EQ(A->BoundsRect(), Rect(0, 12, 200, 100));
    Site->SetBounds(0, 0, 120, 90);
    EXPECT_EQ(A->BoundsRect(), Rect(0, 12, 120, 90)) << "the zones follow the site's size";
}

TEST_F(DockingTest, ClientsThatLeaveGiveTheirZoneBack)
{
    TPanel* Site = MakeSite(Form, alNone, 200, 100);
    TPanel* A = MakeClient(Form);
    TPanel* B = MakeClient(Form);
    TPanel* C = MakeClient(Form);
    for (TPanel* P : {A, B, C})
        ASSERT_TRUE(P->ManualDock(Site));

    // Three clients share 200 pixels in thirds, the last starting at 200 * 2 / 3 = 133. With B
    // hidden the other two get 100 each, and showing B brings the thirds back.
    B->Hide();
    EXPECT_EQ(A->BoundsRect(), Rect(0, 12, 100, 100)) << "a hidden client has no zone";
    EXPECT_EQ(C->BoundsRect(), Rect(100, 12, 200, 100));
    B->Show();
    EXPECT_EQ(C->BoundsRect(), Rect(133, 12, 200, 100));

    // Docking to null undocks: B loses both host and parent, yet the form still owns it.
    ASSERT_TRUE(B->ManualDock(nullptr));
    EXPECT_EQ(B->HostDockSite(), nullptr);
    EXPECT_EQ(B->Parent(), nullptr);
    EXPECT_EQ(Site->DockClientCount(), 2);
    EXPECT_EQ(C->BoundsRect(), Rect(100, 12, 200, 100));

    delete C;
    EXPECT_EQ(Site->DockClientCount(), 1);
    EXPECT_EQ(A->BoundsRect(), Rect(0, 12, 200, 100));

    A->SetParent(Form);
    EXPECT_EQ(A->HostDockSite(), nullptr) << "moving a client elsewhere undocks it";
    EXPECT_EQ(Site->DockClientCount(), 0);
    // A control without a zone yields an empty rectangle, not an error.
    EXPECT_TRUE(IsRectEmpty(Site->DockManager()->ZoneRect(A)));
}

TEST_F(DockingTest, OnlyADockSiteTakesClientsAndNoneDocksIntoItself)
{
    auto* NotASite = new TPanel(Form);
    TPanel* Client = MakeClient(Form);
    EXPECT_FALSE(Client->ManualDock(NotASite));
    EXPECT_EQ(Client->HostDockSite(), nullptr);

    TPanel* Outer = MakeSite(Form, alNone, 100, 100);
    TPanel* Inner = MakeSite(Form, alNone, 50, 50);
    // Once Inner sits in Outer, docking Outer into Inner would make a cycle of parents, so it has
    // to fail.
    ASSERT_TRUE(Inner->ManualDock(Outer));
    EXPECT_FALSE(Outer->ManualDock(Inner)) << "a site cannot dock into its own client";
    EXPECT_FALSE(Outer->ManualDock(Outer));
}

TEST_F(DockingTest, TheSitePaintsADockFrameOverEachZone)
{
    auto* Site = new RecordingSite(Form);
    Site->SetParent(Form);
    Site->SetBevelOuter(bvNone);
    Site->SetBounds(0, 0, 120, 60);
    Site->SetColor(clWhite);
    Site->SetDockSite(true);
    TPanel* A = MakeClient(Form);
    TPanel* B = MakeClient(Form);
    ASSERT_TRUE(A->ManualDock(Site));
    ASSERT_TRUE(B->ManualDock(Site));
    B->SetColor(clLime);

    TBitmap Bmp;
    Bmp.SetPixelFormat(pf24bit);
    Bmp.SetSize(120, 60);
    Site->PaintTo(*Bmp.Canvas(), 0, 0);
    ASSERT_EQ(Site->Tree()->Frames.size(), 2u);
    // The frame is given the whole zone from y 0, grabber included, whereas the client itself
    // starts at y 12.
    EXPECT_EQ(Site->Tree()->Frames[0], std::make_pair(static_cast<TControl*>(A), Rect(0, 0, 60, 60)));
    EXPECT_EQ(Site->Tree()->Frames[1], std::make_pair(static_cast<TControl*>(B), Rect(60, 0, 120, 60)));

    // The platform's frame: raised grip lines along the grabber and a close
    // button with a dark cross at its far end; the client below is its own.
    TCanvas& C = *Bmp.Canvas();
    // B's zone starts at x 60, so x 70 lies on its grip; row 11 is the last one above the client.
    EXPECT_EQ(C.Pixels(70, 3), ColorToRGB(clBtnHighlight)) << "grip line top";
    EXPECT_EQ(C.Pixels(70, 5), ColorToRGB(clBtnShadow)) << "grip line bottom";
    EXPECT_EQ(C.Pixels(70, 11), ColorToRGB(clWhite)) << "the site's face between grip and client";
    int CrossPixels = 0;
    // The scanned square covers the close button near the zone's right end at 120. A minimum count
    // leaves the exact shape of the cross open.
    for (int32_t y = 1; y < 11; ++y)
        for (int32_t x = 108; x < 118; ++x)
            CrossPixels += C.Pixels(x, y) == ColorToRGB(clBtnText);
    EXPECT_GE(CrossPixels, 12);
    EXPECT_EQ(C.Pixels(113, 6), ColorToRGB(clBtnText)) << "the cross meets in the button's middle";
    EXPECT_EQ(C.Pixels(90, 30), ColorToRGB(clLime));

    B->Hide();
    Site->Tree()->Frames.clear();
    Site->PaintTo(*Bmp.Canvas(), 0, 0);
    ASSERT_EQ(Site->Tree()->Frames.size(), 1u) << "a hidden client has no frame";
}

TEST_F(DockingTest, AHookSeesTheSitesMessagesUntilItIsUndone)
{
    auto* Site = new TPanel(Form);
    int Earlier = 0;
    // This handler is installed before the tree hooks the site, so it is the one the hook must
    // call and later restore.
    Site->WindowProc = [&Earlier, Site](TMessage& M) {
        Earlier += M.Msg == WM_USER;
        Site->WndProc(M);
    };
    {
        HookingTree Tree(Site);
        Site->Perform(WM_USER);
        EXPECT_EQ(Tree.Heard, 1);
        EXPECT_EQ(Earlier, 1) << "the hook hands the message on";
    }
    Site->Perform(WM_USER);
    EXPECT_EQ(Earlier, 2) << "the earlier window procedure is back";
}
