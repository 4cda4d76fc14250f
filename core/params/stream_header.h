#pragma once

// The 12-byte header that the TIFF, PCX and JPEG stream members put in
// front of a picture when StreamHeaders is set, so that several pictures can
// follow one another in one stream: a tag of at most four characters and a
// zero byte ("TIFF", "PCX2", "JFIF"), three reserved bytes (written as 0),
// and the little-endian int32 length of the picture data that follow.

#include <cstdint>
#include <string>

class TStream;

constexpr int64_t IEStreamHeaderSize = 12;

// Writes 12 placeholder bytes and returns the position they start at. A
// short write sets Failed.
int64_t BeginStreamHeader(TStream* Stream, bool& Failed);
// Fills the header begun at HeaderPosition with Tag and the length of what
// was written after it, and returns to the end. Data longer than an int32
// can state sets Failed and leaves the placeholder.
void CompleteStreamHeader(TStream* Stream, int64_t HeaderPosition, const char* Tag, bool& Failed);

// Reads a header at the position. False (position after whatever was read)
// when fewer than 12 bytes remain. Tag: the text up to the first zero byte
// of the first five bytes.
bool ReadStreamHeader(TStream* Stream, std::string& Tag, int32_t& Length);
