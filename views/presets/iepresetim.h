#pragma once

// The process-wide list of preset frame pictures: four PNG pictures built
// into the program, each with the rectangle of the area inside its frame.
// The library start-up builds the list (InitPresetImages, declared with
// the views' start-up steps) and its shut-down frees it.

#include <cstdint>
#include <memory>
#include <vector>

#include "io/registry/format_registry.h"
#include "platform/graphics/geometry.h"

class TIEPresetImage {
public:
    TIEPresetImage(const uint8_t* Data, int32_t DataSize, const TRect& Area)
        : FDataSize(DataSize), FData(Data), FArea(Area)
    {
    }
    int32_t DataSize() const { return FDataSize; }
    // The PNG data: read-only program data, not owned.
    const uint8_t* Data() const { return FData; }
    // The registry id of the data's format (PNG).
    int32_t FileType() const { return FFileType; }
    // The marked area inside the picture, in pixels.
    const TRect& Area() const { return FArea; }

private:
    int32_t FDataSize;
    const uint8_t* FData;
    int32_t FFileType = ioPNG;
    TRect FArea;
};

// The list in its fixed order; empty outside start-up and shut-down.
const std::vector<std::unique_ptr<TIEPresetImage>>& PresetImages();
