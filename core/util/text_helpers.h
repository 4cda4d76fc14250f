#pragma once

// Text helpers: trimming, ASCII case, 1-based copy and search, URL kinds and
// file-name parts. Text is UTF-8; the library's "wide" names are the same
// UTF-8 strings, so the ...W variants take them as they are.

#include <cstdint>
#include <string>

// Without the blanks and control characters (<= ' ') at both ends.
std::string IETrim(const std::string& S);
// ASCII letters only; other bytes (UTF-8 included) stay as they are.
std::string IEUpperCase(const std::string& S);
std::string IELowerCase(const std::string& S);
// Count characters from the 1-based Index (an Index below 1 counts from 1);
// shorter at the end of S, empty for Count < 1.
std::string IECopy(const std::string& S, int32_t Index, int32_t Count);
// 1-based position of the first SubStr in S; 0 when absent or SubStr empty.
int32_t IEPos(const std::string& SubStr, const std::string& S);

// 1 for "http://", 2 for "https://", 3 for "ftp://" at the start, in any
// case; 0 otherwise.
int32_t UrlKind(const std::string& S);
int32_t IsUrlW(const std::string& S);

// The lower-cased extension of the name part (after the last '/'); with its
// dot only when WithDot; empty without an extension.
std::string ExtractFileExtLower(const std::string& Name, bool WithDot);
std::string ExtractFileExtLower2(const std::string& Name, bool WithDot);
std::string ExtractFileExtLowerW(const std::string& Name, bool WithDot);

// Up to and including the last '/', and the part after it. Only '/' splits:
// '\' and ':' are ordinary characters of a Linux file name.
std::string ExtractFilePathW(const std::string& Name);
std::string ExtractFileNameW(const std::string& Name);
