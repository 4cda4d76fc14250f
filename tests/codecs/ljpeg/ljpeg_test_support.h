#pragma once

// Lossless JPEG frames built by hand for the decoder's tests: markers and
// segments put together byte by byte, and entropy-coded data written bit by
// bit with its FF bytes stuffed.

#include <cstdint>
#include <string>
#include <vector>

namespace ljpegtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& B, uint32_t V)
{
    B.push_back(uint8_t(V >> 8));
    B.push_back(uint8_t(V));
}

inline void Append(Bytes& B, const Bytes& More) { B.insert(B.end(), More.begin(), More.end()); }

// A marker segment: FF, the marker, the length (itself included), the body.
inline Bytes Segment(uint8_t Marker, const Bytes& Body)
{
    Bytes B{0xFF, Marker};
    Put16(B, uint32_t(Body.size() + 2));
    Append(B, Body);
    return B;
}

// The frame header body: precision, height, width, components with ids
// 1, 2, 3 and sampling factors 1 x 1.
inline Bytes FrameBody(int Precision, int Width, int Height, int Components)
{
    Bytes B{uint8_t(Precision)};
    Put16(B, uint32_t(Height));
    Put16(B, uint32_t(Width));
    B.push_back(uint8_t(Components));
    for (int C = 1; C <= Components; ++C)
        Append(B, Bytes{uint8_t(C), 0x11, 0});
    return B;
}

// One table of a Huffman segment: class 0, its id, the 16 counts, symbols.
inline Bytes TableBody(int Id, const std::vector<int>& Counts, const std::vector<int>& Symbols)
{
    Bytes B{uint8_t(Id)};
    for (int L = 0; L < 16; ++L)
        B.push_back(uint8_t(L < int(Counts.size()) ? Counts[size_t(L)] : 0));
    for (int S : Symbols)
        B.push_back(uint8_t(S));
    return B;
}

// The table the hand-built frames use: all 17 categories with 5-bit codes,
// category s coded as s, so that the bits can be read off the fixture.
inline Bytes FlatTable(int Id = 0)
{
    std::vector<int> Symbols;
    for (int S = 0; S <= 16; ++S)
        Symbols.push_back(S);
    return TableBody(Id, {0, 0, 0, 0, 17}, Symbols);
}

// The scan header body: components 1..N each with its table id, the
// predictor, 0, and the point transform.
inline Bytes ScanBody(const std::vector<int>& TableIds, int Predictor, int PointTransform = 0)
{
    Bytes B{uint8_t(TableIds.size())};
    for (size_t C = 0; C < TableIds.size(); ++C)
        Append(B, Bytes{uint8_t(C + 1), uint8_t(TableIds[C] << 4)});
    Append(B, Bytes{uint8_t(Predictor), 0, uint8_t(PointTransform)});
    return B;
}

// Entropy-coded data written most significant bit first, an FF byte
// followed by a stuffed 00, the last byte filled with 1 bits.
class BitWriter {
public:
    void Put(uint32_t Value, int Count)
    {
        for (int I = Count - 1; I >= 0; --I) {
            FByte = uint8_t((FByte << 1) | ((Value >> I) & 1));
            if (++FBits == 8)
                Emit();
        }
    }
    // A difference through the flat table: its category, then its bits.
    void Difference(int D)
    {
        int S = 0;
        while (S < 16 && (D < 0 ? -D : D) >= (1 << S))
            ++S;
        if (D == 32768)
            S = 16;
        Put(uint32_t(S), 5);
        if (S > 0 && S < 16)
            Put(uint32_t(D > 0 ? D : D + (1 << S) - 1), S);
    }
    // Pads the last byte with 1 bits and returns the data.
    Bytes Finish()
    {
        while (FBits != 0)
            Put(1, 1);
        return FOut;
    }
    // Ends a restart interval: pads, then the restart marker.
    void Restart(int Index)
    {
        while (FBits != 0)
            Put(1, 1);
        FOut.push_back(0xFF);
        FOut.push_back(uint8_t(0xD0 + (Index & 7)));
    }

private:
    void Emit()
    {
        FOut.push_back(FByte);
        if (FByte == 0xFF)
            FOut.push_back(0x00);
        FByte = 0;
        FBits = 0;
    }
    Bytes FOut;
    uint8_t FByte = 0;
    int FBits = 0;
};

// Start of image, the given segments, the coded data, end of image.
inline Bytes Frame(const std::vector<Bytes>& Segments, const Bytes& Data)
{
    Bytes B{0xFF, 0xD8};
    for (const Bytes& S : Segments)
        Append(B, S);
    Append(B, Data);
    Append(B, Bytes{0xFF, 0xD9});
    return B;
}

// The usual frame: one flat table (id 0) for every component.
inline Bytes SimpleFrame(int Precision, int Width, int Height, int Components, int Predictor, const Bytes& Data,
                         int Restart = 0)
{
    std::vector<Bytes> Segments{Segment(0xC3, FrameBody(Precision, Width, Height, Components)),
                                Segment(0xC4, FlatTable())};
    if (Restart > 0) {
        Bytes R;
        Put16(R, uint32_t(Restart));
        Segments.push_back(Segment(0xDD, R));
    }
    Segments.push_back(Segment(0xDA, ScanBody(std::vector<int>(size_t(Components), 0), Predictor)));
    return Frame(Segments, Data);
}

}  // namespace ljpegtest
