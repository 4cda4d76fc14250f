// The whole load from memory through the I/O component: detection by
// content or a given format, the reader, and what the frame does after it.

#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > FuzzMaxInput)
        return 0;
    // The first byte: load by content, or as one of the readable formats,
    // parameters only or the picture.
    static const int32_t Types[] = {ioUnknown, ioBMP, ioJPEG, ioUnknown};
    const int32_t FileType = Types[Data[0] & 3];
    TVevuzIzIO IO(nullptr);
    if (Data[0] & 4)
        IO.ParamsFromBuffer(Data + 1, int64_t(Size - 1), FileType);
    else
        IO.LoadFromBuffer(Data + 1, int64_t(Size - 1), FileType);
    return 0;
}
