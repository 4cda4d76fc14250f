#pragma once

#include <cstdint>
#include <string>

#include "platform/system/files.h"

// The stream classes of the Windows class library. Every picture moves
// through a TStream; derived classes override the virtual slots.

// Seek origins.
constexpr int soFromBeginning = 0;
constexpr int soFromCurrent = 1;
constexpr int soFromEnd = 2;

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to Count bytes; returns the number read (0 at the end).
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    // Writes up to Count bytes; returns the number written.
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;

    // The two seek slots. Each default calls the other, so a derived class
    // overrides at least one of them (calling a pair that neither overrides
    // raises EStreamError rather than recursing). Both return the new
    // position.
    virtual int64_t Seek(int64_t Offset, int Origin);
    virtual int32_t Seek32(int32_t Offset, int Origin);

    int64_t GetPosition();
    void SetPosition(int64_t Pos);
    // Generic size: seek to the end and back.
    virtual int64_t GetSize();
    // Does nothing here; streams that can change size override it.
    virtual void SetSize(int64_t NewSize);

    // Exact transfers: a short read raises EReadError, a short write
    // EWriteError ("Stream write error", or from a file stream the file
    // and the system's reason). Count 0 does nothing.
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);

    // Copies Count bytes from Source's position; Count 0 copies the whole of
    // Source from its start. Returns the number copied.
    int64_t CopyFrom(TStream* Source, int64_t Count);

protected:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Raises the EWriteError of a short write; a stream that knows why its
    // write fell short says so.
    [[noreturn]] virtual void RaiseWriteError();

private:
    bool FInDefaultSeek = false;
};

// A stream over a POSIX file descriptor that the caller owns: it is not
// closed here. Reads and writes loop over partial transfers and EINTR; a
// failing call counts as 0 bytes transferred (so ReadBuffer/WriteBuffer
// raise; WriteBuffer's EWriteError then gives the system's reason, a full
// disk's "No space left on device", after the file's name when the stream
// has one: "Cannot write file \"<name>\". <reason>"). Seek returns -1 when
// the system refuses it.
class THandleStream : public TStream {
public:
    explicit THandleStream(int Handle);

    int Handle() const { return FHandle; }

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    int64_t GetSize() override;
    // Sets the file's length and moves the position to NewSize. Growing
    // reserves the disk space (posix_fallocate where the file system can),
    // so a full disk fails here rather than on a later write. Raises
    // EInOutError on failure.
    void SetSize(int64_t NewSize) override;

protected:
    [[noreturn]] void RaiseWriteError() override;
    // The name a write error gives the file; empty for a bare descriptor.
    virtual std::string WriteErrorName() const { return std::string(); }

    int FHandle;

private:
    int FWriteErrno = 0;  // errno of the last write that failed
};

// A file opened by name with an fm* mode; closed on destruction.
// Failure raises EFCreateError "Cannot create file \"%s\". %s" or
// EFOpenError "Cannot open file \"%s\". %s" with the expanded file name and
// the system's reason.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;

    const std::string& FileName() const { return FFileName; }

protected:
    std::string WriteErrorName() const override;

private:
    std::string FFileName;
};

// A stream over a block of memory given by a derived class. Positions may be
// set anywhere; reads outside [0, size) return 0. Write is left to derived
// classes.
class TCustomMemoryStream : public TStream {
public:
    void* Memory() const { return FMemory; }

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    int64_t GetSize() override { return FSize; }

    void SaveToStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);

protected:
    TCustomMemoryStream() = default;
    void SetPointer(void* Ptr, int64_t Size);

    void* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A growable memory stream that owns its block. Capacity grows
// geometrically, so appending is amortised O(1). Bytes that come into being
// by growth (SetSize, or a write past the end) are zero. Allocation failure
// raises EOutOfMemory.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;

    int64_t Write(const void* Buffer, int64_t Count) override;
    // Position stays, unless it lies past the new end (then it moves there).
    void SetSize(int64_t NewSize) override;
    void Clear();

    int64_t Capacity() const { return FCapacity; }

    // Replaces the contents by the whole of Stream (read from its start).
    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);

private:
    void SetCapacity(int64_t NewCapacity);
    void GrowFor(int64_t NeededSize);

    int64_t FCapacity = 0;
};
