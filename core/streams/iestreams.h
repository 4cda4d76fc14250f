#pragma once

// The imaging library's own streams and stream helpers: the file stream that
// every load and save opens, the read-ahead wrapper the readers put over
// their input, a counting stream, a read-only stream over a caller's block,
// a growable byte buffer, range copies, length-prefixed strings and the
// flagged write of the format writers.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/streams.h"

// Base of the deflate and inflate streams (TCustomZStream derives from it).
// Their position and size count the bytes moved so far rather than bound a
// range, so copies from them are never cut to "what remains".
class TIEZStreamBase : public TStream {
protected:
    TIEZStreamBase() = default;
};

// ---------------------------------------------------------------------------
// File stream by name (UTF-8). Mode fmCreate (0xFFFF) creates or truncates the
// file for reading and writing; any other fm* mode opens an existing file.
// Failure raises EFCreateError "Cannot create file \"%s\". %s" or
// EFOpenError "Cannot open file \"%s\". %s" with the full path and the
// system's reason. The handle is closed on destruction.
class TIEWideFileStream : public THandleStream {
public:
    TIEWideFileStream(const std::string& FileName, uint16_t Mode);
    ~TIEWideFileStream() override;
};

// The handle of a created (truncated) file, or -1 with errno set.
int WideFileCreate(const std::string& FileName);
// The handle of an existing file opened with an fm* mode, or -1 with errno
// set; a mode whose access part is 3 or whose share part is above 0x40 is
// refused without touching the file system.
int WideFileOpen(const std::string& FileName, uint16_t Mode);

// ---------------------------------------------------------------------------
// Read-only read-ahead over another stream (not owned). Byte-wise parsers read
// from the buffer without reaching the source; a seek inside the buffer costs
// no source access. The source's size is taken once, at creation.
class TIEBufferedReadStream : public TStream {
public:
    // With RelativeOrigin, the source's current position is this stream's 0.
    // Creating the wrapper already reads one buffer from the source.
    TIEBufferedReadStream(TStream* Source, int32_t BufferSize, bool RelativeOrigin);
    ~TIEBufferedReadStream() override;

    // One byte from the buffer is served inline (the byte-wise parsers hold
    // this class, so the call is resolved at compile time); the rest goes
    // through ReadMany.
    int64_t Read(void* Buffer, int64_t Count) final
    {
        if (Count == 1 && FBufferPosition < FBufferServable) {
            FEndReached = false;
            *static_cast<uint8_t*>(Buffer) = FBuffer[FBufferPosition++];
            return 1;
        }
        return ReadMany(Buffer, Count);
    }
    // Always raises Exception "TIEBufferedReadStream cannot write!".
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    // Source size minus origin, answered without moving through the source.
    int64_t GetSize() override;

    // Replaces the buffer (at least one byte) and refills it at the position.
    void SetBufferSize(int32_t BufferSize);
    // Reads one buffer from the source at the position.
    void Refill();

    // Set by the last read or seek that met the end of the source.
    bool EndReached() const { return FEndReached; }
    int32_t BufferSize() const { return FBufferSize; }

private:
    int64_t ReadMany(void* Buffer, int64_t Count);
    // Absolute source offset of the next byte to serve.
    int64_t Position() const { return FBufferStart + FBufferPosition; }
    void RefillAt(int64_t Position);

    TStream* FSource;
    int32_t FBufferSize = 0;
    std::unique_ptr<uint8_t[]> FBuffer;
    int64_t FBufferStart = 0;     // source offset of FBuffer[0]
    int32_t FBufferPosition = 0;  // index in FBuffer of the next byte to serve
    int32_t FBufferServable = 0;  // bytes of FBuffer that lie before the source's end
    int64_t FSourceSize = 0;
    int64_t FOrigin = 0;
    bool FEndReached = false;
};

// ---------------------------------------------------------------------------
// Stores nothing and counts: its size after a save is the number of bytes
// the save wrote. Reads leave the caller's buffer untouched.
class TNulStream : public TStream {
public:
    TNulStream() = default;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;

private:
    void Advance(int64_t Count);

    int64_t FPosition = 0;
    int64_t FSize = 0; // the highest position reached so far
};

// ---------------------------------------------------------------------------
// Read-only stream over a block the caller owns and keeps alive. Writes
// store nothing and return 0; setting the size does nothing.
class TIEMemStream : public TCustomMemoryStream {
public:
    TIEMemStream(const void* Buffer, int64_t Size);

    int64_t Write(const void* Buffer, int64_t Count) override;
    void SetSize(int64_t NewSize) override;
};

// ---------------------------------------------------------------------------
// Growable byte buffer. Capacity grows in steps of the block size chosen at
// creation and is given back on shrinking only when at least a whole block
// would be freed. Sizes past the 32-bit range raise EOutOfMemory.
class TIEByteArray {
public:
    explicit TIEByteArray(int32_t BlockSize);
    TIEByteArray(const TIEByteArray&) = delete;
    TIEByteArray& operator=(const TIEByteArray&) = delete;

    void AddByte(uint8_t Value);
    // Raises EOutOfMemory for a negative size or one that cannot be held.
    void SetSize(int32_t NewSize);
    // Reads up to Count bytes from Stream onto the end; returns the number
    // read (the size grows by exactly that).
    int32_t AppendFromStream(TStream* Stream, int32_t Count);

    int32_t Size() const { return FSize; }
    int32_t Capacity() const { return FCapacity; }
    int32_t BlockSize() const { return FBlockSize; }
    uint8_t* Data() { return FData.get(); }
    const uint8_t* Data() const { return FData.get(); }

private:
    void Reallocate(int32_t NewSize, int32_t KeepBytes);

    int32_t FSize = 0;
    int32_t FCapacity = 0;
    int32_t FBlockSize;
    std::unique_ptr<uint8_t[]> FData;
};

// ---------------------------------------------------------------------------
// Stream helpers.

// Copies Count bytes from Source's position to Dest; Count 0 copies the whole
// of Source from its start. Count is cut to what remains after Source's
// position (not for deflate/inflate streams). A short read raises EReadError,
// a short write EWriteError. Returns the number of bytes copied.
int64_t CopyStreamRange(TStream* Dest, TStream* Source, int64_t Count);

// A little-endian int32 length, then the bytes, no terminator. A string that
// does not fit the length field raises EWriteError, as does a short write.
void WriteStringToStream(TStream* Stream, const std::string& S);
// Reads such a string back. A negative length or fewer bytes than the length
// announces raise EReadError; memory grows only with the bytes that arrive.
void ReadStringFromStream(TStream* Stream, std::string& S);

// The write of every format writer: sets Failed when fewer than Count bytes
// were written (or the stream raised). Never clears Failed, never raises.
void StreamWriteFlagged(TStream* Stream, bool& Failed, const void* Data, int64_t Count);
