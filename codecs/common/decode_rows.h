#pragma once

// The rows a job of the decoding program wrote into its result file, copied
// into a bitmap (or its alpha channel) in bands: one read of the file per
// band of a few megabytes, so that a picture in the bitmap's own temporary
// file never passes through memory whole.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "codecs/common/isolated_decode.h"
#include "core/bitmap/iebitmap.h"

// Where the rows lie in the result file: the first stored row at Offset
// (from the file's start), Stored rows of RowLength bytes one after
// another, the last row of the picture first when LastFirst.
struct TDecodedRows {
    size_t Offset = 0;
    int64_t RowLength = 0;
    int32_t Stored = 0;
    bool LastFirst = false;
};

// Rows 0 to Rows - 1 of the picture into Bitmap's rows 0 to Rows - 1, the
// first Copied bytes of each. False when the file holds fewer, or when
// Cancel (looked at between bands) was set: the user stopped the read.
bool CopyDecodedRows(const TSharedFile& Result, const TDecodedRows& Layout, int32_t Rows, size_t Copied,
                     TIEBitmap& Bitmap, const std::atomic<bool>* Cancel = nullptr);
