#pragma once

// Storage outside the process's memory: byte stores on self-deleting
// temporary files (or, by choice, in memory), reached through views that are
// heap copies of a byte range; plus the names and the memory query that the
// bitmap's choice of storage needs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/streams.h"

// Folder for temporary stores; empty (the default) means the system's
// temporary folder.
extern std::string IETempDirectory;

// View access flags of TIEFileBuffer::Map.
constexpr uint8_t ieaRead = 1;  // the range is read from the store when taken
constexpr uint8_t ieaWrite = 2; // the block is written back when released

// A self-deleting temporary file: created exclusively under FileName (never
// opening a file that is already there) and unlinked at once, so the open
// handle is its only reference and no file outlives the process. Raises
// EInOutError "Unable to create " + FileName when it cannot be created.
class TIETemporaryFileStream : public THandleStream {
public:
    explicit TIETemporaryFileStream(const std::string& FileName);
    // Takes over Handle, a file made and unlinked already: closed with the
    // stream.
    explicit TIETemporaryFileStream(int Handle);
    ~TIETemporaryFileStream() override;

private:
    int FFileHandle;
};

// A byte store on a temporary file or a memory stream, with views: memory
// copies of a byte range, read in when taken (ieaRead) and written back when
// released (ieaWrite). Each view stays valid until it is released, whatever
// other views are taken or released meanwhile; overlapping views are not kept
// consistent, the last one released wins. One thread at a time.
class TIEFileBuffer {
public:
    TIEFileBuffer();
    ~TIEFileBuffer();
    TIEFileBuffer(const TIEFileBuffer&) = delete;
    TIEFileBuffer& operator=(const TIEFileBuffer&) = delete;

    // Closes any earlier store, then creates one of Size bytes, on a
    // temporary file in IETempDirectory (else the system's temporary folder)
    // when UseFile, else in memory. The file's bytes are reserved on disk, so
    // a full disk fails here. False when anything failed: no store is left
    // then. The generated name is recorded either way.
    bool AllocateFile(const std::string& Prefix, bool UseFile, int64_t Size);
    // Closes any earlier store, then takes over Handle, a regular file made
    // and unlinked already (a decoding program's result in the temporary
    // folder), as the store: its bytes from Offset on, those before it
    // untouched. The descriptor is closed with the store. False, the
    // descriptor not taken and no store left, when it is not a regular
    // file.
    bool TakeFile(int Handle, int64_t Offset);
    // The system's error number of the last AllocateFile that failed (0
    // after one that succeeded): why the store could not be had.
    int AllocateError() const { return FAllocateError; }
    bool IsAllocated() const { return FStream != nullptr; }
    // Sets the store's size. Raises EInvalidOperation when nothing is
    // allocated, and what the store raises (EInOutError, EOutOfMemory).
    void SetSize(int64_t Size);

    // A new block of Size bytes for the range at Position. With ieaRead and a
    // store, the range is read into it (bytes past the store's end read as
    // zero); otherwise it starts zeroed. Raises EOutOfMemory when the block
    // cannot be had and EInOutError when the store cannot be read.
    uint8_t* Map(uint8_t Access, int64_t Position, int64_t Size);
    // Releases the view of Block: written back first when it has ieaWrite and
    // a store exists, then freed (also when the write-back raises
    // EInOutError). A block that is not a current view raises EListError.
    void Unmap(const void* Block);
    // With a store: releases every view, the last taken first. Every view is
    // released even when a write-back fails; the first failure is raised
    // after.
    void UnmapAll();
    // When both buffers hold a store: releases all views of both, then copies
    // Size bytes at Position to the same position of Dest through one 1 MB
    // block.
    void CopyTo(TIEFileBuffer* Dest, int64_t Position, int64_t Size);
    // Drops every view without writing it back, then the store; a temporary
    // file vanishes with it. Never raises.
    void Close();

    const std::string& FileName() const { return FFileName; }
    int ViewCount() const { return static_cast<int>(FViews.size()); }

private:
    struct TView {
        int64_t Position;
        int64_t Size;
        std::unique_ptr<uint8_t[]> Block;
        uint8_t Access;
    };

    void ReleaseView(TView& View);
    // Transfers through the store at an absolute offset; both check what the
    // system did and raise EInOutError on failure.
    void ReadAt(int64_t Position, uint8_t* Buffer, int64_t Count);
    void WriteAt(int64_t Position, const uint8_t* Buffer, int64_t Count);

    std::unique_ptr<TStream> FStream;
    int FFileHandle = -1; // descriptor of a file-backed store, else -1
    int64_t FBase = 0;    // where the store starts in that file
    std::string FFileName;
    int FAllocateError = 0;
    std::vector<TView> FViews; // in the order taken
};

// Name becomes Dir + Prefix + "-" + eight upper-case hex digits + ".tmp" for
// a number drawn below 0x7FFFFFFF, drawing again while a file of that name
// exists. Dir is used as given and must end with '/'. The name is only a
// proposal: whoever creates the file must still create it exclusively.
void MakeTempFileName(const std::string& Prefix, const std::string& Dir, std::string& Name);
// Restarts the sequence of drawn numbers (tests make the names predictable).
void SeedTempFileNames(uint32_t Seed);

// Total (or, with Available, currently available) physical memory in bytes,
// no more than the control group's memory limit; 0 when it cannot be read.
int64_t PhysicalMemorySize(bool Available);
