#pragma once

// Small reads at offsets from where a stream stood, which it stands at
// again once the reader goes: how the code-stream checks read a file
// before the library sees any of it.

#include <cstdint>

#include "core/util/untrusted_input.h"
#include "platform/system/streams.h"

class TJ2kStreamAt {
public:
    explicit TJ2kStreamAt(TStream* Stream) : FStream(Stream), FBase(Stream->GetPosition()) {}
    ~TJ2kStreamAt()
    {
        try {
            FStream->SetPosition(FBase);
        } catch (...) {
        }
    }
    TJ2kStreamAt(const TJ2kStreamAt&) = delete;
    TJ2kStreamAt& operator=(const TJ2kStreamAt&) = delete;

    // Count bytes at Offset from the stream's first position; false when
    // they are not all there.
    bool Read(int64_t Offset, void* To, int64_t Count)
    {
        try {
            FStream->SetPosition(FBase + Offset);
        } catch (...) {
            return false;
        }
        return IEReadChecked(FStream, To, Count);
    }

private:
    TStream* FStream;
    int64_t FBase;
};
