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
    // A target that throws here marks the output as failed from the start, so later writes only
    // count bytes and none of them reach the target.
    try {
        FTargetPos = Target->GetPosition();
    } catch (...) {
        FFailed = true;
    }
    // Write never lets the buffer grow past GatherBytes, and clear keeps the capacity, so this one
    // allocation serves for the life of the stream.
    FBuffer.reserve(GatherBytes);
}

TTiffOutStream::~TTiffOutStream()
{
    // The last gathered bytes go out here, but nobody can see the result. A caller that needs to
    // know calls Flush itself first. Flush swallows exceptions from the target, so none leave the
    // destructor.
    Flush();
}

// FTargetPos is where the first byte of FBuffer belongs in the target. Flush hands the buffer on
// and moves that position past it, so both change together.
bool TTiffOutStream::Flush()
{
    if (!FBuffer.empty()) {
        if (!FFailed) {
            try {
                const int64_t N = FTarget->Write(FBuffer.data(), int64_t(FBuffer.size()));
                // A short write is taken as a failure; the rest is not tried again.
                if (N < int64_t(FBuffer.size()))
                    FFailed = true;
            } catch (...) {
                FFailed = true;
            }
        }
        // The position moves on even after a failure, so offsets computed later run on as if the
        // bytes had been written.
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
        // These bytes were just added to FTargetPos and must not count twice: with 100 gathered
        // and a Count of 50 the position moves by 150.
        FBuffer.clear();
        // The full count is returned even now, so callers learn of the failure from the flag and
        // not from this result.
        return Count;
    }
    const uint8_t* P = static_cast<const uint8_t*>(Buffer);
    // A buffer that is exactly full may stay. With 1048570 bytes gathered, 10 more would make
    // 1048580, above 1048576, so the old bytes are flushed and the 10 start a new buffer.
    if (FBuffer.size() + size_t(Count) > GatherBytes) {
        Flush();
        // A block as large as the buffer goes straight to the target without a copy. The flush
        // above has to come first, or the bytes would land out of order.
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
    // Gathered bytes must be in the target before it is read, as its own position lags behind by
    // their number.
    Flush();
    try {
        const int64_t N = FTarget->Read(Buffer, Count);
        // The position is asked for anew because a read may deliver fewer bytes than Count.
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
    // Asking for the position, or seeking to where the stream already stands, must not flush;
    // otherwise each such query would break the gathering into small writes.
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
        // The next flush writes wherever the target stands, so its position is put back in case
        // finding the size moved it.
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
    // Shifts put the low byte first whatever the byte order of the machine: 0x0102 is written as
    // 02 01.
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
    // TIFF wants values and directories at even offsets, counted from Base and not from the start
    // of the stream. With Base 7 and position 10 the offset is 3, so one byte is added.
    if ((Out->Position() - Base) & 1) {
        const uint8_t Zero = 0;
        Write(&Zero, 1);
    }
}

uint32_t TTiffSink::Offset()
{
    const int64_t Pos = Out->Position() - Base;
    // A classic TIFF offset has 32 bits. Beyond that the output is marked failed, and the 0
    // returned is only a filler.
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
    // Short values stand at the front of the 4-byte field, as TIFF asks: a SHORT of 6 puts 06 00
    // into its first two bytes.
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
    // The offset is taken after the alignment and before the data are written, since both move the
    // position.
    PutLE32(E.Raw, Sink.Offset());
    Sink.Write(Data, Bytes);
    Tags.push_back(E);
}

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

void TiffAddString(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const std::string& Text)
{
    if (Text.empty())
        return;
    // A text longer than a count can say is cut; so is one holding a 0 byte,
    // which readers would end there anyway.
    std::string S = Text.substr(0, std::min(Text.find('\0'), size_t(0xFFFFF)));
    // The closing 0 belongs to the count: "abc" has count 4 and stays inline, "abcd" has count 5
    // and goes out of line.
    S.push_back('\0');
    AddData(Sink, Tags, Tag, tiffAscii, uint32_t(S.size()), S.data(), int64_t(S.size()));
}

void TiffAddRational(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, double Value)
{
    TiffAddRationals(Sink, Tags, Tag, &Value, 1);
}

void TiffAddRationals(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const double* Values, int32_t Count)
{
    std::vector<uint8_t> Bytes;
    // Each value takes 8 bytes, so even a single one goes out of line. They are unsigned: a
    // negative value becomes 0/1.
    for (int32_t i = 0; i < Count; ++i)
        PutRational(Bytes, Values[i], false);
    AddData(Sink, Tags, Tag, tiffRational, uint32_t(Count), Bytes.data(), int64_t(Bytes.size()));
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
    // Count is in bytes here, whatever the type. An empty block adds no entry, and one too long
    // for a 32-bit count fails the whole output.
    if (Count <= 0 || Count > int64_t(UINT32_MAX)) {
        if (Count > 0)
            Sink.Out->Fail();
        return;
    }
    if (Type == tiffLong) {
        // Whole values only: the block is padded with 0 bytes to its count.
        const int64_t Longs = (Count + 3) / 4;
        // A block of 10 bytes becomes 3 longs, that is 12 bytes with two zeros at the end.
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
    // NaN and infinities give 0/1, as do negative values when the result is unsigned.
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
            // Leaving before the update keeps the last fraction that fitted.
            if (H > Limit || K > Limit)
                break;
            H1 = H0;
            H0 = H;
            K1 = K0;
            K0 = K;
            // The second test also keeps the division below from running on a rest of zero. The
            // tolerance is absolute, so a value of 1e-9 ends as 0/1.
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
        // Equal tags are neighbours after the sort, and its stability keeps them in the order they
        // were added, which is what makes the last one win.
        if (!Unique.empty() && Unique.back().Tag == E.Tag)
            Unique.back() = E;
        else
            Unique.push_back(E);
    }
    // The caller's list is left sorted and without duplicates too.
    Tags.swap(Unique);
    Sink.AlignEven();
    const uint32_t Offset = Sink.Offset();
    // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link: 3 entries take 42
    // bytes. Values out of line were written earlier, when their entries were made.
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
