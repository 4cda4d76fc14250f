// Character formats, their stored record and the private clipboard block.
#include <algorithm>
#include <cstring>

#include "views/text/ietextc.h"

namespace {

// Writes the low byte first whatever the host's byte order: 258 becomes 02 01 00 00. Out must
// already hold Offset + 4 bytes. Going through uint32_t keeps the shifts well defined for negative
// values.
void PutInt32(std::string& Out, size_t Offset, int32_t Value)
{
    const uint32_t U = static_cast<uint32_t>(Value);
    for (int I = 0; I < 4; ++I)
        Out[Offset + static_cast<size_t>(I)] = static_cast<char>((U >> (8 * I)) & 0xFF);
}

// Widens each byte to 32 unsigned bits before shifting; a plain byte would promote to int, and
// shifting it by 24 could reach the sign bit.
int32_t GetInt32(const uint8_t* P)
{
    return static_cast<int32_t>(static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) |
                                (static_cast<uint32_t>(P[2]) << 16) | (static_cast<uint32_t>(P[3]) << 24));
}

// Length of the UTF-8 sequence starting at S[I] when it is a valid, shortest
// encoding of a code point other than 0 and the surrogates; 0 otherwise.
size_t Utf8Sequence(const std::string& S, size_t I, char32_t& Out)
{
    const auto B = [&](size_t K) { return static_cast<uint8_t>(S[K]); };
    const uint8_t C = B(I);
    size_t N = 0;
    char32_t V = 0;
    // A zero byte yields 0, like bad input, because zero ends the text in a block.
    if (C < 0x80) {
        Out = C;
        return C == 0 ? 0 : 1;
    }
    if ((C & 0xE0) == 0xC0) {
        N = 2;
        V = C & 0x1F;
    } else if ((C & 0xF0) == 0xE0) {
        N = 3;
        V = C & 0x0F;
    } else if ((C & 0xF8) == 0xF0) {
        N = 4;
        V = C & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (I + N > S.size())
        return 0;
    for (size_t K = 1; K < N; ++K) {
        if ((B(I + K) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for C3 A9, V goes from 3 to (3 << 6) | 0x29 =
        // 0xE9.
        V = (V << 6) | (B(I + K) & 0x3F);
    }
    // Indexed by sequence length. C0 80 decodes to 0, below the 0x80 a two-byte form must reach,
    // so it is refused.
    static constexpr char32_t Smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (V < Smallest[N] || V > 0x10FFFF || (V >= 0xD800 && V <= 0xDFFF))
        return 0;
    Out = V;
    return N;
}

// S cut to at most Max bytes without splitting a code point.
std::string CutUtf8(const std::string& S, size_t Max)
{
    if (S.size() <= Max)
        return S;
    size_t End = Max;
    // S[End] is the first byte dropped. While it is a continuation byte the cut lies inside a
    // character, so End moves back to the lead byte.
    while (End > 0 && (static_cast<uint8_t>(S[End]) & 0xC0) == 0x80)
        --End;
    return S.substr(0, End);
}

}  // namespace

// RefCount is left out, so entries used a different number of times still compare equal.
bool TIECharFormat::SameFormat(const TIECharFormat& O) const
{
    return FontName == O.FontName && FontHeight == O.FontHeight && FontStyle == O.FontStyle &&
           FontColor == O.FontColor && BackColor == O.BackColor && BackStyle == O.BackStyle &&
           Alignment == O.Alignment;
}

std::string EncodeCharFormat(const TIECharFormat& F)
{
    std::string R(IECharFormatRecordSize, '\0');
    PutInt32(R, 0, F.RefCount);
    // 255 is the most the length byte can state, and a name of that size ends at byte 259, just
    // before the height.
    const std::string Name = CutUtf8(F.FontName, 255);
    R[4] = static_cast<char>(Name.size());
    std::memcpy(&R[5], Name.data(), Name.size());
    PutInt32(R, 260, F.FontHeight);
    R[264] = static_cast<char>(F.FontStyle & 0x0F);
    PutInt32(R, 268, static_cast<int32_t>(F.FontColor));
    PutInt32(R, 272, static_cast<int32_t>(F.BackColor));
    R[276] = static_cast<char>(F.BackStyle);
    R[277] = static_cast<char>(F.Alignment);
    return R;
}

// P must point at a whole record. Bad values are not reported but brought into range, so the
// caller needs no error path.
TIECharFormat DecodeCharFormat(const uint8_t* P)
{
    TIECharFormat F;
    F.RefCount = std::max(GetInt32(P), 0);
    const size_t Len = P[4];
    std::string Name(reinterpret_cast<const char*>(P + 5), Len);
    Name = Name.substr(0, Name.find('\0'));
    // Keep the longest valid UTF-8 start of the name.
    size_t I = 0;
    char32_t Ch = 0;
    while (I < Name.size()) {
        const size_t N = Utf8Sequence(Name, I, Ch);
        if (N == 0)
            break;
        I += N;
    }
    F.FontName = Name.substr(0, I);
    F.FontHeight = std::clamp(GetInt32(P + 260), -4096, 4096);
    if (F.FontHeight == 0)
        F.FontHeight = 1;
    F.FontStyle = P[264] & 0x0F;
    F.FontColor = static_cast<TColor>(GetInt32(P + 268));
    F.BackColor = static_cast<TColor>(GetInt32(P + 272));
    F.BackStyle = std::min<uint8_t>(P[276], bsDiagCross);
    F.Alignment = std::min<uint8_t>(P[277], ietaJustify);
    return F;
}

std::string BuildTextMemoBlock(const std::u32string& Text, const std::vector<TIECharFormat>& Formats)
{
    std::string Block = U32ToUtf8(Text);
    Block += '\0';
    Block.reserve(Block.size() + Formats.size() * IECharFormatRecordSize);
    for (const TIECharFormat& F : Formats)
        Block += EncodeCharFormat(F);
    return Block;
}

std::optional<TTextMemoContent> ParseTextMemoBlock(const std::string& Block)
{
    const size_t Zero = Block.find('\0');
    if (Zero == std::string::npos)
        return std::nullopt;
    // Count and check the characters before anything is allocated for them.
    size_t Count = 0;
    char32_t Ch = 0;
    // A sequence cannot run past Zero, since a zero byte is no continuation byte.
    for (size_t I = 0; I < Zero; ++Count) {
        const size_t N = Utf8Sequence(Block, I, Ch);
        if (N == 0)
            return std::nullopt;
        I += N;
    }
    const size_t Records = Block.size() - Zero - 1;
    // Each character needs one record: "aé" is three bytes but two characters, so two records.
    // Empty text with no records is valid and gives empty content.
    if (Records % IECharFormatRecordSize != 0 || Records / IECharFormatRecordSize != Count)
        return std::nullopt;
    TTextMemoContent Content;
    Content.Text.reserve(Count);
    for (size_t I = 0; I < Zero;) {
        // The first pass proved every length nonzero, so this loop is sure to advance.
        I += Utf8Sequence(Block, I, Ch);
        Content.Text += Ch;
    }
    Content.Formats.reserve(Count);
    const auto* P = reinterpret_cast<const uint8_t*>(Block.data()) + Zero + 1;
    for (size_t K = 0; K < Count; ++K)
        Content.Formats.push_back(DecodeCharFormat(P + K * IECharFormatRecordSize));
    return Content;
}
