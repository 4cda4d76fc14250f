#pragma once

// The decoding program's own process: bound to its parent, its memory
// bounded, its two files (the bytes to decode, the result) mapped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>

#include "codecs/common/isolated_decode.h"

// Dies with the parent (SIGKILL): true when Parent is still the parent
// once that is set up, false when it went before.
bool BindToParent(pid_t Parent);

// A program started ahead of need, before it waits: the heap a decode
// writes and the code it runs made present now, while nothing waits on
// this program, instead of a page fault at a time during the job.
void PrepareForJob();

// A program started ahead of need: waits at the socket for its job, puts
// the two files that come with it at their agreed descriptors (the socket
// closed) and gives the job's words. False on anything but one whole job.
bool AwaitJob(std::vector<std::string>& Words);

// Bounds what the program's allocations may still grow by to Bytes (its
// data segment from now on; a sanitizer's bookkeeping gets more room).
void LimitMemory(int64_t Bytes);

// A module of the program: beside it (the build tree), else where the
// installation puts the program's modules. Empty when neither has it.
std::string DecodeModulePath(const std::string& Name);

// The input file's bytes: read into the heap when that was prepared and
// holds them, else mapped for reading; nullptr (and Size 0) when empty or
// neither worked.
const uint8_t* MapInput(size_t& Size);

// The result file: the head the parent made, grown on demand.
class TResultFile final : public TDecodeOutput {
public:
    TResultFile();
    ~TResultFile() override;
    bool Valid() const { return FMap != nullptr; }
    TDecodeHead& Head() override { return *reinterpret_cast<TDecodeHead*>(FMap); }
    uint8_t* Reserve(size_t Bytes) override;

private:
    uint8_t* FMap = nullptr;
    size_t FBytes = 0;
};
