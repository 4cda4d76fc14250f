#include "platform/windowing/forms/forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/qt_bridge.h"

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>())
{
    SetTopLevel();
    QWidget* w = impl().widget;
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
    QWidget* w = impl().widget;
    if (!Region) {
        windowRegion_.reset();
        w->clearMask();
        return;
    }
    windowRegion_ = std::make_unique<TRegion>(*Region);
    w->setMask(Region->impl().region);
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
    return window && window->startSystemMove();
}

bool TCustomForm::Active() const
{
    return impl().widget->isActiveWindow();
}

TModalResult TCustomForm::ShowModal()
{
    QWidget* w = impl().widget;
    QPointer<QWidget> guard(w);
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
    w->setWindowModality(Qt::NonModal);
    Hide();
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
    if (over == this)
        over = nullptr;
    if (position_ == poScreenCenter || position_ == poDesktopCenter ||
        ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && !over)) {
        SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(), Height());
    } else if (over) {
        SetBounds(over->Left() + (over->Width() - Width()) / 2, over->Top() + (over->Height() - Height()) / 2,
                  Width(), Height());
    }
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
