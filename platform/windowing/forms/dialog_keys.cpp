/*
 * Watches the focus and key events of the whole application and turns them into messages for the
 * controls of a form. One event filter on qApp remembers the last control widget that gained the
 * focus and, for Enter and Escape, asks the focused control before it offers the key to the form.
 * Both kinds of message travel through BroadcastToTree, and its answer decides whether Qt still
 * delivers the key.
 */
#include "platform/windowing/forms/dialog_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/forms/forms.h"

namespace {

// The QPointer turns null by itself when the widget is destroyed, so no dangling focus is kept.
QPointer<QWidget>& LastFocused()
{
    static QPointer<QWidget> W;
    return W;
}

TWinControl* WinControlOf(QObject* Object)
{
    auto* W = dynamic_cast<ControlWidget*>(Object);
    return W != nullptr ? dynamic_cast<TWinControl*>(W->control()) : nullptr;
}

class DialogKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::FocusIn)
            FocusIn(Watched);
        else if (Event->type() == QEvent::KeyPress)
            return KeyPress(Watched, static_cast<QKeyEvent*>(Event));
        // False lets the event go on to its widget; focus events are only observed.
        return false;
    }

private:
    static void FocusIn(QObject* Watched)
    {
        TWinControl* Control = WinControlOf(Watched);
        if (Control == nullptr)
            return;
        LastFocused() = static_cast<QWidget*>(Watched);
        if (TCustomForm* Form = GetParentForm(Control)) {
            TMessage M{CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(Control), 0};
            BroadcastToTree(Form, M);
        }
    }

    static bool KeyPress(QObject* Watched, QKeyEvent* Event)
    {
        TWinControl* Control = WinControlOf(Watched);
        if (Control == nullptr)
            return false;
        const uint16_t Key = VirtualKeyOf(Event->key());
        if (Key != VK_RETURN && Key != VK_ESCAPE)
            return false;
        if ((Control->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS) != 0)
            return false;
        TCustomForm* Form = GetParentForm(Control);
        if (Form == nullptr)
            return false;
        const TShiftState Shift = ShiftOf(Event->modifiers(), Qt::NoButton);
        TMessage M{CM_DIALOGKEY, Key, static_cast<intptr_t>(Shift.Mask()), 0};
        return BroadcastToTree(Form, M);
    }
};

}  // namespace

void EnableDialogKeys()
{
    // The filter is a child of qApp and dies with it; the pointer then empties, and a later
    // application object gets a new filter.
    static QPointer<DialogKeyFilter> Filter;
    if (Filter != nullptr || qApp == nullptr)
        return;
    Filter = new DialogKeyFilter(qApp);
    qApp->installEventFilter(Filter);
}

bool BroadcastToTree(TWinControl* Root, TMessage& Message)
{
    for (int32_t i = 0; i < Root->ControlCount(); ++i) {
        TControl* C = Root->Controls(i);
        if (C == nullptr)
            continue;
        // An installed WindowProc takes the message in place of the virtual WndProc.
        if (C->WindowProc)
            C->WindowProc(Message);
        else
            C->WndProc(Message);
        if (Message.Result != 0)
            return true;
        if (auto* W = dynamic_cast<TWinControl*>(C); W != nullptr && BroadcastToTree(W, Message))
            return true;
    }
    return false;
}

TWinControl* FocusedControlOf(const TCustomForm* Form)
{
    if (Form == nullptr)
        return nullptr;
    // The present focus is tried before the remembered one, which serves when the focus is in
    // another window or nowhere.
    for (QObject* W : {static_cast<QObject*>(QApplication::focusWidget()), static_cast<QObject*>(LastFocused())})
        if (TWinControl* C = WinControlOf(W); C != nullptr && GetParentForm(C) == Form)
            return C;
    return nullptr;
}
