#pragma once

// Start-up and clean-up of the processing module, run by the library
// start-up: the 1-bit expansion table of the core, the preset 3x3 kernels
// of the filters, and the name of the raw-image clipboard format.

#include <cstdint>
#include <string>
#include <vector>

void VevuzIzProcInit();
void VevuzIzProcDone();

// A 3x3 kernel: nine coefficients in row order (row above, own row, row
// below; left to right within a row), then the divisor (0 counts as 1).
struct TIEFilter3x3 {
    int32_t Values[9];
    int32_t Divisor;
};
static_assert(sizeof(TIEFilter3x3) == 40);

// The preset kernels and their names, in the same order ("None", "Blur",
// "Edges", "Emboss", "High Pass 1".."3", "Low Pass 1", "Low Pass 2"); empty
// outside start-up and shut-down.
const std::vector<TIEFilter3x3>& PresetFilters3x3();
const std::vector<std::string>& PresetFilterNames();

// Index of the "Blur" kernel in PresetFilters3x3.
constexpr int32_t IEPresetFilterBlur = 1;

// The raw-image clipboard format's name and the id it was registered
// under at start-up (0 before). Nothing puts data under it yet.
extern const char* const IERawClipboardFormatName;
uint32_t IERawClipboardFormat();
