// The JPEG 2000 reader on arbitrary bytes (JP2 files and code streams),
// headers only or whole; small pictures read are written back in both
// forms, so the writer meets what the reader delivers.

#include "codecs/jpeg2000/iej2000.h"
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
    // The reader's work grows with the declared size, which the bitmap cap
    // bounds but not to fuzzing speed: big pictures are read as headers.
    Jpeg2000DecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, true);
    if ((Options & 1) != 0 || T.Aborting || int64_t(T.Params.Width) * T.Params.Height > 512 * 512)
        return 0;
    Stream.SetPosition(0);
    Jpeg2000DecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, false);
    if ((Options & 2) == 0 || T.Bitmap.IsEmpty() || int64_t(T.Bitmap.GetWidth()) * T.Bitmap.GetHeight() > 128 * 128)
        return 0;
    TMemoryStream Out;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    T.Params.J2kRate = (Options & 4) ? 0.25 : 1.0;
    T.Params.J2kColorSpace = (Options & 8) ? 0 : 1;
    T.Params.J2kProgressionOrder = (Options >> 4) & 1;
    Jpeg2000EncodeStream(&Out, &T.Bitmap, T.Params, Progress, (Options & 32) ? Jpeg2000FormatJ2k : Jpeg2000FormatJp2);
    return 0;
}
