#pragma once

// The keyboard interface of dialogs, as the windowing library gives it:
//  - Enter and Escape that the focused control does not want (its answer to
//    WM_GETDLGCODE lacks DLGC_WANTALLKEYS) are first offered to every
//    control of its form as CM_DIALOGKEY (WParam the key, LParam the mask of
//    the TShiftState held); a control that acts on it answers 1, and the key
//    then never reaches the focused control. Default and cancel buttons live
//    on this.
//  - Every time a control gets the focus, its form tells all of its
//    controls by CM_FOCUSCHANGED (LParam the control now focused).
// Both are switched on, once for the whole program, by the first control
// that needs them (EnableDialogKeys); before that no control answers either
// message, so nothing changes for anyone else.

#include <cstdint>

#include "platform/windowing/controls/controls_base.h"

constexpr uint32_t WM_GETDLGCODE = 0x0087;
constexpr intptr_t DLGC_WANTARROWS = 0x0001;
constexpr intptr_t DLGC_WANTTAB = 0x0002;
constexpr intptr_t DLGC_WANTALLKEYS = 0x0004;
constexpr intptr_t DLGC_WANTCHARS = 0x0080;

// Switches both services on (idempotent; needs the application object).
void EnableDialogKeys();

// Sends Message to every control below Root, depth-first in child order,
// until one sets a non-zero Result; true when one did.
bool BroadcastToTree(TWinControl* Root, TMessage& Message);

// The control of Form that has (or last had) the focus; nullptr when none
// of its controls has had it.
TWinControl* FocusedControlOf(const TCustomForm* Form);

