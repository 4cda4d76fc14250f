#pragma once

// The library's source and destination managers over a TStream, each with a
// 64 KB buffer. Their hooks run inside library frames: they catch whatever
// the stream throws and turn it into the abort flag (and, for the source, a
// fake end of image), so no exception crosses the library.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include <jpeglib.h>

class TStream;

constexpr int32_t JpegStreamBufferSize = 65536;

struct JpegStreamSource {
    jpeg_source_mgr Manager;  // first: the library sees only this part
    TStream* Stream;
    // True until the first fill after the start: an empty stream.
    bool StartOfFile;
    // Set once the stream has run dry and fake EOI markers are served.
    bool ServedFakeEoi;
    bool* Aborting;
    uint8_t* Buffer;  // JpegStreamBufferSize bytes
};
static_assert(std::is_standard_layout_v<JpegStreamSource> && offsetof(JpegStreamSource, Manager) == 0);

struct JpegStreamDest {
    jpeg_destination_mgr Manager;  // first
    TStream* Stream;
    bool* Aborting;   // nullptr: a short write goes unreported
    uint8_t* Buffer;  // allocated when the library starts the destination
};
static_assert(std::is_standard_layout_v<JpegStreamDest> && offsetof(JpegStreamDest, Manager) == 0);

// A source over Stream with its buffer; free with JpegFreeSource. nullptr
// when memory runs out.
JpegStreamSource* JpegNewSource(TStream* Stream, bool* Aborting);
// Points Source at another stream, with its buffer emptied.
void JpegRestartSource(JpegStreamSource* Source, TStream* Stream);
void JpegFreeSource(JpegStreamSource*& Source);

// A destination over Stream; the buffer comes when the library starts it.
// Free with JpegFreeDest.
JpegStreamDest* JpegNewDest(TStream* Stream, bool* Aborting);
void JpegFreeDest(JpegStreamDest*& Dest);
