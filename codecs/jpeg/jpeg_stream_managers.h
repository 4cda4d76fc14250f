#pragma once

// The library's source and destination managers over a TStream, each with a
// 64 KB buffer. Their hooks run inside library frames: they catch whatever
// the stream throws and turn it into the abort flag (and, for the source, a
// fake end of image), so no exception crosses the library; a failure of the
// program's own is kept for the codec to raise again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <type_traits>

#include <jpeglib.h>

class TStream;

constexpr int32_t JpegStreamBufferSize = 65536;

struct JpegStreamSource {
    jpeg_source_mgr Manager;  // first: the library sees only this part
    TStream* Stream;
    // True until the first fill after the start: an empty stream.
    bool StartOfFile;
    // The stream is a tables-only datastream (the JPEGTables of a TIFF):
    // running dry at its end is normal there, not a loss.
    bool TablesOnly;
    // Bytes of the stream handed to the library.
    int64_t BytesServed;
    // Set once the stream has run dry and fake EOI markers are served.
    bool ServedFakeEoi;
    // Where the library's input side was when the first fake EOI was
    // served: the iMCU row (the decompressor's input_iMCU_row; rows of a
    // single-scan picture below it have no data), and BytesServed.
    JDIMENSION FakeEoiImcuRow;
    int64_t FakeEoiAfterBytes;
    bool* Aborting;
    // Where a failure of the program's own that the stream raised is kept
    // (IsProgramFailure: memory that ran out, say) for the reader to raise
    // again once it is back from the library; nullptr: such a failure is
    // taken for the end of the data like any other.
    std::exception_ptr* ProgramFailure;
    uint8_t* Buffer;  // JpegStreamBufferSize bytes
};
static_assert(std::is_standard_layout_v<JpegStreamSource> && offsetof(JpegStreamSource, Manager) == 0);

struct JpegStreamDest {
    jpeg_destination_mgr Manager;  // first
    TStream* Stream;
    bool* Aborting;   // nullptr: a short write goes unreported
    // As the source's: where a failure of the program's own that the stream
    // raised is kept; nullptr: it is a failed write like any other.
    std::exception_ptr* ProgramFailure;
    uint8_t* Buffer;  // allocated when the library starts the destination
};
static_assert(std::is_standard_layout_v<JpegStreamDest> && offsetof(JpegStreamDest, Manager) == 0);

// A source over Stream with its buffer; free with JpegFreeSource. nullptr
// when memory runs out.
//
// At the stream's end (or when it fails) the source hands the library fake
// EOI markers, so that the library always finds an end. Past the start of a
// picture's stream that means the picture is incomplete, whatever its
// coding (an arithmetic-coded scan does not even warn when its data run
// out), so the first fake EOI sets the abort flag, counts a "premature end
// of JPEG file" warning and records where the input side was. A stream that
// is empty from the start or fails sets the flag too. A failure of the
// program's own, when ProgramFailure is given, is kept there and ends the
// library call that is running as a fatal read error does.
JpegStreamSource* JpegNewSource(TStream* Stream, bool* Aborting, std::exception_ptr* ProgramFailure = nullptr);
// Points Source at another stream, with its buffer emptied and the record
// of a fake EOI cleared. TablesOnly: Stream holds tables only and its end is
// no loss.
void JpegRestartSource(JpegStreamSource* Source, TStream* Stream, bool TablesOnly = false);
void JpegFreeSource(JpegStreamSource*& Source);

// A destination over Stream; the buffer comes when the library starts it.
// Free with JpegFreeDest; nullptr when memory runs out. A short or failed
// write sets the flag and the writing goes on; a failure of the program's
// own, when ProgramFailure is given, is kept there and ends the library
// call that is running as a fatal write error does.
JpegStreamDest* JpegNewDest(TStream* Stream, bool* Aborting, std::exception_ptr* ProgramFailure = nullptr);
void JpegFreeDest(JpegStreamDest*& Dest);
