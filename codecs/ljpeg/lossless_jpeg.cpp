// The lossless JPEG decoder: the frame read into memory once, its markers
// walked, the stuffed bytes of the entropy-coded data removed in place, then
// the samples decoded row by row through two row buffers of plain integers
// and stored in the caller's buffer.

#include "codecs/ljpeg/lossless_jpeg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/util/untrusted_input.h"
#include "platform/system/streams.h"

namespace {

// Codes of up to this many bits are found with one table lookup; longer
// ones by comparing with the largest code of each length.
constexpr int FastBits = 9;
// Differences have categories 0 to 16: a table never holds more symbols.
constexpr int MaxSymbols = 17;

struct THuffmanTable {
    bool Defined = false;
    // (length shl 8) or symbol for every FastBits-bit prefix that begins with
    // a code of FastBits bits or fewer; 0 for the others.
    std::array<uint16_t, 1 << FastBits> Fast{};
    // The largest code of each length (-1: none of that length), and what to
    // add to a code of that length to get the index of its symbol.
    std::array<int32_t, 17> MaxCode{};
    std::array<int32_t, 17> SymbolOffset{};
    std::array<uint8_t, MaxSymbols> Symbols{};
};

// Builds the canonical codes of the counts (codes of length 1 to 16) and
// symbols. False when the codes do not fit in their lengths.
bool BuildTable(const uint8_t* Counts, const uint8_t* Symbols, int32_t SymbolCount, THuffmanTable& Table)
{
    Table = THuffmanTable{};
    std::copy(Symbols, Symbols + SymbolCount, Table.Symbols.begin());
    int32_t Code = 0, Index = 0;
    for (int32_t Length = 1; Length <= 16; ++Length) {
        const int32_t Count = Counts[Length - 1];
        Table.MaxCode[Length] = -1;
        if (Count > 0) {
            if (Code + Count > (1 << Length))
                return false;
            Table.SymbolOffset[Length] = Index - Code;
            for (int32_t I = 0; I < Count; ++I, ++Code, ++Index) {
                if (Length <= FastBits) {
                    const int32_t Shift = FastBits - Length;
                    const uint16_t Entry = uint16_t((Length << 8) | Table.Symbols[Index]);
                    for (int32_t Fill = 0; Fill < (1 << Shift); ++Fill)
                        Table.Fast[(Code << Shift) | Fill] = Entry;
                }
            }
            Table.MaxCode[Length] = Code - 1;
        }
        Code <<= 1;
    }
    Table.Defined = true;
    return true;
}

uint32_t BigEndian16(const uint8_t* P) { return (uint32_t(P[0]) << 8) | P[1]; }

bool IsOtherFrameMarker(uint8_t Marker)
{
    return Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC3 && Marker != 0xC4 && Marker != 0xC8 &&
           Marker != 0xCC;
}

struct THeaders {
    TLosslessJpegFrameInfo Info;
    bool FrameSeen = false;
    std::array<int32_t, 3> ComponentIds{};
    // For each component of the scan, in coding order: its index in the
    // frame and the table it is coded with.
    std::array<int32_t, 3> ScanComponent{};
    std::array<int32_t, 3> ScanTable{};
    int32_t RestartInterval = 0;
    size_t ScanStart = 0;
    std::array<THuffmanTable, 4> Tables;
};

bool ReadHuffmanSegment(const uint8_t* Seg, size_t Length, THeaders& H)
{
    size_t Pos = 0;
    while (Pos < Length) {
        if (Length - Pos < 17)
            return false;
        const uint8_t ClassAndId = Seg[Pos];
        const uint8_t* Counts = Seg + Pos + 1;
        int32_t Total = 0;
        for (int32_t I = 0; I < 16; ++I)
            Total += Counts[I];
        Pos += 17;
        if (Total > MaxSymbols || Length - Pos < size_t(Total))
            return false;
        const uint8_t* Symbols = Seg + Pos;
        Pos += size_t(Total);
        const int32_t Class = ClassAndId >> 4, Id = ClassAndId & 15;
        if (Class > 1 || Id > 3)
            return false;
        // Lossless scans use the first class only; tables of the other are
        // read past.
        if (Class == 1)
            continue;
        for (int32_t I = 0; I < Total; ++I)
            if (Symbols[I] > 16)
                return false;
        if (!BuildTable(Counts, Symbols, Total, H.Tables[size_t(Id)]))
            return false;
    }
    return true;
}

bool ReadFrameHeader(const uint8_t* Seg, size_t Length, THeaders& H)
{
    if (H.FrameSeen || Length < 6)
        return false;
    TLosslessJpegFrameInfo& I = H.Info;
    I.Precision = Seg[0];
    I.Height = int32_t(BigEndian16(Seg + 1));
    I.Width = int32_t(BigEndian16(Seg + 3));
    I.Components = Seg[5];
    // A height of 0 would come later in a DNL segment, which DICOM frames
    // never carry.
    if (I.Precision < 2 || I.Precision > 16 || I.Height == 0 || I.Width == 0 || I.Components < 1 ||
        I.Components > 3 || Length < 6 + 3 * size_t(I.Components))
        return false;
    for (int32_t C = 0; C < I.Components; ++C) {
        H.ComponentIds[size_t(C)] = Seg[6 + 3 * C];
        for (int32_t D = 0; D < C; ++D)
            if (H.ComponentIds[size_t(D)] == H.ComponentIds[size_t(C)])
                return false;
        // Interleaved components are coded one sample each per pixel; other
        // sampling factors would need a block layout DICOM never uses.
        if (I.Components > 1 && Seg[7 + 3 * C] != 0x11)
            return false;
    }
    H.FrameSeen = true;
    return true;
}

bool ReadScanHeader(const uint8_t* Seg, size_t Length, THeaders& H)
{
    if (!H.FrameSeen || Length < 1)
        return false;
    const int32_t Count = Seg[0];
    // One scan holds every component; frames of one scan per component are
    // not decoded.
    if (Count != H.Info.Components || Length < 1 + 2 * size_t(Count) + 3)
        return false;
    for (int32_t S = 0; S < Count; ++S) {
        const int32_t Id = Seg[1 + 2 * S];
        const int32_t Table = Seg[2 + 2 * S] >> 4;
        int32_t Found = -1;
        for (int32_t C = 0; C < H.Info.Components; ++C)
            if (H.ComponentIds[size_t(C)] == Id)
                Found = C;
        for (int32_t D = 0; D < S; ++D)
            if (H.ScanComponent[size_t(D)] == Found)
                return false;
        if (Found < 0 || Table > 3)
            return false;
        H.ScanComponent[size_t(S)] = Found;
        H.ScanTable[size_t(S)] = Table;
    }
    const uint8_t* Tail = Seg + 1 + 2 * Count;
    H.Info.Predictor = Tail[0];
    H.Info.PointTransform = Tail[2] & 15;
    return H.Info.Predictor >= 1 && H.Info.Predictor <= 7 && H.Info.PointTransform < H.Info.Precision;
}

// Walks the markers up to the end of the scan header. False for data that
// do not hold a lossless frame and its scan header, whole and consistent.
bool ReadHeaders(const uint8_t* Data, size_t Size, THeaders& H)
{
    if (Size < 4)
        return false;
    // The start-of-image marker is not looked at.
    size_t Pos = 2;
    for (;;) {
        if (Pos >= Size || Data[Pos] != 0xFF)
            return false;
        while (Pos < Size && Data[Pos] == 0xFF)
            ++Pos;
        if (Pos >= Size)
            return false;
        const uint8_t Marker = Data[Pos++];
        if (Marker == 0x00 || Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD8))
            continue;
        if (Marker == 0xD9 || Size - Pos < 2)
            return false;
        const size_t Length = BigEndian16(Data + Pos);
        if (Length < 2 || Size - Pos < Length)
            return false;
        const uint8_t* Seg = Data + Pos + 2;
        const size_t SegLength = Length - 2;
        Pos += Length;
        if (Marker == 0xC3) {
            if (!ReadFrameHeader(Seg, SegLength, H))
                return false;
        } else if (IsOtherFrameMarker(Marker)) {
            return false;
        } else if (Marker == 0xC4) {
            if (!ReadHuffmanSegment(Seg, SegLength, H))
                return false;
        } else if (Marker == 0xDD) {
            if (SegLength < 2)
                return false;
            H.RestartInterval = int32_t(BigEndian16(Seg));
        } else if (Marker == 0xDA) {
            if (!ReadScanHeader(Seg, SegLength, H))
                return false;
            H.ScanStart = Pos;
            return true;
        }
    }
}

// Removes the stuffed bytes of the entropy-coded data from Start on, in
// place, and notes where each restart interval begins. Stops at the first
// marker that is not a restart marker (or at every restart marker when the
// scan has no intervals), or at the end of the data. Returns the size of the
// compacted data.
size_t CompactScanData(uint8_t* Data, size_t Size, size_t Start, bool Restarts, std::vector<size_t>& Intervals)
{
    Intervals.assign(1, 0);
    uint8_t* Out = Data + Start;
    size_t Written = 0;
    size_t Pos = Start;
    while (Pos < Size) {
        const uint8_t Byte = Data[Pos++];
        if (Byte != 0xFF) {
            Out[Written++] = Byte;
            continue;
        }
        while (Pos < Size && Data[Pos] == 0xFF)
            ++Pos;
        if (Pos >= Size)
            break;
        const uint8_t Marker = Data[Pos++];
        if (Marker == 0x00)
            Out[Written++] = 0xFF;
        else if (Restarts && Marker >= 0xD0 && Marker <= 0xD7)
            Intervals.push_back(Written);
        else
            break;
    }
    return Written;
}

// Reads bits most significant first from one restart interval's data; past
// its end it reads zeros and remembers that it did.
class TBitReader {
public:
    TBitReader(const uint8_t* Data, size_t Size) : FPos(Data), FEnd(Data + Size) {}

    // At least 32 bits ready: one sample takes at most 31. Eight bytes at
    // a time while they last; the bits of a byte loaded in part come again,
    // the same, with the next load.
    void Refill()
    {
        if (FBits >= 32)
            return;
        if (FEnd - FPos >= 8) {
            uint64_t Word;
            std::memcpy(&Word, FPos, 8);
            FAcc |= __builtin_bswap64(Word) >> FBits;
            FPos += (63 - FBits) >> 3;
            FBits |= 56;
            return;
        }
        while (FBits <= 56) {
            uint64_t Byte = 0;
            if (FPos < FEnd)
                Byte = *FPos++;
            else
                ++FPadBytes;
            FAcc |= Byte << (56 - FBits);
            FBits += 8;
        }
    }
    uint32_t Peek(int32_t Count) const { return uint32_t(FAcc >> (64 - Count)); }
    void Skip(int32_t Count)
    {
        FAcc <<= Count;
        FBits -= Count;
    }
    uint32_t Take(int32_t Count)
    {
        const uint32_t Value = Peek(Count);
        Skip(Count);
        return Value;
    }
    // True once a bit past the data's end has been taken.
    bool Overrun() const { return int64_t(FPadBytes) * 8 > FBits; }
    size_t Consumed(const uint8_t* Base) const { return size_t(FPos - Base); }

private:
    const uint8_t* FPos;
    const uint8_t* FEnd;
    uint64_t FAcc = 0;
    int32_t FBits = 0;
    int32_t FPadBytes = 0;
};

// One difference through Table; false for a code the table does not hold.
// The reader must hold at least 32 bits.
inline bool DecodeDifference(TBitReader& Bits, const THuffmanTable& Table, int32_t& Difference)
{
    int32_t Category;
    const uint16_t Entry = Table.Fast[Bits.Peek(FastBits)];
    if (Entry != 0) {
        Bits.Skip(Entry >> 8);
        Category = Entry & 0xFF;
    } else {
        const int32_t Code16 = int32_t(Bits.Peek(16));
        int32_t Length = FastBits + 1;
        for (; Length <= 16; ++Length) {
            const int32_t Code = Code16 >> (16 - Length);
            if (Code <= Table.MaxCode[size_t(Length)]) {
                Category = Table.Symbols[size_t(Code + Table.SymbolOffset[size_t(Length)])];
                break;
            }
        }
        if (Length > 16)
            return false;
        Bits.Skip(Length);
    }
    if (Category == 0) {
        Difference = 0;
    } else if (Category == 16) {
        Difference = 32768;
    } else {
        const int32_t Value = int32_t(Bits.Take(Category));
        Difference = Value >= (1 << (Category - 1)) ? Value : Value - ((1 << Category) - 1);
    }
    return true;
}

template <int Predictor>
inline int32_t Predict(int32_t Ra, int32_t Rb, int32_t Rc)
{
    if constexpr (Predictor == 1)
        return Ra;
    else if constexpr (Predictor == 2)
        return Rb;
    else if constexpr (Predictor == 3)
        return Rc;
    else if constexpr (Predictor == 4)
        return Ra + Rb - Rc;
    else if constexpr (Predictor == 5)
        return Ra + ((Rb - Rc) >> 1);
    else if constexpr (Predictor == 6)
        return Rb + ((Ra - Rc) >> 1);
    else
        return (Ra + Rb) >> 1;
}

class TFrameDecoder {
public:
    TFrameDecoder(const THeaders& H, const uint8_t* Scan, size_t ScanSize, const std::vector<size_t>& Intervals,
                  uint16_t* Out16, uint8_t* Out8, const TIEProgressEvent& OnProgress, TObject* Sender,
                  size_t ScanOffset, size_t DataSize)
        : FH(H), FScan(Scan), FScanSize(ScanSize), FIntervals(Intervals), FOut16(Out16), FOut8(Out8),
          FOnProgress(OnProgress), FSender(Sender), FScanOffset(ScanOffset), FDataSize(DataSize)
    {
        const TLosslessJpegFrameInfo& I = H.Info;
        FComponents = I.Components;
        FRowSamples = size_t(I.Width) * size_t(FComponents);
        FMask = I.Precision <= 8 ? 0xFF : 0xFFFF;
        FStart = 1 << (I.Precision - 1 - I.PointTransform);
        for (int32_t S = 0; S < FComponents; ++S) {
            FTables[size_t(S)] = &H.Tables[size_t(H.ScanTable[size_t(S)])];
            FOrder[size_t(S)] = size_t(H.ScanComponent[size_t(S)]);
        }
    }

    bool Run()
    {
        switch (FComponents) {
        case 1: return RunFor<1>();
        case 2: return RunFor<2>();
        default: return RunFor<3>();
        }
    }

    size_t RowsStored() const { return FRowsStored; }

private:
    template <int Components>
    bool RunFor()
    {
        switch (FH.Info.Predictor) {
        case 1: return RunWith<1, Components>();
        case 2: return RunWith<2, Components>();
        case 3: return RunWith<3, Components>();
        case 4: return RunWith<4, Components>();
        case 5: return RunWith<5, Components>();
        case 6: return RunWith<6, Components>();
        default: return RunWith<7, Components>();
        }
    }

    template <int Predictor, int Components>
    bool RunWith()
    {
        const int32_t Height = FH.Info.Height;
        // A restart interval counts pixels and must hold whole rows.
        int32_t RowsPerInterval = Height;
        if (FH.RestartInterval > 0) {
            if (FH.RestartInterval % FH.Info.Width != 0)
                return false;
            RowsPerInterval = FH.RestartInterval / FH.Info.Width;
        }
        std::vector<int32_t> Above(FRowSamples), Row(FRowSamples);
        size_t Interval = 0;
        for (int32_t Y = 0; Y < Height; Y += RowsPerInterval, ++Interval) {
            if (Interval >= FIntervals.size())
                return false;
            const size_t Begin = FIntervals[Interval];
            const size_t End = Interval + 1 < FIntervals.size() ? FIntervals[Interval + 1] : FScanSize;
            TBitReader Bits(FScan + Begin, End - Begin);
            const int32_t Last = std::min(Height, Y + RowsPerInterval);
            for (int32_t R = Y; R < Last; ++R) {
                const bool Ok = R == Y ? DecodeFirstRow<Components>(Bits, Row.data())
                                       : DecodeRow<Predictor, Components>(Bits, Above.data(), Row.data());
                if (!Ok || Bits.Overrun())
                    return false;
                Store(R, Row);
                FRowsStored = size_t(R) + 1;
                std::swap(Above, Row);
                Report(Begin + Bits.Consumed(FScan + Begin));
            }
        }
        return true;
    }

    // The first row of the frame or of a restart interval: the start value,
    // then the sample to the left.
    template <int Components>
    bool DecodeFirstRow(TBitReader& Bits, int32_t* Row)
    {
        constexpr size_t Step = Components;
        for (size_t X = 0; X < FRowSamples; X += Step) {
            for (size_t S = 0; S < Step; ++S) {
                Bits.Refill();
                const size_t C = FOrder[S];
                int32_t Difference;
                if (!DecodeDifference(Bits, *FTables[S], Difference))
                    return false;
                const int32_t Prediction = X == 0 ? FStart : Row[X - Step + C];
                Row[X + C] = (Prediction + Difference) & FMask;
            }
        }
        return true;
    }

    // Any later row: the sample above for the first pixel, the predictor for
    // the others.
    template <int Predictor, int Components>
    bool DecodeRow(TBitReader& Bits, const int32_t* Above, int32_t* Row)
    {
        constexpr size_t Step = Components;
        for (size_t S = 0; S < Step; ++S) {
            Bits.Refill();
            const size_t C = FOrder[S];
            int32_t Difference;
            if (!DecodeDifference(Bits, *FTables[S], Difference))
                return false;
            Row[C] = (Above[C] + Difference) & FMask;
        }
        for (size_t X = Step; X < FRowSamples; X += Step) {
            for (size_t S = 0; S < Step; ++S) {
                Bits.Refill();
                const size_t C = FOrder[S];
                int32_t Difference;
                if (!DecodeDifference(Bits, *FTables[S], Difference))
                    return false;
                const int32_t Prediction =
                    Predict<Predictor>(Row[X - Step + C], Above[X + C], Above[X - Step + C]);
                Row[X + C] = (Prediction + Difference) & FMask;
            }
        }
        return true;
    }

    // The samples were coded with their low PointTransform bits dropped.
    void Store(int32_t R, const std::vector<int32_t>& Row)
    {
        const int32_t Shift = FH.Info.PointTransform;
        const size_t Offset = size_t(R) * FRowSamples;
        if (FOut8) {
            for (size_t X = 0; X < FRowSamples; ++X)
                FOut8[Offset + X] = uint8_t(Row[X] << Shift);
        } else {
            for (size_t X = 0; X < FRowSamples; ++X)
                FOut16[Offset + X] = uint16_t(Row[X] << Shift);
        }
    }

    void Report(size_t ScanPos)
    {
        if (!FOnProgress || FDataSize == 0)
            return;
        const int32_t Percent = int32_t(std::min<size_t>(100, (FScanOffset + ScanPos) * 100 / FDataSize));
        if (Percent != FLastPercent) {
            FLastPercent = Percent;
            FOnProgress(FSender, Percent);
        }
    }

    const THeaders& FH;
    const uint8_t* FScan;
    size_t FScanSize;
    const std::vector<size_t>& FIntervals;
    uint16_t* FOut16;
    uint8_t* FOut8;
    const TIEProgressEvent& FOnProgress;
    TObject* FSender;
    size_t FScanOffset;
    size_t FDataSize;
    int32_t FComponents = 1;
    size_t FRowSamples = 0;
    int32_t FMask = 0xFFFF;
    int32_t FStart = 0;
    std::array<const THuffmanTable*, 3> FTables{};
    // The frame index of each component of the scan, in coding order.
    std::array<size_t, 3> FOrder{};
    int32_t FLastPercent = -1;
    size_t FRowsStored = 0;
};

// The smallest frame: the start-of-image marker, a frame header, one table
// and a scan header come to more than this.
constexpr size_t MinimumFrameBytes = 32;

bool DecodeBlock(std::vector<uint8_t>& Data, uint16_t* Out16, uint8_t* Out8, const TIEProgressEvent& OnProgress,
                 TObject* Sender, size_t OutCapacitySamples)
{
    if (Data.size() < MinimumFrameBytes)
        return false;
    auto H = std::make_unique<THeaders>();
    if (!ReadHeaders(Data.data(), Data.size(), *H))
        return false;
    const TLosslessJpegFrameInfo& I = H->Info;
    const bool Bytes = I.Precision <= 8;
    if ((Bytes && (!Out8 || Out16)) || (!Bytes && (!Out16 || Out8)))
        return false;
    const uint64_t Samples = uint64_t(I.Width) * uint64_t(I.Height) * uint64_t(I.Components);
    if (Samples > OutCapacitySamples)
        return false;
    for (int32_t S = 0; S < I.Components; ++S)
        if (!H->Tables[size_t(H->ScanTable[size_t(S)])].Defined)
            return false;
    std::vector<size_t> Intervals;
    const size_t ScanSize =
        CompactScanData(Data.data(), Data.size(), H->ScanStart, H->RestartInterval > 0, Intervals);
    TFrameDecoder Decoder(*H, Data.data() + H->ScanStart, ScanSize, Intervals, Out16, Out8, OnProgress, Sender,
                          H->ScanStart, Data.size());
    if (Decoder.Run())
        return true;
    // The rows decoded stay; the row that failed and those not reached read
    // as 0.
    const size_t Done = Decoder.RowsStored() * size_t(I.Width) * size_t(I.Components);
    if (Out8)
        std::memset(Out8 + Done, 0, size_t(Samples) - Done);
    else
        std::memset(Out16 + Done, 0, (size_t(Samples) - Done) * sizeof(uint16_t));
    return false;
}

bool ReadBlock(TStream* Stream, int32_t DataSize, std::vector<uint8_t>& Data)
{
    if (!Stream || DataSize < int32_t(MinimumFrameBytes))
        return false;
    return IEReadBlockChecked(Stream, DataSize, Data);
}

}  // namespace

bool LosslessJpegFrameInfoFromMemory(const uint8_t* Data, size_t Size, TLosslessJpegFrameInfo& Info)
{
    if (!Data)
        return false;
    auto H = std::make_unique<THeaders>();
    if (!ReadHeaders(Data, Size, *H))
        return false;
    Info = H->Info;
    return true;
}

bool LosslessJpegFrameInfo(TStream* Stream, int32_t DataSize, TLosslessJpegFrameInfo& Info)
{
    if (!Stream)
        return false;
    const int64_t Start = Stream->GetPosition();
    std::vector<uint8_t> Data;
    const bool Read = ReadBlock(Stream, DataSize, Data);
    IESeekChecked(Stream, Start);
    return Read && LosslessJpegFrameInfoFromMemory(Data.data(), Data.size(), Info);
}

bool LosslessJpegDecode(TStream* Stream, uint16_t* Out16, uint8_t* Out8, int32_t DataSize,
                        const TIEProgressEvent& OnProgress, TObject* Sender, size_t OutCapacitySamples)
{
    std::vector<uint8_t> Data;
    if (!ReadBlock(Stream, DataSize, Data))
        return false;
    return DecodeBlock(Data, Out16, Out8, OnProgress, Sender, OutCapacitySamples);
}

bool LosslessJpegDecodeMemory(const uint8_t* Data, size_t Size, uint16_t* Out16, uint8_t* Out8,
                              const TIEProgressEvent& OnProgress, TObject* Sender, size_t OutCapacitySamples)
{
    if (!Data)
        return false;
    std::vector<uint8_t> Block(Data, Data + Size);
    return DecodeBlock(Block, Out16, Out8, OnProgress, Sender, OutCapacitySamples);
}
