/*
 * Tests TIEMarkerList, an indexed list of typed payloads that copies what it is given. The tests
 * cover editing by index, the payload size limits, index errors and Assign. The last two deal with
 * sorting, which goes by marker type first and, for recognised APP1 and APP2 payloads, by what the
 * payload starts with.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/metadata/iemarkers.h"
#include "platform/system/exceptions.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& Text)
{
    return std::vector<uint8_t>(Text.begin(), Text.end());
}

// The length is narrowed to 16 bits, so a payload must not exceed 65,535 bytes; 65,536 would
// become 0.
void Add(TIEMarkerList& List, uint8_t Type, const std::vector<uint8_t>& Payload)
{
    List.AddMarker(Type, Payload.data(), uint16_t(Payload.size()));
}

std::string PayloadOf(const TIEMarkerList& List, int32_t Index)
{
    const uint8_t* P = List.GetMarkerData(Index);
    return std::string(reinterpret_cast<const char*>(P), size_t(List.GetMarkerLength(Index)));
}

// One chunk of an ICC profile split over APP2 markers.
std::vector<uint8_t> IccChunk(uint8_t Sequence, uint8_t Total)
{
    // Appending the zero as a char keeps it in the string. It completes a 12-byte identifier, so
    // the sequence number lands at index 12 and the total at 13.
    std::vector<uint8_t> P = Bytes(std::string("ICC_PROFILE") + '\0');
    P.push_back(Sequence);
    P.push_back(Total);
    P.insert(P.end(), {'d', 'a', 't', 'a'});
    return P;
}

}  // namespace

TEST(TIEMarkerList, KeepsCopiesOfPayloadsByIndex)
{
    TIEMarkerList List;
    std::vector<uint8_t> Comment = Bytes("a comment");
    Add(List, 0xFE, Comment);
    Add(List, 0xE0, Bytes("JFIF"));
    Comment[0] = 'X';  // the list holds its own copy
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.GetMarkerType(0), 0xFE);
    EXPECT_EQ(PayloadOf(List, 0), "a comment");
    EXPECT_EQ(List.IndexOfType(0xE0), 1);
    EXPECT_EQ(List.IndexOfType(0xE1), -1);

    List.SetMarker(0, 0xED, "IPTC", 4);
    EXPECT_EQ(List.GetMarkerType(0), 0xED);
    EXPECT_EQ(PayloadOf(List, 0), "IPTC");

    List.Delete(0);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(PayloadOf(List, 0), "JFIF");
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
}

TEST(TIEMarkerList, HoldsTheLargestPayloadAndEmptyOnes)
{
    TIEMarkerList List;
    const std::vector<uint8_t> Largest(65535, 0x42);
    Add(List, 0xE2, Largest);
    List.AddMarker(0xE3, nullptr, 0);
    EXPECT_EQ(List.GetMarkerLength(0), 65535);
    EXPECT_EQ(std::memcmp(List.GetMarkerData(0), Largest.data(), Largest.size()), 0);
    EXPECT_EQ(List.GetMarkerLength(1), 0);
}

TEST(TIEMarkerList, IndexesOutOfRangeRaiseTheListError)
{
    TIEMarkerList List;
    Add(List, 0xE0, Bytes("x"));
    EXPECT_THROW(List.GetMarkerType(1), EListError);
    EXPECT_THROW(List.GetMarkerData(-1), EListError);
    EXPECT_THROW(List.Delete(5), EListError);
    // Index 1 equals the count here, so SetMarker cannot be used to append.
    EXPECT_THROW(List.SetMarker(1, 0xE0, "x", 1), EListError);
    EXPECT_THROW(List.SwapMarkers(0, 1), EListError);
}

TEST(TIEMarkerList, AssignCopiesAndIgnoresNilAndItself)
{
    TIEMarkerList Source, Copy;
    Add(Source, 0xE1, Bytes("one"));
    Add(Source, 0xFE, Bytes("two"));
    Add(Copy, 0xE0, Bytes("old"));
    Copy.Assign(&Source);
    // Emptying the source shows that the copy owns its payloads; the old marker in Copy is gone as
    // well, or the count would be 3.
    Source.Clear();
    ASSERT_EQ(Copy.Count(), 2);
    EXPECT_EQ(PayloadOf(Copy, 1), "two");
    Copy.Assign(nullptr);
    Copy.Assign(&Copy);
    EXPECT_EQ(Copy.Count(), 2);
}

TEST(TIEMarkerList, SortPutsMarkersInWritingOrder)
{
    TIEMarkerList List;
    // The XMP block is added before Exif and the ICC chunks run backwards, so sorting by type
    // alone would not do: Exif must come before XMP, and chunks must follow their sequence
    // numbers.
    Add(List, 0xE1, Bytes("http://ns.adobe.com/xap/1.0/"));
    Add(List, 0xFE, Bytes("comment"));
    Add(List, 0xE0, Bytes("JFIF"));
    Add(List, 0xE1, Bytes(std::string("Exif") + '\0' + '\0' + "II*"));
    Add(List, 0xE2, IccChunk(3, 3));
    Add(List, 0xE2, IccChunk(2, 3));
    Add(List, 0xE2, IccChunk(1, 3));
    List.Sort();

    ASSERT_EQ(List.Count(), 7);
    const uint8_t Types[] = {0xE0, 0xE1, 0xE1, 0xE2, 0xE2, 0xE2, 0xFE};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(List.GetMarkerType(i), Types[i]) << "position " << i;
    EXPECT_EQ(PayloadOf(List, 1).substr(0, 4), "Exif");
    EXPECT_EQ(PayloadOf(List, 2).substr(0, 4), "http");
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(List.GetMarkerData(3 + i)[12], i + 1) << "ICC chunk at " << 3 + i;
}

TEST(TIEMarkerList, ShortAPP1AndAPP2PayloadsSortByTypeOnly)
{
    TIEMarkerList List;
    // With only 11 bytes there is no index 12 from which a sequence number could be read.
    Add(List, 0xE2, Bytes("ICC_PROFILE"));  // too short to be a chunk
    Add(List, 0xE1, Bytes("Exif"));         // no zero: not an EXIF block
    Add(List, 0xE1, Bytes("Ex"));
    List.AddMarker(0xE1, nullptr, 0);
    List.Sort();
    EXPECT_EQ(List.GetMarkerType(3), 0xE2);
    // For payloads that are not recognised the result is the plain difference of the types, here
    // -1.
    EXPECT_EQ(List.CompareMarkers(0, 3), 0xE1 - 0xE2);
}
