#pragma once

// What the JPEG 2000 tests share: raw planes for opj_compress, OpenJPEG's
// own decode (opj_decompress) read back as planes, and our reader and
// writer run on memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "codecs/jpeg2000/iej2000.h"
#include "codecs/jpeg2000/jpeg2000_isolated.h"
#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "tests/peer_tools.h"

namespace j2ktest {

// While it lives, the reader's decodes get Budget.
class Budget {
public:
    explicit Budget(const TJpeg2000PlaneBudget& B) : FSaved(Jpeg2000PlaneBudget()) { SetJpeg2000PlaneBudget(B); }
    ~Budget() { SetJpeg2000PlaneBudget(FSaved); }
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;

private:
    TJpeg2000PlaneBudget FSaved;
};

using peer::Bytes;

// One component: its sampling step and its samples (W x H of its own size).
struct Plane {
    int32_t Dx = 1, Dy = 1;
    int32_t Width = 0, Height = 0;
    std::vector<int32_t> Samples;
};

// opj_compress's raw input: the planes one after the other, samples of up
// to 8 bits as bytes, wider ones as big-endian 16-bit words.
inline Bytes RawFile(const std::vector<Plane>& Planes, int32_t Bits)
{
    Bytes Out;
    for (const Plane& P : Planes)
        for (int32_t V : P.Samples) {
            if (Bits > 8)
                Out.push_back(uint8_t(uint32_t(V) >> 8));
            Out.push_back(uint8_t(V));
        }
    return Out;
}

// A plane of W x H samples from F(x, y) kept to Bits.
template <class F>
Plane MakePlane(int32_t W, int32_t H, int32_t Bits, F Value, int32_t Dx = 1, int32_t Dy = 1)
{
    Plane P;
    P.Dx = Dx;
    P.Dy = Dy;
    P.Width = W;
    P.Height = H;
    const int32_t Mask = (1 << Bits) - 1;
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            P.Samples.push_back(Value(X, Y) & Mask);
    return P;
}

// opj_decompress's raw output read back: the planes whose sizes Sizes
// gives. Its samples of more than 8 bits are little-endian words (its raw
// input is big-endian); Signed takes the two's complement.
inline std::vector<Plane> ReadRawPlanes(const Bytes& Data, const std::vector<Plane>& Sizes, int32_t Bits,
                                        bool Signed = false)
{
    std::vector<Plane> Out;
    size_t At = 0;
    const int32_t Width = Bits > 8 ? 2 : 1;
    for (const Plane& S : Sizes) {
        Plane P = S;
        P.Samples.clear();
        for (int64_t I = 0; I < int64_t(S.Width) * S.Height; ++I) {
            if (At + Width > Data.size())
                return {};
            int32_t V = Width == 2 ? (Data[At + 1] << 8 | Data[At]) : Data[At];
            if (Signed && V >= (1 << (Bits - 1)))
                V -= 1 << Bits;
            P.Samples.push_back(V);
            At += Width;
        }
        Out.push_back(P);
    }
    return Out;
}

struct DecodeResult {
    TIEBitmap Bitmap;
    bool Aborting = false;
    int32_t Width = 0, Height = 0, BitsPerSample = 0, SamplesPerPixel = 0;
};

// Our reader on Data, from offset Lead of a stream that holds Lead junk
// bytes first (the reader works from the stream's position); MinFileSize,
// unless negative, the bitmap's (0: its pixels in a temporary file).
inline void Decode(const Bytes& Data, DecodeResult& R, bool ParamsOnly = false, size_t Lead = 0,
                   int64_t MinFileSize = -1)
{
    if (MinFileSize >= 0)
        R.Bitmap.MinFileSize = MinFileSize;
    Bytes Buffer(Lead, 0x5A);
    Buffer.insert(Buffer.end(), Data.begin(), Data.end());
    TIEMemStream Stream(Buffer.data(), int64_t(Buffer.size()));
    Stream.SetPosition(int64_t(Lead));
    TIOParamsVals Params(nullptr);
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    Jpeg2000DecodeStream(&Stream, &R.Bitmap, Params, Progress, ParamsOnly);
    R.Width = Params.Width;
    R.Height = Params.Height;
    R.BitsPerSample = Params.BitsPerSample;
    R.SamplesPerPixel = Params.SamplesPerPixel;
}

// A read through the reader with its pixels kept in memory; TooLarge: refused
// as needing more memory than a decode may use (the program's reason).
struct TBoundedRead {
    TIEBitmap Bitmap;
    bool Aborting = false;
    bool TooLarge = false;
};

inline void ReadBounded(const Bytes& File, TBoundedRead& R)
{
    R.Bitmap.MinFileSize = IEMaxBitmapBytes;
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TIOParamsVals Params(nullptr);
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    try {
        Jpeg2000DecodeStream(&Stream, &R.Bitmap, Params, Progress, false);
    } catch (const EDecodeBeyondMemory&) {
        R.TooLarge = true;
    }
}

// The sample as a bitmap holds it: a wider one's top eight bits, a
// narrower one stretched so that its largest value is 255.
inline uint8_t As8(int32_t V, int32_t Bits, bool Signed)
{
    if (Signed)
        V += 1 << (Bits - 1);
    V = std::clamp(V, 0, (1 << Bits) - 1);
    return uint8_t(Bits >= 8 ? V >> (Bits - 8) : V * 255 / ((1 << Bits) - 1));
}

}  // namespace j2ktest
