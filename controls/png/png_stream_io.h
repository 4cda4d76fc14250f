#pragma once

// Reading PNG data from a stream that may be cut short or lie about
// lengths: every count is checked against what the stream still holds.

#include <cstdint>

class TStream;

// Bytes between the stream's position and its end (0 at or past the end).
int64_t PngStreamRemaining(TStream& Stream);
// Reads exactly Count bytes; EPngUnexpectedEnd when the stream holds fewer.
void PngReadExact(TStream& Stream, void* Buffer, int64_t Count);
// A chunk length read from the file: EPngUnexpectedEnd unless it is at most
// 2^31 - 1 and the stream still holds that many bytes and the CRC.
void PngCheckChunkLength(TStream& Stream, uint32_t Length);
// Reads the 4-byte CRC after a chunk and compares it with Crc (already
// finished); EPngInvalidCRC when they differ.
void PngReadAndCheckCrc(TStream& Stream, uint32_t Crc);
