#include <cstdint>
#include <string>

#include "io/pdf/pdf_document.h"

namespace {

constexpr uint32_t ReplacementCharacter = 0xFFFD;

// The next code point of UTF-8 text at Pos; a malformed or overlong sequence,
// a surrogate or a value past U+10FFFF takes one byte and gives U+FFFD.
uint32_t NextCodePoint(const std::string& Text, size_t& Pos)
{
    const uint8_t Lead = uint8_t(Text[Pos++]);
    if (Lead < 0x80)
        return Lead;
    int32_t Extra;
    uint32_t Value, Least;
    if ((Lead & 0xE0) == 0xC0) {
        Extra = 1, Value = Lead & 0x1F, Least = 0x80;
    } else if ((Lead & 0xF0) == 0xE0) {
        Extra = 2, Value = Lead & 0x0F, Least = 0x800;
    } else if ((Lead & 0xF8) == 0xF0) {
        Extra = 3, Value = Lead & 0x07, Least = 0x10000;
    } else {
        return ReplacementCharacter;
    }
    if (Pos + size_t(Extra) > Text.size())
        return ReplacementCharacter;
    for (int32_t I = 0; I < Extra; ++I) {
        const uint8_t Next = uint8_t(Text[Pos + size_t(I)]);
        if ((Next & 0xC0) != 0x80)
            return ReplacementCharacter;
        Value = (Value << 6) | (Next & 0x3F);
    }
    if (Value < Least || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF))
        return ReplacementCharacter;
    Pos += size_t(Extra);
    return Value;
}

void AppendUtf16BE(std::string& Out, uint32_t Unit)
{
    Out += char(Unit >> 8);
    Out += char(Unit & 0xFF);
}

}  // namespace

std::string PdfTextString(const std::string& Utf8)
{
    bool Ascii = true;
    for (const char C : Utf8)
        Ascii = Ascii && uint8_t(C) < 0x80;
    if (Ascii)
        return Utf8;
    // Bytes above 127 would be read as PDFDocEncoding, which UTF-8 is not:
    // the text goes as UTF-16BE behind its byte-order mark.
    std::string Out = "\xFE\xFF";
    for (size_t Pos = 0; Pos < Utf8.size();) {
        const uint32_t Code = NextCodePoint(Utf8, Pos);
        if (Code >= 0x10000) {
            AppendUtf16BE(Out, 0xD800 + ((Code - 0x10000) >> 10));
            AppendUtf16BE(Out, 0xDC00 + ((Code - 0x10000) & 0x3FF));
        } else {
            AppendUtf16BE(Out, Code);
        }
    }
    return Out;
}
