// EXIF maker notes: the makers' layouts recognised by their signatures,
// their directories turned into the position-independent tag stream, and
// written back in the byte order and offset base each maker's readers
// expect, with every value meaning what it meant.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/metadata/ietags_handler.h"
#include "platform/system/streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TNoteEntry {
    uint16_t Tag, Type;
    uint32_t Count;
    Bytes Value;  // the value in the note's byte order (inline when <= 4)
};

void Put(Bytes& D, int Size, uint32_t V, bool Big)
{
    for (int i = 0; i < Size; ++i)
        D.push_back(uint8_t(V >> (8 * (Big ? Size - 1 - i : i))));
}

// A maker note: Prefix, then (Header) an 8-byte TIFF header, then a
// directory of Entries whose out-of-line values follow it. Offsets count
// from OffsetBase (a position inside the note; negative: the note starts
// at -OffsetBase in the enclosing structure).
Bytes Note(const std::string& Prefix, bool Header, bool Big, const std::vector<TNoteEntry>& Entries,
           int64_t OffsetBase)
{
    Bytes D(Prefix.begin(), Prefix.end());
    if (Header) {
        D.push_back(Big ? 'M' : 'I');
        D.push_back(Big ? 'M' : 'I');
        Put(D, 2, 42, Big);
        Put(D, 4, 8, Big);
    }
    const size_t Dir = D.size();
    Put(D, 2, uint32_t(Entries.size()), Big);
    size_t Values = Dir + 2 + 12 * Entries.size() + 4;
    Bytes Tail;
    for (const TNoteEntry& E : Entries) {
        Put(D, 2, E.Tag, Big);
        Put(D, 2, E.Type, Big);
        Put(D, 4, E.Count, Big);
        if (E.Value.size() <= 4) {
            Bytes V = E.Value;
            V.resize(4, 0);
            D.insert(D.end(), V.begin(), V.end());
        } else {
            Put(D, 4, uint32_t(int64_t(Values + Tail.size()) - OffsetBase), Big);
            Tail.insert(Tail.end(), E.Value.begin(), E.Value.end());
        }
    }
    Put(D, 4, 0, Big);
    D.insert(D.end(), Tail.begin(), Tail.end());
    return D;
}

Bytes Shorts(std::vector<uint16_t> V, bool Big)
{
    Bytes D;
    for (uint16_t X : V)
        Put(D, 2, X, Big);
    return D;
}

Bytes Longs(std::vector<uint32_t> V, bool Big)
{
    Bytes D;
    for (uint32_t X : V)
        Put(D, 4, X, Big);
    return D;
}

// Reads Data as a maker note that starts at Position of a stream whose
// enclosing structure starts at 0.
void ReadNote(TIETagsHandler& H, const Bytes& Data, int64_t Position, bool LittleEndian)
{
    TMemoryStream S;
    S.SetSize(Position);
    S.SetPosition(Position);
    S.Write(Data.data(), int64_t(Data.size()));
    S.SetPosition(Position);
    H.ReadFromStream(&S, int32_t(Data.size()), LittleEndian);
}

// Value I of entry Index as the tag stream holds it (little-endian).
uint32_t StreamValue(TIETagsHandler& H, int Index, int I)
{
    const uint8_t* E = H.Entries() + 12 * Index;
    const uint16_t Type = uint16_t(E[2] | E[3] << 8);
    const uint32_t Count = uint32_t(E[4] | E[5] << 8 | E[6] << 16 | E[7] << 24);
    const int Size = Type == 3 ? 2 : Type == 4 ? 4 : 1;
    const uint8_t* P = E + 8;
    if (int64_t(Count) * Size > 4) {
        const uint32_t At = uint32_t(P[0] | P[1] << 8 | P[2] << 16 | P[3] << 24);
        P = static_cast<const uint8_t*>(H.TagStream().Memory()) + At;
    }
    P += I * Size;
    return Size == 1 ? P[0] : Size == 2 ? uint32_t(P[0] | P[1] << 8) : uint32_t(P[0] | P[1] << 8 | P[2] << 16 | P[3] << 24);
}

uint16_t StreamTag(TIETagsHandler& H, int Index)
{
    return uint16_t(H.Entries()[12 * Index] | H.Entries()[12 * Index + 1] << 8);
}

}  // namespace

TEST(MakerNote, EachMakersLayoutIsRead)
{
    struct TCase {
        const char* Title;
        std::string Prefix;
        bool Header;
        bool NoteBig;        // the note's own byte order
        bool EnclosingLittle;
        bool FromNoteStart;  // offsets from the note (or its header), else from the enclosing structure
        uint8_t HeaderKind;
    };
    const std::vector<TCase> Cases = {
        {"no signature, little-endian file", "", false, false, true, false, 0},
        {"no signature, big-endian file", "", false, true, false, false, 0},
        {"Panasonic", std::string("Panasonic\0\0\0", 12), false, false, true, false, 0},
        {"Casio QVC is big-endian in any file", std::string("QVC\0\0\0", 6), false, true, true, false, 0},
        {"Nikon type 3 big-endian header", std::string("Nikon\0\x02\x10\0\0", 10), true, true, true, true, 1},
        {"Nikon type 3 little-endian header", std::string("Nikon\0\x02\x10\0\0", 10), true, false, false, true, 1},
        {"Fujifilm in a big-endian file", "FUJIFILM", false, false, false, true, 2},
    };
    const int64_t Position = 1000;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Title);
        const bool Big = C.NoteBig;
        const std::vector<TNoteEntry> Entries = {
            {1, 3, 1, Shorts({0x0102}, Big)},
            {2, 3, 2, Shorts({0x0304, 0x0506}, Big)},
            {3, 4, 3, Longs({0x01020304, 5, 0x7FFFFFFF}, Big)},
            {4, 2, 6, {'H', 'e', 'l', 'l', 'o', 0}},
            {5, 7, 3, {9, 8, 7}},
        };
        Bytes Data;
        if (C.HeaderKind == 2) {
            // The signature, then the directory's place counted as if the
            // signature were 8 bytes shorter: here right after the number.
            const Bytes Body = Note("", false, false, Entries, -12);
            Data.assign(C.Prefix.begin(), C.Prefix.end());
            Put(Data, 4, 12, false);
            Data.insert(Data.end(), Body.begin(), Body.end());
        } else {
            const int64_t Base = C.FromNoteStart ? int64_t(C.Prefix.size()) : -Position;
            Data = Note(C.Prefix, C.Header, Big, Entries, Base);
        }
        TIETagsHandler H;
        ReadNote(H, Data, Position, C.EnclosingLittle);
        ASSERT_EQ(H.EntryCount(), 5);
        EXPECT_EQ(H.DeviceInfo().Prefix, C.Prefix);
        EXPECT_EQ(H.DeviceInfo().HeaderKind, C.HeaderKind);
        EXPECT_EQ(StreamValue(H, 0, 0), 0x0102u);
        EXPECT_EQ(StreamValue(H, 1, 1), 0x0506u);
        EXPECT_EQ(StreamValue(H, 2, 0), 0x01020304u);
        EXPECT_EQ(StreamValue(H, 2, 2), 0x7FFFFFFFu);
        EXPECT_EQ(StreamValue(H, 3, 4), uint32_t('o'));
        EXPECT_EQ(StreamValue(H, 4, 2), 7u);

        // Written back and read again (the written note lies elsewhere in
        // a little-endian structure), every value means the same.
        TMemoryStream Out;
        Out.SetSize(4000);
        Out.SetPosition(4000);
        const int32_t Written = H.WriteToStream(&Out);
        ASSERT_GT(Written, 0);
        const auto* P = static_cast<const uint8_t*>(Out.Memory()) + 4000;
        const Bytes Again(P, P + Written);
        TIETagsHandler H2;
        ReadNote(H2, Again, 4000, true);
        ASSERT_EQ(H2.EntryCount(), 5);
        EXPECT_EQ(H2.DeviceInfo(), H.DeviceInfo());
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(StreamTag(H2, i), StreamTag(H, i));
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(StreamValue(H2, i, k), StreamValue(H, i, k)) << i << " " << k;
        }
        // Nikon's own header keeps its byte order.
        if (C.HeaderKind == 1) {
            EXPECT_EQ(Again[C.Prefix.size()], C.NoteBig ? 'M' : 'I');
        }
    }
}

TEST(MakerNote, NotesThatDoNotParseAreNotKept)
{
    const std::vector<TNoteEntry> Few = {{1, 3, 1, Shorts({1}, false)}};
    std::vector<TNoteEntry> Many(300, TNoteEntry{1, 3, 1, Shorts({1}, false)});
    Bytes Cut = Note("", false, false, {{1, 3, 1, {1, 0}}, {2, 3, 1, {2, 0}}}, 0);
    Cut.resize(20);
    const struct {
        const char* Title;
        Bytes Data;
    } Cases[] = {
        {"300 entries", Note("", false, false, Many, 0)},
        {"entries past the end", Cut},
        {"one byte", {1}},
        {"signature alone", Bytes{'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M', 200, 0, 0, 0}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Title);
        TIETagsHandler H;
        ReadNote(H, C.Data, 0, true);
        EXPECT_EQ(H.EntryCount(), 0);
        EXPECT_EQ(H.RawData(), nullptr);
        EXPECT_EQ(H.TagStream().GetSize(), 0);
        TMemoryStream Out;
        EXPECT_EQ(H.WriteToStream(&Out), 0);
        EXPECT_EQ(Out.GetSize(), 0);
    }

    // A value pointing outside the note becomes an entry with count and
    // value 0.
    Bytes Outside = Note("", false, false, {{1, 4, 2, Longs({1, 2}, false)}}, 0);
    Outside[2 + 8] = 0xF0;
    TIETagsHandler H;
    ReadNote(H, Outside, 0, true);
    ASSERT_EQ(H.EntryCount(), 1);
    EXPECT_EQ(StreamValue(H, 0, 0), 0u);
    EXPECT_EQ(H.Entries()[4], 0);
}

TEST(MakerNote, ANoteTooLargeToWriteIsLeftOut)
{
    const std::vector<TNoteEntry> Entries = {{1, 7, 40000, Bytes(40000, 1)}, {2, 7, 30000, Bytes(30000, 2)}};
    TIETagsHandler H;
    ReadNote(H, Note("", false, false, Entries, -100), 100, true);
    ASSERT_EQ(H.EntryCount(), 2);
    TMemoryStream Out;
    EXPECT_EQ(H.WriteToStream(&Out), 0);
    EXPECT_EQ(Out.GetSize(), 0);
}
