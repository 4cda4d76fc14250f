/*
 * Converts text between UTF-8 and UTF-16 code units in both directions. Malformed input never
 * stops a conversion: U+FFFD takes its place and decoding goes on. Going to UTF-16, a 0 character
 * is kept like any other and no terminator is added; coming back, the first 0 unit ends the text.
 */
#include "core/metadata/ieexif_text.h"

namespace {

void AppendUtf8(std::string& Text, uint32_t C)
{
    if (C < 0x80) {
        Text.push_back(char(C));
    } else if (C < 0x800) {
        Text.push_back(char(0xC0 | C >> 6));
        Text.push_back(char(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
        Text.push_back(char(0xE0 | C >> 12));
        Text.push_back(char(0x80 | ((C >> 6) & 0x3F)));
        Text.push_back(char(0x80 | (C & 0x3F)));
    } else {
        Text.push_back(char(0xF0 | C >> 18));
        Text.push_back(char(0x80 | ((C >> 12) & 0x3F)));
        Text.push_back(char(0x80 | ((C >> 6) & 0x3F)));
        Text.push_back(char(0x80 | (C & 0x3F)));
    }
}

}  // namespace

std::vector<uint16_t> IEUtf8ToUtf16(const std::string& Utf8)
{
    std::vector<uint16_t> Units;
    Units.reserve(Utf8.size());
    const size_t N = Utf8.size();
    for (size_t i = 0; i < N;) {
        const uint8_t B = uint8_t(Utf8[i]);
        uint32_t C = 0xFFFD;
        size_t Len = 1;
        if (B < 0x80) {
            C = B;
        } else if (B >= 0xC2 && B < 0xF5) {
            const size_t Need = B < 0xE0 ? 2 : B < 0xF0 ? 3 : 4;
            bool Ok = i + Need <= N;
            // The mask strips the length bits from the lead byte: E2 82 AC starts with 2 and ends
            // as 0x20AC.
            uint32_t V = B & (0xFF >> (Need + 1));
            for (size_t k = 1; Ok && k < Need; ++k) {
                const uint8_t T = uint8_t(Utf8[i + k]);
                Ok = (T & 0xC0) == 0x80;
                V = (V << 6) | (T & 0x3F);
            }
            const uint32_t Min = Need == 2 ? 0x80 : Need == 3 ? 0x800 : 0x10000;
            // Rejects overlong forms, surrogates and values past Unicode. Len then stays 1, so
            // decoding resumes at the very next byte.
            if (Ok && V >= Min && V <= 0x10FFFF && !(V >= 0xD800 && V < 0xE000)) {
                C = V;
                Len = Need;
            }
        }
        i += Len;
        if (C >= 0x10000) {
            C -= 0x10000;
            // U+1F600 leaves 0xF600, giving the pair D83D DE00.
            Units.push_back(uint16_t(0xD800 + (C >> 10)));
            Units.push_back(uint16_t(0xDC00 + (C & 0x3FF)));
        } else {
            Units.push_back(uint16_t(C));
        }
    }
    return Units;
}

std::string IEUtf16ToUtf8(const uint16_t* Units, size_t Count)
{
    std::string Text;
    for (size_t i = 0; i < Count; ++i) {
        uint32_t C = Units[i];
        if (C == 0)
            break;
        // The increment inside the sum consumes the second half of the pair.
        if (C >= 0xD800 && C < 0xDC00 && i + 1 < Count && Units[i + 1] >= 0xDC00 && Units[i + 1] < 0xE000)
            C = 0x10000 + ((C - 0xD800) << 10) + (Units[++i] - 0xDC00);
        else if (C >= 0xD800 && C < 0xE000)
            C = 0xFFFD;
        AppendUtf8(Text, C);
    }
    return Text;
}
