#pragma once

// Deflate data in memory inflated a piece at a time, for the readers whose
// blocks (a TIFF strip) may describe far more than they take: the block's
// whole output is never held.

#include <cstdint>
#include <memory>

class TIERowInflater {
public:
    // Data stays the caller's and must outlive the inflater.
    TIERowInflater(const uint8_t* Data, int64_t Size);
    ~TIERowInflater();
    TIERowInflater(const TIERowInflater&) = delete;
    TIERowInflater& operator=(const TIERowInflater&) = delete;

    // The next Count bytes of the output into Out; the count that came.
    // Fewer when the data end (cut short, or the stream ended) or break
    // zlib's rules (Broken() then), after which nothing more comes. Memory
    // zlib cannot have is no fault of the data: it raises EOutOfMemory,
    // here and in the constructor.
    int64_t Next(uint8_t* Out, int64_t Count);
    bool Broken() const { return FBroken; }

private:
    struct TState;
    std::unique_ptr<TState> FState;
    const uint8_t* FData;
    int64_t FLeft;
    bool FDone = false;
    bool FBroken = false;
};
