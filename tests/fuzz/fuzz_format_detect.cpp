// Content detection of the format registry on arbitrary bytes.

#include "core/streams/iestreams.h"
#include "io/registry/format_registry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > FuzzMaxInput)
        return 0;
    TIEMemStream Stream(Data, int64_t(Size));
    const int32_t Found = DetectStreamFormat(&Stream);
    if (Stream.GetPosition() != 0 || Found < 0)
        std::abort();  // detection puts the position back and knows no negative ids
    return 0;
}
