// The JPEG reader on arbitrary bytes, with the options a load can give it.

#include "codecs/jpeg/jpegfilt.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TFuzzReadTarget T;
    JpegDecodeStream(&Stream, nullptr, &T.Bitmap, T.Params, T.Progress, (Options & 1) != 0, (Options & 2) != 0,
                     (Options & 4) != 0, (Options & 8) != 0, (Options & 16) != 0, (Options & 32) != 0,
                     (Options & 64) ? 3 : -1, (Options & 128) != 0);
    return 0;
}
