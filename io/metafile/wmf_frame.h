#pragma once

// Where a WMF's picture lies: the placeable header's bounding box, else the
// window the file sets, found by a walk of its records to the first that
// draws.

#include <cstddef>
#include <cstdint>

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
