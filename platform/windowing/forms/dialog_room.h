#pragma once

// Qt's file dialogs do not survive an allocation refused while they are
// built or shown: the toolkit ends the program, and the user's list goes
// with it. Under an address-space limit a file dialog is therefore opened
// only with room for it left below the limit; otherwise the want of memory
// is raised before anything of it is made, for the caller to tell.

#include <cstdint>
#include <functional>

// What a file dialog is given to be built in: the non-native dialog, its
// model of the folder, the icon theme's icons and a CJK font take some ten
// megabytes; the rest is a margin for a folder of many files.
constexpr uint64_t FileDialogRoomBytes = uint64_t(32) << 20;

// Raises std::bad_alloc when the room left below the address-space limit
// is less than FileDialogRoomBytes; nothing without a limit.
void RequireRoomForFileDialog();

// For the tests: the room to judge by instead of the process's own (an
// empty function gives it back).
void SetFileDialogRoomSeam(std::function<uint64_t()> Room);
