/*
 * Inflates a memory block in a single call, either into a block that grows as needed or into the
 * caller's own buffer. InflateBuffer demands a complete stream and raises on truncated data, while
 * InflateBounded keeps what came and stops at the caller's capacity. Both prepare the record with
 * ZInitRecord, open inflate and then leave it to an InflateGuard to close it on every later exit.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "codecs/zlib/iezlib.h"
#include "codecs/zlib/zlib_internal.h"

namespace {

constexpr const char* OutputLimitText = "output larger than expected";

// Ends inflate on every way out of a scope.
class InflateGuard {
public:
    explicit InflateGuard(z_stream& Z) : FZ(Z) {}
    ~InflateGuard()
    {
        if (FActive)
            inflateEnd(&FZ);
    }
    // The normal way out: inflate's end is checked there.
    int End()
    {
        // Cleared first, so the destructor does not end inflate a second time when the caller's
        // check of the result raises.
        FActive = false;
        return inflateEnd(&FZ);
    }

private:
    z_stream& FZ;
    bool FActive = true;
};

}  // namespace

void InflateBuffer(const void* InBuf, int32_t InSize, void*& OutBuf, int32_t& OutSize, int32_t OutEstimate,
                   int32_t OutLimit)
{
    OutBuf = nullptr;
    OutSize = 0;
    if (InSize < 0 || OutEstimate < 0 || OutLimit < 0)
        throw EZDecompressionError(ZErrorText(Z_STREAM_ERROR));

    z_stream Z;
    ZInitRecord(Z);
    // The growth step: the input size rounded up to a multiple of 256.
    const int64_t Delta = (int64_t(InSize) + 255) & ~int64_t(255);
    // With InSize 300 and no estimate, Delta and the first Size are both 512. Output of 1200 bytes
    // grows the block to 1024 and 1536, and it is cut to 1200 at the end; with an OutLimit of 1100
    // it grows to 1024 and 1100, then raises.
    int64_t Size = std::min<int64_t>(OutEstimate != 0 ? OutEstimate : Delta, OutLimit);
    uint8_t* Block = static_cast<uint8_t*>(std::malloc(size_t(std::max<int64_t>(Size, 1))));
    if (!Block)
        throw EOutOfMemory();

    try {
        Z.next_in = static_cast<Bytef*>(const_cast<void*>(InBuf));
        Z.avail_in = uInt(InSize);
        Z.next_out = Block;
        Z.avail_out = uInt(Size);
        DCheck(inflateInit(&Z));
        InflateGuard Guard(Z);
        while (ZInflateStep(Z) != Z_STREAM_END) {
            if (Z.avail_out > 0)
                continue;  // input left to consume; inflate says buffer error when there is none
            if (Size >= OutLimit || Delta == 0)
                throw EZDecompressionError(OutputLimitText);
            // Summed in 64 bits, so a size near the int32_t maximum cannot overflow before the
            // limit cuts it.
            Size = std::min<int64_t>(Size + Delta, OutLimit);
            auto* Grown = static_cast<uint8_t*>(std::realloc(Block, size_t(Size)));
            // A failed realloc leaves the old block allocated, so Block keeps its value until here
            // and the handler below can free it.
            if (!Grown)
                throw EOutOfMemory();
            Block = Grown;
            // realloc may have moved the block, so the output pointer is rebuilt from the count of
            // bytes already made.
            Z.next_out = Block + Z.total_out;
            Z.avail_out = uInt(Size - int64_t(Z.total_out));
        }
        DCheck(Guard.End());
    } catch (...) {
        std::free(Block);
        throw;
    }

    const int64_t Produced = int64_t(Z.total_out);
    if (Produced == 0) {
        std::free(Block);
        return;
    }
    if (Produced < Size) {
        // If shrinking fails, the larger block is still valid and is handed out as it is.
        if (auto* Shrunk = static_cast<uint8_t*>(std::realloc(Block, size_t(Produced))))
            Block = Shrunk;
    }
    OutBuf = Block;
    OutSize = int32_t(Produced);
}

int64_t InflateBounded(const void* InBuf, int64_t InSize, void* OutBuf, int64_t OutCapacity)
{
    if (InSize <= 0 || OutCapacity <= 0)
        return 0;
    z_stream Z;
    ZInitRecord(Z);
    DCheck(inflateInit(&Z));
    InflateGuard Guard(Z);

    auto* In = static_cast<const uint8_t*>(InBuf);
    auto* Out = static_cast<uint8_t*>(OutBuf);
    int64_t InLeft = InSize;
    int64_t OutLeft = OutCapacity;
    while (OutLeft > 0) {
        // zlib counts in 32 bits: hand it pieces of both sides.
        if (Z.avail_in == 0) {
            if (InLeft == 0)
                break;  // the data end before the stream does: keep what came
            const uInt Piece = uInt(std::min<int64_t>(InLeft, UINT_MAX));
            Z.next_in = const_cast<Bytef*>(In);
            Z.avail_in = Piece;
            In += Piece;
            InLeft -= Piece;
        }
        const uInt OutPiece = uInt(std::min<int64_t>(OutLeft, UINT_MAX));
        Z.next_out = Out;
        Z.avail_out = OutPiece;
        const int Result = inflate(&Z, Z_NO_FLUSH);
        // Taken before Result is judged, so the bytes of the final call count as well.
        const uInt Made = OutPiece - Z.avail_out;
        Out += Made;
        OutLeft -= Made;
        if (Result == Z_STREAM_END)
            break;
        if (Result == Z_BUF_ERROR)
            break;  // no progress possible: truncated data
        // Z_NEED_DICT is positive, so DCheck below would let it pass.
        if (Result == Z_NEED_DICT)
            throw EZDecompressionError(ZErrorText(Z_NEED_DICT));
        DCheck(Result);
    }
    return OutCapacity - OutLeft;
}
