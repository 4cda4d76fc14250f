#pragma once

// Bytes of a stream read through a read-ahead buffer of their own, for
// readers that take their data a byte or a packet at a time. A stream that
// fails to read ends the data there, as a short file does; a failure of the
// program's own under it (memory run out) is raised, never a short file.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "platform/system/streams.h"

class TIEBufferedInput {
public:
    // With PutBackUnread, the stream is left just after the last byte taken
    // when the input goes, so that what follows a picture can be read from
    // there; otherwise it stays where the last read left it.
    explicit TIEBufferedInput(TStream* Stream, bool PutBackUnread = false)
        : FStream(Stream), FBuffer(8192), FPutBack(PutBackUnread)
    {
    }
    ~TIEBufferedInput()
    {
        if (FPutBack && FFill > FPos) {
            try {
                FStream->Seek(-int64_t(FFill - FPos), soFromCurrent);
            } catch (...) {
                // a stream that cannot seek back stays where it is
            }
        }
    }
    TIEBufferedInput(const TIEBufferedInput&) = delete;
    TIEBufferedInput& operator=(const TIEBufferedInput&) = delete;

    bool Next(uint8_t& Byte)
    {
        if (FPos == FFill && !Refill())
            return false;
        Byte = FBuffer[FPos++];
        return true;
    }
    // Gives back the byte Next just took.
    void Back() { --FPos; }

    // Up to Count bytes; the number delivered.
    int64_t Read(uint8_t* Dest, int64_t Count)
    {
        int64_t Done = 0;
        while (Done < Count) {
            if (FPos == FFill && !Refill())
                break;
            const int64_t N = std::min<int64_t>(Count - Done, int64_t(FFill - FPos));
            std::memcpy(Dest + Done, FBuffer.data() + FPos, size_t(N));
            FPos += size_t(N);
            Done += N;
        }
        return Done;
    }
    bool ReadAll(uint8_t* Dest, int64_t Count) { return Read(Dest, Count) == Count; }

    // The bytes delivered so far.
    int64_t Consumed() const { return FConsumed + int64_t(FPos); }

    // The bytes still to come (IEUnknownRemaining when the stream cannot
    // tell).
    int64_t Remaining()
    {
        const int64_t InStream = IEStreamRemaining(FStream);
        return InStream == IEUnknownRemaining ? InStream : InStream + int64_t(FFill - FPos);
    }

private:
    bool Refill()
    {
        if (FEnd)
            return false;
        int64_t Got = 0;
        try {
            Got = FStream->Read(FBuffer.data(), int64_t(FBuffer.size()));
        } catch (...) {
            RethrowProgramFailure();
            Got = 0;
        }
        FConsumed += int64_t(FFill);
        FPos = 0;
        FFill = Got > 0 ? size_t(Got) : 0;
        FEnd = FFill == 0;
        return FFill > 0;
    }

    TStream* FStream;
    std::vector<uint8_t> FBuffer;
    bool FPutBack;
    size_t FPos = 0;
    size_t FFill = 0;
    bool FEnd = false;
    int64_t FConsumed = 0;  // bytes of the buffers before this one
};
