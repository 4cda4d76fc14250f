#pragma once

// Inputs for the compression tests, made here so that every case is small
// and repeatable.

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "platform/system/streams.h"

// Text-like bytes that compress but not to nothing: a repeating phrase with
// a counter mixed in.
inline std::vector<uint8_t> SampleBytes(size_t Size, uint32_t Seed = 1)
{
    std::vector<uint8_t> Bytes(Size);
    static const char Phrase[] = "the quick brown fox jumps over the lazy dog ";
    uint32_t State = Seed;
    for (size_t i = 0; i < Size; ++i) {
        State = State * 1103515245u + 12345u;
        Bytes[i] = (State >> 28) == 0 ? uint8_t(State >> 16) : uint8_t(Phrase[i % (sizeof Phrase - 1)]);
    }
    return Bytes;
}

// zlib's own one-shot compression, as a reference producer.
inline std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& Data, int Level = Z_DEFAULT_COMPRESSION)
{
    uLongf Size = compressBound(uLong(Data.size()));
    std::vector<uint8_t> Out(Size);
    if (compress2(Out.data(), &Size, Data.data(), uLong(Data.size()), Level) != Z_OK)
        return {};
    Out.resize(Size);
    return Out;
}

inline std::vector<uint8_t> StreamBytes(TMemoryStream& Stream)
{
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    return std::vector<uint8_t>(P, P + Stream.GetSize());
}
