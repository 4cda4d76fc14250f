// The PNG reader on arbitrary bytes, natively or into colour, headers only
// or whole; what it reads is also written back, so the writer meets every
// layout the reader can deliver.

#include "codecs/png/pngfilt.h"
#include "codecs/png/pngfiltw.h"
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
    T.Params.NativePixelFormat = (Options & 2) != 0;
    PngDecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, (Options & 1) != 0);
    if ((Options & 4) == 0 || T.Bitmap.IsEmpty())
        return 0;
    // Small pictures only: the writer's cost is not what is searched here.
    if (int64_t(T.Bitmap.GetWidth()) * T.Bitmap.GetHeight() > 256 * 256)
        return 0;
    TMemoryStream Out;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    T.Params.SamplesPerPixel = (Options & 8) ? 1 : 3;
    T.Params.PngInterlaced = (Options & 16) != 0;
    TIEMask Mask;
    if (T.Bitmap.HasAlphaChannel())
        T.Bitmap.GetAlphaChannel()->CopyToMask(&Mask);
    try {
        PngEncodeStream(&Out, &T.Bitmap, T.Params, Progress, T.Bitmap.HasAlphaChannel() ? &Mask : nullptr);
    } catch (const EInvalidGraphic&) {
        // A library refusal is the writer's documented answer.
    }
    return 0;
}
