// The camera-raw reader on arbitrary bytes: the probe, then the reader
// with the options the first byte picks (parameters only, half size, 16-bit
// output, embedded preview, histogram match). LibRaw decodes whatever it
// identifies, so this reaches its parsers through our stream as well as
// our own metadata walks and output stage.

#include "codecs/raw/ieraw.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    RawIsFormat(&Stream);
    TFuzzReadTarget T;
    T.Params.RawHalfSize = (Options & 2) != 0;
    T.Params.NativePixelFormat = (Options & 4) != 0;
    T.Params.SetRawUseEmbeddedPreview((Options & 8) != 0);
    T.Params.RawMatchPreviewHistogram = (Options & 16) != 0;
    T.Params.RawSwitches[1] = (Options >> 5) & 1;
    T.Params.RawSwitches[2] = (Options >> 6) & 1;
    T.Params.RawSwitches[3] = (Options >> 7) & 1;
    Stream.SetPosition(0);
    RawDecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, (Options & 1) != 0);
    return 0;
}
