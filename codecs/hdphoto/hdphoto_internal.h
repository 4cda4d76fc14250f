#pragma once

// libjxr's glue interface, included in one place: its headers bring Windows
// names and annotation macros that clash with the standard library's own
// identifiers, so every file includes this after all other headers. The
// macros that look like ordinary words go again at once. Only the codec's
// own files include this.

#include <cstdint>

#include "platform/system/streams.h"

#include <JXRGlue.h>
#undef min
#undef max
#undef Failed
#undef Call
#undef Test
#undef FailIf
#undef Report
#undef CallIgnoreError

// The library's results: negative values are failures.
inline bool JxrFailed(ERR Result)
{
    return Result < 0;
}

// libjxr's stream over the caller's TStream from its current position,
// which the library sees as offset 0. Created and freed by us, never by the
// library.
struct TJxrStreamState {
    TStream* Stream = nullptr;
    int64_t Start = 0;
    // Writing: the furthest byte written (from Start).
    int64_t Written = 0;
    bool Writing = false;
    // A stream exception met by a callback; the library only sees an error.
    bool Failed = false;
};
WMPStream* JxrCreateStream(TJxrStreamState& State, bool Writing);
void JxrFreeStream(WMPStream*& Stream);

// The size of the embedded thumbnail (1/16 of the frame's, each side
// rounded up) of a frame of that pixel format; false when the frame offers
// none (too small, or CMYK).
bool JxrThumbnailSize(const PKPixelFormatGUID& Format, int32_t FrameWidth, int32_t FrameHeight, int32_t& Width,
                      int32_t& Height);
// Asks the decoder, before its first copy, for the thumbnail of that size
// instead of the frame; the rectangles then handed to the copy are in
// thumbnail pixels.
void JxrDecodeThumbnail(PKImageDecode* Decoder, int32_t Width, int32_t Height);
