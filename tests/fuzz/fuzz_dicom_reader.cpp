// The DICOM reader on arbitrary bytes: the element walk, every transfer
// syntax's frame decoding, the parameters-only read and the frame count.

#include "codecs/dicom/iedicom.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the call: bit 0 parameters only, bits 1 to 7 the
    // frame.
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TFuzzReadTarget T;
    T.Params.SetImageIndex(Options >> 1);
    const bool ParamsOnly = (Options & 1) != 0;
    DicomDecodeStream(&Stream, T.Params, ParamsOnly ? nullptr : &T.Bitmap, T.Progress, ParamsOnly);
    Stream.SetPosition(0);
    DicomFrameCount(&Stream);
    return 0;
}
