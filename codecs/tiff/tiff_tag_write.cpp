// The TIFF writer's output stream, its entry makers and the directory
// writer.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/tiff/tiff_write_layout.h"

namespace {

// Gathered bytes are handed on in pieces of this size.
constexpr size_t GatherBytes = size_t(1) << 20;

}  // namespace

// ---------------------------------------------------------------------------
// TTiffOutStream

TTiffOutStream::TTiffOutStream(TStream* Target) : FTarget(Target)
{
    try {
        FTargetPos = Target->GetPosition();
    } catch (...) {
        FFailed = true;
    }
    FBuffer.reserve(GatherBytes);
}

TTiffOutStream::~TTiffOutStream()
{
    Flush();
}

bool TTiffOutStream::Flush()
{
    if (!FBuffer.empty()) {
        if (!FFailed) {
            try {
                const int64_t N = FTarget->Write(FBuffer.data(), int64_t(FBuffer.size()));
                if (N < int64_t(FBuffer.size()))
                    FFailed = true;
            } catch (...) {
                FFailed = true;
            }
        }
        FTargetPos += int64_t(FBuffer.size());
        FBuffer.clear();
    }
    return !FFailed;
}

int64_t TTiffOutStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    if (FFailed) {
        // The page is lost anyway; positions still advance so that the
        // caller's bookkeeping stays sane until it looks at the flag.
        FTargetPos += int64_t(FBuffer.size()) + Count;
        FBuffer.clear();
        return Count;
    }
    const uint8_t* P = static_cast<const uint8_t*>(Buffer);
    if (FBuffer.size() + size_t(Count) > GatherBytes) {
        Flush();
        if (size_t(Count) >= GatherBytes) {
            try {
                if (FTarget->Write(P, Count) < Count)
                    FFailed = true;
            } catch (...) {
                FFailed = true;
            }
            FTargetPos += Count;
            return Count;
        }
    }
    FBuffer.insert(FBuffer.end(), P, P + Count);
    return Count;
}

int64_t TTiffOutStream::Read(void* Buffer, int64_t Count)
{
    Flush();
    try {
        const int64_t N = FTarget->Read(Buffer, Count);
        FTargetPos = FTarget->GetPosition();
        return N;
    } catch (...) {
        FFailed = true;
        return 0;
    }
}

int64_t TTiffOutStream::Seek(int64_t Offset, int Origin)
{
    const int64_t Here = Position();
    if ((Origin == soFromCurrent && Offset == 0) || (Origin == soFromBeginning && Offset == Here))
        return Here;
    Flush();
    try {
        FTargetPos = FTarget->Seek(Offset, Origin);
    } catch (...) {
        FFailed = true;
    }
    return FTargetPos;
}

int64_t TTiffOutStream::GetSize()
{
    Flush();
    try {
        const int64_t Size = FTarget->GetSize();
        FTarget->SetPosition(FTargetPos);
        return Size;
    } catch (...) {
        FFailed = true;
        return FTargetPos;
    }
}

// ---------------------------------------------------------------------------
// TTiffSink

void TTiffSink::WriteU16(uint16_t V)
{
    const uint8_t B[2] = {uint8_t(V), uint8_t(V >> 8)};
    Write(B, 2);
}

void TTiffSink::WriteU32(uint32_t V)
{
    const uint8_t B[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
    Write(B, 4);
}

void TTiffSink::AlignEven()
{
    if ((Out->Position() - Base) & 1) {
        const uint8_t Zero = 0;
        Write(&Zero, 1);
    }
}

uint32_t TTiffSink::Offset()
{
    const int64_t Pos = Out->Position() - Base;
    if (Pos < 0 || Pos > int64_t(UINT32_MAX)) {
        Out->Fail();
        return 0;
    }
    return uint32_t(Pos);
}

// ---------------------------------------------------------------------------
// Entry makers

namespace {

void PutLE32(std::array<uint8_t, 4>& Raw, uint32_t V)
{
    Raw = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
}

void AddInline(TTiffTagList& Tags, uint16_t Tag, uint16_t Type, uint32_t Count, const void* Data, size_t Bytes)
{
    TTiffEntry E;
    E.Tag = Tag;
    E.Type = Type;
    E.Count = Count;
    std::memcpy(E.Raw.data(), Data, std::min<size_t>(Bytes, 4));
    Tags.push_back(E);
}

// Data of more than 4 bytes go out of line; up to 4 inline.
void AddData(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, uint16_t Type, uint32_t Count, const void* Data,
             int64_t Bytes)
{
    if (Bytes <= 4) {
        AddInline(Tags, Tag, Type, Count, Data, size_t(Bytes));
        return;
    }
    Sink.AlignEven();
    TTiffEntry E;
    E.Tag = Tag;
    E.Type = Type;
    E.Count = Count;
    PutLE32(E.Raw, Sink.Offset());
    Sink.Write(Data, Bytes);
    Tags.push_back(E);
}

}  // namespace

std::vector<uint16_t> TiffUtf16Of(const std::string& Text)
{
    std::vector<uint16_t> Units;
    size_t i = 0;
    const size_t N = Text.size();
    while (i < N) {
        const uint8_t B = uint8_t(Text[i]);
        uint32_t Cp = 0xFFFD;
        size_t Len = 1;
        if (B < 0x80) {
            Cp = B;
        } else {
            const size_t Need = B >= 0xF0 && B < 0xF5 ? 4 : B >= 0xE0 ? 3 : B >= 0xC2 && B < 0xE0 ? 2 : 0;
            if (Need > 0 && i + Need <= N) {
                uint32_t V = B & (0xFF >> (Need + 1));
                bool Ok = true;
                for (size_t k = 1; k < Need; ++k) {
                    const uint8_t C = uint8_t(Text[i + k]);
                    Ok = Ok && (C & 0xC0) == 0x80;
                    V = (V << 6) | (C & 0x3F);
                }
                const uint32_t Min = Need == 2 ? 0x80 : Need == 3 ? 0x800 : 0x10000;
                if (Ok && V >= Min && V <= 0x10FFFF && !(V >= 0xD800 && V <= 0xDFFF)) {
                    Cp = V;
                    Len = Need;
                }
            }
        }
        i += Len;
        if (Cp >= 0x10000) {
            Cp -= 0x10000;
            Units.push_back(uint16_t(0xD800 + (Cp >> 10)));
            Units.push_back(uint16_t(0xDC00 + (Cp & 0x3FF)));
        } else {
            Units.push_back(uint16_t(Cp));
        }
    }
    return Units;
}

namespace {

void PutRational(std::vector<uint8_t>& Out, double Value, bool Signed)
{
    int64_t Num = 0, Den = 1;
    TiffFloatToRational(Value, Signed, Num, Den);
    for (const int64_t V : {Num, Den})
        for (int i = 0; i < 4; ++i)
            Out.push_back(uint8_t(uint64_t(V) >> (8 * i)));
}

}  // namespace

void TiffAddLong(TTiffSink&, TTiffTagList& Tags, uint16_t Tag, uint32_t Value)
{
    const uint8_t B[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
    AddInline(Tags, Tag, tiffLong, 1, B, 4);
}

void TiffAddShort(TTiffSink&, TTiffTagList& Tags, uint16_t Tag, uint16_t Value)
{
    const uint8_t B[2] = {uint8_t(Value), uint8_t(Value >> 8)};
    AddInline(Tags, Tag, tiffShort, 1, B, 2);
}

void TiffAddByte(TTiffSink&, TTiffTagList& Tags, uint16_t Tag, uint8_t Value)
{
    AddInline(Tags, Tag, tiffByte, 1, &Value, 1);
}

void TiffAddUndefined1(TTiffSink&, TTiffTagList& Tags, uint16_t Tag, uint8_t Value)
{
    AddInline(Tags, Tag, tiffUndefined, 1, &Value, 1);
}

void TiffAddShortText(TTiffSink&, TTiffTagList& Tags, uint16_t Tag, const std::string& Text)
{
    // Readers expect ASCII ended by its 0 byte, counted: at most 3
    // characters fit the field beside it.
    std::string S = Text.substr(0, std::min(Text.find('\0'), size_t(3)));
    S.push_back('\0');
    AddInline(Tags, Tag, tiffAscii, uint32_t(S.size()), S.data(), S.size());
}

void TiffAddShortUndefined(TTiffSink&, TTiffTagList& Tags, uint16_t Tag, const std::string& Text)
{
    const size_t N = std::min<size_t>(Text.size(), 4);
    AddInline(Tags, Tag, tiffUndefined, uint32_t(N), Text.data(), N);
}

void TiffAddByteText(TTiffSink&, TTiffTagList& Tags, uint16_t Tag, const std::string& Text)
{
    const size_t N = std::min<size_t>(Text.size(), 4);
    AddInline(Tags, Tag, tiffByte, uint32_t(N), Text.data(), N);
}

void TiffAddString(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const std::string& Text)
{
    if (Text.empty())
        return;
    // A text longer than a count can say is cut; so is one holding a 0 byte,
    // which readers would end there anyway.
    std::string S = Text.substr(0, std::min(Text.find('\0'), size_t(0xFFFFF)));
    S.push_back('\0');
    AddData(Sink, Tags, Tag, tiffAscii, uint32_t(S.size()), S.data(), int64_t(S.size()));
}

void TiffAddWideString(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const std::string& Text)
{
    if (Text.empty())
        return;
    std::vector<uint16_t> Units = TiffUtf16Of(Text);
    Units.push_back(0);
    std::vector<uint8_t> Bytes;
    Bytes.reserve(Units.size() * 2);
    for (const uint16_t U : Units) {
        Bytes.push_back(uint8_t(U));
        Bytes.push_back(uint8_t(U >> 8));
    }
    AddData(Sink, Tags, Tag, tiffByte, uint32_t(Bytes.size()), Bytes.data(), int64_t(Bytes.size()));
}

void TiffAddRational(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, double Value)
{
    TiffAddRationals(Sink, Tags, Tag, &Value, 1);
}

void TiffAddRationals(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const double* Values, int32_t Count)
{
    std::vector<uint8_t> Bytes;
    for (int32_t i = 0; i < Count; ++i)
        PutRational(Bytes, Values[i], false);
    AddData(Sink, Tags, Tag, tiffRational, uint32_t(Count), Bytes.data(), int64_t(Bytes.size()));
}

void TiffAddSRational(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, double Value)
{
    std::vector<uint8_t> Bytes;
    PutRational(Bytes, Value, true);
    AddData(Sink, Tags, Tag, tiffSRational, 1, Bytes.data(), int64_t(Bytes.size()));
}

void TiffAddShorts(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const uint16_t* Values, int32_t Count)
{
    std::vector<uint8_t> Bytes;
    Bytes.reserve(size_t(Count) * 2);
    for (int32_t i = 0; i < Count; ++i) {
        Bytes.push_back(uint8_t(Values[i]));
        Bytes.push_back(uint8_t(Values[i] >> 8));
    }
    AddData(Sink, Tags, Tag, tiffShort, uint32_t(Count), Bytes.data(), int64_t(Bytes.size()));
}

void TiffAddLongs(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const uint32_t* Values, int32_t Count)
{
    std::vector<uint8_t> Bytes;
    Bytes.reserve(size_t(Count) * 4);
    for (int32_t i = 0; i < Count; ++i)
        for (int b = 0; b < 4; ++b)
            Bytes.push_back(uint8_t(Values[i] >> (8 * b)));
    AddData(Sink, Tags, Tag, tiffLong, uint32_t(Count), Bytes.data(), int64_t(Bytes.size()));
}

void TiffAddBlock(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, uint16_t Type, const void* Data,
                  int64_t Count)
{
    if (Count <= 0 || Count > int64_t(UINT32_MAX)) {
        if (Count > 0)
            Sink.Out->Fail();
        return;
    }
    if (Type == tiffLong) {
        // Whole values only: the block is padded with 0 bytes to its count.
        const int64_t Longs = (Count + 3) / 4;
        std::vector<uint8_t> Padded(size_t(Longs * 4), 0);
        std::memcpy(Padded.data(), Data, size_t(Count));
        AddData(Sink, Tags, Tag, tiffLong, uint32_t(Longs), Padded.data(), int64_t(Padded.size()));
        return;
    }
    AddData(Sink, Tags, Tag, Type, uint32_t(Count), Data, Count);
}

// ---------------------------------------------------------------------------
// Rationals

void TiffFloatToRational(double Value, bool Signed, int64_t& Numerator, int64_t& Denominator)
{
    constexpr double Tolerance = 5e-9;
    Numerator = 0;
    Denominator = 1;
    if (!std::isfinite(Value))
        return;
    const bool Negative = Value < 0;
    if (Negative && !Signed)
        return;
    const double Limit = Signed ? 2147483647.0 : 4294967295.0;
    double X = std::fabs(Value);
    if (X >= Limit) {
        Numerator = int64_t(Limit);
        Denominator = 1;
    } else {
        // Convergents h/k of the continued fraction, while both stay within
        // 32 bits; stop once close enough.
        double H0 = 1, H1 = 0, K0 = 0, K1 = 1;  // h(n-1), h(n-2), k(n-1), k(n-2)
        double R = X;
        for (int i = 0; i < 64; ++i) {
            const double A = std::floor(R);
            const double H = A * H0 + H1, K = A * K0 + K1;
            if (H > Limit || K > Limit)
                break;
            H1 = H0;
            H0 = H;
            K1 = K0;
            K0 = K;
            if (std::fabs(X - H / K) <= Tolerance || R - A < 1e-12)
                break;
            R = 1.0 / (R - A);
        }
        Numerator = int64_t(H0);
        Denominator = K0 > 0 ? int64_t(K0) : 1;
    }
    if (Negative)
        Numerator = -Numerator;
}

// ---------------------------------------------------------------------------
// The directory

uint32_t TiffWriteIfd(TTiffSink& Sink, TTiffTagList& Tags, uint32_t Next)
{
    // Readers look tags up in order; a tag given twice keeps the last value.
    std::stable_sort(Tags.begin(), Tags.end(),
                     [](const TTiffEntry& A, const TTiffEntry& B) { return A.Tag < B.Tag; });
    TTiffTagList Unique;
    for (const TTiffEntry& E : Tags) {
        if (!Unique.empty() && Unique.back().Tag == E.Tag)
            Unique.back() = E;
        else
            Unique.push_back(E);
    }
    Tags.swap(Unique);
    Sink.AlignEven();
    const uint32_t Offset = Sink.Offset();
    Sink.WriteU16(uint16_t(Tags.size()));
    for (const TTiffEntry& E : Tags) {
        Sink.WriteU16(E.Tag);
        Sink.WriteU16(E.Type);
        Sink.WriteU32(E.Count);
        Sink.Write(E.Raw.data(), 4);
    }
    Sink.WriteU32(Next);
    return Offset;
}
