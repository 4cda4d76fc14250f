#include "io/pdf/rle_ascii85.h"

#include "platform/system/streams.h"

void PsWriteLine(TStream* Stream, const std::string& Text)
{
    Stream->WriteBuffer(Text.data(), int64_t(Text.size()));
    Stream->WriteBuffer("\r\n", 2);
}

// ---- PackBits

int64_t PackBitsEncodeBound(int64_t Length)
{
    // A literal of n bytes costs n + 1 and is at least 2 bytes long unless it
    // is the last; a run costs 2 for at least 2 bytes. Twice the input plus
    // the closing byte is therefore always enough.
    return (Length > 0 ? Length * 2 : 0) + 2;
}

int64_t PackBitsEncode(const uint8_t* Source, int64_t Length, uint8_t* Dest)
{
    int64_t Out = 0;
    int64_t J = 0;
    while (J < Length) {
        int64_t K = J + 1;
        while (K < Length && Source[K] == Source[J] && K - J < 128)
            ++K;
        const int64_t Run = K - J;
        if (Run > 1) {
            Dest[Out++] = uint8_t(int8_t(1 - Run));
            Dest[Out++] = Source[J];
            J = K;
            continue;
        }
        // A literal stops before a pair of equal bytes but keeps the pair's
        // first byte.
        K = J + 1;
        while (K < Length && Source[K - 1] != Source[K] && K - J < 128)
            ++K;
        const int64_t N = K - J;
        Dest[Out++] = uint8_t(N - 1);
        for (int64_t I = J; I < K; ++I)
            Dest[Out++] = Source[I];
        J = K;
    }
    Dest[Out++] = 128;
    return Out;
}

// ---- ASCII85

namespace {
constexpr int32_t Ascii85LineLength = 75;
}

int32_t Ascii85Group(const uint8_t*& Source, int32_t Count, char*& Dest)
{
    if (Count <= 0)
        return 0;
    if (Count > 4)
        Count = 4;
    uint32_t Value = 0;
    for (int32_t I = 0; I < 4; ++I)
        Value = (Value << 8) | (I < Count ? Source[I] : 0u);
    Source += Count;
    if (Value == 0 && Count == 4) {
        *Dest++ = 'z';
        return 1;
    }
    char Digits[5];
    for (int32_t I = 4; I >= 0; --I) {
        Digits[I] = char(Value % 85 + '!');
        Value /= 85;
    }
    for (int32_t I = 0; I <= Count; ++I)
        *Dest++ = Digits[I];
    return Count + 1;
}

int64_t Ascii85EncodeBound(int64_t Length)
{
    const int64_t Groups = Length > 0 ? (Length + 3) / 4 : 0;
    const int64_t Chars = Groups * 5;
    // A line ends after at most 75 + 4 characters; each line end is 2 bytes.
    return Chars + (Chars / Ascii85LineLength + 1) * 2 + 4;
}

int64_t Ascii85Encode(const uint8_t*& Source, int64_t Length, char*& Dest, int64_t& DataCount)
{
    const char* const Start = Dest;
    int64_t Remaining = Length;
    int32_t Line = 0;
    while (Remaining > 0) {
        const int32_t Written = Ascii85Group(Source, int32_t(Remaining < 4 ? Remaining : 4), Dest);
        DataCount += Written;
        Line += Written;
        if (Line >= Ascii85LineLength) {
            *Dest++ = '\r';
            *Dest++ = '\n';
            Line = 0;
        }
        Remaining -= 4;
    }
    *Dest++ = '~';
    *Dest++ = '>';
    *Dest++ = '\r';
    *Dest++ = '\n';
    return Dest - Start;
}
