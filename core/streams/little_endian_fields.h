#pragma once

// Little-endian fields of the library's own block formats (layers, vector
// objects): writes checked by WriteBuffer, reads that fail rather than run
// past the end of untrusted data.

#include <cstdint>
#include <cstring>

#include "core/util/untrusted_input.h"
#include "platform/system/streams.h"

namespace LittleEndian {

inline void PutI32(TStream& S, int32_t V)
{
    uint8_t B[4];
    for (int I = 0; I < 4; ++I)
        B[I] = uint8_t(uint32_t(V) >> (8 * I));
    S.WriteBuffer(B, 4);
}

inline void PutU8(TStream& S, uint8_t V)
{
    S.WriteBuffer(&V, 1);
}

inline void PutF64(TStream& S, double V)
{
    uint64_t U;
    std::memcpy(&U, &V, 8);
    uint8_t B[8];
    for (int I = 0; I < 8; ++I)
        B[I] = uint8_t(U >> (8 * I));
    S.WriteBuffer(B, 8);
}

// Checked input: each read fails (false) rather than run past the end.
struct TIn {
    TStream& S;
    bool U8(uint8_t& V) { return IEReadChecked(&S, &V, 1); }
    bool Bool(bool& V)
    {
        uint8_t B;
        if (!U8(B))
            return false;
        V = B != 0;
        return true;
    }
    bool I32(int32_t& V)
    {
        uint8_t B[4];
        if (!IEReadChecked(&S, B, 4))
            return false;
        V = int32_t(uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24);
        return true;
    }
    bool F64(double& V)
    {
        uint8_t B[8];
        if (!IEReadChecked(&S, B, 8))
            return false;
        uint64_t U = 0;
        for (int I = 0; I < 8; ++I)
            U |= uint64_t(B[I]) << (8 * I);
        std::memcpy(&V, &U, 8);
        return true;
    }
};

}  // namespace LittleEndian
