/*
 * Turns Qt's events for a widget into the calls and messages of the control behind it. Mouse and
 * key events are translated into button, shift state, position and virtual key, then handed to
 * TControlEvents; focus, hover, close and show events become Perform messages. Size and position
 * flow back into the control for top-level windows alone. A handler may destroy the widget or
 * detach its control, so code that goes on after a call holds a QPointer and checks both again.
 */
#include "platform/windowing/controls/control_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include "platform/windowing/forms/forms.h"

namespace {
// The filter through which every control widget's Tab passes (below).
QObject* TabClaims();

// False for the other buttons, with out left unset; the callers then drop the event.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out)
{
    switch (b) {
    case Qt::LeftButton:
        out = mbLeft;
        return true;
    case Qt::RightButton:
        out = mbRight;
        return true;
    case Qt::MiddleButton:
        out = mbMiddle;
        return true;
    default:
        return false;
    }
}

// Also records the screen position as a side effect, so the press, release and move handlers keep
// it current before their control hears of the event.
TPoint PosOf(const QMouseEvent* e)
{
    const QPoint g = e->globalPosition().toPoint();
    NoteMouseScreenPosition(g.x(), g.y());
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}
}  // namespace

// Key events pass NoButton and so never report a mouse button. On a release, Qt's buttons() no
// longer holds the released one, so MouseUp gets a state without it.
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    TShiftState s;
    if (mods & Qt::ShiftModifier)
        s.Include(ssShift);
    if (mods & Qt::AltModifier)
        s.Include(ssAlt);
    if (mods & Qt::ControlModifier)
        s.Include(ssCtrl);
    if (buttons & Qt::LeftButton)
        s.Include(ssLeft);
    if (buttons & Qt::RightButton)
        s.Include(ssRight);
    if (buttons & Qt::MiddleButton)
        s.Include(ssMiddle);
    return s;
}

// Letters, digits and F1 to F12 are contiguous in Qt's codes and are mapped by offset: Key_F5 lies
// 4 past Key_F1 and gives VK_F1 + 4. 0 means no mapping, which DeliverKeyPress tells apart from a
// key that was eaten.
uint16_t VirtualKeyOf(int k)
{
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return static_cast<uint16_t>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<uint16_t>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return static_cast<uint16_t>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace:
        return VK_BACK;
    // Qt reports Shift+Tab as Key_Backtab; both become VK_TAB, and the direction is left to
    // ssShift.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Asterisk:
        return VK_MULTIPLY;
    case Qt::Key_Plus:
        return VK_ADD;
    case Qt::Key_Minus:
        return VK_SUBTRACT;
    case Qt::Key_Slash:
        return VK_DIVIDE;
    default:
        return 0;
    }
}

ControlWidget::ControlWidget(TControl* control) : control_(control)
{
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    installEventFilter(TabClaims());
}

void ControlWidget::paintEvent(QPaintEvent*)
{
    if (!control_)
        return;
    QPainter painter(this);
    PaintControlOn(control_, painter, size());
}

void ControlWidget::mousePressEvent(QMouseEvent* e)
{
    TMouseButton b;
    if (!control_ || !ButtonOf(e->button(), b))
        return;
    QPointer<ControlWidget> guard(this);
    TControl* c = control_;
    // The window under the press, then its parents, hear of it first.
    TWinControl* activated = dynamic_cast<TWinControl*>(c);
    // A control that is not a window itself starts at its parent. The message can free this
    // widget, hence the check after each step.
    for (TWinControl* w = activated ? activated : c->Parent(); w; w = w->Parent()) {
        w->Perform(WM_MOUSEACTIVATE);
        if (!guard || !control_)
            return;
    }
    // csClicked set here is what lets the release count as a click; the control's own MouseDown
    // comes after both flags.
    if (b == mbLeft) {
        TControlEvents::SetState(c, csLButtonDown, true);
        if (c->ControlStyle().Contains(csClickEvents))
            TControlEvents::SetState(c, csClicked, true);
    }
    const TPoint p = PosOf(e);
    TControlEvents::MouseDown(c, b, ShiftOf(e->modifiers(), e->buttons()), p.X, p.Y);
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    TMouseButton b;
    if (!control_ || !ButtonOf(e->button(), b))
        return;
    TControl* c = control_;
    // Without csDoubleClicks the second press is an ordinary one, so a double click yields two
    // clicks.
    if (!c->ControlStyle().Contains(csDoubleClicks)) {
        mousePressEvent(e);
        return;
    }
    QPointer<ControlWidget> guard(this);
    // csClicked stays unset on this path, so the release that follows does not add a Click to the
    // DblClick.
    if (b == mbLeft) {
        TControlEvents::SetState(c, csLButtonDown, true);
        if (c->ControlStyle().Contains(csClickEvents))
            c->DblClick();
    }
    if (!guard || !control_)
        return;
    TShiftState s = ShiftOf(e->modifiers(), e->buttons());
    s.Include(ssDouble);
    const TPoint p = PosOf(e);
    TControlEvents::MouseDown(c, b, s, p.X, p.Y);
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* e)
{
    TMouseButton b;
    if (!control_ || !ButtonOf(e->button(), b))
        return;
    QPointer<ControlWidget> guard(this);
    TControl* c = control_;
    const TPoint p = PosOf(e);
    if (b == mbLeft) {
        TControlEvents::SetState(c, csLButtonDown, false);
        if (c->ControlState().Contains(csClicked)) {
            // Cleared before Click runs and also when the release lies outside: a press dragged
            // off the control ends without a click. MouseUp still follows in both cases.
            TControlEvents::SetState(c, csClicked, false);
            // A click is a release inside the control.
            if (PtInRect(c->ClientRect(), p))
                c->Click();
            if (!guard || !control_)
                return;
        }
    }
    TControlEvents::MouseUp(c, b, ShiftOf(e->modifiers(), e->buttons()), p.X, p.Y);
}

void ControlWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (!control_)
        return;
    const TPoint p = PosOf(e);
    TControlEvents::MouseMove(control_, ShiftOf(e->modifiers(), e->buttons()), p.X, p.Y);
}

void ControlWidget::wheelEvent(QWheelEvent* e)
{
    auto* c = dynamic_cast<TWinControl*>(control_);
    const QPoint p = e->position().toPoint();
    // An ignored wheel event goes on to the parent widget, so a control that does not handle it
    // lets an outer one scroll.
    if (c && c->Enabled() &&
        TControlEvents::MouseWheel(c, ShiftOf(e->modifiers(), e->buttons()), e->angleDelta().y(), {p.x(), p.y()}))
        e->accept();
    else
        e->ignore();
}

void ControlWidget::enterEvent(QEnterEvent*)
{
    if (control_)
        control_->Perform(CM_MOUSEENTER);
}

void ControlWidget::leaveEvent(QEvent*)
{
    if (control_)
        control_->Perform(CM_MOUSELEAVE);
}

namespace {

// A key press told to the control behind Widget.
void DeliverKeyPress(ControlWidget* Widget, QKeyEvent* e)
{
    auto* c = dynamic_cast<TWinControl*>(Widget->control());
    if (!c) {
        e->ignore();
        return;
    }
    QPointer<ControlWidget> guard(Widget);
    const TShiftState shift = ShiftOf(e->modifiers(), Qt::NoButton);
    const QString text = e->text();
    // Alt+character: an accelerator offered to the whole form.
    if ((e->modifiers() & Qt::AltModifier) && !text.isEmpty()) {
        TControl* top = c;
        if (TCustomForm* form = GetParentForm(c))
            top = form;
        const char32_t ch = text.toUcs4().value(0);
        // A nonzero result means some control took the accelerator, and the key goes no further.
        // Otherwise it continues below as a key down.
        if (top->Perform(CM_DIALOGCHAR, static_cast<intptr_t>(ch)) != 0)
            return;
    }
    // KeyDown takes the key by reference and a handler zeroes it to consume it. The mapping is
    // therefore computed again below: 0 now but nonzero there means eaten, while a key without a
    // mapping, such as an accented letter, still delivers its characters.
    uint16_t key = VirtualKeyOf(e->key());
    if (key != 0)
        TControlEvents::KeyDown(c, key, shift);
    if (!guard || !guard->control())
        return;
    if (key == 0 && VirtualKeyOf(e->key()) != 0)
        return;  // the key was eaten
    // UCS-4 gives one value for a character beyond the 16-bit range, where QString holds two
    // units. With Ctrl or Alt held no KeyPress follows.
    for (char32_t ch : text.toUcs4()) {
        if (ch == 0 || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            break;
        TControlEvents::KeyPress(c, ch);
        if (!guard || !guard->control())
            return;
    }
}

// Qt moves the focus on Tab before the widget sees the key; a control that
// claims Tab (CM_WANTSPECIALKEY) gets it as an ordinary key instead.
class TabClaimFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(Event);
        if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) ||
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // The cast holds because the filter is installed by the ControlWidget constructor, on the
        // widget itself.
        auto* w = static_cast<ControlWidget*>(Watched);
        if (w->control() == nullptr)
            return false;
        const TShiftState shift = ShiftOf(k->modifiers(), Qt::NoButton);
        // Zero means the control does not claim Tab; Qt then moves the focus as usual.
        if (w->control()->Perform(CM_WANTSPECIALKEY, VK_TAB, static_cast<intptr_t>(shift.Mask())) == 0)
            return false;
        DeliverKeyPress(w, k);
        // Stops Qt here: the focus stays and keyPressEvent is not called, so the key is not
        // delivered twice.
        return true;
    }
};

QObject* TabClaims()
{
    // One filter serves all control widgets. The application owns it, and the QPointer turns null
    // when it is deleted, so a later call makes a new one instead of using a dangling pointer.
    static QPointer<TabClaimFilter> Filter;
    if (Filter == nullptr)
        Filter = new TabClaimFilter(qApp);
    return Filter;
}

}  // namespace

void ControlWidget::keyPressEvent(QKeyEvent* e)
{
    DeliverKeyPress(this, e);
}

void ControlWidget::keyReleaseEvent(QKeyEvent* e)
{
    auto* c = dynamic_cast<TWinControl*>(control_);
    if (!c) {
        e->ignore();
        return;
    }
    uint16_t key = VirtualKeyOf(e->key());
    if (key != 0)
        TControlEvents::KeyUp(c, key, ShiftOf(e->modifiers(), Qt::NoButton));
}

void ControlWidget::focusInEvent(QFocusEvent*)
{
    if (control_)
        control_->Perform(WM_SETFOCUS);
}

void ControlWidget::focusOutEvent(QFocusEvent*)
{
    if (control_)
        control_->Perform(WM_KILLFOCUS);
}

void ControlWidget::resizeEvent(QResizeEvent*)
{
    // Only a top-level window takes its size from Qt. While settingGeometry is set the event is
    // not passed back to SetBounds.
    if (!control_ || settingGeometry || !TControlEvents::IsTopLevel(control_))
        return;
    control_->SetBounds(control_->Left(), control_->Top(), width(), height());
}

void ControlWidget::moveEvent(QMoveEvent*)
{
    if (!control_ || settingGeometry || !TControlEvents::IsTopLevel(control_))
        return;
    // A window's x() and y() are those of its frame; its bounds are its
    // client area's (taking the frame's would creep the window up and left
    // by the title bar at every move the window system reports).
    const QRect client = geometry();
    control_->SetBounds(client.x(), client.y(), control_->Width(), control_->Height());
}

void ControlWidget::closeEvent(QCloseEvent* e)
{
    // The form decides (and hides itself when it closes).
    e->ignore();
    if (control_)
        control_->Perform(WM_CLOSE);
}

void ControlWidget::showEvent(QShowEvent*)
{
    if (control_ && TControlEvents::IsTopLevel(control_))
        control_->Perform(WM_SHOWWINDOW, 1);
}

void ControlWidget::hideEvent(QHideEvent*)
{
    if (control_ && TControlEvents::IsTopLevel(control_))
        control_->Perform(WM_SHOWWINDOW, 0);
}

void ControlWidget::changeEvent(QEvent* e)
{
    if (control_ && e->type() == QEvent::WindowStateChange && TControlEvents::IsTopLevel(control_)) {
        const Qt::WindowStates s = windowState();
        // Minimized is tested first, as Qt can hold both flags: a maximized window that is
        // minimized reports 1, and 2 again once it is restored to maximized.
        const intptr_t kind = (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0;
        control_->Perform(WM_SIZE, kind);
    }
    QWidget::changeEvent(e);
}

TCustomForm* GetParentForm(const TControl* Control)
{
    // The search begins with the control itself, so a form yields itself; nullptr when no form is
    // found up the parent chain, or for a null Control.
    for (const TControl* c = Control; c; c = c->Parent())
        if (auto* f = dynamic_cast<const TCustomForm*>(c))
            return const_cast<TCustomForm*>(f);
    return nullptr;
}
