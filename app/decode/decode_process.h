#pragma once

// The decoding program's own process: bound to its parent, its memory
// bounded, its two files (the bytes to decode, the result) mapped, and, as
// a resident, its jobs taken one after another from its socket.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>

#include "codecs/common/isolated_decode.h"

// Dies with the parent (SIGKILL): true when Parent is still the parent
// once that is set up, false when it went before.
bool BindToParent(pid_t Parent);

// A resident, before its first job: the heap a decode writes and the code
// it runs made present now, while nothing waits on this program, instead
// of a page fault at a time during the job; and the heap set to keep what
// a job frees for the next.
void PrepareForJob();

// A resident's socket, moved from the input's descriptor to one of its
// own; -1 when it could not be.
int KeepSocket();

// A resident: waits at Socket for its next job, puts the two files that
// come with it at their agreed descriptors and gives the job's words.
// What the heap kept of the jobs before goes back first when it is much,
// else when no job comes for a while.
// False on anything but one whole job (the parent closed the socket).
bool AwaitJob(int Socket, std::vector<std::string>& Words);

// A resident after a finished job: its two files closed. True when it
// serves another: it has not served too many (Served so far) and its heap
// has not grown too far (what a library leaks is bounded by both).
bool EndJob(int Served);

// Bounds what the program's allocations may still grow by to Bytes (its
// data segment from now on; a sanitizer's bookkeeping gets more room).
// Only the soft limit: a resident's next job sets its own.
void LimitMemory(int64_t Bytes);

// A module of the program: beside it (the build tree), else where the
// installation puts the program's modules. Empty when neither has it.
std::string DecodeModulePath(const std::string& Name);

// The input file's bytes for one job. AreaBytes 0: the whole file, read
// into the heap when that was prepared and holds them, else mapped for
// reading, freed at the end of the job. Otherwise the file is a resident's
// input area and the job's bytes its first AreaBytes: mapped for reading,
// the mapping kept while the same area comes with the next jobs. Data
// nullptr (and Size 0) when empty or none of it worked.
class TInputBytes {
public:
    explicit TInputBytes(size_t AreaBytes);
    ~TInputBytes();
    TInputBytes(const TInputBytes&) = delete;
    TInputBytes& operator=(const TInputBytes&) = delete;
    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }
    // The bytes are the input file mapped, not a copy of the program's.
    bool Shared() const;
    // The system refused the memory for the bytes (ENOMEM): the program's
    // want, not the file's.
    bool Refused() const { return FRefused; }

private:
    uint8_t* FData = nullptr;
    size_t FSize = 0;
    bool FMapped = false;
    bool FRefused = false;
};

// The result file: the head the parent made, grown on demand.
class TResultFile final : public TDecodeOutput {
public:
    TResultFile();
    ~TResultFile() override;
    bool Valid() const { return FMap != nullptr; }
    TDecodeHead& Head() override { return *reinterpret_cast<TDecodeHead*>(FMap); }
    uint8_t* Reserve(size_t Bytes, bool Whole = false) override;
    bool InBands() override { return Head().InBands == 1; }
    bool Resize(size_t Bytes) override;
    bool Write(size_t Offset, const void* Data, size_t Bytes) override;
    bool Read(size_t Offset, void* Data, size_t Bytes) override;
    void ReadInput(void* To, const uint8_t* From, size_t Bytes) override;
    void DropInput(const uint8_t* From, size_t Bytes) override;
    void MemoryRefused(size_t Bytes) override;
    // The system refused the job memory outside its own limit (a mapping
    // of a shared file): told in the head as for MemoryRefused.
    void SystemRefusedMemory();
    // A part of this program the job needs is not installed (a module or
    // its libraries): told in the head as ELIBACC, the program's fault.
    void ProgramIncomplete();
    // The machine's memory figures read from the proc tree under Root
    // (commit_room.h) rather than the real one: a test's tree.
    void ReadSystemFrom(const char* Root) { FSystemRoot = Root; }
    // The job's input is the shared input file mapped at Data.
    void ShareInput(const uint8_t* Data, size_t Size)
    {
        FInput = Data;
        FInputBytes = Size;
    }

private:
    // Whether the Bytes at From lie within the shared input.
    bool InInput(const uint8_t* From, size_t Bytes) const
    {
        return FInput != nullptr && From >= FInput && Bytes <= FInputBytes &&
               size_t(From - FInput) <= FInputBytes - Bytes;
    }

    uint8_t* FMap = nullptr;
    size_t FBytes = 0;
    const uint8_t* FInput = nullptr;
    size_t FInputBytes = 0;
    const char* FSystemRoot = "";
};
