#pragma once

// Process-wide defaults of the imaging library. They hold their start-up
// values from the moment the program is loaded; the library start-up sets
// them again, and they are read without locks afterwards.

#include <cstdint>

// Percent weights of every RGB-to-grey conversion (sum 100).
extern int32_t GrayWeightRed;
extern int32_t GrayWeightGreen;
extern int32_t GrayWeightBlue;

// Background of the I/O parameters preview dialog: 0 none, 1 and 2 painted.
extern uint8_t PreviewsBackgroundStyle;

// Processor-core count measured on first use; -1 while not measured.
extern int32_t ProcessorCoreCountCache;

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
