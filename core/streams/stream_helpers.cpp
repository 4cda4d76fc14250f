/*
 * Moves bytes between streams in bounded pieces, stores strings behind a four-byte length, and
 * turns write failures into a flag. The copy and string helpers rely on ReadBuffer and WriteBuffer
 * to raise on short transfers, so their loops need no checks of their own.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/streams/iestreams.h"
#include "platform/system/exceptions.h"

namespace {

constexpr int64_t CopyBufferLimit = 0x2FFFF;
// Strings are read in chunks of this size, so a corrupt length cannot make
// us allocate more than the stream really holds (plus one chunk).
constexpr int64_t StringChunk = 1 << 20;

}  // namespace

int64_t CopyStreamRange(TStream* Dest, TStream* Source, int64_t Count)
{
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->GetSize();
    }
    // Negative counts, and positions beyond the source's end, come out as 0 here.
    if (dynamic_cast<TIEZStreamBase*>(Source) == nullptr)
        Count = std::max<int64_t>(0, std::min(Count, Source->GetSize() - Source->GetPosition()));
    if (Count <= 0)
        return 0;
    // A copy of 400000 bytes runs in passes of 196607, 196607 and 6786.
    std::vector<uint8_t> Buffer(static_cast<size_t>(std::min(Count, CopyBufferLimit)));
    for (int64_t Left = Count; Left > 0;) {
        const int64_t N = std::min<int64_t>(Left, static_cast<int64_t>(Buffer.size()));
        Source->ReadBuffer(Buffer.data(), N);
        Dest->WriteBuffer(Buffer.data(), N);
        Left -= N;
    }
    return Count;
}

void WriteStringToStream(TStream* Stream, const std::string& S)
{
    if (S.size() > static_cast<size_t>(INT32_MAX))
        throw EWriteError();
    const uint32_t Length = static_cast<uint32_t>(S.size());
    // Shifting makes the byte order independent of the host: length 258 is stored as 2, 1, 0, 0.
    const uint8_t Prefix[4] = {uint8_t(Length), uint8_t(Length >> 8), uint8_t(Length >> 16), uint8_t(Length >> 24)};
    Stream->WriteBuffer(Prefix, 4);
    Stream->WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

void ReadStringFromStream(TStream* Stream, std::string& S)
{
    uint8_t Prefix[4];
    Stream->ReadBuffer(Prefix, 4);
    const int32_t Length = static_cast<int32_t>(uint32_t(Prefix[0]) | uint32_t(Prefix[1]) << 8 |
                                                uint32_t(Prefix[2]) << 16 | uint32_t(Prefix[3]) << 24);
    if (Length < 0)
        throw EReadError();
    // Filled locally and moved out at the end, so S keeps its old value if a read raises.
    std::string Result;
    while (static_cast<int64_t>(Result.size()) < Length) {
        const size_t Done = Result.size();
        const int64_t N = std::min<int64_t>(Length - static_cast<int64_t>(Done), StringChunk);
        Result.resize(Done + static_cast<size_t>(N));
        Stream->ReadBuffer(Result.data() + Done, N);
    }
    S = std::move(Result);
}

void StreamWriteFlagged(TStream* Stream, bool& Failed, const void* Data, int64_t Count)
{
    try {
        // Write is used instead of WriteBuffer because it reports a short write by its return
        // value.
        if (Stream->Write(Data, Count) < Count)
            Failed = true;
    } catch (...) {
        // A writer learns of a failed write through its abort flag only.
        Failed = true;
    }
}
