/*
 * Exercises labels, panels, images, timers, forms, the shell opener and the screen through their
 * public calls. Painting tests draw a control into an off-screen bitmap and compare pixels. Tests
 * of timers and of delayed freeing pump the event loop until the deferred work has run, and a
 * modal run is ended from a timer. The application's main form and title and the shell handler are
 * shared by the process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>
#include <memory>
#include <thread>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/system/shell.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/controls/panel.h"
#include "platform/windowing/loop/timer.h"

namespace {
// Paints a control into a bitmap of its own size. The bitmap is first filled with fuchsia, so a
// pixel that is still fuchsia afterwards was left unpainted by the control.
struct Rendered {
    explicit Rendered(TControl& c)
    {
        bmp.SetPixelFormat(pf24bit);
        bmp.SetSize(c.Width(), c.Height());
        bmp.Canvas()->Brush()->SetColor(clFuchsia);
        bmp.Canvas()->FillRect(Rect(0, 0, c.Width(), c.Height()));
        c.PaintTo(*bmp.Canvas(), 0, 0);
    }
    TColor At(int x, int y) { return bmp.Canvas()->Pixels(x, y); }
    // Finds the smallest rectangle holding every pixel of exactly this colour. Right and bottom
    // are one past the last match, so a block filled from 2 to 4 comes back as (2, 2, 4, 4). A
    // colour that does not occur gives an empty rectangle.
    TRect Extent(TColor color)
    {
        // Starts inside out, with left and top beyond any bitmap used here and right at -1, so the
        // first match sets all four sides and a right still negative means no match.
        TRect r{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                if (At(x, y) == color) {
                    r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                         std::max(r.Bottom, y + 1)};
                }
        return r.Right < 0 ? TRect{} : r;
    }
    TBitmap bmp;
};
}  // namespace

TEST(Label, AutoSizeFitsTheText)
{
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("Hello world");
    // A separate canvas with the label's font gives the expected size independently of the label's
    // own measuring.
    TCanvas measure;
    measure.SetFont(*label->Font());
    EXPECT_EQ(label->Width(), measure.TextWidth("Hello world"));
    EXPECT_EQ(label->Height(), measure.TextHeight("H"));

    // A right-aligned label keeps its right edge.
    label->SetAlignment(taRightJustify);
    label->SetLeft(100);
    // The right edge is noted after the alignment and position are set; the shorter caption must
    // then move Left and keep this sum unchanged.
    const int right = label->Left() + label->Width();
    label->SetCaption("Hi");
    EXPECT_EQ(label->Left() + label->Width(), right);

    // An empty caption still has a line's height.
    label->SetCaption("");
    EXPECT_EQ(label->Height(), measure.TextHeight("H"));
}

TEST(Label, PaintsBackgroundUnlessTransparentAndGreysWhenDisabled)
{
    TLabel label(nullptr);
    label.SetAutoSize(false);
    label.SetBounds(0, 0, 60, 20);
    label.SetColor(clYellow);
    label.SetCaption("WWW");
    label.Font()->SetColor(clRed);
    {
        Rendered r(label);
        // The bottom right corner is far from the text, so it shows the background colour alone.
        EXPECT_EQ(r.At(59, 19), clYellow);
        EXPECT_NE(r.Extent(clRed), TRect{});
    }
    label.SetTransparent(true);
    EXPECT_FALSE(label.ControlStyle().Contains(csOpaque));
    {
        Rendered r(label);
        EXPECT_EQ(r.At(59, 19), clFuchsia);
    }
    label.SetEnabled(false);
    {
        Rendered r(label);
        // A disabled label draws its text in the shadow and highlight colours, so nothing of the
        // font's red may remain.
        EXPECT_EQ(r.Extent(clRed), TRect{});
        EXPECT_NE(r.Extent(ColorToRGB(clBtnShadow)), TRect{});
        EXPECT_NE(r.Extent(ColorToRGB(clBtnHighlight)), TRect{});
    }
}

TEST(Label, LayoutPlacesTheTextVertically)
{
    TLabel label(nullptr);
    label.SetAutoSize(false);
    label.SetBounds(0, 0, 60, 60);
    label.SetCaption("W");
    label.Font()->SetColor(clRed);
    label.SetTransparent(true);
    // Only differences between the three extents are compared, because the letter's ink starts
    // somewhere below the top of its line.
    const TRect top = Rendered(label).Extent(clRed);
    label.SetLayout(tlBottom);
    const TRect bottom = Rendered(label).Extent(clRed);
    label.SetLayout(tlCenter);
    const TRect centre = Rendered(label).Extent(clRed);
    TCanvas m;
    m.SetFont(*label.Font());
    const int h = m.TextHeight("W");
    // The text line of height h has 60 - h of free space: all of it lies above the text at the
    // bottom, and half of it when centred.
    EXPECT_EQ(bottom.Top - top.Top, 60 - h);
    EXPECT_EQ(centre.Top - top.Top, (60 - h) / 2);
}

TEST(Label, AcceleratorFocusesTheFocusControl)
{
    TForm form(nullptr);
    auto* target = new TPanel(&form);
    target->SetParent(&form);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("&Name");
    label->SetFocusControl(target);
    EXPECT_EQ(form.Perform(CM_DIALOGCHAR, 'n'), 0) << "a hidden form's controls cannot take the focus";
    form.Show();
    // The lower case key matches the capital marked in the caption, and 1 reports it as handled; a
    // letter that is not marked gives 0.
    EXPECT_EQ(form.Perform(CM_DIALOGCHAR, 'n'), 1);
    EXPECT_EQ(form.Perform(CM_DIALOGCHAR, 'x'), 0);
    // The label only refers to the panel. Deleting the panel must clear that reference, or the
    // next accelerator would reach freed memory.
    delete target;
    EXPECT_EQ(label->FocusControl(), nullptr);
}

TEST(Panel, BevelsAndBorderNarrowTheAlignedArea)
{
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 100, 50);
    auto* child = new TPanel(&form);
    child->SetParent(panel);
    child->SetAlign(alClient);
    // A new panel has an outer bevel one pixel wide, which insets the aligned child by 1 on each
    // side.
    EXPECT_EQ(child->BoundsRect(), Rect(1, 1, 99, 49));
    panel->SetBorderWidth(3);
    panel->SetBevelInner(bvLowered);
    // The insets add up: 1 for the outer bevel, 3 for the border and 1 for the inner bevel make 5,
    // so 100 by 50 leaves (5, 5, 95, 45).
    EXPECT_EQ(child->BoundsRect(), Rect(5, 5, 95, 45));
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvNone);
    panel->SetBorderWidth(0);
    EXPECT_EQ(child->BoundsRect(), Rect(0, 0, 100, 50));
}

TEST(Panel, PaintsRaisedBevelAndFace)
{
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 30, 20);
    Rendered r(panel);
    EXPECT_EQ(r.At(0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(r.At(29, 19), ColorToRGB(clBtnShadow));
    // The top right and bottom left corners belong to both a light and a dark edge; the dark one
    // wins.
    EXPECT_EQ(r.At(29, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(r.At(0, 19), ColorToRGB(clBtnShadow));
    EXPECT_EQ(r.At(15, 10), ColorToRGB(clBtnFace));
}

TEST(PublishedEnumerations, OrdinalsOfNoValueAreRefusedAndChangeNothing)
{
    TLabel label(nullptr);
    label.SetCaption("Text");
    TPanel panel(nullptr);
    struct Case {
        TControl* control;
        const char* name;
        int64_t good;  // a value other than the default
    };
    const Case cases[] = {
        {&label, "Alignment", taRightJustify}, {&label, "Layout", tlBottom},  {&panel, "Alignment", taRightJustify},
        {&panel, "BevelInner", bvRaised},      {&panel, "BevelOuter", bvNone}, {&panel, "Align", alClient},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t before = 0;
        ASSERT_TRUE(c.control->GetPublishedOrdinal(c.name, before));
        // The last value has only zeros in its low 32 bits, so a range check made after narrowing
        // would take it for ordinal 0 and accept it.
        for (const int64_t bad : {int64_t{-1}, int64_t{7}, int64_t{1} << 40}) {
            EXPECT_FALSE(c.control->SetPublishedOrdinal(c.name, bad)) << bad;
            int64_t after = 0;
            c.control->GetPublishedOrdinal(c.name, after);
            EXPECT_EQ(after, before);
        }
        EXPECT_TRUE(c.control->SetPublishedOrdinal(c.name, c.good));
        int64_t now = 0;
        c.control->GetPublishedOrdinal(c.name, now);
        EXPECT_EQ(now, c.good);
        // Painting reads the value (the alignment picks a text flag).
        Rendered r(*c.control);
    }
}

TEST(Image, DestRectFollowsStretchCentreAndProportion)
{
    TImage image(nullptr);
    image.SetBounds(0, 0, 100, 50);
    TBitmap pic;
    pic.SetPixelFormat(pf24bit);
    pic.SetSize(40, 20);
    image.Picture()->SetGraphic(&pic);
    EXPECT_EQ(image.DestRect(), Rect(0, 0, 40, 20));
    image.SetCenter(true);
    // Centring halves the free space: (100 - 40) / 2 = 30 across and (50 - 20) / 2 = 15 down.
    EXPECT_EQ(image.DestRect(), Rect(30, 15, 70, 35));
    image.SetStretch(true);
    EXPECT_EQ(image.DestRect(), Rect(0, 0, 100, 50));
    image.SetProportional(true);
    image.SetBounds(0, 0, 100, 100);
    // Proportional stretching uses the largest scale that fits: 100 / 40 = 2.5 makes the picture
    // 100 by 50, and centring leaves 25 above and below.
    EXPECT_EQ(image.DestRect(), Rect(0, 25, 100, 75));
}

TEST(Image, PaintsItsPictureAndOffersABitmapCanvas)
{
    TImage image(nullptr);
    image.SetBounds(0, 0, 10, 10);
    // Asking an image without a picture for its canvas creates a bitmap in the control's size,
    // hence the width of 10 below.
    TCanvas* c = image.Canvas();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(image.Picture()->Width(), 10);
    c->Brush()->SetColor(clBlue);
    c->FillRect(Rect(0, 0, 10, 10));
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(2, 2, 4, 4));
    Rendered r(image);
    EXPECT_EQ(r.Extent(clRed), Rect(2, 2, 4, 4));
    EXPECT_EQ(r.At(9, 9), clBlue);

    image.SetAutoSize(true);
    TBitmap other;
    other.SetSize(7, 3);
    image.Picture()->SetGraphic(&other);
    EXPECT_EQ(image.Width(), 7);
    EXPECT_EQ(image.Height(), 3);
}

namespace {
// Counts requests to repaint and still passes them on, so the image behaves as usual.
class CountingImage : public TImage {
public:
    explicit CountingImage(TComponent* owner) : TImage(owner) {}
    int invalidations = 0;
    void Invalidate() override
    {
        ++invalidations;
        TImage::Invalidate();
    }
};
}  // namespace

TEST(Image, SettersRepaintOnlyOnAChange)
{
    CountingImage image(nullptr);
    const std::vector<std::pair<const char*, std::function<void(bool)>>> setters = {
        {"AutoSize", [&](bool v) { image.SetAutoSize(v); }},
        {"Center", [&](bool v) { image.SetCenter(v); }},
        {"Stretch", [&](bool v) { image.SetStretch(v); }},
        {"Proportional", [&](bool v) { image.SetProportional(v); }},
        {"Transparent", [&](bool v) { image.SetTransparent(v); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        // All setters work on the same image, so the count starts afresh for each. The first call
        // changes the value and repaints once; the second repeats it and must add nothing.
        image.invalidations = 0;
        set(true);
        EXPECT_EQ(image.invalidations, 1);
        set(true);
        EXPECT_EQ(image.invalidations, 1);
    }
}

TEST(Timer, FiresWhileEnabledWithAHandler)
{
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(1);
    timer.SetOnTimer([&](TObject* s) {
        EXPECT_EQ(s, &timer);
        ++ticks;
    });
    // Waits for two ticks but gives up after 200 rounds, so a timer that never fires fails the
    // test instead of hanging it.
    for (int i = 0; i < 200 && ticks < 2; ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(ticks, 2);
    timer.SetEnabled(false);
    const int stopped = ticks;
    // Pumps for at least 20 milliseconds more, long enough for a timer still running to show
    // itself.
    for (int i = 0; i < 10; ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(ticks, stopped);
}

TEST(Timer, AHandlerMayFreeItsTimer)
{
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(1);
    const std::string note = "a capture that outlives nothing by itself";
    std::string seen;
    // The handler frees its timer and then still reads what it captured.
    timer->SetOnTimer([timer, note, &seen](TObject*) {
        // The timer holds the handler that is running now. Reading the captured copy of note
        // afterwards works only if the call keeps the handler alive until it returns.
        delete timer;
        seen = note;
    });
    for (int i = 0; i < 200 && seen.empty(); ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(seen, note);
}

TEST(Form, ShowModalEndsWhenTheModalResultIsSet)
{
    TForm form(nullptr);
    TTimer timer(nullptr);
    timer.SetInterval(1);
    // ShowModal does not return until the run ends, so the result has to come from an event
    // delivered inside it.
    timer.SetOnTimer([&](TObject*) { form.SetModalResult(mrOk); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.Visible());
}

TEST(Form, CloseAsksThenHides)
{
    TForm form(nullptr);
    form.Show();
    EXPECT_TRUE(form.Visible());
    bool allow = false;
    form.OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
    form.Close();
    EXPECT_TRUE(form.Visible());
    allow = true;
    // Starts at a value other than the expected one, so caHide must have come from the form as its
    // default action.
    TCloseAction seen = caNone;
    form.OnClose = [&](TObject*, TCloseAction& a) { seen = a; };
    form.Close();
    EXPECT_EQ(seen, caHide);
    EXPECT_FALSE(form.Visible());
}

TEST(Form, ReleaseFreesLater)
{
    auto* form = new TForm(nullptr);
    auto* owned = new TTimer(form);
    (void)owned;
    bool freed = false;
    // Raises its flag when told that a component is being removed, which shows the moment the form
    // is freed without touching the form itself.
    struct Watch : TComponent {
        Watch(bool& f) : TComponent(nullptr), flag(f) {}
        void Notification(TComponent* c, TOperation op) override
        {
            TComponent::Notification(c, op);
            if (op == opRemove)
                flag = true;
            (void)c;
        }
        bool& flag;
    } watch(freed);
    watch.FreeNotification(form);
    // Release only schedules the freeing: the form must survive until the event loop runs, so that
    // code still working with it can finish.
    form->Release();
    EXPECT_FALSE(freed);
    Application->ProcessMessages();
    EXPECT_TRUE(freed);
}

TEST(Form, CaptionAndParentForm)
{
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* label = new TLabel(&form);
    label->SetParent(panel);
    EXPECT_EQ(GetParentForm(label), &form);
    EXPECT_EQ(GetParentForm(nullptr), nullptr);
    form.SetCaption("Title");
    EXPECT_EQ(form.Caption(), "Title");
}

TEST(Form, ApplicationMinimizesItsMainFormAndKeepsItsTitle)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 120, 80);
    Application->Minimize();  // no main form: nothing to do
    Application->SetMainForm(&form);
    form.Show();
    Application->Minimize();
    EXPECT_EQ(form.WindowState(), wsMinimized);
    // The form is local while the application lives on, so it must not remain the main form.
    Application->SetMainForm(nullptr);

    const std::string Saved = Application->Title();
    Application->SetTitle("Quirebind");
    EXPECT_EQ(Application->Title(), "Quirebind");
    Application->SetTitle(Saved);
}

TEST(Shell, OpenGoesThroughTheInstalledHandler)
{
    std::string opened;
    SetShellOpenHandler([&](const std::string& t) {
        opened = t;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The result becomes that of ShellOpen.
        return t.rfind("http", 0) == 0;
    });
    EXPECT_TRUE(ShellOpen("http://example.org/"));
    EXPECT_EQ(opened, "http://example.org/");
    EXPECT_FALSE(ShellOpen("nothing"));
    SetShellOpenHandler(nullptr);
}

TEST(Screen, CursorTableAndFixedAnswers)
{
    EXPECT_EQ(Screen->PixelsPerInch(), 96);
    EXPECT_GT(Screen->ColorDepth(), 8);
    EXPECT_NE(Screen->Cursors(crHandPoint), nullptr);
    HCURSOR hand = LoadCursor(IDC_HAND);
    Screen->SetCursors(26000, hand);
    EXPECT_EQ(Screen->Cursors(26000), hand);
    EXPECT_NE(Screen->Cursors(12345), nullptr);  // unknown: the arrow
    // Loading an unknown cursor gives null, unlike the screen's table, which falls back to the
    // arrow.
    EXPECT_EQ(LoadCursor(1), nullptr);
}

TEST(Screen, FontsListsTheInstalledFamilies)
{
    // The install script brings the Liberation faces; nothing brings a face
    // of this name.
    const std::vector<std::string> Fonts = Screen->Fonts();
    EXPECT_NE(std::find(Fonts.begin(), Fonts.end(), "Liberation Sans"), Fonts.end());
    EXPECT_EQ(std::find(Fonts.begin(), Fonts.end(), "No Such Face 123"), Fonts.end());
}
