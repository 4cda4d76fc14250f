#pragma once

// Gathers the many small writes of a PDF document into large ones before
// they reach the target stream (a file: one system call per write). Its
// position is the target's position at creation plus what was written, so
// objects record true file offsets. Only writing forward is supported.

#include <cstdint>
#include <vector>

#include "platform/system/streams.h"

class TPdfOutputBuffer : public TStream {
public:
    explicit TPdfOutputBuffer(TStream* Target);

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Answers the position (Offset 0 from the current position or Offset
    // equal to the position from the beginning); any other seek raises
    // EStreamError.
    int64_t Seek(int64_t Offset, int Origin) override;

    // Writes up to Count bytes of the file Handle, from Offset on, after
    // what was written so far, from file to file in the system (no copy
    // through the process) when the target is a file; returns how many
    // were written: fewer (0 included) where the system cannot copy so or
    // refused a write (a full disk), for the caller to write the rest
    // through this stream, whose write to the target then raises the
    // target's own write error.
    int64_t CopyFromFile(int Handle, int64_t Offset, int64_t Count);

    // Hands the gathered bytes to the target; a short write raises
    // EWriteError. Call once at the end: the destructor does not flush.
    void Flush();

private:
    TStream* FTarget;
    int64_t FPosition;
    std::vector<uint8_t> FBuffer;
};
