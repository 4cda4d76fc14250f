#pragma once

#include <cstdint>

// The logical description of a font in the platform's fixed 60-byte layout
// (LOGFONTA): stored inside vector-object files byte for byte, so the field
// order and sizes must not change.
struct LOGFONTA {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is a stored 60-byte layout");

// Weights of lfWeight.
constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;
