#pragma once

// PaintBrush pictures (PCX, file type 4) and their multi-page container
// (DCX, file type 19).
//
// The reader takes 1, 2, 4 and 8 bits per pixel in one plane, one-bit
// pixels spread over two to four planes, two-bit pixels in two planes, and
// 8-bit colour in three planes (a fourth 8-bit plane becomes the alpha
// channel). Everything the header says is checked before anything is
// allocated: a window whose end lies before its start, a line length too
// short for the row, a picture far larger than its data could paint, and
// layouts outside that list set the abort flag with an empty bitmap. Short
// or broken data leave the rows not reached zero and set the abort flag.
//
// The writer decides the depth from Params first (1, 4, 8 or 24 bits) and
// converts the picture to it from any pixel format, so that what it writes
// reads back. Rows are taken whole, split into their planes and coded into
// a buffer that goes out through StreamWriteFlagged in writes of 64 KiB; a
// short write sets the abort flag and nothing more is written.
//
// A DCX container is the magic 0x3ADE68B1, a table of at most 1024 32-bit
// page offsets (from where the container starts) ended by a 0 entry, then
// the PCX pages. The writer inserts one page and rewrites the container.

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIEProgressRecord;

// Reads one PCX picture of DataSize bytes (header included) from the
// stream's position; DataSize is cut to what the stream holds. ParamsOnly
// fills Params from the header (and the 256-colour palette) and reads no
// pixels. Never raises.
void PcxDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, int64_t DataSize,
                     TIEProgressRecord& Progress, bool ParamsOnly);

// Writes Bitmap as one PCX picture at the stream's position: depth from
// Params.BitsPerSample x SamplesPerPixel, run-length coded unless
// Params.PcxCompression is 0, version byte Params.PcxVersion. Never raises.
void PcxEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// The magic at the position, a table whose every offset points past the
// table and inside the stream. The position is restored.
bool DcxIsFormat(TStream* Stream);

// The number of entries of the offset table that starts 4 bytes after the
// position (the magic is not looked at), at most 1024. The position is
// restored.
int32_t DcxPageCount(TStream* Stream);

// Reads page Params.DcxImageIndex (clamped to the pages there are, and
// stored back through SetImageIndex); ImageCount becomes the page count.
// Not a DCX container: the abort flag.
void DcxDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly);

// Inserts Bitmap as page Params.DcxImageIndex (an index past the last page
// appends) into the container at the stream's position, or makes a new
// container when the stream is empty there, and rewrites the stream from
// that position. Refused (abort flag, stream untouched): data that are not
// a DCX container, a container that already holds 1023 pages, a page that
// cannot be written.
void DcxEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);
