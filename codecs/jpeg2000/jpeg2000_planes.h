#pragma once

// How a decoded JPEG 2000 picture's component planes become bitmap rows:
// the colour model and the components used, their sampling against the
// reference grid (at a reduced resolution too), signed samples and any
// precision, YCbCr. Only OpenJPEG and the standard library: the decoding
// program runs this.

#include <openjpeg.h>

#include <cstdint>
#include <vector>

enum class TJ2kModel { Grey, Rgb, YCbCr };

// How the picture's components become a bitmap.
struct TJ2kLayout {
    TJ2kModel Model = TJ2kModel::Grey;
    // Components used for the colour samples (1 or 3), and the alpha
    // component or -1.
    int32_t Used[3] = {0, 0, 0};
    int32_t UsedCount = 1;
    int32_t Alpha = -1;
    // The bitmap's size on the finest sampling of the used components,
    // at the resolution decoded (Factor halvings of each side).
    int64_t Width = 0;
    int64_t Height = 0;
    int64_t StepX = 1;
    int64_t StepY = 1;
    int32_t Factor = 0;
    // One-bit grey: the bitmap is ie1g, else ie24RGB.
    bool OneBit = false;
};

// The layout of Image decoded at Factor halvings; false for pictures the
// bitmap cannot hold (CMYK, e-YCC, broken component steps or precisions).
bool J2kChooseLayout(const opj_image_t& Image, int32_t Factor, TJ2kLayout& Layout);

// What the library holds while decoding at the layout's factor (one 32-bit
// sample per component sample, all components), in bytes; -1 past
// MaxBytes.
int64_t J2kPlaneBytes(const opj_image_t& Image, int32_t Factor, int64_t MaxBytes);

// A bitmap row's bytes for the layout (32-bit aligned), and the alpha
// channel's (8 bits, 32-bit aligned).
int64_t J2kRowLength(const TJ2kLayout& Layout);
int64_t J2kAlphaRowLength(const TJ2kLayout& Layout);

// One decoded component as the rows see it: for each bitmap column and
// row, the index of the sample that covers that point of the grid.
struct TJ2kPlane {
    const OPJ_INT32* Data = nullptr;
    std::vector<int32_t> Columns;
    std::vector<int32_t> Rows;
    uint32_t Width = 0;
    int32_t Precision = 8;
    int32_t Offset = 0;  // added to signed samples
    int32_t Largest = 255;
    // Column X is sample X (the usual case, taken without the map).
    bool Identity = false;
};

bool J2kMakePlane(const opj_image_t& Image, const TJ2kLayout& Layout, int32_t Index, TJ2kPlane& Plane);

// Writes Count of the layout's rows from row First: row First + Y at Rows +
// Y * RowStride (a negative stride for a block that holds the last row
// first), alpha row First + Y at AlphaRows + Y * AlphaStride when Alpha is
// given. A sample wider than 8 bits gives its top eight; a narrower one is
// stretched to the full range (V * 255 / (2^P - 1), rounded down); YCbCr
// becomes RGB at the components' own precision before either.
void J2kWriteRows(const TJ2kLayout& Layout, const TJ2kPlane* Planes, const TJ2kPlane* Alpha, int32_t First,
                  int32_t Count, uint8_t* Rows, int64_t RowStride, uint8_t* AlphaRows, int64_t AlphaStride);
