/*
 * Runs a common file dialog modally and routes its window's messages through a TIECommonDialog
 * object. TaskModalDialog publishes the object in CreationControl, and the hook procedure picks it
 * up at WM_INITDIALOG and attaches it to the window. From then on messages pass through
 * MainWndProc and WndProc, and DefaultHandler hands them on to the procedure the window had
 * before.
 */
#include "dialogs/common/iecommondialog.h"

#include <exception>

#include "core/util/platform_helpers.h"
#include "platform/windowing/forms/forms.h"

namespace {

// The dialog being created: the hook finds its object here on the first
// message. One dialog is created at a time (on the GUI thread).
TIECommonDialog* CreationControl = nullptr;

}  // namespace

TIECommonDialog::TIECommonDialog(TComponent* AOwner) : TComponent(AOwner)
{
    // The closure holds this, so the object must stay alive as long as a window uses the
    // procedure.
    FObjectInstance = [this](TMessage& Message) { MainWndProc(Message); };
}

TIECommonDialog::~TIECommonDialog()
{
    if (CreationControl == this)
        CreationControl = nullptr;
}

void TIECommonDialog::MainWndProc(TMessage& Message)
{
    try {
        WndProc(Message);
    } catch (const std::exception& E) {
        HandleApplicationException(E.what());
    } catch (...) {
        HandleApplicationException("Unknown exception");
    }
}

void TIECommonDialog::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_INITDIALOG:
        DoShow();
        Message.Result = 0;
        break;
    case WM_DESTROY:
        // The window finishes its own teardown first; FHandle is still set while OnClose runs and
        // is cleared only at WM_NCDESTROY.
        DefaultHandler(Message);
        DoClose();
        break;
    case WM_NCDESTROY:
        DefaultHandler(Message);
        FHandle = nullptr;
        FDefWndProc = nullptr;
        break;
    default:
        DefaultHandler(Message);
        break;
    }
}

void TIECommonDialog::DefaultHandler(TMessage& Message)
{
    if (FHandle && FDefWndProc)
        FDefWndProc(Message);
}

bool TIECommonDialog::MessageHook(TMessage& Message)
{
    if (Message.Msg == CommDlgHelpMessage() && HelpContext != 0) {
        ApplicationHelpContext(HelpContext);
        return true;
    }
    return false;
}

void TIECommonDialog::DoClose()
{
    CallEvent(OnClose, this);
}

void TIECommonDialog::DoShow()
{
    CallEvent(OnShow, this);
}

bool TIECommonDialog::TaskModalDialog(bool (*DialogFunc)(TOpenFileName&), TOpenFileName& DialogData)
{
    // The active window and the focus are recorded before the task's windows are disabled, since
    // disabling can change both.
    TCustomForm* const ActiveWindow = SaveActiveWindow();
    const std::vector<TCustomForm*> WindowList = DisableTaskWindows();
    TFocusState* const FocusState = SaveFocusState();
    const int32_t HookKey = HookMainWindow([this](TMessage& Message) { return MessageHook(Message); });
    CreationControl = this;
    struct TRestore {
        TIECommonDialog* Self;
        int32_t HookKey;
        const std::vector<TCustomForm*>& WindowList;
        TCustomForm* ActiveWindow;
        TFocusState* FocusState;
        ~TRestore()
        {
            // Normally the hook has cleared this already; the check covers a dialog that ended
            // before its WM_INITDIALOG arrived.
            if (CreationControl == Self)
                CreationControl = nullptr;
            UnhookMainWindow(HookKey);
            // Windows are enabled before one is activated, because a disabled window cannot take
            // the activation or the focus.
            EnableTaskWindows(WindowList);
            ActivateWindow(ActiveWindow);
            RestoreFocusState(FocusState);
        }
    } Restore{this, HookKey, WindowList, ActiveWindow, FocusState};
    return DialogFunc(DialogData);
}

void TIECommonDialog::Attach(TWinControl* Wnd)
{
    FHandle = Wnd;
    // The old procedure is saved before it is replaced; DefaultHandler depends on it.
    FDefWndProc = Wnd->WindowProc;
    Wnd->WindowProc = FObjectInstance;
}

intptr_t TIECommonDialog::ClassicDialogHook(TWinControl* Wnd, uint32_t Msg, intptr_t WParam, intptr_t LParam)
{
    if (Msg == WM_INITDIALOG && CreationControl) {
        CenterWindowOnMonitor(Wnd);
        TIECommonDialog* Dialog = CreationControl;
        Dialog->Attach(Wnd);
        // This message reached the window before the object was attached, so it is sent again for
        // WndProc to see it and fire OnShow.
        Wnd->Perform(Msg, WParam, LParam);
        CreationControl = nullptr;
    }
    return 0;
}

intptr_t TIECommonDialog::ExplorerDialogHook(TWinControl* Wnd, uint32_t Msg, intptr_t WParam, intptr_t LParam)
{
    // Wnd is only a child of the real dialog here, so centring waits for CDN_INITDONE, when the
    // system has finished laying out the dialog, and is applied to the parent.
    if (Msg == WM_INITDIALOG && CreationControl) {
        TIECommonDialog* Dialog = CreationControl;
        Dialog->Attach(Wnd);
        Wnd->Perform(Msg, WParam, LParam);
        CreationControl = nullptr;
    } else if (Msg == WM_NOTIFY && LParam) {
        const auto* Notice = reinterpret_cast<const TOFNotify*>(LParam);
        if (Notice->Hdr.Code == CDN_INITDONE)
            CenterWindowOnMonitor(Wnd->Parent());
    }
    return 0;
}
