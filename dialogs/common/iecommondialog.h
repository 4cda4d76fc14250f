#pragma once

// TIECommonDialog: the base of the imaging library's file dialogs. A
// component that runs one of the platform's common file dialogs modally and
// attaches itself to the dialog's window, so that the window's messages
// reach its methods (WndProc), its notifications become events, and its own
// controls can be placed inside. Its words come from the word table in the
// row of MsgLanguage.

#include <cstdint>
#include <string>

#include "core/util/word_table.h"
#include "platform/windowing/controls/components.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/forms/file_dialogs.h"

using THelpContext = int32_t;

class TIECommonDialog : public TComponent {
public:
    explicit TIECommonDialog(TComponent* AOwner);
    ~TIECommonDialog() override;

    // Kept for stored forms; it changes nothing.
    bool Ctl3D = true;
    // Help topic shown when the user asks the dialog for help; 0 leaves the
    // request to the system.
    THelpContext HelpContext = 0;
    TMsgLanguage MsgLanguage = msSystem;
    // False hides the places bar of the system dialog.
    bool ShowPlacesBar = true;
    // Descendants show their extended information area.
    bool ExtendedDialog = true;
    TNotifyEvent OnShow;   // the dialog window is ready
    TNotifyEvent OnClose;  // the dialog window is gone

    // The attached dialog window while it exists, else nullptr.
    TWinControl* Handle() const { return FHandle; }

    virtual bool Execute() = 0;

    // The hook procedures handed to the platform's dialog: old-style dialogs
    // get the first, explorer-style ones (whose window is a child of the
    // dialog) the second.
    static intptr_t ClassicDialogHook(TWinControl* Wnd, uint32_t Msg, intptr_t WParam, intptr_t LParam);
    static intptr_t ExplorerDialogHook(TWinControl* Wnd, uint32_t Msg, intptr_t WParam, intptr_t LParam);

protected:
    // The attached window's messages: WM_INITDIALOG (DoShow), WM_DESTROY
    // (default handling, then DoClose), WM_NCDESTROY (default handling, then
    // the handle cleared); the rest to DefaultHandler.
    virtual void WndProc(TMessage& Message);
    // Hook on the application's main window while the dialog runs: a help
    // request of the dialog ("commdlg_help") shows HelpContext when it is
    // not 0 and counts as handled.
    virtual bool MessageHook(TMessage& Message);
    // Runs DialogFunc modally: every other window of the task disabled, the
    // main-window hook in place; afterwards, whatever happened, the windows
    // enabled, the active window and the focus restored.
    virtual bool TaskModalDialog(bool (*DialogFunc)(TOpenFileName&), TOpenFileName& DialogData);
    virtual void DoClose();  // fires OnClose
    virtual void DoShow();   // fires OnShow
    // While a window is attached, the message goes to the window's previous
    // procedure and its result becomes the message's.
    void DefaultHandler(TMessage& Message);

    // A dialog template to merge into the system dialog (descendants).
    std::string FTemplate;

private:
    // The attached window's procedure: WndProc inside a protected block;
    // an exception goes to the application's exception handler.
    void MainWndProc(TMessage& Message);
    void Attach(TWinControl* Wnd);

    TWinControl* FHandle = nullptr;
    TWndMethod FDefWndProc;
    TWndMethod FObjectInstance;
};
