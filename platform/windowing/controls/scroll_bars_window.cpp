// The window's own scroll bars: two platform scroll bars laid along the
// right and bottom edges of the control's widget. They keep the window's
// record (range, page, position) and never move by themselves: a click or
// a drag becomes a WM_VSCROLL / WM_HSCROLL message to the control, and the
// thumb goes where the control then puts it.

#include <QEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/controls/scroll_bars.h"

namespace {

// Ties a control's record to two QScrollBars. Calls from the window change State, and Sync or
// Place carries that to the widgets; user actions go the other way, through OnAction and OnRelease
// to Send. As a QObject child of the widget it is destroyed together with it.
class WindowScrollBars : public QObject {
public:
    WindowScrollBars(TWinControl* Control, ControlWidget* Widget) : QObject(Widget), Widget(Widget)
    {
        (void)Control;
        // SB_HORZ (0) and SB_VERT (1) double as the indexes into Bars and State.
        for (int32_t Bar = SB_HORZ; Bar <= SB_VERT; ++Bar) {
            auto* B = new QScrollBar(Bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, Widget);
            // Without this a click on a bar could take the keyboard focus from the control.
            B->setFocusPolicy(Qt::NoFocus);
            B->setRange(0, 0);
            B->hide();
            Bars[Bar] = B;
            connect(B, &QAbstractSlider::actionTriggered, this, [this, Bar](int Action) { OnAction(Bar, Action); });
            connect(B, &QAbstractSlider::sliderReleased, this, [this, Bar] { OnRelease(Bar); });
        }
        // Fills the square where the two bars meet, which neither of them covers.
        Corner = new QWidget(Widget);
        Corner->setAutoFillBackground(true);
        Corner->hide();
        Widget->installEventFilter(this);
    }

    // Pos is the position the window last set, clamped; TrackPos is where the user last dragged
    // the thumb. Shown decides the layout and the client area, whatever the widget's own
    // visibility.
    struct Record {
        int32_t Min = 0;
        int32_t Max = 100;
        uint32_t Page = 0;
        int32_t Pos = 0;
        int32_t TrackPos = 0;
        bool Shown = false;
    };
    ControlWidget* Widget;
    QScrollBar* Bars[2] = {nullptr, nullptr};
    QWidget* Corner = nullptr;
    Record State[2];

    // Highest position the record allows (Windows: Max - Page + 1 with a page).
    static int32_t TopPos(const Record& R)
    {
        // Max 99 with Page 10 gives 90, the last position where a full page still fits. The sum is
        // done in 64 bits because Max and Page may lie near their limits.
        const int64_t Top = R.Page > 0 ? int64_t(R.Max) - int64_t(R.Page) + 1 : int64_t(R.Max);
        // A range can shrink without a new page: Max 4 with Page 10 gives -5, which is raised to
        // Min so that the limits stay in order for std::clamp.
        return static_cast<int32_t>(std::max<int64_t>(Top, R.Min));
    }

    void Sync(int32_t Bar)
    {
        const Record& R = State[Bar];
        QScrollBar* B = Bars[Bar];
        // Keeps the bar from signalling a change that the window itself made.
        const QSignalBlocker Block(B);
        // The range goes first, since QScrollBar clamps a value to the range it has at that
        // moment.
        B->setRange(R.Min, TopPos(R));
        B->setPageStep(static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(R.Page, 1), 0x7FFFFFFF)));
        B->setValue(R.Pos);
    }

    // Each bar gives up 16 pixels at its end when the other is shown. In a 200 by 100 widget with
    // both, the vertical bar is 84 high at x 184, the horizontal one 184 wide at y 84. The max
    // calls keep the lengths from going negative in a tiny widget.
    void Place()
    {
        const int32_t W = Widget->width();
        const int32_t H = Widget->height();
        const bool V = State[SB_VERT].Shown;
        const bool Hz = State[SB_HORZ].Shown;
        const int32_t S = WindowScrollBarSize;
        Bars[SB_VERT]->setGeometry(W - S, 0, S, std::max(H - (Hz ? S : 0), 0));
        Bars[SB_HORZ]->setGeometry(0, H - S, std::max(W - (V ? S : 0), 0), S);
        Bars[SB_VERT]->setVisible(V);
        Bars[SB_HORZ]->setVisible(Hz);
        Corner->setGeometry(W - S, H - S, S, S);
        Corner->setVisible(V && Hz);
    }

    void Send(int32_t Bar, int32_t Code, int32_t Pos)
    {
        TControl* C = Widget->control();
        if (!C)
            return;
        // The high word holds only 16 bits of the position: 70000 arrives as 4464. The full value
        // of a drag is in TrackPos, which GetWindowScrollInfo returns for SIF_TRACKPOS.
        const intptr_t WParam = (static_cast<intptr_t>(Pos & 0xFFFF) << 16) | (Code & 0xFFFF);
        C->Perform(Bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, WParam, 0);
    }

    void OnAction(int32_t Bar, int Action)
    {
        QScrollBar* B = Bars[Bar];
        // Qt emits actionTriggered when the slider position has moved but the value has not
        // followed, so the wanted place can be read here and still be undone.
        const int Wanted = B->sliderPosition();
        // The bar stays where the window put it; the window answers the
        // message by setting a new position (or not).
        B->setSliderPosition(State[Bar].Pos);
        int32_t Code = -1;
        switch (Action) {
        case QAbstractSlider::SliderSingleStepAdd: Code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: Code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: Code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: Code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: Code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: Code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove:
            Code = SB_THUMBTRACK;
            // Stored before the message goes out, so that a handler asking for the track position
            // gets this one.
            State[Bar].TrackPos = Wanted;
            break;
        default: return;
        }
        // The handler may destroy the window and this object with it; the QPointer then turns null
        // and the second message is skipped.
        QPointer<WindowScrollBars> Guard(this);
        Send(Bar, Code, Code == SB_THUMBTRACK ? Wanted : State[Bar].Pos);
        // A drag is not over yet; its SB_ENDSCROLL comes from OnRelease.
        if (Guard && Code != SB_THUMBTRACK)
            Send(Bar, SB_ENDSCROLL, 0);
    }

    // Takes the final place from TrackPos, because OnAction has put the slider itself back.
    void OnRelease(int32_t Bar)
    {
        QPointer<WindowScrollBars> Guard(this);
        Send(Bar, SB_THUMBPOSITION, State[Bar].TrackPos);
        if (Guard)
            Send(Bar, SB_ENDSCROLL, 0);
    }

    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        if (Watched == Widget && E->type() == QEvent::Resize)
            Place();
        // Lets the widget handle its own resize as well.
        return false;
    }
};

// Setters pass Create to make the bars on first use; queries do not, so asking about a window
// never gives it bars. Null also when the control is no TWinControl or has no widget yet.
WindowScrollBars* BarsOf(const TControl* Window, bool Create)
{
    if (!Window)
        return nullptr;
    TControl::Impl& I = Window->impl();
    if (!I.windowScrollBars && Create) {
        auto* W = const_cast<TWinControl*>(dynamic_cast<const TWinControl*>(Window));
        if (!W || !I.widget)
            return nullptr;
        I.windowScrollBars = new WindowScrollBars(W, I.widget);
    }
    return static_cast<WindowScrollBars*>(I.windowScrollBars);
}

bool ValidBar(int32_t Bar)
{
    return Bar == SB_HORZ || Bar == SB_VERT;
}

int32_t WindowSetScrollInfo(TWinControl* Window, int32_t Bar, const SCROLLINFO& Info, bool Redraw)
{
    (void)Redraw;
    WindowScrollBars* S = ValidBar(Bar) ? BarsOf(Window, true) : nullptr;
    if (!S)
        return 0;
    // The order matters: the page is capped by the new range, and the position by both. With range
    // 0 to 9, a page of 25 becomes 10 and the only position left is 0.
    auto& R = S->State[Bar];
    if (Info.fMask & SIF_RANGE) {
        R.Min = Info.nMin;
        R.Max = std::max(Info.nMax, Info.nMin);
    }
    if (Info.fMask & SIF_PAGE) {
        const int64_t Span = int64_t(R.Max) - int64_t(R.Min) + 1;
        R.Page = static_cast<uint32_t>(std::min<int64_t>(Info.nPage, Span));
    }
    if (Info.fMask & SIF_POS)
        R.Pos = Info.nPos;
    // Runs even without SIF_POS, as a new range may leave the old position outside: position 90
    // with Max now 49 and Page 10 becomes 40.
    R.Pos = std::clamp(R.Pos, R.Min, WindowScrollBars::TopPos(R));
    S->Sync(Bar);
    return R.Pos;
}

bool WindowEnableScrollBar(TWinControl* Window, int32_t Bar, uint32_t Arrows)
{
    WindowScrollBars* S = BarsOf(Window, true);
    if (!S || !(ValidBar(Bar) || Bar == SB_BOTH))
        return false;
    for (int32_t B = SB_HORZ; B <= SB_VERT; ++B)
        if (Bar == B || Bar == SB_BOTH)
            S->Bars[B]->setEnabled(Arrows != ESB_DISABLE_BOTH);
    return true;
}

bool WindowShowScrollBar(TWinControl* Window, int32_t Bar, bool Show)
{
    WindowScrollBars* S = BarsOf(Window, true);
    if (!S || !(ValidBar(Bar) || Bar == SB_BOTH))
        return false;
    for (int32_t B = SB_HORZ; B <= SB_VERT; ++B)
        if (Bar == B || Bar == SB_BOTH)
            S->State[B].Shown = Show;
    // Lays out both bars, since showing one changes the length of the other.
    S->Place();
    return true;
}

}  // namespace

TScrollBarFunctions& StandardScrollBarFunctions()
{
    // The initialisers are positional and must follow the member order of TScrollBarFunctions.
    static TScrollBarFunctions Functions{WindowSetScrollInfo, WindowEnableScrollBar, WindowShowScrollBar};
    return Functions;
}

bool GetWindowScrollInfo(TWinControl* Window, int32_t Bar, SCROLLINFO& Info)
{
    WindowScrollBars* S = ValidBar(Bar) ? BarsOf(Window, false) : nullptr;
    if (!S)
        return false;
    // Fills only the fields fMask asks for; the others keep the caller's values.
    const auto& R = S->State[Bar];
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = R.Min;
        Info.nMax = R.Max;
    }
    if (Info.fMask & SIF_PAGE)
        Info.nPage = R.Page;
    if (Info.fMask & SIF_POS)
        Info.nPos = R.Pos;
    if (Info.fMask & SIF_TRACKPOS)
        Info.nTrackPos = R.TrackPos;
    return true;
}

bool WindowScrollBarVisible(const TWinControl* Window, int32_t Bar)
{
    const WindowScrollBars* S = ValidBar(Bar) ? BarsOf(Window, false) : nullptr;
    return S && S->State[Bar].Shown;
}

void ShrinkByWindowScrollBars(const TControl& Control, TRect& Client)
{
    const WindowScrollBars* S = static_cast<const WindowScrollBars*>(Control.impl().windowScrollBars);
    if (!S)
        return;
    // Clamped so that a client area narrower than a bar becomes empty, not inverted: a right edge
    // of 10 less 16 gives 0, not -6.
    if (S->State[SB_VERT].Shown)
        Client.Right = std::max(Client.Left, Client.Right - WindowScrollBarSize);
    if (S->State[SB_HORZ].Shown)
        Client.Bottom = std::max(Client.Top, Client.Bottom - WindowScrollBarSize);
}

// Works the QScrollBar as a user would, so the messages take the normal path through OnAction and
// OnRelease. Does nothing when the window has no bars yet.
void SimulateScrollBarAction(TWinControl& Window, int32_t Bar, int32_t Code, int32_t Pos)
{
    WindowScrollBars* S = ValidBar(Bar) ? BarsOf(&Window, false) : nullptr;
    if (!S)
        return;
    QScrollBar* B = S->Bars[Bar];
    switch (Code) {
    case SB_LINEUP: B->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: B->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: B->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: B->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_TOP: B->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case SB_BOTTOM: B->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case SB_THUMBTRACK:
        // Pressed first, so that the move counts as part of a drag; the slider stays down until
        // SB_THUMBPOSITION.
        B->setSliderDown(true);
        B->setSliderPosition(Pos);
        break;
    case SB_THUMBPOSITION:
        // Without a drag under way, press and move come first, so that OnAction sees the move
        // before the release. During a drag Pos is not used, and the last tracked place counts.
        if (!B->isSliderDown()) {
            B->setSliderDown(true);
            B->setSliderPosition(Pos);
        }
        B->setSliderDown(false);
        break;
    default: break;
    }
}
