#include "core/defaults/library_defaults.h"

#include <cmath>
#include <numbers>

#include "core/util/platform_helpers.h"
#include "platform/system/rounding.h"

int32_t GrayWeightRed = 21;
int32_t GrayWeightGreen = 71;
int32_t GrayWeightBlue = 8;

uint8_t PreviewsBackgroundStyle = 0;

std::atomic<int32_t> ProcessorCoreCountCache{-1};

// No Windows version exists here: the code for "any other system" (9), which
// counts as NT.
uint8_t WindowsVersion = 9;
bool IsWindowsNT = true;

int64_t MinFileSizeOverride = -1;

bool TempFileFallback = true;
bool SegmentedAllocation = true;

TDialogPlacementHook DialogPlacementHook = nullptr;

void* MscmsLibrary = nullptr;

int32_t CosineRampTable[256] = {};

void BuildCosineRampTable()
{
    for (int32_t I = 0; I < 256; ++I)
        CosineRampTable[I] = Round(64.0 - std::cos(I * std::numbers::pi / 255.0) * 64.0);
}

void InitImagingDefaults()
{
    GrayWeightRed = 21;
    GrayWeightGreen = 71;
    GrayWeightBlue = 8;
    PreviewsBackgroundStyle = 0;
}

void DoneImagingDefaults() {}

void SetLibraryDefaults()
{
    ProcessorCoreCountCache = -1;
    WindowsVersion = WindowsVersionCode();
    IsWindowsNT = WindowsVersion > 2;
    DialogPlacementHook = nullptr;
    MinFileSizeOverride = -1;
    TempFileFallback = true;
    SegmentedAllocation = true;
    MscmsLibrary = nullptr;
    BuildCosineRampTable();
}

void ReleaseLibraryGlobals()
{
    // A colour-management library would be unloaded here; none is ever
    // loaded (see MscmsLibrary).
}
