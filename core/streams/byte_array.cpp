/*
 * Growable byte storage that keeps one block of slack behind the used bytes, so small appends
 * seldom reallocate. Size changes go through SetSize, which calls Reallocate when the capacity no
 * longer fits; AddByte and AppendFromStream resize first and then write into the new tail.
 */
#include <algorithm>
#include <cstring>

#include "core/streams/iestreams.h"
#include "platform/system/exceptions.h"

namespace {

// Appends of a count taken from a file grow with the bytes that actually
// arrive: first this much, then doubling.
constexpr int32_t FirstAppendChunk = 1 << 20;

}  // namespace

TIEByteArray::TIEByteArray(int32_t BlockSize) : FBlockSize(std::max<int32_t>(BlockSize, 1))
{
    FData = std::make_unique<uint8_t[]>(static_cast<size_t>(FBlockSize));
    FCapacity = FBlockSize;
}

void TIEByteArray::Reallocate(int32_t NewSize, int32_t KeepBytes)
{
    // With a block of 100, growing to 101 bytes yields a capacity of 201. The sum is taken in 64
    // bits so that the limit check sees the true value.
    const int64_t NewCapacity = int64_t(NewSize) + FBlockSize;
    if (NewCapacity > INT32_MAX)
        throw EOutOfMemory();
    auto Block = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(NewCapacity)]());
    if (!Block)
        throw EOutOfMemory();
    // KeepBytes must fit both blocks. FData is replaced only after the allocation and copy
    // succeed, so a throw above leaves contents and capacity intact.
    std::memcpy(Block.get(), FData.get(), static_cast<size_t>(KeepBytes));
    FData = std::move(Block);
    FCapacity = static_cast<int32_t>(NewCapacity);
}

void TIEByteArray::SetSize(int32_t NewSize)
{
    if (NewSize < 0)
        throw EOutOfMemory("Invalid TIEByteArray size");
    if (NewSize > FSize) {
        if (NewSize > FCapacity)
            Reallocate(NewSize, FSize);
    } else if (NewSize < int64_t(FCapacity) - FBlockSize) {
        // Give memory back only when at least a whole block is freed.
        Reallocate(NewSize, NewSize);
    }
    FSize = NewSize;
}

void TIEByteArray::AddByte(uint8_t Value)
{
    if (FSize == INT32_MAX)
        throw EOutOfMemory();
    SetSize(FSize + 1);
    FData[FSize - 1] = Value;
}

int32_t TIEByteArray::AppendFromStream(TStream* Stream, int32_t Count)
{
    if (Count <= 0)
        return 0;
    if (int64_t(FSize) + Count > INT32_MAX)
        throw EOutOfMemory();
    const int32_t OldSize = FSize;
    int32_t Total = 0;
    int32_t Chunk = std::min(Count, FirstAppendChunk);
    while (Total < Count) {
        const int32_t Want = std::min(Chunk, Count - Total);
        // SetSize may move the block, so the destination pointer is taken afresh after it. A Count
        // of 5 MiB asks for 1, 2 and then 2 MiB.
        SetSize(OldSize + Total + Want);
        const int64_t Got = std::clamp<int64_t>(Stream->Read(FData.get() + OldSize + Total, Want), 0, Want);
        Total += static_cast<int32_t>(Got);
        if (Got < Want)
            break;
        Chunk = Chunk > INT32_MAX / 2 ? INT32_MAX : Chunk * 2;
    }
    // Drops the part of the last chunk that never arrived.
    if (Total < Count)
        SetSize(OldSize + Total);
    return Total;
}
