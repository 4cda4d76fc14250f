#pragma once

// Deflate and inflate behind the stream interface, in the zlib stream format
// only (two-byte header, deflate data, Adler-32 trailer; never raw deflate
// or gzip), plus one-shot inflates of a memory block.
//
// Every inflate here is bounded: it never produces more than its caller
// asked for, so a small hostile block cannot make us allocate without end.

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "core/streams/iestreams.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"

class EZLibError : public Exception {
public:
    using Exception::Exception;
};

class EZCompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

class EZDecompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

// Message of the operations a direction does not support.
inline constexpr const char* ZInvalidOperationText = "Invalid ZStream operation!";

// Return Code when it is zero or positive; a negative zlib result raises
// EZCompressionError / EZDecompressionError with zlib's text for the code.
// An allocation failure inside zlib raises EOutOfMemory instead.
int CCheck(int Code);
int DCheck(int Code);

// zlib's text for a result code ("data error", "buffer error", ...).
const char* ZErrorText(int Code);

// For tests: while it lives, the first Allowed allocations that zlib asks
// of the calling thread succeed and every later one fails as the system's
// own would, which zlib reports as Z_MEM_ERROR. Scopes do not nest.
class TZAllocationLimit {
public:
    explicit TZAllocationLimit(int64_t Allowed);
    ~TZAllocationLimit();
    TZAllocationLimit(const TZAllocationLimit&) = delete;
    TZAllocationLimit& operator=(const TZAllocationLimit&) = delete;
};

class TCustomZStream;
using TZProgressEvent = std::function<void(TCustomZStream* Sender)>;

// Common state of both directions. Others may use the underlying stream
// between our calls: each call first moves it back to where we left it.
// The base tells range copies that the position counts bytes moved so far.
class TCustomZStream : public TIEZStreamBase {
public:
    static constexpr int BufferSize = 65536;

    ~TCustomZStream() override = default;

    // Optional; called after each exchange of a buffer with the underlying
    // stream.
    TZProgressEvent OnProgress;

protected:
    explicit TCustomZStream(TStream* Stream);

    virtual void DoProgress();
    // Moves the underlying stream back to FStreamPos when someone moved it.
    void RestoreStreamPosition();

    TStream* FStream;  // not owned
    int64_t FStreamPos;
    z_stream FZRec;
    uint8_t FBuffer[BufferSize];
};

// Write-only: what is written is deflated into Dest. The compressed data are
// complete in Dest after Finish (or the destructor, which calls Finish and
// swallows its errors: writers that must know about a failed write call
// Finish themselves).
class TZCompressionStream : public TCustomZStream {
public:
    // Level 0 none, 1 fastest, 2 zlib's default, 3 best.
    TZCompressionStream(TStream* Dest, uint8_t Level);
    ~TZCompressionStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Ignores both arguments; the count of uncompressed bytes written so far.
    int64_t Seek(int64_t Offset, int Origin) override;

    // Ends the compressed data and writes what is left to Dest. Later calls
    // do nothing; a Write after it raises.
    void Finish();

private:
    bool FFinished = false;
};

// Read-only: what is read is inflated out of Source, starting at Source's
// position at construction. At the end of the compressed data Source is left
// just behind them.
class TZDecompressionStream : public TCustomZStream {
public:
    explicit TZDecompressionStream(TStream* Source);
    ~TZDecompressionStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Forward moves only (by inflating and discarding), a rewind to 0, or 0
    // from the end; returns the count of bytes delivered so far.
    int64_t Seek(int64_t Offset, int Origin) override;

private:
    int64_t ReadChunk(uint8_t* Buffer, uint32_t Count);
    void Skip(int64_t Distance);

    int64_t FStartPos;  // where the compressed data begin in Source
};

// Decompresses InSize bytes at InBuf into a new block (released with
// std::free; nullptr when the result is empty). The block starts at
// OutEstimate bytes (InSize rounded up to 256 when 0) and grows in steps of
// that rounded size, but never past OutLimit: data that would inflate to
// more raise EZDecompressionError. Corrupt data raise "data error", data
// that end early "buffer error"; no block is left behind when it raises.
void InflateBuffer(const void* InBuf, int32_t InSize, void*& OutBuf, int32_t& OutSize, int32_t OutEstimate,
                   int32_t OutLimit = std::numeric_limits<int32_t>::max());

// Inflates InSize bytes at InBuf into the caller's OutCapacity bytes at
// OutBuf and stops when they are full; whatever the data hold beyond is
// never inflated. Returns the bytes produced, fewer than OutCapacity when
// the compressed data end first (complete or truncated). Corrupt data raise
// EZDecompressionError.
int64_t InflateBounded(const void* InBuf, int64_t InSize, void* OutBuf, int64_t OutCapacity);
