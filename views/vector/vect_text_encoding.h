#pragma once

// The texts of the vector objects are Unicode inside the program. Their
// stored form (the 8-bit strings of "IEV" blocks and the face names of the
// stored font descriptions) is Windows-1252 throughout the program: one
// byte a character, the 0x80 ... 0x9F range holding the code page's
// punctuation (the five unassigned bytes read as the C1 controls of the
// same value). A character the code page lacks is written as '?'.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics/graphics.h"
#include "platform/graphics/logfont.h"

char32_t Cp1252ToUnicode(uint8_t Byte);
// '?' for a character outside the code page.
uint8_t UnicodeToCp1252(char32_t Ch);
std::u32string Cp1252Decode(std::string_view Bytes);
std::string Cp1252Encode(std::u32string_view Text);

// UTF-8 and back. Invalid UTF-8 sequences read as U+FFFD; surrogates and
// values beyond U+10FFFF are written as U+FFFD.
std::u32string Utf8ToText(std::string_view Utf8);
std::string TextToUtf8(std::u32string_view Text);

// A font's logical description (face name stored in Windows-1252, cut to
// 31 bytes) and back.
LOGFONTA LogFontFromFont(const TFont& Font);
void FontFromLogFont(const LOGFONTA& LogFont, TFont& Font);
// The face name of a stored description (up to its first zero, at most 32
// bytes) as UTF-8.
std::string LogFontFaceName(const LOGFONTA& LogFont);
