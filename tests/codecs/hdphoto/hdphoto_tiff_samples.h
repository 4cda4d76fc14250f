#pragma once

// Uncompressed TIFF pictures as JxrEncApp takes and JxrDecApp gives them:
// written from samples the test makes (one strip, little-endian), and read
// back, every strip, whatever the sample kind: the tools' one way of moving
// pixels of any of the format's layouts, fixed-point, half and float included.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/peer_tools.h"

namespace hdptest {

enum class TiffSampleKind : uint16_t { Unsigned = 1, Signed = 2, Float = 3 };

struct TiffPicture {
    int32_t Width = 0, Height = 0;
    int32_t Samples = 0;  // per pixel
    int32_t Bits = 0;     // per sample
    TiffSampleKind Kind = TiffSampleKind::Unsigned;
    uint16_t Photometric = 2;  // 1 grey, 2 RGB, 5 inks
    bool Alpha = false;        // the last sample is (unassociated) alpha
    peer::Bytes Data;          // rows of pixels, samples little-endian

    // Sample C of pixel (X, Y) as a number (a float's or half's value, an
    // integer's as it stands).
    double Sample(int32_t X, int32_t Y, int32_t C) const
    {
        const size_t I = (size_t(Y) * size_t(Width) + size_t(X)) * size_t(Samples) + size_t(C);
        const uint8_t* P = Data.data() + I * size_t(Bits / 8);
        uint32_t U = 0;
        for (int32_t B = Bits / 8 - 1; B >= 0; --B)
            U = U << 8 | P[B];
        if (Kind == TiffSampleKind::Float) {
            if (Bits == 32) {
                float F;
                std::memcpy(&F, &U, 4);
                return F;
            }
            const int E = int(U >> 10 & 0x1F), M = int(U & 0x3FF);
            const double V = E == 0 ? std::ldexp(M, -24) : std::ldexp(M | 0x400, E - 25);
            return (U & 0x8000) != 0 ? -V : V;
        }
        if (Kind == TiffSampleKind::Signed)
            return Bits == 16 ? double(int16_t(U)) : double(int32_t(U));
        return U;
    }
};

inline void TiffPutLe(peer::Bytes& B, uint64_t V, int N)
{
    for (int I = 0; I < N; ++I)
        B.push_back(uint8_t(V >> (8 * I)));
}

inline peer::Bytes WriteTiff(const TiffPicture& P)
{
    peer::Bytes F = {'I', 'I', 42, 0};
    struct Entry {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    const uint32_t PerSample = uint32_t(P.Samples);
    // The per-sample arrays and the pixels follow the header; the
    // directory comes last.
    const uint32_t BitsAt = 8, FormatsAt = BitsAt + 2 * PerSample, DataAt = FormatsAt + 2 * PerSample;
    const uint32_t DirectoryAt = DataAt + uint32_t(P.Data.size());
    TiffPutLe(F, DirectoryAt, 4);
    for (uint32_t I = 0; I < PerSample; ++I)
        TiffPutLe(F, uint32_t(P.Bits), 2);
    for (uint32_t I = 0; I < PerSample; ++I)
        TiffPutLe(F, uint16_t(P.Kind), 2);
    F.insert(F.end(), P.Data.begin(), P.Data.end());
    std::vector<Entry> E = {
        {256, 4, 1, uint32_t(P.Width)},
        {257, 4, 1, uint32_t(P.Height)},
        {258, 3, PerSample, PerSample > 2 ? BitsAt : uint32_t(P.Bits) | (PerSample == 2 ? uint32_t(P.Bits) << 16 : 0)},
        {259, 3, 1, 1},
        {262, 3, 1, P.Photometric},
        {273, 4, 1, DataAt},
        {277, 3, 1, PerSample},
        {278, 4, 1, uint32_t(P.Height)},
        {279, 4, 1, uint32_t(P.Data.size())},
        {284, 3, 1, 1},
    };
    if (P.Alpha)
        E.push_back({338, 3, 1, 2});
    E.push_back({339, 3, PerSample,
                 PerSample > 2 ? FormatsAt : uint32_t(P.Kind) | (PerSample == 2 ? uint32_t(P.Kind) << 16 : 0)});
    TiffPutLe(F, E.size(), 2);
    for (const Entry& X : E) {
        TiffPutLe(F, X.Tag, 2);
        TiffPutLe(F, X.Type, 2);
        TiffPutLe(F, X.Count, 4);
        TiffPutLe(F, X.Value, 4);
    }
    TiffPutLe(F, 0, 4);
    return F;
}

// The TIFF JxrDecApp writes: uncompressed, chunky, strips in order.
inline bool ReadTiff(const peer::Bytes& F, TiffPicture& P)
{
    auto Le = [&](size_t At, int N) {
        uint32_t V = 0;
        for (int I = N - 1; I >= 0; --I)
            V = V << 8 | (At + size_t(I) < F.size() ? F[At + size_t(I)] : 0);
        return V;
    };
    if (F.size() < 8 || F[0] != 'I' || F[1] != 'I')
        return false;
    const size_t Directory = Le(4, 4);
    const uint32_t Count = Le(Directory, 2);
    std::vector<uint32_t> Offsets, Lengths;
    auto Values = [&](size_t Entry, std::vector<uint32_t>& Out) {
        const uint32_t Type = Le(Entry + 2, 2), N = Le(Entry + 4, 4);
        const int Size = Type == 3 ? 2 : 4;
        const size_t At = size_t(N) * size_t(Size) <= 4 ? Entry + 8 : Le(Entry + 8, 4);
        for (uint32_t I = 0; I < N; ++I)
            Out.push_back(Le(At + size_t(I) * size_t(Size), Size));
    };
    P.Kind = TiffSampleKind::Unsigned;
    for (uint32_t I = 0; I < Count; ++I) {
        const size_t Entry = Directory + 2 + size_t(I) * 12;
        std::vector<uint32_t> V;
        Values(Entry, V);
        switch (Le(Entry, 2)) {
        case 256: P.Width = int32_t(V[0]); break;
        case 257: P.Height = int32_t(V[0]); break;
        case 258: P.Bits = int32_t(V[0]); break;
        case 262: P.Photometric = uint16_t(V[0]); break;
        case 273: Offsets = V; break;
        case 277: P.Samples = int32_t(V[0]); break;
        case 279: Lengths = V; break;
        case 338: P.Alpha = true; break;
        case 339: P.Kind = TiffSampleKind(V[0]); break;
        default: break;
        }
    }
    P.Data.clear();
    for (size_t S = 0; S < Offsets.size() && S < Lengths.size(); ++S) {
        if (size_t(Offsets[S]) + Lengths[S] > F.size())
            return false;
        P.Data.insert(P.Data.end(), F.begin() + Offsets[S], F.begin() + Offsets[S] + Lengths[S]);
    }
    return P.Width > 0 && P.Height > 0 && P.Bits % 8 == 0 &&
           P.Data.size() >= size_t(P.Width) * size_t(P.Height) * size_t(P.Samples) * size_t(P.Bits / 8);
}

}  // namespace hdptest
