// The PSD reader on arbitrary bytes: merged picture, layers, parameters
// only, native formats; what was read is written back when asked.

#include <memory>
#include <vector>

#include "codecs/psd/psdfilt.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"
#include "views/layers/ielayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte picks the call's options; the rest is the file.
    // Bit 0: load layers; 1: no layer list; 2: native pixel formats;
    // 3: no bitmap; 4: write back what was read.
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TFuzzReadTarget T;
    T.Params.NativePixelFormat = (Options & 4) != 0;
    std::vector<std::unique_ptr<TIELayer>> Layers;
    PsdIsFormat(&Stream);
    PsdDecodeStream(&Stream, (Options & 8) ? nullptr : &T.Bitmap, T.Params, T.Progress, (Options & 1) != 0,
                    (Options & 2) ? nullptr : &Layers);
    if (Options & 16) {
        std::vector<TIELayer*> Pointers;
        for (const auto& L : Layers)
            Pointers.push_back(L.get());
        TMemoryStream Out;
        TFuzzReadTarget W;
        PsdEncodeStream(&Out, T.Params, W.Progress, T.Bitmap.IsEmpty() ? nullptr : &T.Bitmap, Pointers);
    }
    return 0;
}
