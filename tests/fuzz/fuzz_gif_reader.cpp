// The GIF reader on arbitrary bytes, alone or through the I/O component's
// frame composition.

#include <memory>

#include "codecs/gif/giffilter.h"
#include "core/mask/iemask.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the call: bit 0 parameters only, bit 1 ignore
    // transparency, bit 2 palette pictures as ie8p, bit 3 through the
    // component, bits 4 to 7 the frame. The rest is the file.
    const uint8_t Options = Data[0];
    const int32_t Frame = Options >> 4;
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    if (Options & 8) {
        TVevuzIzIO IO(nullptr);
        IO.Params->NativePixelFormat = (Options & 4) != 0;
        IO.Params->GifImageIndex = Frame;
        IO.LoadGifFromStream(&Stream);
        return 0;
    }
    TFuzzReadTarget T;
    T.Params.NativePixelFormat = (Options & 4) != 0;
    T.Params.SetImageIndex(Frame);
    std::unique_ptr<TIEMask> AlphaMask;
    int32_t FrameCount = 0;
    GifDecodeStream(&Stream, &T.Bitmap, FrameCount, T.Params, T.Progress, (Options & 1) != 0, AlphaMask,
                    (Options & 2) != 0);
    return 0;
}
