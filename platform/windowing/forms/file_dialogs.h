#pragma once

// The platform's open-file dialog with a hook: the counterpart of the
// common dialog that the imaging dialogs attach themselves to. It is Qt's own
// file dialog (never the desktop's native one, so that controls can sit
// beside it and tests can drive it) inside a window of ours.
//
// The dialog talks to its hook through messages sent to a window handle (a
// TWinControl, as every handle here): WM_INITDIALOG once the window exists,
// WM_NOTIFY with the CDN_ codes while it runs, WM_DESTROY and WM_NCDESTROY
// when it goes. Each message reaches the window through Perform, so its
// WindowProc may be replaced (subclassed) by the hook; the window's own
// procedure calls the hook.
//
// Explorer style (OFN_EXPLORER) hooks a child window that fills the dialog
// (its Parent is the dialog window itself) and sends CDN_INITDONE once the
// dialog is set up; without it the hook gets the dialog window, which is
// ready at WM_INITDIALOG.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/windowing/loop/messages.h"

class TWinControl;
class TCustomForm;

constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_NCDESTROY = 0x0082;
constexpr uint32_t WM_INITDIALOG = 0x0110;

// Notification codes of WM_NOTIFY (LParam: a TOFNotify*).
constexpr int32_t CDN_INITDONE = -601;
constexpr int32_t CDN_SELCHANGE = -602;
constexpr int32_t CDN_FOLDERCHANGE = -603;
constexpr int32_t CDN_HELP = -605;
constexpr int32_t CDN_FILEOK = -606;
constexpr int32_t CDN_TYPECHANGE = -607;

// Flags of TOpenFileName::Flags.
constexpr uint32_t OFN_READONLY = 0x1;
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr uint32_t OFN_HIDEREADONLY = 0x4;
constexpr uint32_t OFN_NOCHANGEDIR = 0x8;
constexpr uint32_t OFN_SHOWHELP = 0x10;
constexpr uint32_t OFN_ENABLEHOOK = 0x20;
constexpr uint32_t OFN_ENABLETEMPLATE = 0x40;
constexpr uint32_t OFN_NOVALIDATE = 0x100;
constexpr uint32_t OFN_ALLOWMULTISELECT = 0x200;
constexpr uint32_t OFN_EXTENSIONDIFFERENT = 0x400;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
constexpr uint32_t OFN_CREATEPROMPT = 0x2000;
constexpr uint32_t OFN_SHAREAWARE = 0x4000;
constexpr uint32_t OFN_NOREADONLYRETURN = 0x8000;
constexpr uint32_t OFN_NOTESTFILECREATE = 0x10000;
constexpr uint32_t OFN_NONETWORKBUTTON = 0x20000;
constexpr uint32_t OFN_NOLONGNAMES = 0x40000;
constexpr uint32_t OFN_EXPLORER = 0x80000;
constexpr uint32_t OFN_NODEREFERENCELINKS = 0x100000;
constexpr uint32_t OFN_ENABLEINCLUDENOTIFY = 0x400000;
constexpr uint32_t OFN_ENABLESIZING = 0x800000;
constexpr uint32_t OFN_DONTADDTORECENT = 0x2000000;
constexpr uint32_t OFN_FORCESHOWHIDDEN = 0x10000000;
// TOpenFileName::FlagsEx.
constexpr uint32_t OFN_EX_NOPLACESBAR = 0x1;

// The dialog procedure given as the hook; its result is the message's.
using TOFNHookProc = intptr_t (*)(TWinControl* Window, uint32_t Msg, intptr_t WParam, intptr_t LParam);

struct TOpenFileName {
    TWinControl* Owner = nullptr;
    // Pairs of description and patterns ("*.a;*.b"), each followed by a NUL.
    std::string Filter;
    // The chosen entry of Filter, from 1; the dialog leaves the last one
    // chosen here.
    int32_t FilterIndex = 1;
    // In: the name the dialog starts with (cut to MaxFile - 1 characters).
    // Out: one chosen file as its full path; several as the folder followed
    // by the names, each ended by a NUL. Names never hold a NUL on this
    // platform, so the list is unambiguous. The name with the focus (the
    // last of the names as the dialog shows them) comes first, then the
    // others in the dialog's order, as the system dialog lists them.
    std::string File;
    int32_t MaxFile = 260;
    std::string InitialDir;
    std::string Title;
    std::string DefExt;
    uint32_t Flags = 0;
    uint32_t FlagsEx = 0;
    TOFNHookProc Hook = nullptr;
    std::string TemplateName;
};

struct TNMHdr {
    TWinControl* WindowFrom = nullptr;
    intptr_t IdFrom = 0;
    int32_t Code = 0;
};

// What WM_NOTIFY carries.
struct TOFNotify {
    TNMHdr Hdr;
    TOpenFileName* Ofn = nullptr;
    const std::string* File = nullptr;  // CDN_SHAREVIOLATION only; null here
};

// Runs the dialog modally; true when the user chose a file (the hook did
// not refuse CDN_FILEOK). The windows it creates are gone when it returns.
bool GetOpenFileName(TOpenFileName& Ofn);

// Queries of a running dialog, given its window or its hooked child:
// the path selected now (an empty text when none), the folder shown, and the
// text of the file-name box (several names in double quotes).
std::string FileDialogFilePath(TWinControl* Window);
std::string FileDialogFolderPath(TWinControl* Window);
std::string FileDialogSpec(TWinControl* Window);
// Sets the text of the file-name box (as a user types it).
void SetFileDialogSpec(TWinControl* Window, const std::string& Text);
// Presses a button of the dialog: IDOK opens what the file-name box or the
// selection names, IDCANCEL cancels.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
void FileDialogCommand(TWinControl* Window, int32_t Id);
// The names the dialog lists in the folder it shows, under the current
// filter (folders included), once the folder has been read; the events of
// the application are handled while it waits (at most a few seconds).
std::vector<std::string> FileDialogListedNames(TWinControl* Window);
// The dialog's answer to a message it was sent (DWLP_MSGRESULT): a hook
// refuses CDN_FILEOK by setting 1 here or by returning non-zero.
void SetDialogMsgResult(TWinControl* Window, intptr_t Result);
// The window standing for the system dialog's standard controls (the
// placeholder the extra controls are placed around); null when none.
TWinControl* FileDialogStandardControls(TWinControl* Window);

// The registered message the dialog sends to its owner's main-window hooks
// when the user asks for help (F1): "commdlg_help".
uint32_t CommDlgHelpMessage();

// The test seam: while set, GetOpenFileName shows no window and asks the
// seam instead. The dialog's window is still made and gets its messages
// (WM_INITDIALOG, CDN_INITDONE, then CDN_TYPECHANGE for a new filter,
// CDN_SELCHANGE and CDN_FILEOK for a choice, and the destroy messages), so
// everything hooked to it runs as with a user. A refused CDN_FILEOK asks
// the seam again.
struct TFileDialogAnswer {
    bool Accept = false;
    // Full paths in the order the dialog shows them.
    std::vector<std::string> Files;
    // A filter entry to switch to first (from 1); 0 keeps the current one.
    int32_t FilterIndex = 0;
};
using TFileDialogSeam = std::function<TFileDialogAnswer(TWinControl* Window, const TOpenFileName& Ofn)>;
void SetFileDialogSeam(TFileDialogSeam Seam);

// ---- What the modal runner of a dialog needs from the application

// The windows of the task that are enabled, disabled (and returned) so that
// a modal dialog alone takes input; EnableTaskWindows enables them again.
std::vector<TCustomForm*> DisableTaskWindows();
void EnableTaskWindows(const std::vector<TCustomForm*>& Windows);
// The active form (nullptr when none), and making a form active again.
TCustomForm* SaveActiveWindow();
void ActivateWindow(TCustomForm* Window);
// The widget with the keyboard focus, kept and given back (a token, valid
// while that control lives; nothing is restored when it went away).
struct TFocusState;
TFocusState* SaveFocusState();
void RestoreFocusState(TFocusState* State);

// Hooks on the application's main window: each is asked in turn, most
// recent first, until one answers true (the message handled).
using TMainWindowHook = std::function<bool(TMessage& Message)>;
int32_t HookMainWindow(TMainWindowHook Hook);  // returns a key for Unhook
void UnhookMainWindow(int32_t Key);
bool SendToMainWindowHooks(TMessage& Message);

// The application's help: shows a help context. No help viewer exists for
// this program on this platform, so the request goes to the handler set
// here (none by default: nothing is shown).
using THelpContextHandler = std::function<void(int32_t Context)>;
void SetApplicationHelpHandler(THelpContextHandler Handler);
void ApplicationHelpContext(int32_t Context);

// The application's exception handler: what an event handler raised inside
// a dialog is reported here and the dialog goes on. By default a message
// box shows the exception's text.
using TExceptionHandler = std::function<void(const std::string& Message)>;
void SetApplicationExceptionHandler(TExceptionHandler Handler);
void HandleApplicationException(const std::string& Message);
