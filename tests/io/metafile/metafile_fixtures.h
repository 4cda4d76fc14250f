#pragma once

// Small WMF and EMF files written record by record, for the metafile tests
// and the fuzz seeds' shapes: a placeable or bare WMF, an EMF with a frame.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace metafile_fixture {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& B, int32_t V)
{
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}

inline void Put32(Bytes& B, int64_t V)
{
    for (int i = 0; i < 4; ++i)
        B.push_back(uint8_t(V >> (8 * i)));
}

// A COLORREF from red, green, blue.
inline uint32_t Rgb(uint8_t R, uint8_t G, uint8_t B)
{
    return uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16;
}

// WMF records in logical units; objects are numbered in the order made.
class TWmf {
public:
    TWmf& Record(uint16_t Function, std::initializer_list<int32_t> Words)
    {
        FLargest = std::max(FLargest, int64_t(3 + Words.size()));
        Put32(FRecords, int64_t(3 + Words.size()));
        Put16(FRecords, Function);
        for (int32_t W : Words)
            Put16(FRecords, W);
        return *this;
    }
    // A record whose words are followed by the bytes of Tail (a DIB, a
    // string), padded to a whole word.
    TWmf& Raw(uint16_t Function, std::initializer_list<int32_t> Words, const Bytes& Tail)
    {
        const int64_t Size = int64_t(3 + Words.size() + (Tail.size() + 1) / 2);
        FLargest = std::max(FLargest, Size);
        Put32(FRecords, Size);
        Put16(FRecords, Function);
        for (int32_t W : Words)
            Put16(FRecords, W);
        FRecords.insert(FRecords.end(), Tail.begin(), Tail.end());
        if (Tail.size() % 2 != 0)
            FRecords.push_back(0);
        return *this;
    }
    // The number the next object made takes (none is deleted).
    int32_t NextObject() { return FObjects++; }
    TWmf& MapMode(int32_t Mode) { return Record(0x0103, {Mode}); }
    TWmf& Window(int32_t X, int32_t Y, int32_t W, int32_t H)
    {
        Record(0x020B, {Y, X});
        return Record(0x020C, {H, W});
    }
    TWmf& Viewport(int32_t X, int32_t Y, int32_t W, int32_t H)
    {
        Record(0x020D, {Y, X});
        return Record(0x020E, {H, W});
    }
    // A solid brush and no outline, selected.
    TWmf& Brush(uint32_t Color)
    {
        Record(0x02FC, {0, int32_t(Color & 0xFFFF), int32_t(Color >> 16), 0});
        Record(0x012D, {FObjects++});
        Record(0x02FA, {5, 0, 0, 0, 0});
        return Record(0x012D, {FObjects++});
    }
    TWmf& Rectangle(int32_t L, int32_t T, int32_t R, int32_t B) { return Record(0x041B, {B, R, T, L}); }
    TWmf& Ellipse(int32_t L, int32_t T, int32_t R, int32_t B) { return Record(0x0418, {B, R, T, L}); }
    TWmf& Polygon(std::initializer_list<std::pair<int32_t, int32_t>> Points)
    {
        FLargest = std::max(FLargest, int64_t(4 + 2 * Points.size()));
        Put32(FRecords, int64_t(4 + 2 * Points.size()));
        Put16(FRecords, 0x0324);
        Put16(FRecords, int32_t(Points.size()));
        for (auto [X, Y] : Points) {
            Put16(FRecords, X);
            Put16(FRecords, Y);
        }
        return *this;
    }
    // The file; with Inch above 0 behind a placeable header of that box.
    Bytes File(int32_t Inch = 0, int32_t BoxW = 0, int32_t BoxH = 0) const { return Placed(Inch, 0, 0, BoxW, BoxH); }
    // The file behind a placeable header of the box Left, Top, Right,
    // Bottom at Inch units per inch (none when Inch is 0).
    Bytes Placed(int32_t Inch, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) const
    {
        Bytes Records = FRecords;
        Put32(Records, 3);
        Put16(Records, 0);
        Bytes F;
        if (Inch > 0) {
            Bytes P;
            Put32(P, 0x9AC6CDD7);
            Put16(P, 0);
            Put16(P, Left);
            Put16(P, Top);
            Put16(P, Right);
            Put16(P, Bottom);
            Put16(P, Inch);
            Put32(P, 0);
            uint16_t Sum = 0;
            for (size_t i = 0; i < P.size(); i += 2)
                Sum ^= uint16_t(P[i] | P[i + 1] << 8);
            Put16(P, Sum);
            F = P;
        }
        Put16(F, 1);
        Put16(F, 9);
        Put16(F, 0x300);
        Put32(F, int64_t(9 + Records.size() / 2));
        Put16(F, FObjects);
        Put32(F, std::max<int64_t>(16, FLargest));
        Put16(F, 0);
        F.insert(F.end(), Records.begin(), Records.end());
        return F;
    }

private:
    Bytes FRecords;
    int32_t FObjects = 0;
    int64_t FLargest = 0;  // the largest record, in words
};

// EMF records in device pixels of a 96-per-inch reference (or as many per
// inch as File is told).
class TEmf {
public:
    TEmf& Record(uint32_t Type, std::initializer_list<int64_t> Values)
    {
        Put32(FRecords, Type);
        Put32(FRecords, int64_t(8 + 4 * Values.size()));
        for (int64_t V : Values)
            Put32(FRecords, V);
        ++FCount;
        return *this;
    }
    // A record whose body is given as bytes (a multiple of four long).
    TEmf& Raw(uint32_t Type, const Bytes& Body)
    {
        Put32(FRecords, Type);
        Put32(FRecords, int64_t(8 + Body.size()));
        FRecords.insert(FRecords.end(), Body.begin(), Body.end());
        ++FCount;
        return *this;
    }
    // A new object number, for a record that makes an object.
    int32_t NextObject() { return ++FObjects; }
    TEmf& Brush(uint32_t Color)
    {
        Record(37, {int64_t(0x80000008)});  // the stock null pen
        Record(39, {++FObjects, 0, Color, 0});
        return Record(37, {FObjects});
    }
    TEmf& Rectangle(int32_t L, int32_t T, int32_t R, int32_t B) { return Record(43, {L, T, R, B}); }
    TEmf& Ellipse(int32_t L, int32_t T, int32_t R, int32_t B) { return Record(42, {L, T, R, B}); }
    TEmf& Polygon(std::initializer_list<std::pair<int32_t, int32_t>> Points)
    {
        const size_t Start = FRecords.size();
        Put32(FRecords, 86);
        Put32(FRecords, int64_t(8 + 20 + 4 * Points.size()));
        for (int i = 0; i < 4; ++i)
            Put32(FRecords, 0);
        Put32(FRecords, int64_t(Points.size()));
        for (auto [X, Y] : Points) {
            Put16(FRecords, X);
            Put16(FRecords, Y);
        }
        (void)Start;
        ++FCount;
        return *this;
    }
    // The file of a W x H pixel picture, of PerInch pixels an inch. Its
    // frame (hundredths of a millimetre) lies on exactly W x H pixels of
    // the reference device, which is 100 times the picture, as the
    // platform's player lays a frame (from its near edges to its far
    // ones), so that the frame's place is the bounds'; the device's
    // micrometres keep PerInch for the fixed map modes.
    Bytes File(int32_t W, int32_t H, int32_t PerInch = 96) const
    {
        Bytes Records = FRecords;
        Put32(Records, 14);
        Put32(Records, 20);
        Put32(Records, 0);
        Put32(Records, 16);
        Put32(Records, 20);
        const int64_t FrameW = int64_t(W) * 2540 / PerInch, FrameH = int64_t(H) * 2540 / PerInch;
        const int64_t DevW = int64_t(W) * 100, DevH = int64_t(H) * 100;
        Bytes F;
        Put32(F, 1);
        Put32(F, 108);
        for (int64_t V : {int64_t(0), int64_t(0), int64_t(W - 1), int64_t(H - 1)})
            Put32(F, V);
        for (int64_t V : {int64_t(0), int64_t(0), FrameW, FrameH})
            Put32(F, V);
        Put32(F, 0x464D4520);
        Put32(F, 0x10000);
        Put32(F, int64_t(108 + Records.size()));
        Put32(F, FCount + 2);
        Put16(F, FObjects + 1);
        Put16(F, 0);
        Put32(F, 0);
        Put32(F, 0);
        Put32(F, 0);
        Put32(F, DevW);
        Put32(F, DevH);
        Put32(F, FrameW);
        Put32(F, FrameH);
        Put32(F, 0);
        Put32(F, 0);
        Put32(F, 0);
        Put32(F, (DevW * 25400 + PerInch / 2) / PerInch);
        Put32(F, (DevH * 25400 + PerInch / 2) / PerInch);
        F.insert(F.end(), Records.begin(), Records.end());
        return F;
    }

private:
    Bytes FRecords;
    int32_t FObjects = 0;
    int32_t FCount = 0;
};

}  // namespace metafile_fixture
