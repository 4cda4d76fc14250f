#pragma once

// Where a WMF's picture lies among the device units libwmf draws in.
//
// The picture is a rectangle of the file's logical units: the placeable
// header's bounding box, else the window the file sets. libwmf maps logical
// units to its device units through the map mode, window and viewport in
// its own way (its own default extents, its own handling of the viewport
// origin), so rather than redo that mapping, two pixel records are planted
// at known logical points just before the first drawing record; the device
// points libwmf draws them at give the mapping on each axis, and so the
// picture's rectangle in the device units of the other records.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TWmfFrame {
    // The file with the two pixel records planted; their colour and the
    // file's other bytes are untouched.
    std::vector<uint8_t> Data;
    // The logical points the records draw at, first A then B.
    int32_t AX = 0, AY = 0, BX = 0, BY = 0;
    // The picture's rectangle in logical units, its corners in the order
    // the file gives them (an inverted box stays inverted here).
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A bare WMF's window: the origin and extent in force at its first drawing
// record, else (no extent set by then) the first extent set after it; and
// where that record is (the end record, or where the records stop making
// sense, when nothing is drawn).
struct TWmfWalk {
    int32_t OrgX = 0, OrgY = 0, ExtX = 0, ExtY = 0;
    bool HaveExt = false;
    size_t FirstDrawing = 0;
};

// Walks the records from byte At (just past the WMF header) to the first
// drawing record, or on to the first window extent when none was set by
// then. True when an extent was found. Each record's size is read once, so
// the walk costs at most the file's length.
bool WmfWalkToFirstDrawing(const uint8_t* Data, size_t Size, size_t At, TWmfWalk& Walk);

// The pixel records a probe plants, each this many 16-bit words.
constexpr uint32_t WmfProbeWords = 7;

// Finds the picture's rectangle of the WMF in Data (placeable or bare) and
// plants the probes. False when the file tells no rectangle (no placeable
// header and no window extent: the extent of the drawing decides), the
// rectangle is empty on an axis, or the header is no WMF's.
bool WmfPlantFrameProbes(const uint8_t* Data, size_t Size, TWmfFrame& Frame);

// Plants, just after the header of the WMF in Data (placeable or bare), a
// clip to the rectangle of all 16-bit logical units. libwmf tells the clip
// region of a device context without a clip as an empty region, as it
// tells one clipped to nothing; with a clip in force from the first record,
// an empty region is always one that clips everything away, and a region
// restored or cut into is that rectangle's. False when the header is no
// WMF's.
bool WmfPlantWholeClip(std::vector<uint8_t>& Data);

// The picture's rectangle in device units, from the device points libwmf
// drew the probes A and B at: its left and top edge and its (positive)
// width and height. False when the mapping is degenerate or not finite.
bool WmfFrameOnDevice(const TWmfFrame& Frame, double DevAX, double DevAY, double DevBX, double DevBY, double& X,
                      double& Y, double& W, double& H);
