// The lossless JPEG decoder on arbitrary bytes: the frame's headers, then
// its samples into a buffer of the frame's size (or, for frames too large
// for a quick run, a smaller one it must refuse).

#include <vector>

#include "codecs/ljpeg/lossless_jpeg.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    // The first byte: bit 0 offers the buffer of the other precision, bit 1
    // a buffer one sample short.
    const uint8_t Options = Data[0];
    TIEMemStream Stream(Data + 1, int64_t(Size - 1));
    TLosslessJpegFrameInfo Info;
    if (!LosslessJpegFrameInfo(&Stream, int32_t(Size - 1), Info))
        return 0;
    constexpr size_t MaxSamples = size_t(1) << 20;
    size_t Samples = size_t(Info.Width) * size_t(Info.Height) * size_t(Info.Components);
    if (Samples > MaxSamples)
        Samples = MaxSamples;
    else if ((Options & 2) != 0)
        --Samples;
    const bool Bytes = (Info.Precision <= 8) != ((Options & 1) != 0);
    std::vector<uint8_t> Out8(Bytes ? Samples : 0);
    std::vector<uint16_t> Out16(Bytes ? 0 : Samples);
    int32_t Last = -1;
    auto OnProgress = [&Last](TObject*, int32_t Percent) { Last = Percent; };
    LosslessJpegDecode(&Stream, Bytes ? nullptr : Out16.data(), Bytes ? Out8.data() : nullptr, int32_t(Size - 1),
                       OnProgress, nullptr, Samples);
    return 0;
}
