#pragma once

// UTF-8 steps of the controls' keyboard searches: a backspace in a search
// string removes a whole character, never a piece of one.

#include <cstddef>
#include <string>

// The start of the last whole UTF-8 character of S (0 for an empty S).
inline size_t LastCharStart(const std::string& S)
{
    size_t i = S.size();
    while (i > 0) {
        --i;
        if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80)
            break;
    }
    return i;
}
