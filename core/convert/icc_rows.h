#pragma once

// Row transforms through lcms2, shared by the profile class and the
// system-wide CMYK profile. Rows are widened to 16-bit words (byte b becomes
// b * 257), transformed, and narrowed by taking the high byte of each word.

#include <cstdint>

// True for the layout codes 0..8 of TIEICC::TransformRow.
bool IccLayoutKnown(int32_t Code);
// Bytes of one pixel in a row of a known layout.
int32_t IccBytesPerPixel(int32_t Code);

// A transform between two opened profiles (cmsHPROFILE) for the two layouts;
// nullptr when lcms2 refuses (a layout that does not suit a profile). Safe
// to use from several threads at once.
void* IccCreateTransform(void* InProfile, int32_t InCode, void* OutProfile, int32_t OutCode);
void IccDeleteTransform(void* Transform);

// Count pixels from In (InCode layout) to Out (OutCode layout); In is only
// read. Whole rows go to lcms2 in one call.
void IccTransformRow(void* Transform, int32_t InCode, int32_t OutCode, const void* In, void* Out, int32_t Count);
