#include <algorithm>
#include <cstring>

#include "core/streams/iestreams.h"
#include "platform/system/exceptions.h"

// The position the callers see is FBufferStart + FBufferPosition (minus the
// origin); FBufferServable is that many of the buffer's bytes that lie before
// the source's end, so the byte-wise path needs a single comparison.

namespace {

int64_t SaturatingAdd(int64_t A, int64_t B)
{
    int64_t Sum;
    if (__builtin_add_overflow(A, B, &Sum))
        return B > 0 ? INT64_MAX : INT64_MIN;
    return Sum;
}

}  // namespace

TIEBufferedReadStream::TIEBufferedReadStream(TStream* Source, int32_t BufferSize, bool RelativeOrigin)
    : FSource(Source)
{
    FOrigin = RelativeOrigin ? Source->GetPosition() : 0;
    FSourceSize = Source->GetSize();
    FBufferStart = Source->GetPosition();
    FEndReached = false;
    SetBufferSize(BufferSize);
}

TIEBufferedReadStream::~TIEBufferedReadStream() = default;

void TIEBufferedReadStream::SetBufferSize(int32_t BufferSize)
{
    const int64_t At = Position();
    FBuffer.reset();
    FBufferSize = std::max<int32_t>(BufferSize, 1);
    FBuffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(FBufferSize));
    RefillAt(At);
}

void TIEBufferedReadStream::Refill()
{
    RefillAt(Position());
}

void TIEBufferedReadStream::RefillAt(int64_t At)
{
    FBufferStart = At;
    FBufferPosition = 0;
    FBufferServable = static_cast<int32_t>(std::clamp<int64_t>(FSourceSize - At, 0, FBufferSize));
    FSource->SetPosition(At);
    const int64_t Got = std::max<int64_t>(FSource->Read(FBuffer.get(), FBufferSize), 0);
    // Reads are cut at the source size, so bytes past the source's end are
    // never served; zeroing what did not arrive keeps a source that delivers
    // less than it announced from exposing an older buffer's bytes.
    if (Got < FBufferSize)
        std::memset(FBuffer.get() + Got, 0, static_cast<size_t>(FBufferSize - Got));
}

int64_t TIEBufferedReadStream::ReadMany(void* Buffer, int64_t Count)
{
    FEndReached = false;
    if (FSourceSize - Position() < Count) {
        Count = FSourceSize - Position();
        FEndReached = true;
    }
    if (Count <= 0)
        return 0;
    auto* Dest = static_cast<uint8_t*>(Buffer);
    if (FBufferPosition == FBufferSize)
        RefillAt(Position());
    // What the buffer holds first.
    const int64_t Buffered = std::min<int64_t>(Count, FBufferSize - FBufferPosition);
    std::memcpy(Dest, FBuffer.get() + FBufferPosition, static_cast<size_t>(Buffered));
    FBufferPosition += static_cast<int32_t>(Buffered);
    int64_t Total = Buffered;
    if (Total == Count)
        return Total;
    // Whole buffers' worth go straight from the source to the caller rather
    // than through the buffer.
    int64_t At = Position();
    const int64_t Direct = (Count - Total) / FBufferSize * FBufferSize;
    if (Direct > 0) {
        FSource->SetPosition(At);
        const int64_t Got = std::clamp<int64_t>(FSource->Read(Dest + Total, Direct), 0, Direct);
        // A source that delivers less than it announced reads as zeros, as
        // through the buffer.
        if (Got < Direct)
            std::memset(Dest + Total + Got, 0, static_cast<size_t>(Direct - Got));
        At += Direct;
        Total += Direct;
    }
    // The refill keeps the buffer in step with the position and serves the tail.
    RefillAt(At);
    const int64_t Tail = Count - Total;
    std::memcpy(Dest + Total, FBuffer.get(), static_cast<size_t>(Tail));
    FBufferPosition = static_cast<int32_t>(Tail);
    return Count;
}

int64_t TIEBufferedReadStream::Write(const void* /*Buffer*/, int64_t /*Count*/)
{
    throw Exception("TIEBufferedReadStream cannot write!");
}

int64_t TIEBufferedReadStream::Seek(int64_t Offset, int Origin)
{
    FEndReached = false;
    int64_t Target;
    switch (Origin) {
    case soFromBeginning:
        Target = SaturatingAdd(FOrigin, Offset);
        break;
    case soFromCurrent:
        Target = SaturatingAdd(Position(), Offset);
        break;
    case soFromEnd:
        Target = SaturatingAdd(FSourceSize, Offset);
        break;
    default:
        Target = Position();
        break;
    }
    if (Target < 0)
        Target = 0;
    if (Target >= FSourceSize) {
        Target = FSourceSize;
        FEndReached = true;
    }
    // A target inside the buffer costs no source access.
    const int64_t InBuffer = Target - FBufferStart;
    if (InBuffer >= 0 && InBuffer < FBufferSize)
        FBufferPosition = static_cast<int32_t>(InBuffer);
    else
        RefillAt(Target);
    return Target - FOrigin;
}

int64_t TIEBufferedReadStream::GetSize()
{
    // The generic size query seeks to the end and back, which could refill
    // the buffer twice; the outcome (size, position, end flag) is this.
    FEndReached = Position() >= FSourceSize;
    return FSourceSize - FOrigin;
}
