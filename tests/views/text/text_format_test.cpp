// The stored character format and the private clipboard block, read as
// untrusted input.
#include <gtest/gtest.h>

#include <cstring>

#include "views/text/ietextc.h"

namespace {

// Checks the byte form of a character format and of the clipboard block built from it, in both
// directions. A format encodes to 280 bytes, and decoding pulls bad fields into range instead of
// failing. A block is the UTF-8 text, a zero byte and one record per character; parsing it yields
// nothing unless all of that fits together. The sample's values differ from field to field, so a
// swapped or lost one shows.
TIECharFormat Sample()
{
    TIECharFormat F;
    F.RefCount = 3;
    F.FontName = "DejaVu Serif";
    F.FontHeight = -17;
    F.FontStyle = 0x05;
    F.FontColor = 0x123456;
    F.BackColor = 0x654321;
    F.BackStyle = bsSolid;
    F.Alignment = ietaCenter;
    return F;
}

}  // namespace

TEST(TextFormatRecord, RoundTripsEveryFieldInTheFixedLayout)
{
    const std::string R = EncodeCharFormat(Sample());
    ASSERT_EQ(R.size(), 280u);
    // The name has a length byte at 4 and room for 255 bytes from 5 on, so the height starts at
    // 260.
    EXPECT_EQ(uint8_t(R[4]), 12);  // name length prefix
    EXPECT_EQ(R.substr(5, 12), "DejaVu Serif");
    EXPECT_EQ(uint8_t(R[264]), 0x05);
    EXPECT_EQ(uint8_t(R[276]), bsSolid);
    EXPECT_EQ(uint8_t(R[277]), ietaCenter);
    const TIECharFormat F = DecodeCharFormat(reinterpret_cast<const uint8_t*>(R.data()));
    EXPECT_TRUE(F.SameFormat(Sample()));
    EXPECT_EQ(F.RefCount, 3);
}

TEST(TextFormatRecord, HostileFieldsAreHeldToTheirRanges)
{
    std::string R = EncodeCharFormat(Sample());
    R[4] = char(255);
    std::memset(&R[5], 0xFF, 255);  // a name of invalid UTF-8
    // The height is stored low byte first, so 0x40 in its last byte is 0x40000000, which is cut to
    // 4096.
    R[260] = 0, R[261] = 0, R[262] = 0, R[263] = 0x40;  // a height of 2^30
    R[264] = char(0xFF);
    R[276] = char(200);
    R[277] = char(9);
    const TIECharFormat F = DecodeCharFormat(reinterpret_cast<const uint8_t*>(R.data()));
    EXPECT_EQ(F.FontName, "");
    EXPECT_EQ(F.FontHeight, 4096);
    // The style is masked to its low four bits, while the background style and alignment below are
    // held to a highest value.
    EXPECT_EQ(F.FontStyle, 0x0F);
    EXPECT_EQ(F.BackStyle, uint8_t(bsDiagCross));
    EXPECT_EQ(F.Alignment, ietaJustify);

    R = EncodeCharFormat(Sample());
    std::memset(&R[260], 0, 4);  // height 0 is no font
    EXPECT_EQ(DecodeCharFormat(reinterpret_cast<const uint8_t*>(R.data())).FontHeight, 1);
}

TEST(TextMemoBlock, ThreeCharactersMakeTextZeroAndThreeRecords)
{
    const std::string Block = BuildTextMemoBlock(U"a\nb", {Sample(), Sample(), Sample()});
    // 3 bytes of text, 1 zero byte and 3 records of 280.
    EXPECT_EQ(Block.size(), 844u);
    EXPECT_EQ(Block.substr(0, 4), std::string("a\nb\0", 4));
    const auto Back = ParseTextMemoBlock(Block);
    ASSERT_TRUE(Back);
    EXPECT_EQ(Back->Text, U"a\nb");
    ASSERT_EQ(Back->Formats.size(), 3u);
    EXPECT_TRUE(Back->Formats[2].SameFormat(Sample()));
}

TEST(TextMemoBlock, UnicodeCharactersCountOneRecordEach)
{
    // These take 2, 3 and 4 bytes in UTF-8, yet need three records, not nine: the count goes by
    // character.
    const std::u32string Text = U"\u00e9\u4e2d\U0001F600";
    const std::string Block = BuildTextMemoBlock(Text, {Sample(), Sample(), Sample()});
    EXPECT_EQ(Block.size(), 2u + 3u + 4u + 1u + 3u * 280u);
    const auto Back = ParseTextMemoBlock(Block);
    ASSERT_TRUE(Back);
    EXPECT_EQ(Back->Text, Text);
}

TEST(TextMemoBlock, MalformedBlocksAreRefused)
{
    const std::string Good = BuildTextMemoBlock(U"abc", {Sample(), Sample(), Sample()});
    struct Case {
        const char* What;
        std::string Block;
    };
    // The good block is 4 + 840 bytes. In the four encoding cases the number of records is chosen
    // to match the characters the bad text might be taken for, such as two for "a" and a stray
    // 0xFF, so that the encoding and not the size is what gets them refused.
    const Case Cases[] = {
        {"empty", ""},
        {"no zero after the text", "abc"},
        {"one byte short", Good.substr(0, Good.size() - 1)},
        {"one byte over", Good + "x"},
        {"a record missing", Good.substr(0, Good.size() - 280)},
        {"a record too many", Good + std::string(280, '\0')},
        {"text only", std::string("abc\0", 4)},
        {"invalid UTF-8", std::string("a\xff", 2) + '\0' + Good.substr(4, 560)},
        {"overlong encoding", std::string("\xc0\xafx", 3) + '\0' + Good.substr(4, 560)},
        {"surrogate", std::string("\xed\xa0\x80") + '\0' + Good.substr(4, 280)},
        {"truncated sequence", std::string("ab\xe4\xb8") + '\0' + Good.substr(4, 840)},
    };
    for (const Case& C : Cases)
        EXPECT_FALSE(ParseTextMemoBlock(C.Block)) << C.What;
    // A lone zero byte is empty text with no records and is accepted, unlike the wholly empty
    // block above, which lacks the zero.
    EXPECT_TRUE(ParseTextMemoBlock(std::string(1, '\0')));  // nothing, properly said
}
