/*
 * Tests TIETagsHandler, which holds a raw data block, a tag stream and a table of entries taken
 * from that stream. The tests write the stream first and then call ParseEntries to get the table;
 * Clear and Assign must treat all these parts together. The streams are synthetic: a two-byte
 * count, then 12-byte entries whose real number may differ from that count.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/metadata/ietags_handler.h"

namespace {

// No terminator is added, since the length goes to SetData separately. The malloc block is left to
// the handler and not freed here.
uint8_t* MallocCopy(const std::string& Bytes)
{
    auto* Block = static_cast<uint8_t*>(std::malloc(Bytes.size()));
    std::memcpy(Block, Bytes.data(), Bytes.size());
    return Block;
}

// A tag stream of Stated entries of which Held are present: the count, then
// 12-byte entries whose first byte numbers them.
std::string TagStreamBytes(uint16_t Stated, int Held)
{
    std::string S;
    // The count is stored low byte first, so 300 becomes 0x2C 0x01.
    S += char(Stated & 0xFF);
    S += char(Stated >> 8);
    for (int i = 0; i < Held; ++i) {
        std::string Entry(12, '\0');
        Entry[0] = char(i + 1);
        S += Entry;
    }
    return S;
}

void WriteTagStream(TIETagsHandler& H, const std::string& Bytes)
{
    // Clearing first keeps the tail of an earlier, longer stream from following the new bytes.
    H.TagStream().Clear();
    H.TagStream().Write(Bytes.data(), int64_t(Bytes.size()));
}

std::string StreamBytes(TIETagsHandler& H)
{
    return std::string(static_cast<const char*>(H.TagStream().Memory()), size_t(H.TagStream().GetSize()));
}

}  // namespace

TEST(TIETagsHandler, StartsAndClearsToNothingWithTheDefaultDevice)
{
    TIETagsHandler H;
    EXPECT_EQ(H.RawData(), nullptr);
    EXPECT_EQ(H.RawSize(), 0);
    EXPECT_EQ(H.EntryCount(), 0);
    EXPECT_EQ(H.DeviceInfo(), TIEEXIFMakerNoteDeviceInfo());

    H.SetData(MallocCopy("Nikon"), 5);
    WriteTagStream(H, TagStreamBytes(2, 2));
    H.ParseEntries();
    ASSERT_EQ(H.EntryCount(), 2);

    H.Clear();
    EXPECT_EQ(H.RawData(), nullptr);
    EXPECT_EQ(H.RawSize(), 0);
    EXPECT_EQ(H.Entries(), nullptr);
    EXPECT_EQ(H.EntryCount(), 0);
    EXPECT_EQ(H.TagStream().GetSize(), 0);
    EXPECT_EQ(H.DeviceInfo(), TIEEXIFMakerNoteDeviceInfo());
}

TEST(TIETagsHandler, AssignMakesAnIndependentCopy)
{
    TIETagsHandler Source;
    Source.SetData(MallocCopy("FUJIFILM"), 8);
    // 2 + 3 * 12 + 6 = 44 bytes. The last six belong to no entry, yet the copied stream must hold
    // them too.
    const std::string Stream = TagStreamBytes(3, 3) + "values";
    WriteTagStream(Source, Stream);
    Source.ParseEntries();

    TIETagsHandler Dest;
    Dest.SetData(MallocCopy("old"), 3);
    Dest.Assign(&Source);

    ASSERT_EQ(Dest.RawSize(), 8);
    EXPECT_NE(Dest.RawData(), Source.RawData());
    EXPECT_EQ(std::memcmp(Dest.RawData(), "FUJIFILM", 8), 0);
    ASSERT_EQ(Dest.EntryCount(), 3);
    EXPECT_NE(Dest.Entries(), Source.Entries());
    // Offset 24 is where the third entry starts, and its first byte is its number.
    EXPECT_EQ(Dest.Entries()[24], 3);
    EXPECT_EQ(StreamBytes(Dest), Stream);
    EXPECT_EQ(Dest.DeviceInfo(), Source.DeviceInfo());

    // Copying an empty handler empties the copy.
    TIETagsHandler Empty;
    Dest.Assign(&Empty);
    EXPECT_EQ(Dest.RawSize(), 0);
    EXPECT_EQ(Dest.EntryCount(), 0);
    EXPECT_EQ(Dest.TagStream().GetSize(), 0);

    Source.Assign(&Source);
    Source.Assign(nullptr);
    EXPECT_EQ(Source.RawSize(), 8);
    EXPECT_EQ(Source.EntryCount(), 3);
}

TEST(TIETagsHandler, ParseEntriesKeepsOnlyTheEntriesTheStreamHolds)
{
    struct Case {
        const char* Title;
        std::string Stream;
        uint16_t Expected;
    };
    // The expected count is the smaller of the stated one and the whole entries present: with half
    // an entry the stream has 19 bytes, and (19 - 2) / 12 gives 1.
    const std::vector<Case> Cases = {
        {"as stated", TagStreamBytes(4, 4), 4},
        {"count past the end", TagStreamBytes(300, 2), 2},
        {"half an entry", TagStreamBytes(2, 1) + std::string(5, 'x'), 1},
        {"count alone", TagStreamBytes(0, 0), 0},
        {"one byte", std::string(1, '\x05'), 0},
        {"empty", std::string(), 0},
    };
    for (const Case& C : Cases) {
        TIETagsHandler H;
        WriteTagStream(H, C.Stream);
        H.ParseEntries();
        EXPECT_EQ(H.EntryCount(), C.Expected) << C.Title;
        // The table pointer must be null exactly when no entry was kept.
        EXPECT_EQ(H.Entries() == nullptr, C.Expected == 0) << C.Title;
    }
}
