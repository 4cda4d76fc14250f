/*
 * Loads a TIFF structure into memory as pages of entries, lets callers edit them, and writes it
 * out with freshly computed offsets. ReadStream sets FSwap and FVersion from the header and
 * follows the directory chain through ReadIfd, which recurses into sub-directories and replaces
 * data offsets by the data blocks themselves. Multi-byte values stay in the structure's own byte
 * order in memory, so U16, U32, Put16 and Put32 convert them. WriteStream sends pages through
 * WriteIfd, which calls WriteEntryData per entry and depends on the stream position it leaves.
 * Unreadable input shortens the result, while positions beyond 32 bits throw EWriteError.
 */
#include "core/metadata/ietiff_handler.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/util/number_text.h"
#include "core/util/platform_helpers.h"
#include "core/util/untrusted_input.h"
#include "core/streams/safe_file_stream.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"

namespace {

enum : uint16_t {
    tByte = 1, tAscii = 2, tShort = 3, tLong = 4, tRational = 5, tSByte = 6,
    tUndefined = 7, tSShort = 8, tSLong = 9, tSRational = 10, tFloat = 11, tDouble = 12, tIfd = 13,
};

enum : uint16_t {
    tagCompression = 259,
    tagStripOffsets = 273,
    tagStripByteCounts = 279,
    tagJpegInterchangeFormat = 513,
    tagJpegQTables = 519,
    tagJpegDCTables = 520,
    tagJpegACTables = 521,
};

// Bytes of one value of a field type; 1 for types TIFF 6.0 does not define
// (their values are kept as bytes).
int64_t TypeSize(uint16_t Type)
{
    switch (Type) {
    case tShort: case tSShort:
        return 2;
    case tLong: case tSLong: case tFloat: case tIfd:
        return 4;
    case tRational: case tSRational: case tDouble:
        return 8;
    default:
        return 1;
    }
}

int64_t ValueBytes(const TIETIFFHandler::TEntry& E)
{
    // Widened first: a Count of 0xFFFFFFFF times 8 does not fit in 32 bits.
    return int64_t(E.Count) * TypeSize(E.Type);
}

// The largest position a 32-bit offset can hold.
constexpr int64_t MaxOffset = 0xFFFFFFFFll;

void CheckOffset(int64_t Position)
{
    if (Position < 0 || Position > MaxOffset)
        throw EWriteError("TIFF structure larger than 4 GB");
}

}  // namespace

// What one ReadStream keeps while it walks the file.
struct TIETIFFHandler::TReadState {
    TStream* Stream = nullptr;
    int64_t Size = 0;
    // Bytes still allowed in memory: values, data blocks and entries all
    // draw on it.
    int64_t Budget = 0;
    // Offsets of directories already started, pages and sub-directories alike, so a chain that
    // loops back ends.
    std::unordered_set<int64_t> Visited;

    bool ReadAt(int64_t Offset, void* Buffer, int64_t Count) const
    {
        if (Offset < 0 || Count < 0 || Offset > Size || Count > Size - Offset)
            return false;
        return IESeekChecked(Stream, Offset) && IEReadChecked(Stream, Buffer, Count);
    }
    bool Take(int64_t Bytes)
    {
        if (Bytes > Budget)
            return false;
        Budget -= Bytes;
        return true;
    }
};

// The sub-directory is owned through a unique pointer, so a copy clones the whole tree below the
// entry and shares nothing with Source.
TIETIFFHandler::TEntry::TEntry(const TEntry& Source)
    : Tag(Source.Tag), Type(Source.Type), Count(Source.Count), Data(Source.Data), Blocks(Source.Blocks)
{
    std::memcpy(Value, Source.Value, 4);
    if (Source.SubIfd)
        SubIfd = std::make_unique<TEntryList>(*Source.SubIfd);
}

TIETIFFHandler::TEntry& TIETIFFHandler::TEntry::operator=(const TEntry& Source)
{
    if (this != &Source) {
        // The full copy is made before this entry gives anything up: an allocation failure leaves
        // it unchanged, and Source may lie inside this entry's own sub-directory.
        TEntry Copy(Source);
        *this = std::move(Copy);
    }
    return *this;
}

TIETIFFHandler::TIETIFFHandler(const std::string& FileName)
{
    // The result is dropped; a file that is missing or has no valid header leaves a handler
    // without pages.
    ReadFile(FileName);
}

TIETIFFHandler::TIETIFFHandler(TStream* Stream)
{
    ReadStream(Stream);
}

// FSwap stands for a big-endian structure, whatever the machine: the value is assembled from
// single bytes, so 01 02 reads as 0x0102 with FSwap and as 0x0201 without.
uint16_t TIETIFFHandler::U16(const uint8_t* P) const
{
    return FSwap ? uint16_t(P[0] << 8 | P[1]) : uint16_t(P[0] | P[1] << 8);
}

uint32_t TIETIFFHandler::U32(const uint8_t* P) const
{
    return FSwap ? uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3])
                 : uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

void TIETIFFHandler::Put16(uint8_t* P, uint16_t V) const
{
    if (FSwap) {
        P[0] = uint8_t(V >> 8);
        P[1] = uint8_t(V);
    } else {
        P[0] = uint8_t(V);
        P[1] = uint8_t(V >> 8);
    }
}

void TIETIFFHandler::Put32(uint8_t* P, uint32_t V) const
{
    for (int i = 0; i < 4; ++i)
        P[FSwap ? 3 - i : i] = uint8_t(V >> (8 * i));
}

bool TIETIFFHandler::IsSubIFDTag(uint16_t Tag)
{
    return Tag == 34665 || Tag == 34853 || Tag == 40965;
}

// Pairs an offsets tag with its byte-counts tag, for example 273 with 279. Partner means something
// only when the result is true: the default case leaves it unset, and the 48320 and 48322 pairs
// count only when FVersion is 444.
bool TIETIFFHandler::GetDataTagPair(uint16_t Tag, uint16_t& Partner) const
{
    switch (Tag) {
    case 273: Partner = 279; return true;
    case 324: Partner = 325; return true;
    case 513: Partner = 514; return true;
    case 48320: Partner = 48321; return FVersion == 444;
    case 48322: Partner = 48323; return FVersion == 444;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Pages and entries

TIETIFFHandler::TEntryList& TIETIFFHandler::Page(int32_t Index)
{
    if (Index < 0 || Index >= PageCount())
        throw EListError(Index);
    return FPages[size_t(Index)];
}

const TIETIFFHandler::TEntryList& TIETIFFHandler::Page(int32_t Index) const
{
    return const_cast<TIETIFFHandler*>(this)->Page(Index);
}

void TIETIFFHandler::Clear()
{
    FPages.clear();
}

void TIETIFFHandler::DeletePage(int32_t Index)
{
    // Called for its range check, which throws before erase could see a bad index.
    Page(Index);
    FPages.erase(FPages.begin() + Index);
}

int32_t TIETIFFHandler::GetTagIndex(const TEntryList& List, uint16_t Tag)
{
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].Tag == Tag)
            return int32_t(i);
    return -1;
}

int32_t TIETIFFHandler::FindTag(int32_t PageIndex, uint16_t Tag) const
{
    if (PageIndex < 0 || PageIndex >= PageCount())
        return -1;
    return GetTagIndex(FPages[size_t(PageIndex)], Tag);
}

void TIETIFFHandler::DeleteEntry(TEntryList& List, int32_t Index)
{
    // Out-of-range indexes are ignored so that callers can pass the -1 of GetTagIndex straight in.
    if (Index < 0 || size_t(Index) >= List.size())
        return;
    List.erase(List.begin() + Index);
}

void TIETIFFHandler::DeleteTag(int32_t PageIndex, int32_t EntryIndex)
{
    DeleteEntry(Page(PageIndex), EntryIndex);
}

void TIETIFFHandler::SortList(TEntryList& List) const
{
    // Stable, so among duplicate tags the one that GetTagIndex finds first remains the first.
    std::stable_sort(List.begin(), List.end(), [](const TEntry& A, const TEntry& B) { return A.Tag < B.Tag; });
}

void TIETIFFHandler::SortPage(int32_t PageIndex)
{
    SortList(Page(PageIndex));
}

const uint8_t* TIETIFFHandler::GetValueAddress(const TEntry& Entry, uint32_t I) const
{
    uint16_t Partner;
    if (GetDataTagPair(Entry.Tag, Partner) && !Entry.Blocks.empty())
        return I < Entry.Blocks.size() ? Entry.Blocks[I].data() : nullptr;
    if (I >= Entry.Count)
        return nullptr;
    const int64_t Size = TypeSize(Entry.Type);
    // Up to 4 bytes live in the value field: two SHORTs do, three take 6 bytes and are in Data.
    if (ValueBytes(Entry) <= 4)
        return Entry.Value + I * Size;
    if (int64_t(I) * Size + Size > int64_t(Entry.Data.size()))
        return nullptr;
    return Entry.Data.data() + I * Size;
}

int64_t TIETIFFHandler::GetEntryValue(const TEntryList& List, int32_t Index, uint32_t I) const
{
    if (Index < 0 || size_t(Index) >= List.size())
        return 0;
    const TEntry& E = List[size_t(Index)];
    uint16_t Partner;
    // Once blocks are loaded the result is a block's size, not an offset. While ReadIfd is still
    // collecting offsets Blocks is empty, and the stored offsets come through.
    if (GetDataTagPair(E.Tag, Partner) && !E.Blocks.empty())
        return I < E.Blocks.size() ? int64_t(E.Blocks[I].size()) : 0;
    const uint8_t* P = GetValueAddress(E, I);
    if (!P)
        return 0;
    switch (E.Type) {
    case tByte: case tAscii: case tUndefined:
        return P[0];
    case tSByte:
        return int8_t(P[0]);
    case tShort: case tSShort:
        return U16(P);
    case tLong:
        return U32(P);
    case tSLong:
        return int32_t(U32(P));
    // Types without an integer reading here, such as rationals and floats, give 0.
    default:
        return 0;
    }
}

int64_t TIETIFFHandler::GetTagValue(const TEntryList& List, uint16_t Tag, uint32_t I) const
{
    // A missing tag has index -1 and so gives 0, the same as a stored 0.
    return GetEntryValue(List, GetTagIndex(List, Tag), I);
}

void TIETIFFHandler::SetTag(TEntryList& List, uint16_t Tag, const TValue& Value, uint16_t Type)
{
    DeleteEntry(List, GetTagIndex(List, Tag));
    TEntry E;
    E.Tag = Tag;
    E.Type = Type;
    E.Count = 1;
    const std::string* Text = std::get_if<std::string>(&Value);
    double Number = 0;
    if (const auto* I = std::get_if<int64_t>(&Value))
        Number = double(*I);
    else if (const auto* D = std::get_if<double>(&Value))
        Number = *D;
    else
        Number = double(IEStrToFloatDef(*Text, 0));
    // Integers bypass Number, because a double holds whole numbers exactly only up to 2^53.
    const auto Integer = [&]() -> int64_t {
        if (const auto* I = std::get_if<int64_t>(&Value))
            return *I;
        return Trunc(Number);
    };
    std::vector<uint8_t> Bytes;
    switch (Type) {
    case tShort: case tSShort:
        Put16(E.Value, uint16_t(Integer()));
        break;
    case tLong: case tSLong:
        Put32(E.Value, uint32_t(Integer()));
        break;
    case tRational: case tSRational:
        Bytes.resize(8);
        // Four decimals are kept and the rest is cut: 2.5 becomes 25000/10000 and 0.33333 becomes
        // 3333/10000.
        Put32(Bytes.data(), uint32_t(Trunc(Number * 10000)));
        Put32(Bytes.data() + 4, 10000);
        break;
    case tFloat: {
        const float F = float(Number);
        uint32_t Bits;
        std::memcpy(&Bits, &F, 4);
        Put32(E.Value, Bits);
        break;
    }
    case tDouble: {
        uint64_t Bits;
        std::memcpy(&Bits, &Number, 8);
        Bytes.resize(8);
        // The high word first in a big-endian structure.
        Put32(Bytes.data() + (FSwap ? 0 : 4), uint32_t(Bits >> 32));
        Put32(Bytes.data() + (FSwap ? 4 : 0), uint32_t(Bits));
        break;
    }
    case tAscii: {
        std::string S = Text ? *Text : std::get_if<int64_t>(&Value) ? std::to_string(Integer()) : FloatToStrDot(Number);
        // Cuts at the first embedded zero, so the terminator added next is the only one; "abc" is
        // stored as 4 bytes with Count 4.
        S.resize(std::strlen(S.c_str()));
        Bytes.assign(S.begin(), S.end());
        Bytes.push_back(0);
        E.Count = uint32_t(Bytes.size());
        break;
    }
    case tUndefined:
        if (Text) {
            Bytes.assign(Text->begin(), Text->end());
            E.Count = uint32_t(Bytes.size());
        } else {
            E.Value[0] = uint8_t(Integer());
        }
        break;
    default:
        E.Value[0] = uint8_t(Integer());
        break;
    }
    if (Bytes.size() <= 4)
        std::copy(Bytes.begin(), Bytes.end(), E.Value);
    else
        E.Data = std::move(Bytes);
    // The binary search relies on ascending tags; ReadIfd's final sort sets up that order, and
    // inserting at this place preserves it.
    const auto At = std::upper_bound(List.begin(), List.end(), Tag,
                                     [](uint16_t T, const TEntry& X) { return T < X.Tag; });
    List.insert(At, std::move(E));
}

void TIETIFFHandler::CopyTag(int32_t SourcePage, int32_t EntryIndex, const TIETIFFHandler& Source, int32_t DestPage)
{
    if (SourcePage < 0)
        throw EListError(SourcePage);
    if (DestPage < 0)
        throw EListError(DestPage);
    // Data are held in the byte order of their structure, so an entry cannot move between handlers
    // of different order; that case, like a page past the end, does nothing, while negative page
    // numbers throw.
    if (SourcePage >= Source.PageCount() || DestPage >= PageCount() || EntryIndex < 0 || FSwap != Source.FSwap)
        return;
    const TEntryList& From = Source.FPages[size_t(SourcePage)];
    if (size_t(EntryIndex) >= From.size())
        return;
    // Copied before the deletion below, since source and destination may be the same list.
    TEntry Copy(From[size_t(EntryIndex)]);
    TEntryList& To = FPages[size_t(DestPage)];
    DeleteEntry(To, GetTagIndex(To, Copy.Tag));
    const auto At = std::upper_bound(To.begin(), To.end(), Copy.Tag,
                                     [](uint16_t T, const TEntry& X) { return T < X.Tag; });
    To.insert(At, std::move(Copy));
}

// ---------------------------------------------------------------------------
// Reading

bool TIETIFFHandler::ReadFile(const std::string& FileName)
{
    Clear();
    if (!IEFileExists(FileName))
        return false;
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    return ReadStream(&Stream);
}

bool TIETIFFHandler::ReadStream(TStream* Stream)
{
    Clear();
    FSwap = false;
    FVersion = 42;
    uint8_t Header[8];
    if (!IEReadChecked(Stream, Header, 8))
        return false;
    if (Header[0] == 'M' && Header[1] == 'M')
        FSwap = true;
    else if (!(Header[0] == 'I' && Header[1] == 'I'))
        return false;
    FVersion = U16(Header + 2);

    TReadState State;
    State.Stream = Stream;
    State.Size = Stream->GetSize();
    // What a sound file needs: its bytes once, and a little for the
    // entries' bookkeeping.
    State.Budget = 2 * State.Size + (int64_t(1) << 20);
    int64_t Offset = U32(Header + 4);
    // Stops at the page limit, at a zero or outlying link, or at a directory met before. Pages
    // read until then are kept, and the result is true even with none.
    while (PageCount() < MaxPages && Offset > 0 && Offset < State.Size && !State.Visited.count(Offset)) {
        State.Visited.insert(Offset);
        TEntryList List;
        int64_t Next = 0;
        if (!ReadIfd(State, Offset, List, 0, Next))
            break;
        FPages.push_back(std::move(List));
        Offset = Next;
    }
    return true;
}

// False means that the directory itself could not be read or the budget did not cover its table.
// Otherwise the usable entries are in List, and Next stays 0 unless the directory was whole.
bool TIETIFFHandler::ReadIfd(TReadState& State, int64_t Offset, TEntryList& List, int32_t Depth, int64_t& Next)
{
    Next = 0;
    uint8_t CountBytes[2];
    if (!State.ReadAt(Offset, CountBytes, 2))
        return false;
    // The stated number is cut to what fits: a directory at 100 in a 200-byte stream stating 20
    // entries has room for (200 - 100 - 2) / 12 = 8.
    const int64_t Stated = U16(CountBytes);
    // Only the whole entries the stream holds.
    const int64_t Held = std::min<int64_t>(Stated, (State.Size - Offset - 2) / 12);
    if (!State.Take(Held * int64_t(sizeof(TEntry))))
        return false;
    std::vector<uint8_t> Table(size_t(Held * 12));
    if (Held > 0 && !State.ReadAt(Offset + 2, Table.data(), Held * 12))
        return false;
    bool Whole = Held == Stated;
    List.reserve(size_t(Held));
    for (int64_t i = 0; i < Held; ++i) {
        const uint8_t* P = Table.data() + 12 * i;
        TEntry E;
        E.Tag = U16(P);
        E.Type = U16(P + 2);
        E.Count = U32(P + 4);
        std::memcpy(E.Value, P + 8, 4);
        const int64_t Bytes = ValueBytes(E);
        if (Bytes > 4) {
            const int64_t At = U32(E.Value);
            // A value as large as the stream cannot be real, as the header and directory need room
            // too. Entries read so far are kept, but the link to the next page is given up.
            if (Bytes >= State.Size || !State.Take(Bytes)) {
                Whole = false;
                break;
            }
            E.Data.resize(size_t(Bytes));
            // A value past the end of the stream is dropped with its entry.
            if (!State.ReadAt(At, E.Data.data(), Bytes))
                continue;
        }
        if (IsSubIFDTag(E.Tag)) {
            // A sub-directory that cannot be read, is read already (a cycle)
            // or lies too deep is dropped: its offset would point nowhere.
            if ((E.Type != tLong && E.Type != tIfd) || E.Count != 1 || Depth >= MaxSubIfdDepth)
                continue;
            const int64_t At = U32(E.Value);
            if (State.Visited.count(At))
                continue;
            // Marked before the recursion, so a directory that points to itself or to a parent is
            // caught one level down.
            State.Visited.insert(At);
            auto Sub = std::make_unique<TEntryList>();
            int64_t Ignored;
            if (!ReadIfd(State, At, *Sub, Depth + 1, Ignored))
                continue;
            E.SubIfd = std::move(Sub);
        }
        List.push_back(std::move(E));
    }

    // The data behind the data-offset tags.
    for (TEntry& E : List) {
        uint16_t PartnerTag;
        if (!GetDataTagPair(E.Tag, PartnerTag))
            continue;
        // Looked up after the entry loop, because in a sorted table the counts tag follows its
        // offsets tag.
        const int32_t PartnerIndex = GetTagIndex(List, PartnerTag);
        std::vector<uint32_t> Offsets(E.Count <= State.Size ? E.Count : 0);
        if (!State.Take(int64_t(Offsets.size()) * int64_t(sizeof(std::vector<uint8_t>))))
            Offsets.clear();
        // Gathered before E.Blocks is set; from then on GetEntryValue would answer with block
        // sizes.
        for (uint32_t i = 0; i < Offsets.size(); ++i)
            Offsets[i] = uint32_t(GetEntryValue(List, int32_t(&E - List.data()), i));
        std::vector<std::vector<uint8_t>> Blocks(Offsets.size());
        for (size_t i = 0; i < Offsets.size(); ++i) {
            // Without a counts tag the length is 0. In a 1000-byte stream a strip at 900 with 300
            // bytes stated keeps 100, and an offset past the end leaves negative room, hence
            // length 0.
            int64_t Length = PartnerIndex >= 0 ? GetEntryValue(List, PartnerIndex, uint32_t(i)) : 0;
            // Data cut by the stream's end keep what the stream holds; the
            // byte counts below follow.
            Length = std::max<int64_t>(0, std::min<int64_t>(Length, State.Size - Offsets[i]));
            if (!State.Take(Length))
                Length = 0;
            Blocks[i].resize(size_t(Length));
            if (Length > 0 && !State.ReadAt(Offsets[i], Blocks[i].data(), Length))
                Blocks[i].clear();
        }
        E.Blocks = std::move(Blocks);
        // From here on the blocks stand for the value: the old offsets are dropped, and
        // WriteEntryData assigns new ones as LONGs.
        E.Type = tLong;
        E.Count = uint32_t(E.Blocks.size());
        E.Data.clear();
        std::memset(E.Value, 0, 4);
        // The byte counts must describe the blocks that are there: when
        // data were cut by the stream's end they become the blocks' sizes,
        // as LONGs.
        if (PartnerIndex >= 0) {
            TEntry& Partner = List[size_t(PartnerIndex)];
            // If a single strip stated 300 bytes but only 100 were there, the two differ and the
            // counts are rewritten as one LONG of 100.
            bool Agree = Partner.Count == E.Count && (Partner.Type == tShort || Partner.Type == tLong);
            for (size_t i = 0; Agree && i < E.Blocks.size(); ++i)
                Agree = GetEntryValue(List, PartnerIndex, uint32_t(i)) == int64_t(E.Blocks[i].size());
            if (!Agree) {
                Partner.Type = tLong;
                Partner.Count = E.Count;
                Partner.Data.clear();
                std::memset(Partner.Value, 0, 4);
                if (E.Count == 1)
                    Put32(Partner.Value, uint32_t(E.Blocks[0].size()));
                else if (E.Count > 1) {
                    Partner.Data.resize(size_t(E.Count) * 4);
                    for (size_t i = 0; i < E.Blocks.size(); ++i)
                        Put32(Partner.Data.data() + 4 * i, uint32_t(E.Blocks[i].size()));
                }
            }
        }
    }

    // An old-style JPEG page keeps its interchange stream as its only image
    // data.
    if (GetTagValue(List, tagCompression, 0) == 6 && GetTagIndex(List, tagStripOffsets) >= 0 &&
        GetTagIndex(List, tagJpegInterchangeFormat) >= 0)
        for (uint16_t Tag : {tagStripOffsets, tagJpegQTables, tagJpegDCTables, tagJpegACTables})
            DeleteEntry(List, GetTagIndex(List, Tag));
    // The table read may hold tags out of order, yet SetTag and CopyTag search the list as sorted.
    // Sorting waits until the loop above, which works with indexes into List, is done.
    SortList(List);

    uint8_t NextBytes[4];
    // The link follows the stated table, so it is read only when that table was complete and no
    // entry stopped the loop.
    if (Whole && State.ReadAt(Offset + 2 + Stated * 12, NextBytes, 4))
        Next = U32(NextBytes);
    return true;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

void WriteByteAt(TStream* Stream, uint8_t Byte)
{
    Stream->WriteBuffer(&Byte, 1);
}

// Pads the stream to an even position with a zero byte.
void PadEven(TStream* Stream)
{
    if (Stream->GetPosition() & 1)
        WriteByteAt(Stream, 0);
}

}  // namespace

// Writes whatever does not fit the entry's field at the current position and returns the field and
// count to store in the table. The stream is left just behind the data, where WriteIfd takes up
// its next End.
void TIETIFFHandler::WriteEntryData(TStream* Stream, TEntry& Entry, uint8_t (&Field)[4], uint32_t& Count)
{
    std::memcpy(Field, Entry.Value, 4);
    Count = Entry.Count;
    uint16_t Partner;
    if (GetDataTagPair(Entry.Tag, Partner) && !Entry.Blocks.empty()) {
        std::vector<uint32_t> Positions;
        for (const std::vector<uint8_t>& Block : Entry.Blocks) {
            const int64_t At = Stream->GetPosition();
            CheckOffset(At);
            Positions.push_back(uint32_t(At));
            Stream->WriteBuffer(Block.data(), int64_t(Block.size()));
        }
        Count = uint32_t(Positions.size());
        std::memset(Field, 0, 4);
        // One position fits the field itself; more go into an array behind the blocks, and the
        // field points to it.
        if (Positions.size() == 1) {
            Put32(Field, Positions[0]);
        } else if (Positions.size() > 1) {
            PadEven(Stream);
            const int64_t At = Stream->GetPosition();
            CheckOffset(At);
            std::vector<uint8_t> Array(Positions.size() * 4);
            for (size_t i = 0; i < Positions.size(); ++i)
                Put32(Array.data() + 4 * i, Positions[i]);
            Stream->WriteBuffer(Array.data(), int64_t(Array.size()));
            Put32(Field, uint32_t(At));
        }
        return;
    }
    if (Entry.SubIfd) {
        PadEven(Stream);
        const int64_t At = Stream->GetPosition();
        CheckOffset(At);
        int64_t End = 0;
        // WriteIfd leaves the stream at the sub-directory's link, so the four zeros end its chain;
        // End then skips past the data written beyond the link.
        WriteIfd(Stream, *Entry.SubIfd, End);
        const uint8_t Zero[4] = {0, 0, 0, 0};
        Stream->WriteBuffer(Zero, 4);
        Stream->SetPosition(End);
        Put32(Field, uint32_t(At));
        return;
    }
    if (ValueBytes(Entry) > 4) {
        PadEven(Stream);
        const int64_t At = Stream->GetPosition();
        CheckOffset(At);
        // Data and count agree by construction; should they not, the count
        // follows the bytes that are there.
        Stream->WriteBuffer(Entry.Data.data(), int64_t(Entry.Data.size()));
        Count = uint32_t(int64_t(Entry.Data.size()) / TypeSize(Entry.Type));
        Put32(Field, uint32_t(At));
    }
}

// Reserves the table, puts the entries' data behind it, and fills a slot once its data has a
// position. On return End is just past the data and the stream stands at the unwritten 4-byte
// link, which the caller must fill. List is sorted in place.
void TIETIFFHandler::WriteIfd(TStream* Stream, TEntryList& List, int64_t& End)
{
    SortList(List);
    // A JPEG interchange stream without strips gets a StripOffsets entry
    // pointing at its start-of-scan marker, at its place in the sorted table.
    const bool AddStrips = GetTagIndex(List, tagJpegInterchangeFormat) >= 0 && GetTagIndex(List, tagStripOffsets) < 0;
    const int64_t N = int64_t(List.size()) + (AddStrips ? 1 : 0);
    if (N > 0xFFFF)
        throw EWriteError("TIFF directory with more than 65535 entries");
    const int64_t Start = Stream->GetPosition();
    CheckOffset(Start);
    uint8_t Two[2];
    Put16(Two, uint16_t(N));
    Stream->WriteBuffer(Two, 2);
    const int64_t Table = Start + 2;
    // With Start 8 and 3 entries the table begins at 10, the link is at 46 and data start at 50.
    End = Table + N * 12 + 4;
    int64_t StripsSlot = -1;
    uint32_t StripsValue = 0;
    int64_t Slot = 0;
    for (TEntry& E : List) {
        // Reserves the slot at the first tag above 273, which keeps the table ascending. Its value
        // is known only when tag 513 is reached, so the slot is filled after the loop.
        if (AddStrips && StripsSlot < 0 && E.Tag > tagStripOffsets)
            StripsSlot = Slot++;
        Stream->SetPosition(End);
        uint8_t Field[4];
        uint32_t Count;
        WriteEntryData(Stream, E, Field, Count);
        End = Stream->GetPosition();
        uint16_t Type = E.Type;
        uint16_t Partner;
        // Positions were written as 4-byte numbers, so the type has to be LONG whatever the entry
        // says.
        if (GetDataTagPair(E.Tag, Partner) && !E.Blocks.empty())
            Type = tLong;
        if (E.Tag == tagJpegInterchangeFormat && !E.Blocks.empty()) {
            const std::vector<uint8_t>& Jpeg = E.Blocks[0];
            // Starts at the block's length, so a stream without the marker FF DA gets an offset
            // just past its data. With a single JPEG block written at 200 and the marker at index
            // 600, StripsValue is 800.
            size_t Sos = Jpeg.size();
            for (size_t i = 0; i + 1 < Jpeg.size(); ++i)
                if (Jpeg[i] == 0xFF && Jpeg[i + 1] == 0xDA) {
                    Sos = i;
                    break;
                }
            StripsValue = uint32_t(U32(Field) + Sos);
        }
        uint8_t Raw[12];
        Put16(Raw, E.Tag);
        Put16(Raw + 2, Type);
        Put32(Raw + 4, Count);
        std::memcpy(Raw + 8, Field, 4);
        Stream->SetPosition(Table + 12 * Slot++);
        Stream->WriteBuffer(Raw, 12);
    }
    if (AddStrips) {
        if (StripsSlot < 0)
            StripsSlot = Slot++;
        uint8_t Raw[12];
        Put16(Raw, tagStripOffsets);
        Put16(Raw + 2, tLong);
        Put32(Raw + 4, 1);
        Put32(Raw + 8, StripsValue);
        Stream->SetPosition(Table + 12 * StripsSlot);
        Stream->WriteBuffer(Raw, 12);
    }
    CheckOffset(End);
    Stream->SetPosition(Table + N * 12);
}

void TIETIFFHandler::WriteStream(TStream* Stream, int32_t PageIndex)
{
    const int64_t Start = Stream->GetPosition();
    CheckOffset(Start + 8);
    uint8_t Header[8];
    Header[0] = Header[1] = FSwap ? 'M' : 'I';
    Put16(Header + 2, FVersion);
    Put32(Header + 4, uint32_t(Start + 8));
    Stream->WriteBuffer(Header, 8);
    int64_t End = Start + 8;
    const uint8_t Zero[4] = {0, 0, 0, 0};
    // Writes one page when PageIndex names one; a value outside the range, such as -1, writes all
    // pages as a chain.
    if (PageIndex >= 0 && PageIndex < PageCount()) {
        WriteIfd(Stream, FPages[size_t(PageIndex)], End);
    } else if (PageCount() == 0) {
        // No page: an empty directory keeps the header's offset valid.
        const uint8_t Empty[2] = {0, 0};
        Stream->WriteBuffer(Empty, 2);
        End = Stream->GetPosition() + 4;
    } else {
        for (int32_t i = 0; i < PageCount(); ++i) {
            WriteIfd(Stream, FPages[size_t(i)], End);
            if (i + 1 < PageCount()) {
                // WriteIfd left the stream at the link. The next directory's even position goes in
                // there: with End 301 a zero byte is added and the link becomes 302.
                const int64_t Link = Stream->GetPosition();
                Stream->SetPosition(End);
                PadEven(Stream);
                End = Stream->GetPosition();
                CheckOffset(End);
                uint8_t Next[4];
                Put32(Next, uint32_t(End));
                Stream->SetPosition(Link);
                Stream->WriteBuffer(Next, 4);
                Stream->SetPosition(End);
            }
        }
    }
    // Every branch above ends at the link of the last directory, so these zeros close the chain.
    Stream->WriteBuffer(Zero, 4);
    Stream->SetPosition(End);
    // Writing over a longer structure in the same stream leaves no tail.
    if (Stream->GetSize() > End)
        Stream->SetSize(End);
}

void TIETIFFHandler::WriteFile(const std::string& FileName, int32_t PageIndex)
{
    TIESafeFileStream Stream(FileName);
    WriteStream(&Stream, PageIndex);
    // Reached only when WriteStream did not throw, so a partial structure is not committed.
    Stream.Commit();
}
