/*
 * Reads a camera maker's EXIF note into a normalised little-endian tag stream and writes it back
 * in that maker's layout. ReadFromStream keeps the raw bytes, lets DetectDevice pick a layout by
 * signature, finds the directory, and moves values longer than four bytes behind the table with
 * offsets relative to the tag stream. ParseEntries then copies the entries out of that stream, and
 * WriteToStream combines those entries with the long values still held in FTagStream, so the two
 * must belong together. The raw block and the entry table are std::malloc memory owned by the
 * handler.
 */
#include "core/metadata/ietags_handler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/util/untrusted_input.h"

namespace {

// A std::malloc copy of Size bytes at Data; nullptr for nothing to copy.
uint8_t* CopyBlock(const uint8_t* Data, int64_t Size)
{
    if (Data == nullptr || Size <= 0)
        return nullptr;
    auto* Block = static_cast<uint8_t*>(std::malloc(size_t(Size)));
    if (Block == nullptr)
        throw std::bad_alloc();
    std::memcpy(Block, Data, size_t(Size));
    return Block;
}

}  // namespace

TIETagsHandler::~TIETagsHandler()
{
    std::free(FRaw);
    FreeEntries();
}

void TIETagsHandler::FreeEntries()
{
    std::free(FEntries);
    FEntries = nullptr;
    FEntryCount = 0;
}

void TIETagsHandler::Clear()
{
    SetData(nullptr, 0);
    FreeEntries();
    FDeviceInfo = TIEEXIFMakerNoteDeviceInfo();
    FTagStream.Clear();
}

void TIETagsHandler::Assign(const TIETagsHandler* Source)
{
    if (Source == nullptr || Source == this)
        return;
    // Allocate everything first, so that a failure leaves this object as it was.
    uint8_t* Raw = CopyBlock(Source->FRaw, Source->FRawSize);
    uint8_t* NewEntries = nullptr;
    // Raw has no owner until SetData takes it, so it must be freed here if the second copy throws.
    try {
        NewEntries = CopyBlock(Source->FEntries, int64_t(Source->FEntryCount) * EntrySize);
    } catch (...) {
        std::free(Raw);
        throw;
    }
    SetData(Raw, Raw != nullptr ? Source->FRawSize : 0);
    FreeEntries();
    FEntries = NewEntries;
    FEntryCount = NewEntries != nullptr ? Source->FEntryCount : 0;
    FDeviceInfo = Source->FDeviceInfo;

    // Reading the size does not change the source stream.
    auto& SourceStream = const_cast<TMemoryStream&>(Source->FTagStream);
    FTagStream.Clear();
    FTagStream.Write(SourceStream.Memory(), SourceStream.GetSize());
    FTagStream.SetPosition(0);
}

void TIETagsHandler::SetData(uint8_t* Block, int32_t Size)
{
    // Passing the block already held only updates its size; freeing it first would leave FRaw
    // pointing at released memory.
    if (Block != FRaw)
        std::free(FRaw);
    FRaw = Block;
    FRawSize = Block != nullptr && Size > 0 ? Size : 0;
}

void TIETagsHandler::ParseEntries()
{
    FreeEntries();
    const int64_t Size = FTagStream.GetSize();
    if (Size < 2)
        return;
    const auto* Data = static_cast<const uint8_t*>(FTagStream.Memory());
    const int64_t Stated = int64_t(Data[0]) | (int64_t(Data[1]) << 8);
    // The bytes after the count also include the long values, so this is an upper bound on the
    // entries. A 32-byte stream stating 5 entries gives (32 - 2) / 12 = 2, and 2 are kept.
    const int64_t Held = (Size - 2) / EntrySize;
    const int64_t Count = Stated < Held ? Stated : Held;
    FEntries = CopyBlock(Data + 2, Count * EntrySize);
    FEntryCount = FEntries != nullptr ? uint16_t(Count) : 0;
}

// ---------------------------------------------------------------------------
// Reading and writing

namespace {

// The makers' layouts, in the order they are tried.
const TIEEXIFMakerNoteDeviceInfo& Device(int Index)
{
    // The explicit lengths keep the zero bytes inside the signatures, which a plain C string would
    // cut off. Entry 0 is the default without a signature, so DetectDevice starts at 1.
    static const TIEEXIFMakerNoteDeviceInfo Table[] = {
        {std::string(), 0, 0, {}, 0},
        {std::string("SONY CAM \0\0\0", 12), 0, 0, {}, 0},
        {std::string("SONY DSC \0\0\0", 12), 0, 0, {}, 0},
        {std::string("Nikon\0\x02\x10\0\0", 10), 1, 1, {}, 1},
        {std::string("QVC\0\0\0", 6), 0, 0, {}, 3},
        {std::string("EPSON\0\x01\0", 8), 0, 0, {}, 0},
        {std::string("Nikon\0\x01\0", 8), 0, 0, {}, 0},
        {std::string("Panasonic\0\0\0", 12), 0, 0, {}, 0},
        {std::string("FUJIFILM", 8), 1, 2, {}, 2},
    };
    return Table[Index];
}
// Must equal the number of rows in Device's table, because DetectDevice indexes up to this bound.
constexpr int DeviceCount = 9;

int64_t TypeSize(uint16_t Type)
{
    switch (Type) {
    case 3: case 8:
        return 2;
    case 4: case 9: case 11: case 13:
        return 4;
    case 5: case 10: case 12:
        return 8;
    default:
        return 1;
    }
}

// Reverses the byte order of Count values of Type at P, by the type's
// structure (a rational is two 32-bit numbers).
void SwapValues(uint8_t* P, uint16_t Type, int64_t Count)
{
    int64_t Unit = TypeSize(Type);
    // A rational is reversed as two 4-byte halves; reversing its 8 bytes at once would exchange
    // numerator and denominator.
    if (Type == 5 || Type == 10) {
        Unit = 4;
        Count *= 2;
    }
    if (Unit == 1)
        return;
    for (int64_t i = 0; i < Count; ++i)
        std::reverse(P + i * Unit, P + (i + 1) * Unit);
}

uint16_t Get16(const uint8_t* P, bool Little)
{
    return Little ? uint16_t(P[0] | P[1] << 8) : uint16_t(P[0] << 8 | P[1]);
}

uint32_t Get32(const uint8_t* P, bool Little)
{
    return Little ? uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24
                  : uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3]);
}

void Set16(uint8_t* P, uint16_t V, bool Little)
{
    P[Little ? 0 : 1] = uint8_t(V);
    P[Little ? 1 : 0] = uint8_t(V >> 8);
}

void Set32(uint8_t* P, uint32_t V, bool Little)
{
    for (int i = 0; i < 4; ++i)
        P[Little ? i : 3 - i] = uint8_t(V >> (8 * i));
}

}  // namespace

void TIETagsHandler::DetectDevice()
{
    FDeviceInfo = Device(0);
    for (int i = 1; i < DeviceCount; ++i) {
        const std::string& Prefix = Device(i).Prefix;
        // memcmp is limited to the bytes the block holds. A block shorter than a signature can
        // therefore match on its beginning, but ReadFromStream then finds no room for a directory
        // and clears the handler.
        const size_t N = std::min(size_t(FRawSize), Prefix.size());
        if (FRaw != nullptr && std::memcmp(FRaw, Prefix.data(), N) == 0) {
            FDeviceInfo = Device(i);
            return;
        }
    }
}

void TIETagsHandler::ReadFromStream(TStream* Stream, int32_t Size, bool LittleEndian, int64_t Base)
{
    Clear();
    // Position of the note in the stream, needed below to turn offsets from the TIFF base into
    // indexes into FRaw.
    const int64_t P = Stream->GetPosition();
    if (Size <= 1)
        return;
    std::vector<uint8_t> Block;
    if (!IEReadBlockChecked(Stream, Size, Block))
        return;
    SetData(CopyBlock(Block.data(), Size), Size);
    DetectDevice();

    const int64_t PrefixLength = int64_t(FDeviceInfo.Prefix.size());
    int64_t Dir = PrefixLength;
    int64_t OwnBase = 0;
    if (FDeviceInfo.HeaderKind == 1) {
        if (Dir + 8 > Size) {
            Clear();
            return;
        }
        // Offsets in this layout count from the note's own TIFF header, which starts right after
        // the signature. The directory is taken to follow the 8 header bytes directly.
        OwnBase = PrefixLength;
        std::memcpy(FDeviceInfo.Header.data(), FRaw + Dir, 8);
        Dir += 8;
    } else if (FDeviceInfo.HeaderKind == 2) {
        if (Dir + 4 > Size) {
            Clear();
            return;
        }
        // With the 8-byte signature of this layout the terms cancel, so the number is the
        // directory's index from the start of the note: 12 gives 8 + 12 - 8 = 12.
        Dir = PrefixLength + int64_t(Get32(FRaw + Dir, true)) - 8;
    }
    bool Little = LittleEndian;
    switch (FDeviceInfo.ByteOrderMode) {
    case 1: Little = FDeviceInfo.Header[0] == 'I' && FDeviceInfo.Header[1] == 'I'; break;
    case 2: Little = true; break;
    case 3: Little = false; break;
    default: break;
    }
    if (Dir < 0 || Dir + 2 > Size) {
        Clear();
        return;
    }
    const int64_t N = Get16(FRaw + Dir, Little);
    if (N > MaxEntries || Dir + 2 + N * EntrySize > Size) {
        Clear();
        return;
    }

    // The table's size is fixed up front, so the position of a long value is known at once: with 2
    // entries the table takes 26 bytes, the first long value sits at 26 and, if it has 10 bytes,
    // the next at 36.
    std::vector<uint8_t> Table(size_t(2 + N * EntrySize));
    std::vector<uint8_t> Values;
    Set16(Table.data(), uint16_t(N), true);
    for (int64_t i = 0; i < N; ++i) {
        const uint8_t* E = FRaw + Dir + 2 + i * EntrySize;
        const uint16_t Tag = Get16(E, Little), Type = Get16(E + 2, Little);
        uint32_t Count = Get32(E + 4, Little);
        uint8_t Field[4];
        std::memcpy(Field, E + 8, 4);
        const int64_t Bytes = int64_t(Count) * TypeSize(Type);
        if (Bytes > 4) {
            // Index of the value within FRaw. With the TIFF base at 12 and the note at 500, an
            // offset of 600 lies at 600 - 488 = 112; in the other mode the offset is counted from
            // OwnBase.
            const int64_t At = FDeviceInfo.OffsetMode == 0 ? int64_t(Get32(Field, Little)) - (P - Base)
                                                           : int64_t(Get32(Field, Little)) + OwnBase;
            if (At >= 0 && At <= Size && Bytes <= Size - At) {
                const size_t From = Values.size();
                Values.insert(Values.end(), FRaw + At, FRaw + At + Bytes);
                if (!Little)
                    SwapValues(Values.data() + From, Type, Count);
                Set32(Field, uint32_t(Table.size() + From), true);
            } else {
                Count = 0;
                std::memset(Field, 0, 4);
            }
        } else if (!Little) {
            // Reverses just the values in use, so a big-endian SHORT 00 05 00 00 becomes 05 00 00
            // 00 and stays at the front of the field.
            SwapValues(Field, Type, Bytes / TypeSize(Type));
        }
        uint8_t* Out = Table.data() + 2 + i * EntrySize;
        Set16(Out, Tag, true);
        Set16(Out + 2, Type, true);
        Set32(Out + 4, Count, true);
        std::memcpy(Out + 8, Field, 4);
    }
    FTagStream.Clear();
    FTagStream.Write(Table.data(), int64_t(Table.size()));
    FTagStream.Write(Values.data(), int64_t(Values.size()));
    FTagStream.SetPosition(0);
    ParseEntries();
}

int32_t TIETagsHandler::WriteToStream(TStream* Stream, int64_t Base)
{
    if (FEntries == nullptr || FEntryCount == 0)
        return 0;
    const int64_t P = Stream->GetPosition();
    const std::string& Prefix = FDeviceInfo.Prefix;
    std::vector<uint8_t> Out(Prefix.begin(), Prefix.end());
    bool Little = true;
    if (FDeviceInfo.HeaderKind == 1) {
        // Of the kept header only the byte order survives; the number 42 and the directory offset
        // 8 are written afresh to match the directory placed right behind it.
        std::array<uint8_t, 8> Header = FDeviceInfo.Header;
        if (!(Header[0] == 'M' && Header[1] == 'M'))
            Header = {'I', 'I', 42, 0, 0, 0, 0, 0};
        Little = Header[0] == 'I';
        Set16(Header.data() + 2, 42, Little);
        Set32(Header.data() + 4, 8, Little);
        Out.insert(Out.end(), Header.begin(), Header.end());
    } else if (FDeviceInfo.HeaderKind == 2) {
        // The directory right after the number that places it.
        uint8_t V[4];
        Set32(V, 12, true);
        Out.insert(Out.end(), V, V + 4);
    }
    if (FDeviceInfo.ByteOrderMode == 3)
        Little = false;
    // Where the value offsets count from.
    const int64_t RelativeTo = FDeviceInfo.OffsetMode == 0    ? Base
                               : FDeviceInfo.HeaderKind == 1 ? P + int64_t(Prefix.size())
                                                             : P;
    const auto* Stored = static_cast<const uint8_t*>(FTagStream.Memory());
    const int64_t StoredSize = FTagStream.GetSize();
    const int64_t N = FEntryCount;
    const size_t Dir = Out.size();
    // The last 4 bytes stay zero: the directory's link to a following one.
    Out.resize(Dir + 2 + size_t(N) * EntrySize + 4, 0);
    Set16(Out.data() + Dir, uint16_t(N), Little);
    for (int64_t i = 0; i < N; ++i) {
        const uint8_t* E = FEntries + i * EntrySize;
        const uint16_t Tag = Get16(E, true), Type = Get16(E + 2, true);
        uint32_t Count = Get32(E + 4, true);
        uint8_t Field[4];
        std::memcpy(Field, E + 8, 4);
        const int64_t Bytes = int64_t(Count) * TypeSize(Type);
        if (Bytes > 4) {
            const int64_t At = Get32(Field, true);
            // Where the value will land, in the base that readers use: a note at 500, 60 bytes
            // built so far and Base 12 give 548.
            const int64_t Position = P + int64_t(Out.size()) - RelativeTo;
            if (Bytes <= MaxWrittenSize && At <= StoredSize && Bytes <= StoredSize - At && Position >= 0 &&
                Position <= 0xFFFFFFFFll) {
                const size_t From = Out.size();
                Out.insert(Out.end(), Stored + At, Stored + At + Bytes);
                if (!Little)
                    SwapValues(Out.data() + From, Type, Count);
                // Keeps the next value at an even distance from the start of the note.
                if (Out.size() & 1)
                    Out.push_back(0);
                Set32(Field, uint32_t(Position), Little);
            } else {
                Count = 0;
                std::memset(Field, 0, 4);
            }
        } else if (!Little) {
            SwapValues(Field, Type, Bytes / TypeSize(Type));
        }
        if (Out.size() > size_t(MaxWrittenSize))
            return 0;
        // Taken after the insertions above, which may reallocate Out and invalidate earlier
        // pointers into it.
        uint8_t* Slot = Out.data() + Dir + 2 + i * EntrySize;
        Set16(Slot, Tag, Little);
        Set16(Slot + 2, Type, Little);
        Set32(Slot + 4, Count, Little);
        std::memcpy(Slot + 8, Field, 4);
    }
    if (Out.size() > size_t(MaxWrittenSize))
        return 0;
    // The one write to the stream; the size checks before it return 0 with the stream untouched.
    Stream->WriteBuffer(Out.data(), int64_t(Out.size()));
    return int32_t(Out.size());
}
