/*
 * Checks how a TIEIPTCInfoList is written to and read from raw bytes, both plain and inside a
 * Photoshop block. Helpers copy the saved buffer into a vector, free it, and take snapshots of a
 * list that can be compared after a round trip. The plain form gains a leading version dataset 2:0
 * on saving, so reading it back gives one item more than was written, while the Photoshop form
 * does not. Hand-made byte arrays then cover stray markers and truncated or oversized lengths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/metadata/ieiptc.h"

namespace {

std::vector<uint8_t> Save(const TIEIPTCInfoList& List, bool Photoshop)
{
    void* Buffer = nullptr;
    int32_t Length = -1;
    List.SaveToBuffer(Buffer, Length, Photoshop);
    const auto* P = static_cast<const uint8_t*>(Buffer);
    std::vector<uint8_t> Block(P, P + Length);
    std::free(Buffer);
    return Block;
}

bool Load(TIEIPTCInfoList& List, const std::vector<uint8_t>& Block)
{
    return List.LoadFromBuffer(Block.data(), int32_t(Block.size()));
}

std::string DataOf(const TIEIPTCInfoList& List, int32_t Index)
{
    // Taking the length from the list keeps zero bytes in the data, such as those of the version 0
    // 2.
    return std::string(reinterpret_cast<const char*>(List.GetItemData(Index)), size_t(List.GetItemLength(Index)));
}

void AddText(TIEIPTCInfoList& List, int32_t Record, int32_t DataSet, const std::string& Text)
{
    List.AddItem(Record, DataSet, Text.data(), int32_t(Text.size()));
}

struct DataSet {
    int32_t Record, Number;
    std::string Data;
};

std::vector<DataSet> Contents(const TIEIPTCInfoList& List)
{
    std::vector<DataSet> Result;
    for (int32_t i = 0; i < List.Count(); ++i)
        Result.push_back({List.GetRecordNumber(i), List.GetDataSet(i), DataOf(List, i)});
    return Result;
}

// Comparing two snapshots goes through this for each element, so they match only with equal
// datasets in the same order.
bool operator==(const DataSet& A, const DataSet& B)
{
    return A.Record == B.Record && A.Number == B.Number && A.Data == B.Data;
}

}  // namespace

TEST(TIEIPTCInfoList, SavesThePlainAndThePhotoshopBlock)
{
    TIEIPTCInfoList List;
    AddText(List, 2, 120, "Hello");
    const std::vector<uint8_t> Plain = Save(List, false);
    // Seven bytes of version dataset, then marker, record, dataset number and a big-endian length
    // before the five letters, then a closing zero: 7 + 10 + 1 = 18.
    const std::vector<uint8_t> ExpectedPlain = {0x1C, 2, 0, 0, 2, 0, 2,  0x1C, 2, 120, 0, 5,
                                                'H',  'e', 'l', 'l', 'o', 0};
    EXPECT_EQ(Plain, ExpectedPlain);

    const std::vector<uint8_t> Photoshop = Save(List, true);
    // 14 bytes of signature with its zero, 8 of resource head, 4 of size and the 10-byte dataset
    // make 36.
    ASSERT_EQ(Photoshop.size(), 36u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Photoshop.data())), "Photoshop 3.0");
    EXPECT_EQ(std::memcmp(Photoshop.data() + 14, "8BIM\x04\x04\0\0", 8), 0);
    const std::vector<uint8_t> Size(Photoshop.begin() + 22, Photoshop.begin() + 26);
    EXPECT_EQ(Size, (std::vector<uint8_t>{0, 0, 0, 10}));
    EXPECT_EQ(Photoshop[26], 0x1C);
}

TEST(TIEIPTCInfoList, AnEmptyListSavesNothing)
{
    TIEIPTCInfoList List;
    void* Buffer = reinterpret_cast<void*>(1);
    int32_t Length = -1;
    List.SaveToBuffer(Buffer, Length, true);
    EXPECT_EQ(Buffer, nullptr);
    EXPECT_EQ(Length, 0);
}

TEST(TIEIPTCInfoList, SkipsTheStoredVersionAndEmptyDataSets)
{
    TIEIPTCInfoList List;
    AddText(List, 2, 0, "\x00\x04");
    List.AddItem(2, 25, nullptr, 0);
    AddText(List, 2, 5, "Title");
    // The save writes its own 7-byte version. The added 2:0 and the empty 2:25 contribute nothing,
    // which leaves 10 bytes for the title and the closing zero.
    EXPECT_EQ(Save(List, false).size(), 7u + 10u + 1u);
}

TEST(TIEIPTCInfoList, RoundTripsInBothForms)
{
    TIEIPTCInfoList List;
    AddText(List, 2, 5, "Object name");
    AddText(List, 2, 25, "keyword");
    AddText(List, 2, 25, "another");
    AddText(List, 1, 90, "\x1B%G");
    // 40,000 exceeds 32,767, the largest length two bytes can hold with the high bit clear, so it
    // forces the extended form.
    const std::string Large(40000, 'L');
    AddText(List, 2, 120, Large);
    const std::vector<DataSet> Written = Contents(List);

    const std::vector<uint8_t> Plain = Save(List, false);
    // The large dataset uses the extended length: 0x80 0x04 and 40,000 in four bytes.
    const std::vector<uint8_t> Extended = {0x1C, 2, 120, 0x80, 0x04, 0x00, 0x00, 0x9C, 0x40};
    EXPECT_NE(std::search(Plain.begin(), Plain.end(), Extended.begin(), Extended.end()), Plain.end());

    TIEIPTCInfoList Read;
    ASSERT_TRUE(Load(Read, Plain));
    // The explicit length 2 is needed because the version data starts with a zero byte, where a
    // plain literal would end.
    std::vector<DataSet> Expected = {{2, 0, std::string("\x00\x02", 2)}};
    Expected.insert(Expected.end(), Written.begin(), Written.end());
    EXPECT_TRUE(Contents(Read) == Expected);
    EXPECT_FALSE(Read.UserChanged);

    TIEIPTCInfoList FromPhotoshop;
    ASSERT_TRUE(Load(FromPhotoshop, Save(List, true)));
    EXPECT_TRUE(Contents(FromPhotoshop) == Written);
}

TEST(TIEIPTCInfoList, StartsAtTheLastOfSeveralTagMarkers)
{
    // Parsing from the first 0x1C would take the second as the record, 2 as the dataset and the
    // bytes 5, 0 as a length of 1,280, far past the end.
    const std::vector<uint8_t> Block = {0x00, 0x1C, 0x1C, 2, 5, 0, 3, 'a', 'b', 'c'};
    TIEIPTCInfoList List;
    ASSERT_TRUE(Load(List, Block));
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.GetDataSet(0), 5);
    EXPECT_EQ(DataOf(List, 0), "abc");
}

TEST(TIEIPTCInfoList, TracksUserChanges)
{
    TIEIPTCInfoList List, Other;
    EXPECT_FALSE(List.UserChanged);
    AddText(List, 2, 5, "x");
    EXPECT_TRUE(List.UserChanged);
    ASSERT_TRUE(Load(Other, Save(List, false)));
    EXPECT_FALSE(Other.UserChanged);
    Other.Assign(&List);
    EXPECT_TRUE(Other.UserChanged);
    // The loaded list held the version and 2:5; Assign replaces both with the source's single
    // item.
    EXPECT_EQ(Other.Count(), 1);

    // A zero-length block: False, empty, and the clearing counts as a change.
    EXPECT_FALSE(Other.LoadFromBuffer(nullptr, 0));
    EXPECT_EQ(Other.Count(), 0);
    EXPECT_TRUE(Other.UserChanged);
}

TEST(TIEIPTCInfoList, MalformedBlocksStopCleanlyKeepingWhatWasRead)
{
    const std::vector<uint8_t> TwoSets = {0x1C, 2, 5, 0, 3, 'a', 'b', 'c', 0x1C, 2, 25, 0, 2, 'k', 'w'};
    struct Case {
        const char* What;
        std::vector<uint8_t> Block;
        int32_t Count;
    };
    // Count is the number of datasets that survive, and loading reports success only if there is
    // at least one. The length 0xFFFFFFFE is -2 as an int32_t and still yields a dataset, but
    // 0x80000000 has no positive counterpart in 32 bits and yields none. In the last case the 0x00
    // after a dataset ends the reading, with no search for the next marker.
    const std::vector<Case> Cases = {
        {"second length past the end", {0x1C, 2, 5, 0, 1, 'a', 0x1C, 2, 25, 0, 200, 'k'}, 1},
        {"first length past the end", {0x1C, 2, 5, 0x7F, 0xFF, 'a', 'b'}, 0},
        {"extended length past the end", {0x1C, 2, 5, 0x80, 0x04, 0x7F, 0xFF, 0xFF, 0xFF, 'a'}, 0},
        {"smallest extended length", {0x1C, 2, 5, 0x80, 0x04, 0x80, 0x00, 0x00, 0x00, 'a'}, 0},
        {"negative extended length", {0x1C, 2, 5, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFE, 'a', 'b', 'c'}, 1},
        {"extended length bytes missing", {0x1C, 2, 5, 0x80, 0x04, 0x00, 0x00}, 0},
        {"header cut short", {0x1C, 2, 5, 0}, 0},
        {"no tag marker", {'n', 'o', 'n', 'e'}, 0},
        {"Photoshop block without the IPTC resource",
         {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0, '8', 'B', 'I', 'M', 0x04, 0x0C, 0x1C,
          2, 5, 0, 1, 'x'},
         0},
        {"garbage between datasets", {0x1C, 2, 5, 0, 1, 'a', 0x00, 0x1C, 2, 5, 0, 1, 'b'}, 1},
    };
    for (const Case& C : Cases) {
        TIEIPTCInfoList List;
        EXPECT_EQ(Load(List, C.Block), C.Count > 0) << C.What;
        EXPECT_EQ(List.Count(), C.Count) << C.What;
    }

    // Every cut of a good block reads a prefix of its datasets.
    for (size_t Cut = 1; Cut <= TwoSets.size(); ++Cut) {
        const std::vector<uint8_t> Part(TwoSets.begin(), TwoSets.begin() + Cut);
        TIEIPTCInfoList List;
        Load(List, Part);
        // The first dataset takes 5 + 3 = 8 bytes and the second 5 + 2 = 7, so cuts of 8 to 14
        // give one and 15 gives both.
        const int32_t Expected = Cut >= 15 ? 2 : Cut >= 8 ? 1 : 0;
        EXPECT_EQ(List.Count(), Expected) << "cut at " << Cut;
        if (List.Count() > 0) {
            EXPECT_EQ(DataOf(List, 0), "abc");
        }
    }
}
