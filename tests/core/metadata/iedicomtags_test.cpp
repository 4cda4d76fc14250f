/*
 * Checks how TIEDICOMTags stores tags and their values. Value makes the blocks that AddTag takes
 * over, and the tests read the entries back by index, then copy and clear whole lists to see that
 * no value is shared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/metadata/iedicomtags.h"
#include "platform/system/exceptions.h"

namespace {

// A value block the way the DICOM reader makes them: Length + 1 bytes, the
// last one zero.
uint8_t* Value(const std::string& Text)
{
    // The tests never free this block themselves; it goes with AddTag. The Length passed there
    // leaves out the final zero: "Doe^John" is 8, in a block of 9 bytes.
    auto* Block = static_cast<uint8_t*>(std::malloc(Text.size() + 1));
    std::memcpy(Block, Text.c_str(), Text.size() + 1);
    return Block;
}

std::string VROf(const TIEDICOMTag& Tag)
{
    // The explicit length keeps zero bytes, which a plain C string conversion would stop at.
    return std::string(Tag.VR, 2);
}

}  // namespace

TEST(TIEDICOMTags, KeepsTheVROnlyWhenItHasTwoCharacters)
{
    struct Case {
        std::string Given;
        std::string Stored;
    };
    TIEDICOMTags Tags;
    const Case Cases[] = {{"PN", "PN"}, {"", std::string(2, '\0')}, {"U", std::string(2, '\0')},
                          {"OBX", std::string(2, '\0')}};
    for (const Case& C : Cases) {
        // One list serves all the cases, so each entry is found through the index AddTag returns.
        const int32_t Index = Tags.AddTag(0x0010, 0x0010, C.Given, nullptr, 0);
        EXPECT_EQ(VROf(Tags.GetTag(Index)), C.Stored) << "VR \"" << C.Given << "\"";
    }
}

TEST(TIEDICOMTags, StoresValuesAndUndefinedLengths)
{
    TIEDICOMTags Tags;
    EXPECT_EQ(Tags.AddTag(0x0010, 0x0010, "PN", Value("Doe^John"), 8), 0);
    // An undefined length has no value, even if a block is handed over.
    EXPECT_EQ(Tags.AddTag(0x7FE0, 0x0010, "OB", Value("ignored"), -1), 1);
    const TIEDICOMTag& Name = Tags.GetTag(0);
    EXPECT_EQ(Name.Group, 0x0010);
    EXPECT_EQ(Name.Element, 0x0010);
    EXPECT_STREQ(reinterpret_cast<const char*>(Name.Data), "Doe^John");
    EXPECT_EQ(Name.Length, 8);
    EXPECT_EQ(Tags.GetTag(1).Data, nullptr);
    EXPECT_EQ(Tags.GetTag(1).Length, 0);
    EXPECT_THROW(Tags.GetTag(2), EListError);
}

TEST(TIEDICOMTags, AssignMakesIndependentCopies)
{
    TIEDICOMTags Source, Copy;
    Source.AddTag(0x0008, 0x0060, "CS", Value("MR"), 2);
    Source.AddTag(0x0028, 0x0010, "US", nullptr, 0);
    // This older entry must vanish: the count after Assign is 2, not 3.
    Copy.AddTag(0x1234, 0x5678, "LO", Value("old"), 3);
    Copy.Assign(&Source);
    // Clearing the source first would expose a copy that still pointed at its blocks.
    Source.Clear();
    ASSERT_EQ(Copy.Count(), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(Copy.GetTag(0).Data), "MR");
    EXPECT_EQ(VROf(Copy.GetTag(0)), "CS");
    EXPECT_EQ(Copy.GetTag(1).Data, nullptr);
    // An Assign that cleared its target before copying would lose everything here.
    Copy.Assign(&Copy);
    EXPECT_EQ(Copy.Count(), 2);
}
