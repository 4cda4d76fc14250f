#pragma once

// Process-wide defaults of the imaging library. They hold their start-up
// values from the moment the program is loaded; the library start-up sets
// them again, and they are read without locks afterwards.

#include <atomic>
#include <cstdint>

#include "core/util/word_table.h"

// Percent weights of every RGB-to-grey conversion (sum 100).
extern int32_t GrayWeightRed;
extern int32_t GrayWeightGreen;
extern int32_t GrayWeightBlue;

// Background of the I/O parameters preview dialog: 0 none, 1 and 2 painted.
extern uint8_t PreviewsBackgroundStyle;

// Processor-core count measured on first use; -1 while not measured. Any
// thread may be the first to ask.
extern std::atomic<int32_t> ProcessorCoreCountCache;

// Operating-system version code (see WindowsVersionCode) and the NT flag.
extern uint8_t WindowsVersion;
extern bool IsWindowsNT;

// When not -1, every new bitmap takes this as its MinFileSize (the image size
// in bytes above which its pixels go to a temporary file).
extern int64_t MinFileSizeOverride;

// A failed memory allocation of pixels may fall back to a temporary file.
extern bool TempFileFallback;
// A failed single pixel block may be split into segments.
extern bool SegmentedAllocation;

class TWinControl;

// Called with a dialog window to place it on the screen; none by default.
using TDialogPlacementHook = void (*)(TWinControl* Window);
extern TDialogPlacementHook DialogPlacementHook;

// Handle of a colour-management library loaded at run time. Colour
// management (lcms2) is linked into the program, so nothing is ever loaded
// and this stays null; the start-up resets it all the same.
extern void* MscmsLibrary;

// Blending ramp of the renderer: entry i is 64 - 64 x cos(i x pi / 255)
// rounded to nearest, rising from 0 to 128. Filled by BuildCosineRampTable.
extern int32_t CosineRampTable[256];
void BuildCosineRampTable();

// Version text of the image views.
inline constexpr char VevuzIzVersionText[] = "3.1.2";

// Start-up and clean-up of the module that keeps the grey weights and the
// preview background style (the first sets 21/71/8 and style 0; the second
// has nothing to do).
void InitImagingDefaults();
void DoneImagingDefaults();

// Start-up and clean-up of the library defaults: processor count, system
// version, allocation switches, the cosine ramp (the library start-up
// fills the dialog word table after them).
void SetLibraryDefaults();
void ReleaseLibraryGlobals();
