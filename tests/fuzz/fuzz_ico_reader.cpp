// The icon and cursor readers on arbitrary bytes.

#include <memory>

#include "codecs/ico/icofilt.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the call: bit 0 cursor, bit 1 parameters only,
    // bit 2 alpha ignored, bit 3 native pixel format, bit 4 a resource
    // (no directory), bits 5 to 7 the image index. The rest is the file.
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TFuzzReadTarget T;
    T.Params.NativePixelFormat = (Options & 8) != 0;
    T.Params.IsResource = (Options & 16) != 0;
    T.Params.SetImageIndex(Options >> 5);
    std::unique_ptr<TIEMask> AlphaMask;
    const bool ParamsOnly = (Options & 2) != 0, IgnoreAlpha = (Options & 4) != 0;
    if (Options & 1)
        CurDecodeStream(&Stream, &T.Bitmap, T.Params, ParamsOnly, T.Progress, AlphaMask, IgnoreAlpha);
    else
        IcoDecodeStream(&Stream, &T.Bitmap, T.Params, ParamsOnly, T.Progress, AlphaMask, IgnoreAlpha);
    // What came back is whole: a mask of the picture's size.
    if (AlphaMask && !T.Bitmap.IsEmpty() &&
        (AlphaMask->GetWidth() != T.Bitmap.GetWidth() || AlphaMask->GetHeight() != T.Bitmap.GetHeight()))
        __builtin_trap();
    return 0;
}
