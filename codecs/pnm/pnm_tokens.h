#pragma once

// The header tokens of the portable bitmap family, read from any byte
// source that offers bool Next(uint8_t&) and Back() (which gives back the
// byte just taken): a run of ASCII letters and digits, or a "#" comment
// line. Shared by the reader, the probe and PnmReadToken.
//
// A loose read skips every other byte between tokens; a strict one, the
// header's, takes only blanks there: "P6 -4 4" or a stray byte between the
// numbers is a broken header, not a 4 x 4 picture.

#include <cstdint>
#include <string>

// Token texts are cut at these lengths (the bytes beyond are still read
// past): no header number needs more digits, and no comment line is kept
// longer.
constexpr size_t PnmMaxTokenLength = 64;
constexpr size_t PnmMaxCommentLength = 4096;

inline bool PnmIsAlnum(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool PnmIsBlank(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

enum class TPnmTokens { Loose, Strict };

// False at the end of the bytes, and in a strict read at a byte that may
// not stand between tokens.
template <typename TSource>
bool PnmNextToken(TSource& Source, std::string& Token, TPnmTokens Mode = TPnmTokens::Loose)
{
    const bool Strict = Mode == TPnmTokens::Strict;
    Token.clear();
    uint8_t c = 0;
    for (;;) {
        if (!Source.Next(c))
            return false;
        if (c == '#') {
            std::string Text;
            while (Source.Next(c) && c != '\n' && c != '\r')
                if (Text.size() < PnmMaxCommentLength)
                    Text.push_back(char(c));
            const size_t First = Text.find_first_not_of(" \t");
            const size_t Last = Text.find_last_not_of(" \t");
            Token.assign(1, '#');
            if (First != std::string::npos)
                Token.append(Text, First, Last - First + 1);
            return true;
        }
        if (PnmIsAlnum(c))
            break;
        if (Strict && !PnmIsBlank(c))
            return false;
    }
    Token.push_back(char(c));
    while (Source.Next(c)) {
        if (!PnmIsAlnum(c)) {
            // The byte that ends the run is consumed, so that a binary
            // raster starts just after it; a "#" that ends it begins a
            // comment ("255#made by hand") and is left for the next token.
            if (c == '#')
                Source.Back();
            else if (Strict && !PnmIsBlank(c))
                return false;
            break;
        }
        if (Token.size() < PnmMaxTokenLength)
            Token.push_back(char(c));
    }
    return true;
}

// A decimal number of at most 2^31 - 1; -1 for anything else (a sign, a
// letter, too many digits), so that no header value wraps to a negative or
// a small one.
inline int32_t PnmParseNumber(const std::string& Token)
{
    if (Token.empty() || Token.size() > 10)
        return -1;
    int64_t Value = 0;
    for (char c : Token) {
        if (c < '0' || c > '9')
            return -1;
        Value = Value * 10 + (c - '0');
    }
    return Value > INT32_MAX ? -1 : int32_t(Value);
}
