// TIFF directories: the header, the chain of IFDs and the tag accessors.

#include <algorithm>
#include <unordered_set>

#include "codecs/tiff/tiff_layout.h"
#include "core/util/untrusted_input.h"
#include "platform/system/streams.h"

namespace {

// Texts longer than this are taken as damage, not as text.
constexpr uint32_t MaxTextCount = 0xFFFFF;

}  // namespace

// Gives the bytes per value, from which the accessors work out whether data sits in the entry or
// elsewhere. Unknown types count as one byte, like BYTE and ASCII.
int32_t TiffTypeSize(uint16_t Type)
{
    switch (Type) {
    case tiffShort: case tiffSShort:
        return 2;
    case tiffLong: case tiffSLong: case tiffFloat: case tiffIfd:
        return 4;
    case tiffRational: case tiffSRational: case tiffDouble:
        return 8;
    default:
        return 1;
    }
}

// The byte order comes from LittleEndian, which TiffReadHeader sets, so the header must be read
// first. Bytes 01 02 give 513 in little-endian files and 258 in big-endian ones.
uint16_t TTiffIfd::U16(const uint8_t* P) const
{
    return LittleEndian ? uint16_t(P[0] | P[1] << 8) : uint16_t(P[0] << 8 | P[1]);
}

uint32_t TTiffIfd::U32(const uint8_t* P) const
{
    // Each byte is widened before shifting, since a top byte of 0x80 or more would not fit a
    // signed int after a shift by 24.
    return LittleEndian ? uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24
                        : uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3]);
}

// With duplicate tags the first entry wins. The pointer leads into Entries and must not be kept
// across loading another directory.
const TTiffEntry* TTiffIfd::Find(uint16_t Tag) const
{
    for (const TTiffEntry& E : Entries)
        if (E.Tag == Tag)
            return &E;
    return nullptr;
}

// Offsets count from Base, where the TIFF header sits, not from the start of the stream.
bool TTiffIfd::ReadAt(int64_t Offset, void* Buffer, int64_t Count) const
{
    // The length is compared with what remains after the offset, so a huge Count cannot overflow a
    // sum. The earlier test ensures that this remainder is not negative.
    if (Offset < 0 || Count < 0 || Base + Offset > StreamSize || Count > StreamSize - Base - Offset)
        return false;
    if (!IESeekChecked(Stream, Base + Offset))
        return false;
    return IEReadChecked(Stream, Buffer, Count);
}

namespace {

// Whether a field type holds integers. UNDEFINED holds one-byte numbers
// as BYTE does (FileSource, SceneType); IFD holds directory offsets as
// LONG does (SubIFDs).
bool IntegerType(uint16_t Type)
{
    switch (Type) {
    case tiffByte: case tiffUndefined: case tiffSByte:
    case tiffShort: case tiffSShort:
    case tiffLong: case tiffSLong: case tiffIfd:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Widens to 64 bits so that signed and unsigned values both survive: the bytes FF FF give -1 as
// SSHORT but 65535 as SHORT.
int64_t TTiffIfd::IntegerValue(uint16_t Type, const uint8_t* P) const
{
    switch (Type) {
    case tiffByte: case tiffUndefined:
        return P[0];
    case tiffSByte:
        return int8_t(P[0]);
    case tiffShort:
        return U16(P);
    case tiffSShort:
        return int16_t(U16(P));
    case tiffSLong:
        return int32_t(U32(P));
    default:
        return U32(P);
    }
}

// Looks only at the entry's own four bytes, so it suits values stored there; GetIntegerAt also
// follows offsets. The type matters because short values fill the first bytes: a big-endian SHORT
// 5 is 00 05 00 00, which would read as 327680 if taken as a LONG.
int64_t TTiffIfd::GetInteger(uint16_t Tag, int64_t Default) const
{
    const TTiffEntry* E = Find(Tag);
    if (!E)
        return Default;
    // Other types (rationals, texts...) are taken as the 32-bit field.
    return IntegerValue(IntegerType(E->Type) ? E->Type : uint16_t(tiffLong), E->Raw.data());
}

int64_t TTiffIfd::GetIntegerAt(uint16_t Tag, uint32_t Index, int64_t Default) const
{
    const TTiffEntry* E = Find(Tag);
    if (!E || Index >= E->Count || !IntegerType(E->Type))
        return Default;
    const int32_t Size = TiffTypeSize(E->Type);
    // Up to four bytes of data sit in the entry itself; beyond that the field is an offset. Two
    // SHORTs are inline, while three need 6 bytes, so index 2 is read at the offset plus 4.
    if (int64_t(E->Count) * Size <= 4)
        return IntegerValue(E->Type, E->Raw.data() + int64_t(Index) * Size);
    uint8_t Value[4];
    if (!ReadAt(int64_t(U32(E->Raw.data())) + int64_t(Index) * Size, Value, Size))
        return Default;
    return IntegerValue(E->Type, Value);
}

double TTiffIfd::GetRationalAt(uint16_t Tag, uint32_t Index, double Default) const
{
    const TTiffEntry* E = Find(Tag);
    if (!E || Index >= E->Count || (E->Type != tiffRational && E->Type != tiffSRational))
        return Default;
    // A rational takes eight bytes and cannot fit in the entry, so the field is an offset even for
    // a single value.
    uint8_t Value[8];
    if (!ReadAt(int64_t(U32(E->Raw.data())) + 8 * int64_t(Index), Value, 8))
        return Default;
    // A zero denominator is treated as 1, so 72 / 0 yields 72 instead of infinity.
    const uint32_t Num = U32(Value), Den = U32(Value + 4);
    if (E->Type == tiffSRational)
        return double(int32_t(Num)) / (Den == 0 ? 1.0 : double(int32_t(Den)));
    return double(Num) / (Den == 0 ? 1.0 : double(Den));
}

// Returns the data in file byte order, without swapping. An empty result can mean a missing tag,
// no values or a failed read.
std::vector<uint8_t> TTiffIfd::GetBytes(uint16_t Tag) const
{
    std::vector<uint8_t> Bytes;
    const TTiffEntry* E = Find(Tag);
    if (!E)
        return Bytes;
    const int64_t Count = int64_t(E->Count) * TiffTypeSize(E->Type);
    if (Count <= 4) {
        Bytes.assign(E->Raw.begin(), E->Raw.begin() + Count);
        return Bytes;
    }
    // Checked before the buffer is sized, so that a damaged count cannot cause an allocation
    // larger than the stream.
    if (Count > StreamSize)
        return Bytes;
    Bytes.resize(size_t(Count));
    if (!ReadAt(U32(E->Raw.data()), Bytes.data(), Count))
        Bytes.clear();
    return Bytes;
}

std::string TTiffIfd::GetString(uint16_t Tag) const
{
    const TTiffEntry* E = Find(Tag);
    if (!E || E->Count > MaxTextCount)
        return std::string();
    const std::vector<uint8_t> Bytes = GetBytes(Tag);
    std::string Text(Bytes.begin(), Bytes.end());
    // The text ends at its first zero, so of several strings packed into one tag only the first is
    // returned.
    const size_t Zero = Text.find('\0');
    if (Zero != std::string::npos)
        Text.resize(Zero);
    return Text;
}

// SHORT values are widened to 32 bits. On failure Values is left empty; a tag with a count of 0
// succeeds, also with an empty list.
bool TTiffIfd::ReadIntArray(uint16_t Tag, std::vector<uint32_t>& Values) const
{
    Values.clear();
    const TTiffEntry* E = Find(Tag);
    if (!E || (E->Type != tiffShort && E->Type != tiffLong))
        return false;
    const int32_t Size = TiffTypeSize(E->Type);
    // A table cannot be longer than the stream it indexes.
    if (int64_t(E->Count) * Size > StreamSize && int64_t(E->Count) * Size > 4)
        return false;
    std::vector<uint8_t> Bytes = GetBytes(Tag);
    // GetBytes reports trouble only by an empty result, so the size is compared to tell a failed
    // read from a complete table.
    if (int64_t(Bytes.size()) != int64_t(E->Count) * Size)
        return false;
    Values.resize(E->Count);
    for (uint32_t i = 0; i < E->Count; ++i)
        Values[i] = Size == 2 ? U16(Bytes.data() + 2 * size_t(i)) : U32(Bytes.data() + 4 * size_t(i));
    return true;
}

// Stream and Base must be set beforehand. This fills in StreamSize, which ReadAt needs for its
// bounds, and settles the byte order before the first offset is decoded.
bool TiffReadHeader(TTiffIfd& Ifd, int64_t& FirstOffset)
{
    uint8_t Header[8];
    Ifd.StreamSize = Ifd.Stream->GetSize();
    if (!IESeekChecked(Ifd.Stream, Ifd.Base) || !IEReadChecked(Ifd.Stream, Header, 8))
        return false;
    if (Header[0] == 'I' && Header[1] == 'I')
        Ifd.LittleEndian = true;
    else if (Header[0] == 'M' && Header[1] == 'M')
        Ifd.LittleEndian = false;
    else
        return false;
    FirstOffset = Ifd.U32(Header + 4);
    return FirstOffset != 0;
}

namespace {

// Reads the entry count and (Load) the entries of the IFD at Offset.
// Returns the offset of the next IFD, or -1 when the directory runs past
// the stream's end.
int64_t ReadOneIfd(TTiffIfd& Ifd, int64_t Offset, bool Load)
{
    uint8_t Count[2];
    if (!Ifd.ReadAt(Offset, Count, 2))
        return -1;
    const int64_t N = Ifd.U16(Count);
    if (N == 0)
        return -1;
    const int64_t Have = Ifd.StreamSize - Ifd.Base - Offset - 2;
    std::vector<uint8_t> Block;
    // Each entry takes 12 bytes, and 4 more hold the next directory's offset, so 10 entries need
    // 124. Block stays empty when that much is not there.
    if (N * 12 + 4 <= Have)
        Block.resize(size_t(N * 12 + 4));
    if (Block.empty() || !Ifd.ReadAt(Offset + 2, Block.data(), int64_t(Block.size()))) {
        // A directory cut by the stream's end: the whole entries it holds
        // are still the page's, but the page is damaged when entries are
        // missing (not when only the next directory's offset is).
        if (Load) {
            // With 30 entries announced and 100 bytes left, 8 whole entries are kept and Cut is
            // set. With exactly 360 bytes left only the next offset is lost, so Cut stays false.
            const int64_t Whole = std::min<int64_t>(N, Have > 0 ? Have / 12 : 0);
            Ifd.Cut = Whole < N;
            Block.resize(size_t(Whole * 12));
            if (Whole > 0 && Ifd.ReadAt(Offset + 2, Block.data(), Whole * 12)) {
                Ifd.Entries.clear();
                for (int64_t i = 0; i < Whole; ++i) {
                    const uint8_t* P = Block.data() + 12 * i;
                    Ifd.Entries.push_back({Ifd.U16(P), Ifd.U16(P + 2), Ifd.U32(P + 4), {P[8], P[9], P[10], P[11]}});
                }
            }
        }
        return -1;
    }
    if (Load) {
        Ifd.Cut = false;
        Ifd.Entries.clear();
        Ifd.Entries.reserve(size_t(N));
        for (int64_t i = 0; i < N; ++i) {
            const uint8_t* P = Block.data() + 12 * i;
            Ifd.Entries.push_back({Ifd.U16(P), Ifd.U16(P + 2), Ifd.U32(P + 4), {P[8], P[9], P[10], P[11]}});
        }
    }
    // The four bytes after the last entry; 0 there ends the chain, which the caller recognises.
    return Ifd.U32(Block.data() + 12 * N);
}

}  // namespace

// Loads the directory at the zero-based PageIndex but keeps walking, because the result is the
// page count. The other directories are read only for their next offset.
int32_t TiffReadIfdChain(TTiffIfd& Ifd, int64_t FirstOffset, int32_t PageIndex, bool& Found)
{
    Found = false;
    int32_t Pages = 0;
    std::unordered_set<int64_t> Visited;
    int64_t Offset = FirstOffset;
    while (Pages < TiffMaxIfds) {
        // Remembering each offset stops circular chains: 8 to 200 and back to 8 ends with two
        // pages.
        Visited.insert(Offset);
        const bool Load = Pages == PageIndex;
        const size_t Before = Ifd.Entries.size();
        const int64_t Next = ReadOneIfd(Ifd, Offset, Load);
        // A cut directory returns -1 yet may have delivered entries, so Found depends on Entries
        // and not on Next alone.
        if (Load && (Next >= 0 || Ifd.Entries.size() != Before || !Ifd.Entries.empty()))
            Found = !Ifd.Entries.empty();
        if (Next < 0)
            break;
        ++Pages;
        // The first 8 bytes belong to the header, so a smaller offset, including the closing 0,
        // ends the walk. The page just read has already been counted.
        if (Next == Offset || Next < 8 || Ifd.Base + Next >= Ifd.StreamSize || Visited.count(Next))
            break;
        Offset = Next;
    }
    return Pages;
}

bool TiffReadIfdAt(TTiffIfd& Ifd, int64_t Offset)
{
    // ReadOneIfd can fail without touching Entries, so they are cleared first; otherwise a
    // previous directory's entries would pass for this one. A cut directory with some whole
    // entries still counts as read, with Cut set.
    Ifd.Entries.clear();
    ReadOneIfd(Ifd, Offset, true);
    return !Ifd.Entries.empty();
}
