// The PNM and WBMP readers on arbitrary bytes, native and 8-bit, and as a
// parameters-only read.

#include "codecs/pnm/pnmfilt.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the reader and the call's options.
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TFuzzReadTarget T;
    T.Params.NativePixelFormat = (Options & 2) != 0;
    if (Options & 4) {
        WbmpDecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, (Options & 1) != 0);
    } else {
        PnmIsFormat(&Stream);
        PnmDecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, (Options & 1) != 0);
    }
    return 0;
}
