#pragma once

// The preset frame pictures as they are built into the program: PNG data
// and the rectangle that marks the area inside each frame.

#include <cstdint>

struct TPresetFrameData {
    const uint8_t* Data;
    int32_t Size;
    struct {
        int32_t Left, Top, Right, Bottom;
    } Area;
};

constexpr int PresetFrameCount = 4;
extern const TPresetFrameData PresetFrameData[PresetFrameCount];
