#include "io/pdf/pdf_output_buffer.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system/exceptions.h"

namespace {

constexpr size_t BufferLimit = 1 << 16;
// Bytes asked of the system per call, so that a large page is a few calls.
constexpr int64_t CopyStep = int64_t(1) << 30;

// What the copying calls answer when they cannot copy between these two
// files at all (another file system, a kernel without them), rather than
// because a write failed.
bool CannotCopyThere(int Errno)
{
    return Errno == EXDEV || Errno == EINVAL || Errno == ENOSYS || Errno == EOPNOTSUPP || Errno == EBADF;
}

// From file to file at the target's position: copy_file_range, which lets
// the file system share or copy the blocks itself, else sendfile, which
// works between any two files. Returns the bytes moved; Errno tells why it
// stopped short (0 at the end of the source).
int64_t CopyInSystem(int From, int64_t Offset, int To, int64_t Count, int& Errno)
{
    int64_t Done = 0;
    bool Ranges = true;
    Errno = 0;
    while (Done < Count) {
        const size_t Step = size_t(std::min(Count - Done, CopyStep));
        loff_t At = loff_t(Offset + Done);
        ssize_t Moved;
        if (Ranges) {
            Moved = copy_file_range(From, &At, To, nullptr, Step, 0);
            if (Moved < 0 && CannotCopyThere(errno) && Done == 0) {
                Ranges = false;
                continue;
            }
        } else {
            off_t Position = off_t(Offset + Done);
            Moved = sendfile(To, From, &Position, Step);
        }
        if (Moved < 0 && errno == EINTR)
            continue;
        if (Moved <= 0) {
            Errno = Moved < 0 ? errno : 0;
            break;
        }
        Done += Moved;
    }
    return Done;
}

}  // namespace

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

int64_t TPdfOutputBuffer::CopyFromFile(int Handle, int64_t Offset, int64_t Count)
{
    auto* File = dynamic_cast<THandleStream*>(FTarget);
    if (!File || Count <= 0)
        return 0;
    Flush();
    int Errno = 0;
    const int64_t Done = CopyInSystem(Handle, Offset, File->Handle(), Count, Errno);
    FPosition += Done;
    // A write the system refused (a full disk) is the caller's to retry
    // through the target, which meets the same refusal and raises the
    // target's own error, worded as every other write to it.
    return Done;
}
