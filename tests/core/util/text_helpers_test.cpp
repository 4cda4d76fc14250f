/*
 * Pins helpers for trimming, case, substrings, URL schemes and file name parts. Case changes touch
 * ASCII letters and leave UTF-8 bytes alone, and positions count from 1. File names split at a
 * slash, while a backslash or colon is an ordinary character.
 */
#include "core/util/text_helpers.h"

#include <gtest/gtest.h>

TEST(TextHelpers, TrimCaseCopyAndPos)
{
    EXPECT_EQ(IETrim(" \t ab c \r\n"), "ab c");
    EXPECT_EQ(IETrim("   "), "");
    EXPECT_EQ(IEUpperCase("abZ-\xC3\xA9"), "ABZ-\xC3\xA9");  // UTF-8 bytes untouched
    EXPECT_EQ(IELowerCase("ABz-\xC3\x89"), "abz-\xC3\x89");

    // Start 2 is the letter b. A start of 0 acts like 1, and a count beyond the end is cut to what
    // is there.
    EXPECT_EQ(IECopy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(IECopy("abcdef", 0, 2), "ab");
    EXPECT_EQ(IECopy("abcdef", 5, 100), "ef");
    EXPECT_EQ(IECopy("abcdef", 7, 1), "");
    EXPECT_EQ(IECopy("abcdef", 1, -1), "");

    // 0 means not found, which is also the answer for an empty search text.
    EXPECT_EQ(IEPos("cd", "abcdcd"), 3);
    EXPECT_EQ(IEPos("x", "abc"), 0);
    EXPECT_EQ(IEPos("", "abc"), 0);
}

TEST(TextHelpers, UrlKindIgnoresCase)
{
    struct Case {
        const char* text;
        int32_t kind;
    };
    const Case cases[] = {
        {"http://a/b.jpg", 1},  {"HTTP://A/B.JPG", 1}, {"https://x", 2}, {"HttpS://x", 2},
        {"ftp://host/f", 3},    {"FTP://host/f", 3},   {"file:///tmp/a", 0}, {"/tmp/http://", 0},
        {"http:/x", 0},         {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlKind(c.text), c.kind) << c.text;
        EXPECT_EQ(IsUrlW(c.text), c.kind) << c.text;
    }
}

TEST(TextHelpers, FileNamePartsSplitAtSlashOnly)
{
    struct Case {
        const char* name;
        const char* extNoDot;
        const char* extDot;
    };
    // Only a dot in the last path part counts, so "dir.d/noext" has no extension.
    const Case cases[] = {
        {"/tmp/Photo.JPG", "jpg", ".jpg"},
        {"dir.d/noext", "", ""},
        {"a.tar.GZ", "gz", ".gz"},
        {"back\\slash.Png", "png", ".png"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileExtLower(c.name, false), c.extNoDot) << c.name;
        EXPECT_EQ(ExtractFileExtLower(c.name, true), c.extDot) << c.name;
        EXPECT_EQ(ExtractFileExtLower2(c.name, true), c.extDot) << c.name;
        EXPECT_EQ(ExtractFileExtLowerW(c.name, false), c.extNoDot) << c.name;
    }

    // The path keeps its closing slash, so path and name joined give the input again.
    EXPECT_EQ(ExtractFilePathW("/home/u/a:b\\c.png"), "/home/u/");
    EXPECT_EQ(ExtractFileNameW("/home/u/a:b\\c.png"), "a:b\\c.png");
    EXPECT_EQ(ExtractFilePathW("plain.png"), "");
    EXPECT_EQ(ExtractFileNameW("plain.png"), "plain.png");
    EXPECT_EQ(ExtractFileNameW("/dir/"), "");
}
