// The TIFF LZW decoder on arbitrary codes, taken in rows as a strip is.

#include <vector>

#include "codecs/lzw/tiflzw.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > FuzzMaxInput)
        return 0;
    const int32_t FillOrder = (Data[0] & 1) ? 2 : 1;
    const int32_t RowSize = 1 + (Data[0] >> 1) * 9;
    // A copy of exactly the coded bytes, so that ASan sees any read past them.
    std::vector<uint8_t> Coded(Data + 1, Data + Size);
    void* State = nullptr;
    for (int32_t y = 0; y < 256; ++y) {
        uint8_t* Row = TiffLzwDecode(Coded.data(), int64_t(Coded.size()), RowSize, State, FillOrder);
        if (Row == nullptr)
            break;
        volatile uint8_t Sum = 0;
        for (int32_t i = 0; i < RowSize; ++i)
            Sum = uint8_t(Sum + Row[i]);
    }
    if (State != nullptr)
        TiffLzwDecode(nullptr, 0, 0, State, FillOrder);
    return 0;
}
