#pragma once

// Lossless JPEG (process 14: frame marker C3, Huffman coding, predictors 1
// to 7), one scan of one to three components, 2 to 16 bits per sample, as
// DICOM carries it in its lossless transfer syntaxes.
//
// The decoder reads the whole frame into memory, walks its markers, takes
// the frame and scan headers, the Huffman tables (assigned to components by
// the scan's table selectors) and the restart interval, and decodes the
// samples into the caller's buffer, interleaved pixel by pixel, rows one
// after the other without gaps. It never raises: every fault in the data
// gives false, and memory is bounded by DataSize plus the caller's buffer.

#include <cstddef>
#include <cstdint>

#include "core/params/progress_record.h"

class TStream;

// What the frame header of a lossless JPEG frame says.
struct TLosslessJpegFrameInfo {
    int32_t Precision = 0;   // bits per sample, 2..16
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Components = 0;  // 1..3
    int32_t Predictor = 0;   // selection value of the scan, 1..7 (0 before the scan)
    int32_t PointTransform = 0;
};

// Reads the headers of the DataSize bytes at the stream's position (the
// position is restored). False when the data hold no lossless frame header,
// or one this decoder refuses (precision outside 2..16, no or more than
// three components, a zero dimension), or when they cannot be read.
bool LosslessJpegFrameInfo(TStream* Stream, int32_t DataSize, TLosslessJpegFrameInfo& Info);
// The same over a block in memory.
bool LosslessJpegFrameInfoFromMemory(const uint8_t* Data, size_t Size, TLosslessJpegFrameInfo& Info);

// Decodes the frame of DataSize bytes at the stream's position. Precisions
// up to 8 write bytes to Out8 (Out16 must be nullptr), higher ones 16-bit
// samples to Out16 (Out8 must be nullptr); a buffer that does not fit the
// precision is refused. OutCapacitySamples is the room of the buffer given,
// in samples; a frame of more than width x height x components samples than
// that is refused before anything is written. OnProgress (may be empty) is
// told the percent of the data consumed, with Sender.
//
// True when every sample was decoded. False for data that are not a
// lossless frame, tables or headers that do not hold together, and data
// that end before the last sample (the rows decoded are kept, the others
// are 0).
bool LosslessJpegDecode(TStream* Stream, uint16_t* Out16, uint8_t* Out8, int32_t DataSize,
                        const TIEProgressEvent& OnProgress, TObject* Sender, size_t OutCapacitySamples);

// The same over a block in memory.
bool LosslessJpegDecodeMemory(const uint8_t* Data, size_t Size, uint16_t* Out16, uint8_t* Out8,
                              const TIEProgressEvent& OnProgress, TObject* Sender, size_t OutCapacitySamples);
