// The bounded inflates on arbitrary bytes: the one-shot inflate into the
// caller's buffer, the growing one under its limit, and the stream.

#include <cstdlib>
#include <vector>

#include "codecs/zlib/iezlib.h"
#include "core/streams/iestreams.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr int32_t OutputLimit = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > FuzzMaxInput)
        return 0;
    const int64_t Capacity = int64_t(Data[0]) * 97;
    std::vector<uint8_t> Coded(Data + 1, Data + Size);
    std::vector<uint8_t> Out(static_cast<size_t>(Capacity));
    try {
        const int64_t Got = InflateBounded(Coded.data(), int64_t(Coded.size()), Out.data(), Capacity);
        if (Got < 0 || Got > Capacity)
            std::abort();
    } catch (const EZLibError&) {
    }

    void* Block = nullptr;
    int32_t BlockSize = 0;
    try {
        InflateBuffer(Coded.data(), int32_t(Coded.size()), Block, BlockSize, int32_t(Data[0]), OutputLimit);
        if (BlockSize < 0 || BlockSize > OutputLimit)
            std::abort();
        std::free(Block);
    } catch (const EZLibError&) {
        if (Block != nullptr)
            std::abort();  // no block is left behind when it raises
    }

    TIEMemStream Source(Coded.data(), int64_t(Coded.size()));
    try {
        TZDecompressionStream Inflate(&Source);
        uint8_t Chunk[4096];
        int64_t Total = 0;
        while (Total < OutputLimit) {
            const int64_t Got = Inflate.Read(Chunk, sizeof(Chunk));
            if (Got <= 0)
                break;
            Total += Got;
        }
    } catch (const EZLibError&) {
    }
    return 0;
}
