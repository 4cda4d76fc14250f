#pragma once

// DICOM pictures (file type 28): the data elements of a file walked and
// kept in Params.DicomTags, the image pixel module read, and one frame of
// the pixel data decoded into a bitmap. The reader writes nothing.
//
// Implicit and explicit VR, little- and big-endian data sets; native
// samples of 8, 12 (packed), 16 and 32 bits, one sample (grey or palette
// colour) or three (RGB or YBR_FULL, interleaved or planar); DICOM
// run-length frames; JPEG baseline and extended frames through the JPEG
// reader, JPEG 2000 frames through the JPEG 2000 reader and lossless JPEG
// frames through the lossless decoder. Every other transfer syntax is
// refused with the abort flag, never shown as pixels.
//
// Grey pictures: the stored values (bits stored, signed only when the
// pixel representation says so) go through the rescale slope and
// intercept, then through the file's first window when it has a usable
// one, otherwise through a stretch of their own minimum to maximum, into
// ie8g (up to 8 bits stored) or ie16g; MONOCHROME1 comes out inverted.
// The same file in any transfer syntax gives the same picture.
//
// Untrusted input: every length is held against what the stream still
// holds, undefined lengths and nested sequences are followed to a bounded
// depth, nothing is allocated from a header field before the data that
// would fill it are known to be there. Bad data set the abort flag and
// leave the bitmap empty or partly filled; nothing is raised.

#include <cstdint>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"

// "DICM" 128 bytes after the stream's position; the position is restored.
bool DicomIsFormat(TStream* Stream);

// Reads the file at the stream's position: the elements into
// Params.DicomTags, the size, samples, bits stored and frame count into
// Params, and (unless ParamsOnly) frame Params.ImageIndex (held to the
// frames there are and stored back) into Bitmap. Bitmap may be nullptr
// only with ParamsOnly. A file without pixel data sets the abort flag.
void DicomDecodeStream(TStream* Stream, TIOParamsVals& Params, TIEBitmap* Bitmap, TIEProgressRecord& Progress,
                       bool ParamsOnly);

// The number of frames of the file at the stream's position (0 when it
// cannot be read as a DICOM picture); the position is restored.
int32_t DicomFrameCount(TStream* Stream);
// The same for a file, opened for reading with writes by others denied;
// 0 when it cannot be opened.
int32_t DicomFrameCountOfFile(const std::string& FileName);

// DICOM run-length (PackBits) decoding of the input into Out until Count
// bytes were produced or the input ends: a control byte c of 0 to 127
// copies c + 1 bytes, -1 to -127 repeats the next byte 1 - c times, -128
// does nothing. No run writes past Count bytes. Returns the bytes produced.
int64_t PackBitsDecode(TIEBoundedBytes& Input, uint8_t* Out, int64_t Count);

// Rearranges the three channels of an ie24RGB or ieRGB48 bitmap (any other
// format is left alone). Order's first, second and third letters (upper or
// lower case) name the old channel that becomes the new blue, green and red
// one: B, G, R, or 0 for zero. "RGB" exchanges red and blue. After each
// row the percent done is told to OnProgress, when set.
void ReorderChannels(TIEBitmap* Bitmap, const std::string& Order, TObject* Sender,
                     const TIEProgressEvent& OnProgress);
