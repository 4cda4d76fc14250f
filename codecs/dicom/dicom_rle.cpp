// DICOM run-length frames: a header of the segment count and fifteen
// segment offsets, then one PackBits segment per byte of each sample
// (most significant byte first, sample after sample).

#include <algorithm>
#include <cstring>

#include "codecs/dicom/dicom_internal.h"
#include "codecs/dicom/iedicom.h"

int64_t PackBitsDecode(TIEBoundedBytes& Input, uint8_t* Out, int64_t Count)
{
    int64_t Produced = 0;
    uint8_t Control = 0;
    while (Produced < Count && Input.Take(Control)) {
        const int32_t C = int8_t(Control);
        if (C >= 0) {
            const int64_t Length = std::min<int64_t>(C + 1, Input.Remaining());
            const uint8_t* Bytes = Input.TakeBlock(Length);
            const int64_t Kept = std::min(Length, Count - Produced);
            std::memcpy(Out + Produced, Bytes, size_t(Kept));
            Produced += Kept;
        } else if (C != -128) {
            uint8_t Value = 0;
            if (!Input.Take(Value))
                break;
            const int64_t Kept = std::min<int64_t>(1 - C, Count - Produced);
            std::memset(Out + Produced, Value, size_t(Kept));
            Produced += Kept;
        }
    }
    return Produced;
}

namespace dicom {

namespace {

constexpr int64_t RleHeaderBytes = 64;
constexpr int32_t RleMaxSegments = 15;
// Two bytes of PackBits give at most 128 bytes.
constexpr int64_t RleMostExpansion = 64;

uint32_t Le32(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

}  // namespace

bool RleToNative(const uint8_t* Data, int64_t Size, const TImage& Image, std::vector<uint8_t>& Native,
                 TSampleLayout& Layout, bool& Short)
{
    Short = false;
    const int32_t BytesPerSample = Image.BitsAllocated / 8;
    if (Size < RleHeaderBytes || (BytesPerSample != 1 && BytesPerSample != 2 && BytesPerSample != 4) ||
        Image.BitsAllocated % 8 != 0 || Image.Columns < 1 || Image.Rows < 1)
        return false;
    const int32_t Samples = Image.SamplesPerPixel;
    const int64_t Segments = int64_t(Le32(Data));
    if (Segments != int64_t(Samples) * BytesPerSample || Segments > RleMaxSegments)
        return false;
    const int64_t Pixels = int64_t(Image.Columns) * Image.Rows;
    // A picture far larger than its data could ever give is a hostile
    // header, not a short frame.
    if (Pixels > (Size - RleHeaderBytes) * RleMostExpansion + RleMostExpansion)
        return false;
    Layout.Columns = Image.Columns;
    Layout.Rows = Image.Rows;
    Layout.Samples = Samples;
    Layout.BitsAllocated = Image.BitsAllocated;
    Layout.LittleEndian = true;
    Layout.Planar = 0;
    Native.assign(size_t(Pixels * Samples * BytesPerSample), 0);
    std::vector<uint8_t> Plane(static_cast<size_t>(Pixels));
    for (int64_t S = 0; S < Segments; ++S) {
        const int64_t Begin = Le32(Data + 4 + S * 4);
        int64_t End = S + 1 < Segments ? int64_t(Le32(Data + 8 + S * 4)) : Size;
        if (Begin < RleHeaderBytes || Begin > Size)
            return false;
        End = std::clamp(End, Begin, Size);
        TIEBoundedBytes Input(Data + Begin, End - Begin);
        std::fill(Plane.begin(), Plane.end(), 0);
        if (PackBitsDecode(Input, Plane.data(), Pixels) < Pixels)
            Short = true;
        // Segment S is byte Byte (0 the most significant) of sample Sample.
        const int64_t Sample = S / BytesPerSample, Byte = S % BytesPerSample;
        const int64_t Stride = int64_t(Samples) * BytesPerSample;
        uint8_t* Out = Native.data() + Sample * BytesPerSample + (BytesPerSample - 1 - Byte);
        for (int64_t P = 0; P < Pixels; ++P)
            Out[P * Stride] = Plane[size_t(P)];
    }
    return true;
}

}  // namespace dicom
