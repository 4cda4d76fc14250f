// Windows-1252 and UTF-8 conversions of the vector objects' texts, and the
// stored font description.

#include "views/vector/vect_text_encoding.h"

#include <algorithm>
#include <cstring>

namespace {

// Unicode of the bytes 0x80 ... 0x9F; the unassigned ones keep their value.
constexpr char16_t HighRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stands in for whatever cannot be decoded or encoded.
constexpr char32_t Replacement = 0xFFFD;

}  // namespace

char32_t Cp1252ToUnicode(uint8_t Byte)
{
    // Only these 32 bytes differ from Unicode's first 256 values: 0x80 takes entry 0, the euro
    // sign 0x20AC, while 0xE9 stays 0xE9.
    if (Byte >= 0x80 && Byte <= 0x9F)
        return HighRange[Byte - 0x80];
    return Byte;
}

uint8_t UnicodeToCp1252(char32_t Ch)
{
    if (Ch < 0x80 || (Ch >= 0xA0 && Ch <= 0xFF))
        return static_cast<uint8_t>(Ch);
    // The position in the table gives the byte back, so 0x20AC at entry 0 becomes 0x80. Unassigned
    // bytes such as 0x81 map to themselves and survive a round trip.
    for (int I = 0; I < 32; ++I)
        if (HighRange[I] == Ch)
            return static_cast<uint8_t>(0x80 + I);
    // A character with no byte in the code page is lost here.
    return '?';
}

std::u32string Cp1252Decode(std::string_view Bytes)
{
    std::u32string Out;
    Out.reserve(Bytes.size());
    // The cast matters where char is signed: 0xE9 would otherwise widen to a negative value.
    for (char C : Bytes)
        Out.push_back(Cp1252ToUnicode(static_cast<uint8_t>(C)));
    return Out;
}

// Writes one byte per character, so the length and all positions match those of Text.
std::string Cp1252Encode(std::u32string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (char32_t Ch : Text)
        Out.push_back(static_cast<char>(UnicodeToCp1252(Ch)));
    return Out;
}

std::u32string Utf8ToText(std::string_view Utf8)
{
    std::u32string Out;
    Out.reserve(Utf8.size());
    size_t I = 0;
    while (I < Utf8.size()) {
        const uint8_t B = static_cast<uint8_t>(Utf8[I]);
        int Extra = 0;
        char32_t Ch = 0;
        // The smallest value that needs this sequence length. It exposes overlong forms: C0 80
        // decodes to 0, which is below 0x80, and is refused.
        char32_t Min = 0;
        if (B < 0x80) {
            Out.push_back(B);
            ++I;
            continue;
        } else if ((B & 0xE0) == 0xC0) {
            Extra = 1, Ch = B & 0x1F, Min = 0x80;
        } else if ((B & 0xF0) == 0xE0) {
            Extra = 2, Ch = B & 0x0F, Min = 0x800;
        } else if ((B & 0xF8) == 0xF0) {
            Extra = 3, Ch = B & 0x07, Min = 0x10000;
        } else {
            // Reached by a continuation byte with no lead byte and by 0xF8 and above.
            Out.push_back(Replacement);
            ++I;
            continue;
        }
        size_t J = I + 1;
        bool Valid = true;
        for (int K = 0; K < Extra; ++K, ++J) {
            // The end is tested before the byte is read, so a sequence cut off by the end of the
            // input is invalid rather than read past.
            if (J >= Utf8.size() || (static_cast<uint8_t>(Utf8[J]) & 0xC0) != 0x80) {
                Valid = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
            Ch = (Ch << 6) | (static_cast<uint8_t>(Utf8[J]) & 0x3F);
        }
        if (!Valid || Ch < Min || Ch > 0x10FFFF || (Ch >= 0xD800 && Ch <= 0xDFFF)) {
            // One replacement for the lead byte; the scan resumes after it.
            Out.push_back(Replacement);
            // In E2 82 41 this skips only E2; 82 then gives a second replacement and 41 is kept as
            // the letter A.
            ++I;
            continue;
        }
        Out.push_back(Ch);
        I = J;
    }
    return Out;
}

std::string TextToUtf8(std::u32string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (char32_t Ch : Text) {
        // Surrogates and values past the Unicode range have no UTF-8 form, so they are written as
        // the replacement, EF BF BD.
        if (Ch > 0x10FFFF || (Ch >= 0xD800 && Ch <= 0xDFFF))
            Ch = Replacement;
        if (Ch < 0x80) {
            Out.push_back(static_cast<char>(Ch));
        } else if (Ch < 0x800) {
            // U+00E9 splits into 3 and 0x29, giving C3 A9.
            Out.push_back(static_cast<char>(0xC0 | (Ch >> 6)));
            Out.push_back(static_cast<char>(0x80 | (Ch & 0x3F)));
        } else if (Ch < 0x10000) {
            Out.push_back(static_cast<char>(0xE0 | (Ch >> 12)));
            Out.push_back(static_cast<char>(0x80 | ((Ch >> 6) & 0x3F)));
            Out.push_back(static_cast<char>(0x80 | (Ch & 0x3F)));
        } else {
            Out.push_back(static_cast<char>(0xF0 | (Ch >> 18)));
            Out.push_back(static_cast<char>(0x80 | ((Ch >> 12) & 0x3F)));
            Out.push_back(static_cast<char>(0x80 | ((Ch >> 6) & 0x3F)));
            Out.push_back(static_cast<char>(0x80 | (Ch & 0x3F)));
        }
    }
    return Out;
}

LOGFONTA LogFontFromFont(const TFont& Font)
{
    LOGFONTA Log;
    Log.lfHeight = Font.Height();
    Log.lfEscapement = Font.Orientation();
    Log.lfOrientation = Font.Orientation();
    const TFontStyles Styles = Font.Style();
    // Only two weights are stored, as the font's style knows just bold or not.
    Log.lfWeight = Styles.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    Log.lfItalic = Styles.Contains(fsItalic) ? 1 : 0;
    Log.lfUnderline = Styles.Contains(fsUnderline) ? 1 : 0;
    Log.lfStrikeOut = Styles.Contains(fsStrikeOut) ? 1 : 0;
    Log.lfCharSet = Font.Charset();
    Log.lfPitchAndFamily = Font.Pitch() == fpFixed ? 1 : Font.Pitch() == fpVariable ? 2 : 0;
    // The face name field holds single bytes, so the UTF-8 name is converted first; characters
    // outside Windows-1252 turn into question marks.
    const std::string Face = Cp1252Encode(Utf8ToText(Font.Name()));
    // A longer name is cut so that the last byte stays free for the terminating zero.
    std::memcpy(Log.lfFaceName, Face.data(), std::min<size_t>(Face.size(), sizeof(Log.lfFaceName) - 1));
    return Log;
}

std::string LogFontFaceName(const LOGFONTA& LogFont)
{
    // Bounded by the array, because a name that fills it completely has no terminating zero.
    const size_t Length = strnlen(LogFont.lfFaceName, sizeof(LogFont.lfFaceName));
    return TextToUtf8(Cp1252Decode(std::string_view(LogFont.lfFaceName, Length)));
}

// Reverses LogFontFromFont. The colour is not part of the description, so Font keeps the one it
// has.
void FontFromLogFont(const LOGFONTA& LogFont, TFont& Font)
{
    Font.SetName(LogFontFaceName(LogFont));
    Font.SetHeight(LogFont.lfHeight);
    TFontStyles Styles;
    // Every weight from FW_BOLD (700) up counts as bold; 600 does not.
    if (LogFont.lfWeight >= FW_BOLD)
        Styles.Include(fsBold);
    if (LogFont.lfItalic != 0)
        Styles.Include(fsItalic);
    if (LogFont.lfUnderline != 0)
        Styles.Include(fsUnderline);
    if (LogFont.lfStrikeOut != 0)
        Styles.Include(fsStrikeOut);
    Font.SetStyle(Styles);
    Font.SetCharset(LogFont.lfCharSet);
    Font.SetOrientation(LogFont.lfEscapement);
    // The low two bits hold the pitch and the higher ones the family, so 0x31 reads as fixed.
    const uint8_t Pitch = LogFont.lfPitchAndFamily & 3;
    Font.SetPitch(Pitch == 1 ? fpFixed : Pitch == 2 ? fpVariable : fpDefault);
}
