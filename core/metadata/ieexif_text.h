#pragma once

// The UTF-16 texts of EXIF (Windows XP tags, Unicode user comments) to and
// from the UTF-8 the library holds in memory.

#include <cstdint>
#include <string>
#include <vector>

// Code units of Utf8; malformed bytes become U+FFFD.
std::vector<uint16_t> IEUtf8ToUtf16(const std::string& Utf8);
// Units up to the first 0 unit (or all); unpaired surrogates become U+FFFD.
std::string IEUtf16ToUtf8(const uint16_t* Units, size_t Count);
