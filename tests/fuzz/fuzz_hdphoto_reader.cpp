// The HD Photo reader on arbitrary bytes, natively or into colour, for a
// frame index the first byte picks; small pictures read are written back.

#include "codecs/hdphoto/iewic.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TFuzzReadTarget T;
    T.Params.NativePixelFormat = (Options & 1) != 0;
    T.Params.SetImageIndex((Options >> 5) & 1);
    T.Params.HdpUseEmbeddedThumbnail = (Options & 16) != 0;
    // Big pictures are read as headers only (see the JPEG 2000 harness).
    HdPhotoDecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, true);
    if (T.Aborting || int64_t(T.Params.Width) * T.Params.Height > 512 * 512)
        return 0;
    Stream.SetPosition(0);
    HdPhotoDecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, false);
    if ((Options & 2) == 0 || T.Bitmap.IsEmpty() || int64_t(T.Bitmap.GetWidth()) * T.Bitmap.GetHeight() > 128 * 128)
        return 0;
    TMemoryStream Out;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    T.Params.HdpLossless = (Options & 4) != 0;
    T.Params.HdpImageQuality = (Options & 8) ? 0.3 : 0.9;
    HdPhotoEncodeStream(&Out, &T.Bitmap, T.Params, Progress);
    return 0;
}
