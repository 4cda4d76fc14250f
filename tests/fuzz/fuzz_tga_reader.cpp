// The Targa reader on arbitrary bytes, with and without alpha and as a
// parameters-only read.

#include <memory>

#include "codecs/tga/ietgafil.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the call's options; the rest is the file.
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TFuzzReadTarget T;
    std::unique_ptr<TIEMask> AlphaMask;
    TgaIsFormat(&Stream);
    TgaDecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, (Options & 1) != 0, AlphaMask, (Options & 2) != 0);
    return 0;
}
