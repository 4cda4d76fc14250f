#include "platform/windowing/forms/forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/forms/window_placement.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/qt_bridge.h"

namespace {

// Follows what Qt tells a window when a modal window starts or stops
// keeping it from the mouse and keys.
class BlockWatch : public QObject {
public:
    explicit BlockWatch(QObject* Parent) : QObject(Parent) { setObjectName(Name()); }
    static QString Name() { return QStringLiteral("quire-block-watch"); }
    bool blocked = false;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::WindowBlocked)
            blocked = true;
        else if (Event->type() == QEvent::WindowUnblocked)
            blocked = false;
        return false;
    }
};

// Moves a window with the mouse until the buttons are released, for window
// systems that offer no move of their own (no window manager running).
class MouseFollower : public QObject {
public:
    MouseFollower(QWidget* Window, QPoint Start) : QObject(qApp), window_(Window), last_(Start)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::MouseMove) {
            const auto* e = static_cast<QMouseEvent*>(Event);
            if (!window_ || e->buttons() == Qt::NoButton) {
                deleteLater();
                return false;
            }
            const QPoint at = e->globalPosition().toPoint();
            window_->move(window_->pos() + at - last_);
            last_ = at;
            return true;
        }
        if (Event->type() == QEvent::MouseButtonRelease)
            deleteLater();
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPoint last_;
};

bool Sizeable(TFormBorderStyle Style)
{
    return Style == bsSizeable || Style == bsSizeToolWin;
}

}  // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>())
{
    SetTopLevel();
    QWidget* w = impl().widget;
    w->installEventFilter(new BlockWatch(w));
    w->setWindowFlags(Qt::Window);
    w->setAttribute(Qt::WA_QuitOnClose, false);
    SetVisible(false);
    SetColor(clBtnFace);
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 320, 240);
    Font()->SetColor(clWindowText);
    SetParentFont(false);
}

TCustomForm::~TCustomForm()
{
    if (Application->MainForm() == this)
        Application->SetMainForm(nullptr);
}

void TCustomForm::Show()
{
    // Placed before it is mapped: a window moved once shown first appears
    // where it was designed and may stay there.
    if (!Visible())
        PlaceOnShow();
    SetVisible(true);
    BringToFront();
}

void TCustomForm::BringToFront()
{
    QWidget* w = impl().widget;
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
}

void TCustomForm::SetWindowRegion(const TRegion* Region)
{
    if (!Region)
        windowRegion_.reset();
    else
        windowRegion_ = std::make_unique<TRegion>(*Region);
    ApplyWindowShape();
}

bool TCustomForm::GetWindowRegion(TRegion& Region) const
{
    if (!windowRegion_)
        return false;
    Region = *windowRegion_;
    return true;
}

bool TCustomForm::StartSystemMove()
{
    QWidget* w = impl().widget;
    QWindow* window = w->windowHandle();
    return window && w->isVisible() && window->startSystemMove();
}

void TCustomForm::FollowMouse(const TPoint& PressedAt)
{
    QWidget* w = impl().widget;
    if (w->isVisible())
        new MouseFollower(w, QPoint(PressedAt.X, PressedAt.Y));
}

void TCustomForm::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    FixSize();
    if (transparentColor_)
        RequestWindowShape();
}

void TCustomForm::FixSize()
{
    // A form the user cannot resize says so to the window manager (equal
    // least and greatest sizes); otherwise a resize by the window manager
    // leaves the content in a corner of a larger frame.
    auto* w = static_cast<ControlWidget*>(impl().widget);
    w->settingGeometry = true;
    if (Sizeable(borderStyle_)) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        w->setFixedSize(Width(), Height());
    }
    w->settingGeometry = false;
}

bool TCustomForm::InputBlocked() const
{
    const QObject* found = impl().widget->findChild<QObject*>(BlockWatch::Name(), Qt::FindDirectChildrenOnly);
    const auto* watch = static_cast<const BlockWatch*>(found);
    return watch && watch->blocked;
}

bool TCustomForm::Active() const
{
    return impl().widget->isActiveWindow();
}

TModalResult TCustomForm::ShowModal()
{
    QWidget* w = impl().widget;
    QPointer<QWidget> guard(w);
    // The window that was active gets the input back afterwards, as the
    // owner of a modal dialog does.
    QPointer<QWidget> previous(QApplication::activeWindow());
    modalResult_ = mrNone;
    modal_ = true;
    w->setWindowModality(Qt::ApplicationModal);
    Show();
    while (guard && modalResult_ == mrNone) {
        if (Application->Terminated()) {
            modalResult_ = mrCancel;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        if (guard && modalResult_ == mrNone && !Visible())
            modalResult_ = mrCancel;
    }
    if (!guard)
        return mrCancel;
    modal_ = false;
    // Hidden first: Qt lifts the block on the other windows only when a
    // window it knows as modal hides; a modality reset while it is shown
    // takes effect at the next show, so the block would stay for good.
    Hide();
    w->setWindowModality(Qt::NonModal);
    if (previous && previous != w && previous->isVisible()) {
        previous->activateWindow();
        QApplication::setActiveWindow(previous);
    }
    return modalResult_;
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    if (OnClose)
        OnClose(this, Action);
}

void TCustomForm::Close()
{
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (Application->MainForm() == this) {
        Hide();
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

void TCustomForm::Release()
{
    Hide();
    QPointer<QWidget> guard(impl().widget);
    TCustomForm* self = this;
    QTimer::singleShot(0, [guard, self] {
        if (guard)
            delete self;
    });
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    QWidget* w = impl().widget;
    const bool shown = w->isVisible();
    Qt::WindowFlags f = Qt::Window;
    if (value == bsNone)
        f |= Qt::FramelessWindowHint;
    else if (value == bsToolWindow || value == bsSizeToolWin)
        f = Qt::Tool;
    else if (value == bsDialog)
        f = Qt::Dialog;
    w->setWindowFlags(f);
    FixSize();
    if (shown)
        w->show();
}

void TCustomForm::SetWindowState(TWindowState value)
{
    windowState_ = value;
    QWidget* w = impl().widget;
    Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (value == wsMinimized)
        s |= Qt::WindowMinimized;
    else if (value == wsMaximized)
        s |= Qt::WindowMaximized;
    w->setWindowState(s);
}

void TCustomForm::SetActiveControl(TWinControl* value)
{
    activeControl_ = value;
    if (value && Visible() && value->CanFocus())
        value->SetFocus();
}

void TCustomForm::PlaceOnShow()
{
    TCustomForm* over = nullptr;
    if (position_ == poMainFormCenter)
        over = Application->MainForm();
    else if (position_ == poOwnerFormCenter)
        over = dynamic_cast<TCustomForm*>(Owner());
    if (over == this || (over && !over->Visible()))
        over = nullptr;
    const bool onScreen = position_ == poScreenCenter || position_ == poDesktopCenter ||
                          ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && !over);
    if (!onScreen && !over)
        return;
    // The monitor of the form it belongs with: the one centred over, else
    // the active form's, else the main form's.
    const TCustomForm* reference = over;
    if (!reference) {
        reference = ActiveForm();
        if (!reference || reference == this)
            reference = Application->MainForm();
        if (reference == this || (reference && !reference->Visible()))
            reference = nullptr;
    }
    const TRect area = MonitorWorkAreaOf(reference);
    int32_t left = 0, top = 0;
    if (over) {
        left = over->Left() + (over->Width() - Width()) / 2;
        top = over->Top() + (over->Height() - Height()) / 2;
    } else {
        left = area.Left + (area.Width() - Width()) / 2;
        top = area.Top + (area.Height() - Height()) / 2;
    }
    // Whole inside the work area where it fits; its top-left corner (the
    // title bar and the close button) inside where it does not.
    if (area.Width() > 0 && area.Height() > 0) {
        left = std::max(area.Left, std::min(left, area.Right - Width()));
        top = std::max(area.Top, std::min(top, area.Bottom - Height()));
    }
    SetBounds(left, top, Width(), Height());
}

void TCustomForm::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CLOSE:
        Close();
        return;
    case WM_SHOWWINDOW:
        if (Message.WParam)
            DoShow();
        else
            DoHide();
        return;
    case WM_SIZE:
        windowState_ = Message.WParam == 1 ? wsMinimized : Message.WParam == 2 ? wsMaximized : wsNormal;
        break;
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

void TCustomForm::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

void TCustomForm::PaintWindow(TCanvas& Canvas)
{
    DrawOnSurfaceOf(*canvas_, Canvas, [this] { Paint(); });
    if (transparentColor_ && !takingShape_)
        RequestWindowShape();
}

void TCustomForm::CMTextChanged()
{
    impl().widget->setWindowTitle(QString::fromStdString(Caption()));
}

void TCustomForm::CMVisibleChanged()
{
    if (Visible()) {
        PlaceOnShow();
        if (activeControl_ && activeControl_->CanFocus())
            activeControl_->SetFocus();
    }
    TWinControl::CMVisibleChanged();
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}
