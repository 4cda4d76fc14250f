#include "core/library_defaults.h"

int32_t GrayWeightRed = 21;
int32_t GrayWeightGreen = 71;
int32_t GrayWeightBlue = 8;

uint8_t PreviewsBackgroundStyle = 0;

int32_t ProcessorCoreCountCache = -1;

// No Windows version exists here: the code for "any other system" (9), which
// counts as NT.
uint8_t WindowsVersion = 9;
bool IsWindowsNT = true;

int64_t MinFileSizeOverride = -1;

bool TempFileFallback = true;
bool SegmentedAllocation = true;
