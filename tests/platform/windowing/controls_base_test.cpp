/*
 * Checks behaviour that controls share: change notifications, values taken from the parent,
 * alignment, mouse, key and focus input, painting, and who frees what. A counting control logs the
 * notifications and mouse calls it gets and passes them on to its base class, so tests can compare
 * exact sequences while normal handling continues. The fixture supplies a 200 by 100 form that
 * stays hidden unless a test shows it. Controls owned by or parented to a form go with it, and the
 * lifetime tests probe this together with deletion in the middle of a handler or a message round.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"

namespace {
// Counts the notifications and handler calls a control receives.
class CountingControl : public TCustomControl {
public:
    // Tests rely on this 40 by 20 size: x 39 and y 19 are the last positions inside, and x 40 is
    // already outside.
    explicit CountingControl(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 40, 20); }
    std::map<std::string, int> heard;
    std::vector<std::string> mouse;
    int paints = 0;

protected:
    // Fills just the top left 4 by 4 pixels, so a pixel at x 0 shows this drawing while one at x 4
    // shows the background erased before it.
    void Paint() override
    {
        ++paints;
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(Rect(0, 0, 4, 4));
    }
    // This override and those below count first and then call the base, which does the real work,
    // such as firing OnMouseEnter. Dropping the base call would break tests that check the
    // handlers.
    void CMMouseEnter() override { ++heard["enter"]; TCustomControl::CMMouseEnter(); }
    void CMMouseLeave() override { ++heard["leave"]; TCustomControl::CMMouseLeave(); }
    void CMEnabledChanged() override { ++heard["enabled"]; TCustomControl::CMEnabledChanged(); }
    void CMTextChanged() override { ++heard["text"]; TCustomControl::CMTextChanged(); }
    void CMColorChanged() override { ++heard["color"]; TCustomControl::CMColorChanged(); }
    void CMFontChanged() override { ++heard["font"]; TCustomControl::CMFontChanged(); }
    void CMVisibleChanged() override { ++heard["visible"]; TCustomControl::CMVisibleChanged(); }
    void CMParentColorChanged() override { ++heard["parentcolor"]; TCustomControl::CMParentColorChanged(); }
    void CMParentFontChanged() override { ++heard["parentfont"]; TCustomControl::CMParentFontChanged(); }
    void CMShowHintChanged() override { ++heard["showhint"]; TCustomControl::CMShowHintChanged(); }
    void CMCursorChanged() override { ++heard["cursor"]; TCustomControl::CMCursorChanged(); }
    void WMSize() override { ++heard["size"]; TCustomControl::WMSize(); }
    // Logs the button by its ordinal, so a left press at 5,6 reads "down 0 5,6", and one with
    // ssDouble in the shift state reads "down double 0 5,6".
    void MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override
    {
        mouse.push_back("down" + std::string(s.Contains(ssDouble) ? " double" : "") + " " + std::to_string(b) +
                        " " + std::to_string(x) + "," + std::to_string(y));
        TCustomControl::MouseDown(b, s, x, y);
    }
    void MouseUp(TMouseButton b, TShiftState s, int32_t x, int32_t y) override
    {
        mouse.push_back("up " + std::to_string(x) + "," + std::to_string(y));
        TCustomControl::MouseUp(b, s, x, y);
    }
    // Called by the base class during a release inside the control. Its entry comes before "up" in
    // the log, so the click is decided before MouseUp is called.
    void Click() override
    {
        mouse.push_back("click");
        TCustomControl::Click();
    }
    void DblClick() override
    {
        mouse.push_back("dblclick");
        TCustomControl::DblClick();
    }
};

// The aliases below reuse this one fixture under several names, which groups the tests into
// separate suites without repeating the setup.
struct Fixture : ::testing::Test {
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 200, 100);
    }
    // Also frees the controls a test created with the form as owner, so the tests don't delete
    // those themselves.
    void TearDown() override { delete form; }
    TForm* form = nullptr;
};
}  // namespace

using ControlSetters = Fixture;

TEST_F(ControlSetters, ChangedValuesNotifyUnchangedDoNot)
{
    auto* c = new CountingControl(form);
    c->SetParent(form);
    c->heard.clear();
    struct Case {
        const char* note;
        std::function<void()> change;
    };
    // The cases run on the same control and are not undone, so the later ones work on a control
    // that is already disabled and then hidden. A note must match the key that the counting
    // control uses for that notification.
    const Case cases[] = {
        {"enabled", [&] { c->SetEnabled(false); }},
        {"text", [&] { c->SetText("abc"); }},
        {"color", [&] { c->SetColor(clRed); }},
        {"font", [&] { c->Font()->SetSize(20); }},
        {"visible", [&] { c->SetVisible(false); }},
        {"showhint", [&] { c->SetShowHint(true); }},
        {"cursor", [&] { c->SetCursor(crHandPoint); }},
    };
    for (const Case& k : cases) {
        c->heard.clear();
        k.change();
        EXPECT_EQ(c->heard[k.note], 1) << k.note;
        // The second call sets the value already held. The count has to stay at 1, which shows
        // that the setter compares before it notifies.
        k.change();
        EXPECT_EQ(c->heard[k.note], 1) << k.note << " again";
    }
}

TEST_F(ControlSetters, ParentColourAndFontFlowDown)
{
    auto* c = new CountingControl(form);
    c->SetParent(form);
    EXPECT_TRUE(c->ParentColor());
    EXPECT_EQ(c->Color(), form->Color());
    form->SetColor(clLime);
    EXPECT_EQ(c->Color(), clLime);
    EXPECT_TRUE(c->ParentColor());
    // A colour of its own cuts the link to the parent, so the form's change to blue below passes
    // the control by.
    c->SetColor(clRed);
    EXPECT_FALSE(c->ParentColor());
    form->SetColor(clBlue);
    EXPECT_EQ(c->Color(), clRed);
    // Restoring the link takes over the form's present colour at once, without waiting for the
    // form to change again.
    c->SetParentColor(true);
    EXPECT_EQ(c->Color(), clBlue);

    c->heard.clear();
    form->Font()->SetName("Times New Roman");
    EXPECT_EQ(c->Font()->Name(), "Times New Roman");
    EXPECT_EQ(c->heard["font"], 1);
    EXPECT_TRUE(c->ParentFont());
    // Changing one attribute detaches the whole font. The name stays at the last inherited value,
    // Times New Roman, even though just the size was set here.
    c->Font()->SetSize(14);
    EXPECT_FALSE(c->ParentFont());
    form->Font()->SetName("Courier New");
    EXPECT_EQ(c->Font()->Name(), "Times New Roman");
}

TEST_F(ControlSetters, ShowHintFlowsDownUntilAControlChoosesItsOwn)
{
    auto* c = new CountingControl(form);
    c->SetParent(form);
    c->SetHint("Choose the pictures");
    EXPECT_EQ(c->Hint(), "Choose the pictures");
    EXPECT_TRUE(c->ParentShowHint());
    form->SetShowHint(true);
    EXPECT_TRUE(c->ShowHint());
    EXPECT_TRUE(c->ParentShowHint());

    c->SetShowHint(false);  // its own choice from now on
    EXPECT_FALSE(c->ParentShowHint());
    // The form is already showing hints, so setting true again would be no change and would notify
    // nobody. Going off and on sends real changes past the control, which must keep its own
    // choice.
    form->SetShowHint(false);
    form->SetShowHint(true);
    EXPECT_FALSE(c->ShowHint());

    c->SetParentShowHint(true);  // back to the parent's
    EXPECT_TRUE(c->ShowHint());
}

TEST_F(ControlSetters, PublishedPropertiesByName)
{
    auto* c = new CountingControl(form);
    EXPECT_TRUE(c->SetPublishedOrdinal("Color", clRed));
    EXPECT_EQ(c->Color(), clRed);
    // Names are matched without regard to case: this sets the property that is read back below as
    // "ParentColor".
    EXPECT_TRUE(c->SetPublishedOrdinal("parentcolor", 1));
    int64_t v = 0;
    EXPECT_TRUE(c->GetPublishedOrdinal("ParentColor", v));
    EXPECT_EQ(v, 1);
    // A name the control does not publish is reported by the return value.
    EXPECT_FALSE(c->SetPublishedOrdinal("FrameStyle", 3));
}

using ControlAlign = Fixture;

TEST_F(ControlAlign, EdgesThenClient)
{
    // Position, size and alignment are set before the parent, so the form's alignment places the
    // control as soon as it is parented. The size across the edge is kept and the rest is
    // stretched: the top control keeps height 10 but its width grows from 10 to 200.
    auto make = [&](TAlign a, int l, int t, int w, int h) {
        auto* c = new CountingControl(form);
        c->SetBounds(l, t, w, h);
        c->SetAlign(a);
        c->SetParent(form);
        return c;
    };
    auto* top = make(alTop, 0, 0, 10, 10);
    auto* bottom = make(alBottom, 0, 0, 10, 15);
    auto* left = make(alLeft, 0, 0, 20, 10);
    auto* right = make(alRight, 0, 0, 25, 10);
    auto* client = make(alClient, 0, 0, 10, 10);
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 10));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 85, 200, 100));
    EXPECT_EQ(left->BoundsRect(), Rect(0, 10, 20, 85));
    EXPECT_EQ(right->BoundsRect(), Rect(175, 10, 200, 85));
    // The client control gets what the edges leave: 20 from the left, 200 - 25 = 175 on the right,
    // 10 from the top and 100 - 15 = 85 at the bottom. Top and bottom take the full width first,
    // so left and right lie between them.
    EXPECT_EQ(client->BoundsRect(), Rect(20, 10, 175, 85));

    // Resizing the form aligns again. The far edges follow it, to 300 - 25 = 275 and 200 - 15 =
    // 185.
    form->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(client->BoundsRect(), Rect(20, 10, 275, 185));
    // A hidden control gives up its strip, so the client's top moves from 10 to 0, and back again
    // once the control is shown.
    top->SetVisible(false);
    EXPECT_EQ(client->BoundsRect(), Rect(20, 0, 275, 185));
    top->SetVisible(true);
    EXPECT_EQ(client->BoundsRect(), Rect(20, 10, 275, 185));
}

TEST_F(ControlAlign, StackedTopControlsKeepTheirOrder)
{
    auto* a = new CountingControl(form);
    a->SetBounds(0, 50, 10, 10);
    a->SetParent(form);
    auto* b = new CountingControl(form);
    b->SetBounds(0, 5, 10, 20);
    b->SetParent(form);
    // Holds alignment back until both controls are alTop, so one pass orders them by their old
    // tops, 5 for b and 50 for a. Without this, a would be aligned alone and move to the top
    // before b joined it.
    form->DisableAlign();
    a->SetAlign(alTop);
    b->SetAlign(alTop);
    form->EnableAlign();
    // b was above a, so it stays above.
    EXPECT_EQ(b->BoundsRect(), Rect(0, 0, 200, 20));
    // a starts where b ends, at b's height of 20.
    EXPECT_EQ(a->BoundsRect(), Rect(0, 20, 200, 30));
    // A control being aligned goes first among equals: moving a to the top
    // edge while aligning puts it before b.
    a->SetTop(0);
    EXPECT_EQ(a->BoundsRect(), Rect(0, 0, 200, 10));
    EXPECT_EQ(b->BoundsRect(), Rect(0, 10, 200, 30));
}

TEST_F(ControlAlign, TurningFromTopToLeftSwapsTheSize)
{
    auto* a = new CountingControl(form);
    a->SetParent(form);
    a->SetAlign(alTop);
    a->SetHeight(12);
    // Turning from a horizontal edge to a vertical one carries the thickness over: the height of
    // 12 becomes the width. Otherwise the control would keep the full form width it was stretched
    // to.
    a->SetAlign(alLeft);
    EXPECT_EQ(a->Width(), 12);
}

TEST_F(ControlAlign, ResizeFiresOnResizeOnlyOnSizeChanges)
{
    auto* a = new CountingControl(form);
    int resized = 0;
    a->OnResize = [&](TObject*) { ++resized; };
    // The constructor already set 40 by 20, so this is a pure move. One pixel more width below is
    // enough to fire.
    a->SetBounds(5, 5, 40, 20);
    EXPECT_EQ(resized, 0);
    a->SetBounds(5, 5, 41, 20);
    EXPECT_EQ(resized, 1);
}

using ControlEvents = Fixture;

TEST_F(ControlEvents, ClickFiresOnReleaseInside)
{
    auto* c = new CountingControl(form);
    c->SetParent(form);
    int clicks = 0;
    c->OnClick = [&](TObject* s) {
        EXPECT_EQ(s, c);
        ++clicks;
    };
    SimulateMouseDown(*c, mbLeft, 5, 6);
    EXPECT_TRUE(c->ControlState().Contains(csLButtonDown));
    // 39,19 is the last point inside, so the release still counts as a click although it is far
    // from the press.
    SimulateMouseUp(*c, mbLeft, 39, 19);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(c->mouse, (std::vector<std::string>{"down 0 5,6", "click", "up 39,19"}));

    c->mouse.clear();
    SimulateMouseDown(*c, mbLeft, 5, 6);
    // The pointer leaves with the button held, and the release outside still goes to the control
    // that was pressed. It is logged as "up" but makes no click.
    SimulateMouseMove(*c, 60, 6, {ssLeft});
    SimulateMouseUp(*c, mbLeft, 40, 6);  // right edge is outside
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(c->mouse, (std::vector<std::string>{"down 0 5,6", "up 40,6"}));

    // A right button press and release inside does not fire OnClick.
    SimulateClick(*c, 5, 5, mbRight);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlEvents, DoubleClick)
{
    auto* c = new CountingControl(form);
    c->SetParent(form);
    // The second press calls DblClick before MouseDown, and its release brings no second click.
    SimulateDblClick(*c, 3, 4);
    EXPECT_EQ(c->mouse, (std::vector<std::string>{"down 0 3,4", "click", "up 3,4", "dblclick", "down double 0 3,4",
                                                  "up 3,4"}));
    c->mouse.clear();
    // The style flag decides whether a second press is treated as a double one, so taking it away
    // changes the log for the same input.
    c->SetControlStyle(c->ControlStyle() - TControlStyle{csDoubleClicks});
    SimulateDblClick(*c, 3, 4);
    // Without double clicks the second press is a plain press and clicks.
    EXPECT_EQ(c->mouse,
              (std::vector<std::string>{"down 0 3,4", "click", "up 3,4", "down 0 3,4", "click", "up 3,4"}));
}

TEST_F(ControlEvents, DisabledControlGetsNoMouse)
{
    auto* c = new CountingControl(form);
    c->SetParent(form);
    c->SetEnabled(false);
    SimulateClick(*c, 5, 5);
    EXPECT_TRUE(c->mouse.empty());
}

TEST_F(ControlEvents, EnterAndLeave)
{
    auto* c = new CountingControl(form);
    c->SetParent(form);
    std::vector<std::string> events;
    c->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
    c->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    // Both routes are checked: the handlers, which the base class fires, and the overrides that
    // count.
    SimulateMouseEnter(*c);
    SimulateMouseLeave(*c);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
    EXPECT_EQ(c->heard["enter"], 1);
    EXPECT_EQ(c->heard["leave"], 1);
}

TEST_F(ControlEvents, KeysReachTheHandlers)
{
    auto* c = new CountingControl(form);
    c->SetParent(form);
    std::vector<std::string> keys;
    c->OnKeyDown = [&](TObject*, uint16_t& k, TShiftState s) {
        keys.push_back("down " + std::to_string(k) + (s.Contains(ssShift) ? " shift" : ""));
    };
    // The cast to char is enough for the ASCII characters sent here; a wider character would be
    // cut short.
    c->OnKeyPress = [&](TObject*, char32_t& ch) { keys.push_back(std::string("press ") + static_cast<char>(ch)); };
    c->OnKeyUp = [&](TObject*, uint16_t& k, TShiftState) { keys.push_back("up " + std::to_string(k)); };
    // Key codes are logged as numbers, so 'A' appears as 65 and Enter as 13. The character follows
    // the key down as its own event, and the key up brings none.
    SimulateKeyDown(*c, 'A', {ssShift}, U'A');
    SimulateKeyUp(*c, 'A', {ssShift});
    SimulateKeyDown(*c, VK_RETURN, {}, U'\r');
    EXPECT_EQ(keys, (std::vector<std::string>{"down 65 shift", "press A", "up 65", "down 13", "press \r"}));

    // A handler that clears the key stops the character.
    keys.clear();
    // The key is passed by reference, so setting it to 0 consumes it. OnKeyPress is still
    // attached, and the empty list therefore shows that U'b' was dropped.
    c->OnKeyDown = [&](TObject*, uint16_t& k, TShiftState) { k = 0; };
    SimulateKeyDown(*c, 'B', {}, U'b');
    EXPECT_TRUE(keys.empty());
}

TEST_F(ControlEvents, DialogCharReachesTheControlThatClaimsIt)
{
    struct Claimer : CountingControl {
        using CountingControl::CountingControl;
        // Records the character before deciding, so got also shows which controls were merely
        // asked. Returning true claims it and ends the search.
        bool CMDialogChar(char32_t k) override
        {
            got = k;
            return IsAccel(k, Caption());
        }
        char32_t got = 0;
    };
    auto* a = new Claimer(form);
    a->SetParent(form);
    a->SetCaption("&Open");
    auto* b = new Claimer(form);
    b->SetParent(form);
    b->SetCaption("&Close");
    // The key goes to b, yet a is asked first and claims it through the O in its caption. Focus on
    // a control gives it no priority for dialog characters.
    SimulateKeyDown(*b, 'O', {ssAlt}, U'o');
    EXPECT_EQ(a->got, U'o');
    EXPECT_EQ(b->got, 0u) << "a consumed it first";
    EXPECT_TRUE(IsAccel(U'c', "&Close"));
    // A doubled ampersand stands for a literal one, so the C after it is no accelerator.
    EXPECT_FALSE(IsAccel(U'c', "&&Close"));
    EXPECT_FALSE(IsAccel(U'x', "No accel"));
}

TEST_F(ControlEvents, PerformGoesThroughAReplacedWindowProc)
{
    auto* c = new CountingControl(form);
    std::vector<uint32_t> seen;
    // The replacement has to hand the message to WndProc, or the control's own handling, here the
    // text count, would not run. Calling Perform instead would come back into this procedure
    // without end.
    c->WindowProc = [&](TMessage& m) {
        seen.push_back(m.Msg);
        c->WndProc(m);
    };
    c->SetText("x");
    EXPECT_EQ(seen, (std::vector<uint32_t>{CM_TEXTCHANGED}));
    EXPECT_EQ(c->heard["text"], 1);
}

TEST_F(ControlEvents, AMousePressActivatesTheWindowUnderItAndItsParents)
{
    // A windowed control inside another on the form, and a windowless one
    // beside it: a press reaches the windows holding it, innermost first,
    // before the press itself.
    auto* outer = new CountingControl(form);
    outer->SetParent(form);
    outer->SetBounds(0, 0, 100, 60);
    auto* inner = new CountingControl(form);
    inner->SetParent(outer);
    auto* windowless = new TGraphicControl(form);
    windowless->SetParent(outer);
    windowless->SetBounds(50, 0, 20, 20);
    std::vector<std::string> seen;
    // The window and its name are captured by value because the parameters are gone once this
    // helper returns; the shared list outlives the calls and is captured by reference.
    auto listen = [&seen](TWinControl* w, const std::string& name) {
        w->WindowProc = [&seen, w, name](TMessage& m) {
            if (m.Msg == WM_MOUSEACTIVATE)
                seen.push_back(name);
            // Messages are passed on whether logged or not, so activation can climb to the parent
            // and the press still reaches its handler.
            w->WndProc(m);
        };
    };
    listen(form, "form");
    listen(outer, "outer");
    listen(inner, "inner");
    inner->OnMouseDown = [&seen](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { seen.push_back("down"); };
    SimulateMouseDown(*inner, mbLeft, 5, 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"inner", "outer", "form", "down"}));
    seen.clear();
    // A windowless control has no window to activate, so the round starts at outer, which holds
    // it. There is no "down" because just inner has a handler that logs one.
    SimulateMouseDown(*windowless, mbLeft, 5, 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "form"}));
}

using ControlPainting = Fixture;

TEST_F(ControlPainting, PaintToDrawsBackgroundThenSelfThenChildren)
{
    auto* c = new CountingControl(form);
    c->SetBounds(10, 10, 40, 20);
    c->SetColor(clBlue);
    c->SetParent(form);
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(200, 100);
    // Works on a form that was never shown, since the drawing goes to the given canvas instead of
    // a window.
    form->PaintTo(*bmp.Canvas(), 0, 0);
    TCanvas& cv = *bmp.Canvas();
    EXPECT_EQ(cv.Pixels(0, 0), ColorToRGB(clBtnFace));
    // The child starts at 10,10 and paints 4 pixels across, so x 10 is red, x 14 is the first
    // column of its blue background, and x 50 (10 + 40) is form again.
    EXPECT_EQ(cv.Pixels(10, 10), clRed);     // the child's own drawing
    EXPECT_EQ(cv.Pixels(14, 10), clBlue);    // the child's background
    EXPECT_EQ(cv.Pixels(50, 10), ColorToRGB(clBtnFace));
    EXPECT_EQ(c->paints, 1);
}

TEST_F(ControlPainting, ShownFormPaintsThroughThePlatform)
{
    auto* c = new CountingControl(form);
    c->SetParent(form);
    form->Show();
    Application->ProcessMessages();
    // How often the platform paints while showing the form is not fixed, so later counts are taken
    // relative to this one.
    const int before = c->paints;
    EXPECT_GT(before, 0);
    // Repaint paints before it returns. Invalidate merely marks the control, and the paint comes
    // when messages are processed.
    c->Repaint();
    EXPECT_EQ(c->paints, before + 1);
    c->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(c->paints, before + 2);
}

TEST_F(ControlPainting, EraseAndPaintMessagesDrawOnAGivenCanvas)
{
    auto* c = new CountingControl(form);
    c->SetColor(clYellow);
    TBitmap bmp;
    bmp.SetPixelFormat(pf32bit);
    bmp.SetSize(40, 20);
    // The message parameter carries the canvas pointer, so the control can draw without a parent
    // or a window. A result of 1 says the background was erased.
    EXPECT_EQ(c->Perform(WM_ERASEBKGND, reinterpret_cast<intptr_t>(bmp.Canvas())), 1);
    // Read outside the 4 by 4 square, so it shows the erase alone; 1,1 below lies inside it and
    // shows the paint.
    EXPECT_EQ(bmp.Canvas()->Pixels(20, 10), clYellow);
    c->Perform(WM_PAINT, reinterpret_cast<intptr_t>(bmp.Canvas()));
    EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), clRed);
}

TEST(ControlLifetime, ParentFreesChildrenOwnerFreesTheRest)
{
    auto* form = new TForm(nullptr);
    auto* panel = new TCustomControl(form);
    panel->SetParent(form);
    // With no owner, this control is freed through its parent alone. The panel is reachable both
    // as owned and as parented, and still must be freed exactly once.
    auto* inner = new CountingControl(nullptr);  // owned by nobody, parented to the panel
    inner->SetParent(panel);
    EXPECT_EQ(panel->ControlCount(), 1);
    delete form;  // frees panel (owned, parented) and inner (parented)
}

TEST(ControlLifetime, FreeingAChildUnparentsIt)
{
    TForm form(nullptr);
    auto* c = new CountingControl(nullptr);
    // The form lives on the stack and is destroyed after the child, so the child has to leave the
    // form's list or the form would free it a second time.
    c->SetParent(&form);
    delete c;
    EXPECT_EQ(form.ControlCount(), 0);
}

namespace {
// A form whose controls report to a member of the form.
class ReportingForm : public TForm {
public:
    explicit ReportingForm(TComponent* owner) : TForm(owner) {}
    // Being a member of the derived class, this list is destroyed before the TForm destructor
    // runs. A handler fired from there would write to a dead vector.
    std::vector<std::string> reports;
};
}  // namespace

TEST(ControlLifetime, FreeingAShownFormTellsNoHandlerOfItsControls)
{
    auto* form = new ReportingForm(nullptr);
    form->SetBounds(0, 0, 200, 100);
    std::vector<CountingControl*> controls;
    for (int i = 0; i < 3; ++i) {
        auto* c = new CountingControl(form);
        c->SetParent(form);
        // At 0, 50 and 100 the controls, each 40 wide, don't overlap.
        c->SetLeft(50 * i);
        c->SetTabStop(true);
        const std::string name(1, static_cast<char>('a' + i));
        c->OnEnter = [form, name](TObject*) { form->reports.push_back("enter " + name); };
        c->OnExit = [form, name](TObject*) { form->reports.push_back("exit " + name); };
        c->OnMouseLeave = [form, name](TObject*) { form->reports.push_back("leave " + name); };
        controls.push_back(c);
    }
    form->Show();
    Application->ProcessMessages();
    // The last control gets the focus, which leaves two siblings with tab stops that the focus
    // could move to during teardown.
    controls.back()->SetFocus();
    Application->ProcessMessages();
    ASSERT_TRUE(controls.back()->Focused());
    // The form's own parts go first; taking its focused control down must
    // not move the focus into a sibling whose handler reports to the form.
    delete form;
}

TEST(ControlLifetime, AControlMayBeFreedFromItsOwnHandlers)
{
    // Each handler frees its control and then still reads what it captured
    // (as a form's handler goes on with the form after freeing the sender).
    const std::string note = "captured by the handler";
    struct Case {
        const char* name;
        // Attaches a given action to one kind of handler; input below then triggers that handler.
        // Together they let one test body cover the different events.
        std::function<void(CountingControl*, std::function<void()>)> bind;
        std::function<void(CountingControl&)> input;
    };
    const std::vector<Case> cases = {
        {"click", [](CountingControl* c, std::function<void()> f) { c->OnClick = [f](TObject*) { f(); }; },
         [](CountingControl& c) { SimulateClick(c, 5, 5); }},
        {"mouse down",
         [](CountingControl* c, std::function<void()> f) {
             c->OnMouseDown = [f](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { f(); };
         },
         [](CountingControl& c) { SimulateMouseDown(c, mbLeft, 5, 5); }},
        {"mouse leave", [](CountingControl* c, std::function<void()> f) { c->OnMouseLeave = [f](TObject*) { f(); }; },
         [](CountingControl& c) { SimulateMouseLeave(c); }},
        {"key down",
         [](CountingControl* c, std::function<void()> f) {
             c->OnKeyDown = [f](TObject*, uint16_t&, TShiftState) { f(); };
         },
         [](CountingControl& c) { SimulateKeyDown(c, VK_RETURN); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new form for each case, since the case deletes its control.
        TForm form(nullptr);
        form.SetBounds(0, 0, 100, 100);
        auto* c = new CountingControl(&form);
        c->SetParent(&form);
        std::string seen;
        // This closure is stored in the handler of the very control it deletes. Reading note
        // afterwards works only while the caller keeps the running handler alive beyond the
        // control's end.
        k.bind(c, [c, note, &seen] {
            delete c;
            seen = note;
        });
        k.input(*c);
        EXPECT_EQ(seen, note);
        // The control has left the form's list, so the form's destructor at the end of the round
        // won't delete it again.
        EXPECT_EQ(form.ControlCount(), 0);
    }
}

TEST(ControlLifetime, MessagesToTheChildrenSkipAChildFreedOnTheWay)
{
    // Lies in the range from WM_USER up that is left to private messages, so ordinary traffic does
    // not set off the deletion below.
    constexpr uint32_t kDropYourSibling = WM_USER + 7;
    struct Case {
        const char* name;
        std::function<void(TForm&)> send;
    };
    const std::vector<Case> cases = {
        {"broadcast",
         [](TForm& f) {
             TMessage m{kDropYourSibling, 0, 0, 0};
             f.Broadcast(m);
         }},
        {"notify", [](TForm& f) { f.NotifyControls(kDropYourSibling); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TForm form(nullptr);
        auto* first = new CountingControl(&form);
        first->SetParent(&form);
        auto* second = new CountingControl(&form);
        second->SetParent(&form);
        int heard = 0;
        // The first child frees its sibling when told; the sibling, which
        // the round would reach next, is not told any more.
        first->WindowProc = [first, &second, &heard](TMessage& m) {
            if (m.Msg == kDropYourSibling) {
                ++heard;
                delete second;
                second = nullptr;
            } else {
                // Other messages must still reach the control, as parenting and teardown send
                // their own through this procedure.
                first->WndProc(m);
            }
        };
        k.send(form);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(form.ControlCount(), 1);
    }
}

TEST(ControlLifetime, AWindowProcedureMayFreeItsControl)
{
    TForm form(nullptr);
    auto* c = new CountingControl(&form);
    c->SetParent(&form);
    const std::string note = "captured by the window procedure";
    std::string seen;
    // Deletes the control that owns this procedure while it is running. The message belongs to the
    // caller, not to the control, so the result can still be set afterwards and comes back from
    // Perform.
    c->WindowProc = [c, note, &seen](TMessage& m) {
        if (m.Msg == WM_CLOSE) {
            delete c;
            seen = note;
            m.Result = 1;
        } else {
            c->WndProc(m);
        }
    };
    EXPECT_EQ(c->Perform(WM_CLOSE), 1);
    EXPECT_EQ(seen, note);
    EXPECT_EQ(form.ControlCount(), 0);
}

TEST_F(ControlEvents, FocusMovesBetweenControlsOfAShownForm)
{
    auto* a = new CountingControl(form);
    a->SetParent(form);
    a->SetTabStop(true);
    auto* b = new CountingControl(form);
    b->SetParent(form);
    std::vector<std::string> seen;
    a->OnEnter = [&](TObject*) { seen.push_back("enter a"); };
    a->OnExit = [&](TObject*) { seen.push_back("exit a"); };
    b->OnEnter = [&](TObject*) { seen.push_back("enter b"); };
    form->Show();
    Application->ProcessMessages();
    a->SetFocus();
    Application->ProcessMessages();
    EXPECT_TRUE(a->Focused());
    // b never asks for a tab stop, yet SetFocus can focus it. The log shows that a's exit comes
    // before b's enter.
    b->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(a->Focused());
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(seen, (std::vector<std::string>{"enter a", "exit a", "enter b"}));
    EXPECT_FALSE(a->CanFocus() && !form->Visible());
    // A disabled control can't take the focus, even on a visible form.
    a->SetEnabled(false);
    EXPECT_FALSE(a->CanFocus());
}

TEST_F(ControlEvents, DisablingTheFocusedControlLeavesTheFocusOnItsForm)
{
    // The focus never jumps to a neighbour, which would then take the keys
    // meant for the control just disabled; directly or through a panel.
    for (const bool throughPanel : {false, true}) {
        auto* panel = new CountingControl(form);
        panel->SetParent(form);
        auto* a = new CountingControl(form);
        // In the second round a sits inside the panel, so disabling the panel disables a
        // indirectly while it has the focus.
        a->SetParent(throughPanel ? static_cast<TWinControl*>(panel) : form);
        a->SetTabStop(true);
        auto* b = new CountingControl(form);
        b->SetParent(form);
        b->SetTabStop(true);
        form->Show();
        a->SetFocus();
        Application->ProcessMessages();
        ASSERT_TRUE(a->Focused());
        (throughPanel ? static_cast<TControl*>(panel) : a)->SetEnabled(false);
        Application->ProcessMessages();
        EXPECT_FALSE(b->Focused()) << throughPanel;
        EXPECT_TRUE(form->Focused()) << throughPanel;
        // a goes before the panel because a panel frees its children: in the second round,
        // deleting the panel first would leave a dangling. Clearing all three also gives the next
        // round an empty form.
        delete a;
        delete b;
        delete panel;
    }
}
