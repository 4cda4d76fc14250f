/*
 * Checks the conversions between Windows-1252 bytes, Unicode text and UTF-8 in both directions,
 * including characters the target cannot hold and malformed input.
 */
#include <gtest/gtest.h>

#include "views/vector/vect_text_encoding.h"

TEST(VectTextEncoding, Windows1252BothWays)
{
    struct TCase {
        uint8_t Byte;
        char32_t Unicode;
    };
    // Bytes 0x80 to 0x9F are where the code page departs from Latin-1, as 0x80 giving U+20AC
    // shows. The unassigned 0x81 maps to the code point of equal value, which keeps the round trip
    // below lossless.
    const TCase Cases[] = {
        {'A', U'A'},       {0xB0, U'\u00B0'}, {0xB2, U'\u00B2'}, {0x80, U'\u20AC'},
        {0x85, U'\u2026'}, {0x9F, U'\u0178'}, {0xE9, U'\u00E9'}, {0x81, U'\u0081'},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(Cp1252ToUnicode(C.Byte), C.Unicode) << int(C.Byte);
        EXPECT_EQ(UnicodeToCp1252(C.Unicode), C.Byte) << int(C.Byte);
    }
    // Every byte comes back as itself.
    for (int B = 0; B < 256; ++B)
        EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(uint8_t(B))), B);
    EXPECT_EQ(UnicodeToCp1252(U'\u4E2D'), '?');
    EXPECT_EQ(Cp1252Encode(U"5 m\u00B2 \u20AC"), "5 m\xB2 \x80");
}

TEST(VectTextEncoding, Utf8BothWaysAndBrokenInput)
{
    // One character for each UTF-8 length, from one byte to four.
    const std::u32string Text = U"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(TextToUtf8(Text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToText(TextToUtf8(Text)), Text);
    // A cut sequence, an overlong form and a surrogate each read as one
    // replacement, and the scan goes on.
    EXPECT_EQ(Utf8ToText("x\xE2\x82"), U"x\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToText("\xC0\xAFz"), U"\uFFFD\uFFFDz");
    EXPECT_EQ(Utf8ToText("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(TextToUtf8(std::u32string(1, char32_t(0xD800))), "\xEF\xBF\xBD");
}
