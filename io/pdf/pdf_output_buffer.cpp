#include "io/pdf/pdf_output_buffer.h"

#include "platform/system/exceptions.h"

namespace {
constexpr size_t BufferLimit = 1 << 16;
}

TPdfOutputBuffer::TPdfOutputBuffer(TStream* Target) : FTarget(Target), FPosition(Target->GetPosition())
{
    FBuffer.reserve(BufferLimit);
}

int64_t TPdfOutputBuffer::Read(void*, int64_t) { return 0; }

int64_t TPdfOutputBuffer::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    if (FBuffer.size() + size_t(Count) > BufferLimit) {
        Flush();
        if (size_t(Count) >= BufferLimit) {
            // Image data go straight through.
            FTarget->WriteBuffer(Buffer, Count);
            FPosition += Count;
            return Count;
        }
    }
    const auto* Bytes = static_cast<const uint8_t*>(Buffer);
    FBuffer.insert(FBuffer.end(), Bytes, Bytes + Count);
    FPosition += Count;
    return Count;
}

int64_t TPdfOutputBuffer::Seek(int64_t Offset, int Origin)
{
    if ((Origin == soFromCurrent && Offset == 0) || (Origin == soFromBeginning && Offset == FPosition))
        return FPosition;
    throw EStreamError("The PDF output can only be written forward");
}

void TPdfOutputBuffer::Flush()
{
    if (!FBuffer.empty())
        FTarget->WriteBuffer(FBuffer.data(), int64_t(FBuffer.size()));
    FBuffer.clear();
}
