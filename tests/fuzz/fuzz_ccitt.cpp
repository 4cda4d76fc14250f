// The fax decoders (Group 3 one- and two-dimensional, modified Huffman,
// Group 4) on arbitrary bits, row after row as the TIFF reader drives them.

#include <vector>

#include "codecs/ccitt/tifccitt.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 3 || Size > FuzzMaxInput)
        return 0;
    // Two bytes of options: the coding and fill order, and the row width.
    const int32_t Mode = Data[0] & 3;
    const int32_t FillOrder = (Data[0] & 4) ? 2 : 1;
    const int32_t Width = 1 + Data[1] * 7;
    const uint8_t* Coded = Data + 2;
    const int64_t CodedSize = int64_t(Size - 2);
    const size_t RowBytes = size_t((Width + 7) / 8);
    std::vector<uint8_t> Row(RowBytes), RefLine(RowBytes, 0xFF);
    int64_t BitPos = 0;
    int64_t BytePos = 0;
    // Each row moves on by at least one bit, except rows of bad data; the
    // row count bounds the loop in any case.
    for (int32_t y = 0; y < 512; ++y) {
        switch (Mode) {
        case 0:
            BitPos = CcittDecodeRow1D(Row.data(), Coded, CodedSize, Width, BitPos, FillOrder);
            break;
        case 1:
            if (BytePos >= CodedSize)
                return 0;
            BytePos += CcittDecodeRowMH(Row.data(), Coded + BytePos, CodedSize - BytePos, Width, FillOrder);
            break;
        case 2:
            BitPos = CcittDecode2D(Row.data(), Coded, CodedSize, Width, RefLine.data(), BitPos, FillOrder, true);
            break;
        default:
            BitPos = CcittDecode2D(Row.data(), Coded, CodedSize, Width, RefLine.data(), BitPos, FillOrder, false);
            break;
        }
        if (BitPos > CodedSize * 8)
            return 0;
    }
    return 0;
}
