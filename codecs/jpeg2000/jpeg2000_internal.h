#pragma once

// What the JPEG 2000 reader and writer share: the YCbCr tables and the
// OpenJPEG stream over a TStream. Only the codec's own files include this
// (it brings in openjpeg.h).

#include <openjpeg.h>

#include <cstdint>
#include <string>

#include "platform/system/streams.h"

// YCbCr to RGB over 8-bit samples (BT.601 weights), built by
// Jpeg2000StaticInit: red = Y + RedFromCr[Cr], green = Y + GreenFromCb[Cb] +
// GreenFromCr[Cr], blue = Y + BlueFromCb[Cb].
struct TJ2kYCbCrTables {
    int32_t RedFromCr[256];
    int32_t BlueFromCb[256];
    int32_t GreenFromCr[256];
    int32_t GreenFromCb[256];
};
const TJ2kYCbCrTables& J2kYCbCr();
void J2kBuildYCbCrTables();

// The library's stream over Stream from its current position, which the
// library sees as offset 0. Reading: the library is told how many bytes
// remain, so that its box parser never looks past them. Writing: Written
// follows the furthest byte written, for the caller's roll-back.
struct TJ2kStreamState {
    TStream* Stream = nullptr;
    int64_t Start = 0;
    int64_t Written = 0;
    // A stream error (an exception of the stream) seen by a callback: the
    // callback answers "failed" to the library instead of letting the
    // exception cross its C frames.
    bool Failed = false;
    // Reading: the library wanted bytes past the end of the data (a read
    // that found nothing, a skip cut short). A whole file never does, so
    // this is how a cut one shows, even when the library decodes what it
    // got without complaint.
    bool HitEnd = false;
};
opj_stream_t* J2kCreateReadStream(TJ2kStreamState& State);
opj_stream_t* J2kCreateWriteStream(TJ2kStreamState& State);

// Error, warning and information hooks that keep the library quiet and
// remember its first error (for nothing but a debugger: the codec reports
// failures through the abort flag).
struct TJ2kMessages {
    std::string FirstError;
};
void J2kInstallHandlers(opj_codec_t* Codec, TJ2kMessages& Messages);
