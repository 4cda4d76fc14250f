#pragma once

// What the JPEG 2000 writer uses of OpenJPEG: the library's stream over a
// TStream and its message hooks. Only the codec's own files include this
// (it brings in openjpeg.h).

#include <openjpeg.h>

#include <cstdint>
#include <string>

#include "platform/system/streams.h"

// The library's stream for writing over Stream from its current position,
// which the library sees as offset 0. Written follows the furthest byte
// written, for the caller's roll-back.
struct TJ2kStreamState {
    TStream* Stream = nullptr;
    int64_t Start = 0;
    int64_t Written = 0;
    // A stream error (an exception of the stream) seen by a callback: the
    // callback answers "failed" to the library instead of letting the
    // exception cross its C frames.
    bool Failed = false;
};
opj_stream_t* J2kCreateWriteStream(TJ2kStreamState& State);

// Error, warning and information hooks that keep the library quiet and
// remember its first error (for nothing but a debugger: the codec reports
// failures through the abort flag).
struct TJ2kMessages {
    std::string FirstError;
};
void J2kInstallHandlers(opj_codec_t* Codec, TJ2kMessages& Messages);
