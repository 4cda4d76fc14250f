#pragma once

// The HD Photo decode as the decoding program (app/decode/) runs it: the
// library's container and header parsing and the frame's decode, both of
// which can crash or stop the process on a malformed file, with what the
// reader asks and what the program answers. The rows are written as a
// bitmap's own block holds them, so that the reader's bitmap takes over
// the program's result file instead of copying it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "codecs/common/isolated_decode.h"

struct THdPhotoRequest {
    int32_t Frame = 0;
    // The frame's embedded thumbnail when it has one.
    bool Thumbnail = false;
    // False: the answer alone, nothing decoded.
    bool Decode = true;
    // The largest block of rows allowed.
    int64_t MaxBytes = 0;
};

// The program's answer, in the head's values; Answered says it is there.
struct THdPhotoAnswer {
    int32_t Answered = 0;
    int32_t Frames = 0;
    // The size decoded (the thumbnail's when it was asked for and exists)
    // and the frame's.
    int32_t Width = 0, Height = 0;
    int32_t FrameWidth = 0, FrameHeight = 0;
    // The bitmap's pixel format (TIEPixelFormat) and its row length; the
    // rows, last first, follow the head at DecodeHeadBytes, then 64 spare
    // bytes.
    int32_t Format = 0;
    int32_t Thumbnail = 0;
    int64_t RowLength = 0;
    int32_t HasResolution = 0;
    // The frame has alpha: after the spare bytes, its alpha bytes in rows
    // of HdPhotoAlphaRowLength, last first (HdPhotoAlphaStart).
    int32_t Alpha = 0;
    double DpiX = 0, DpiY = 0;
    // The frame's pixel format is one no bitmap is made of: nothing is
    // decoded, and the reader says so rather than blaming the file.
    int32_t Unsupported = 0;
    // The frame's rows would take more than the request's MaxBytes: nothing
    // is decoded, the size above told.
    int32_t BeyondRoom = 0;
};
static_assert(std::is_trivially_copyable_v<THdPhotoAnswer> && sizeof(THdPhotoAnswer) <= sizeof(TDecodeHead::Values));

inline THdPhotoAnswer HdPhotoAnswerOf(const TDecodeHead& Head)
{
    THdPhotoAnswer A;
    std::memcpy(&A, Head.Values, sizeof A);
    return A;
}

// Spare bytes behind the last row, as a bitmap's own block has them.
constexpr int64_t HdPhotoRowSlack = 64;

inline int64_t HdPhotoAlphaRowLength(int64_t Width)
{
    return (Width + 3) / 4 * 4;
}

// Where the alpha rows start, from DecodeHeadBytes, and the bytes the
// whole result takes from there.
inline int64_t HdPhotoAlphaStart(const THdPhotoAnswer& A)
{
    return A.RowLength * A.Height + HdPhotoRowSlack;
}

inline int64_t HdPhotoResultBytes(const THdPhotoAnswer& A)
{
    return HdPhotoAlphaStart(A) + (A.Alpha != 0 ? HdPhotoAlphaRowLength(A.Width) * A.Height : 0);
}

// The bytes from DecodeHeadBytes on that a run decoding a Width x Height
// frame of that pixel format (the container's 16 bytes of it) writes: the
// bitmap's rows in the format the frame becomes, and its alpha rows; with
// Thumbnail, the thumbnail's when the frame offers one. 0 for a pixel format
// no bitmap is made of.
int64_t HdPhotoExpectedResultBytes(const uint8_t* PixelFormat, int64_t Width, int64_t Height, bool Thumbnail);

// The job's arguments, and back.
std::vector<std::string> HdPhotoJobArgs(const THdPhotoRequest& Request);
bool HdPhotoJobRequest(int Count, char** Args, THdPhotoRequest& Request);

// Runs in the decoding program: the container of Size bytes at Data
// parsed, the answer written, and with Request.Decode the frame's rows.
// False when the library refuses the file or the frame; rows finished
// before a failure stay, counted in the head.
bool HdPhotoDecodeJob(const uint8_t* Data, size_t Size, const THdPhotoRequest& Request, TDecodeOutput& Output);
