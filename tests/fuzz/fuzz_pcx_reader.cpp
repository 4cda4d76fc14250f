// The PCX reader and the DCX container on arbitrary bytes: a picture, a
// page of a container, and a page inserted into a container.

#include "codecs/pcx/pcxfilter.h"
#include "core/streams/iestreams.h"
#include "platform/system/streams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the call: bit 0 parameters only, bit 1 a DCX
    // container, bit 2 (with bit 1) an insertion, bits 3 to 7 the page.
    const uint8_t Options = Data[0];
    const bool ParamsOnly = (Options & 1) != 0;
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TFuzzReadTarget T;
    T.Params.DcxImageIndex = Options >> 3;
    if (!(Options & 2)) {
        PcxDecodeStream(&Stream, &T.Bitmap, T.Params, int64_t(Size - 1), T.Progress, ParamsOnly);
        return 0;
    }
    DcxPageCount(&Stream);
    if (!(Options & 4)) {
        DcxDecodeStream(&Stream, &T.Bitmap, T.Params, T.Progress, ParamsOnly);
        return 0;
    }
    TMemoryStream Container;
    Container.WriteBuffer(Data + 1, int64_t(Size - 1));
    Container.SetPosition(0);
    TIEBitmap Page(3, 2, ie24RGB);
    DcxEncodeStream(&Container, &Page, T.Params, T.Progress);
    return 0;
}
