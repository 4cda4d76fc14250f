/*
 * Runs the PNM and WBMP codecs in memory, so that a test can state a file and its result as plain
 * byte lists. Decode puts the bytes into a stream, rewinds it and returns bitmap, parameters,
 * abort flag and final position together; Encode goes the other way and returns the written bytes.
 * Both codecs report failure through a flag that the progress record points to.
 */
#pragma once

// Fixtures of the PNM and WBMP tests: a decode from bytes, an encode to
// bytes, a stream that takes only so many bytes, and the pixels of a
// bitmap as RGB bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/pnm/pnmfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "tests/codecs/codec_test_pixels.h"
#include "tests/full_stream.h"

namespace pnmtest {

using Bytes = std::vector<uint8_t>;
using ::TFullStream;
using codectest::StreamBytes;
using codectest::RgbBytes;
using codectest::ColourPicture;

inline Bytes ToBytes(const std::string& Text)
{
    return Bytes(Text.begin(), Text.end());
}

// Kept on the heap by Decode, so the address of Aborted given to the progress record stays valid.
struct TDecoded {
    TIEBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    bool Aborted = false;
    int64_t EndPosition = 0;
};

enum class TCodec { Pnm, Wbmp };

inline std::unique_ptr<TDecoded> Decode(const Bytes& File, TCodec Codec = TCodec::Pnm, bool Native = false,
                                        bool ParamsOnly = false)
{
    auto D = std::make_unique<TDecoded>();
    D->Params.NativePixelFormat = Native;
    TMemoryStream Stream;
    if (!File.empty())
        Stream.WriteBuffer(File.data(), int64_t(File.size()));
    // Writing leaves the position at the end, where a decoder would find nothing.
    Stream.SetPosition(0);
    TIEProgressRecord Progress;
    Progress.Aborting = &D->Aborted;
    if (Codec == TCodec::Pnm)
        PnmDecodeStream(&Stream, &D->Bitmap, D->Params, Progress, ParamsOnly);
    else
        WbmpDecodeStream(&Stream, &D->Bitmap, D->Params, Progress, ParamsOnly);
    D->EndPosition = Stream.GetPosition();
    return D;
}

// Cropped reaches only the WBMP writer. Aborted is overwritten with the outcome, true or false,
// when it is given.
inline Bytes Encode(TIEBitmap& Bitmap, TIOParamsVals& Params, TCodec Codec = TCodec::Pnm, bool* Aborted = nullptr,
                    bool* Cropped = nullptr)
{
    TMemoryStream Stream;
    bool Flag = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Flag;
    if (Codec == TCodec::Pnm)
        PnmEncodeStream(&Stream, &Bitmap, Params, Progress);
    else
        WbmpEncodeStream(&Stream, &Bitmap, Params, Progress, Cropped);
    if (Aborted)
        *Aborted = Flag;
    return StreamBytes(Stream);
}

}  // namespace pnmtest
