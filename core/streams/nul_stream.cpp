/*
 * Keeps only a position and a high-water size, so code that saves to a stream can be measured
 * without storing data. Read and Write both move through Advance, while Seek sets the position
 * itself.
 */
#include "core/streams/iestreams.h"

void TNulStream::Advance(int64_t Count)
{
    // On overflow the builtin stores the wrapped sum, so the position is pinned to the maximum.
    if (Count > 0 && __builtin_add_overflow(FPosition, Count, &FPosition))
        FPosition = INT64_MAX;
    if (FPosition >= FSize)
        FSize = FPosition;
}

int64_t TNulStream::Read(void* /*Buffer*/, int64_t Count)
{
    if (Count <= 0)
        return 0;
    Advance(Count);
    return Count;
}

int64_t TNulStream::Write(const void* /*Buffer*/, int64_t Count)
{
    if (Count <= 0)
        return 0;
    Advance(Count);
    return Count;
}

int64_t TNulStream::Seek(int64_t Offset, int Origin)
{
    switch (Origin) {
    case soFromBeginning:
        FPosition = Offset;
        if (FPosition >= FSize)
            FSize = FPosition;
        break;
    case soFromCurrent:
        if (__builtin_add_overflow(FPosition, Offset, &FPosition))
            FPosition = Offset > 0 ? INT64_MAX : INT64_MIN;
        if (FPosition >= FSize)
            FSize = FPosition;
        break;
    // With size 10, an offset of 5 gives position 15 and leaves the size at 10.
    case soFromEnd:
        // Positions past the end do not count as written.
        if (__builtin_add_overflow(FSize, Offset, &FPosition))
            FPosition = Offset > 0 ? INT64_MAX : INT64_MIN;
        break;
    default:
        break;
    }
    return FPosition;
}
