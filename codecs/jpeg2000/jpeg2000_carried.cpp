/*
 * Counts how many bytes of packet data a JPEG 2000 code stream really carries, by reading packet
 * headers and skipping the bodies, and finds block and precinct counts for its larger tiles. Both
 * entry points build a fresh walk, which reads the main header first, since the coding style and
 * packed headers found there serve every tile. Consecutive tile-parts of one tile are then
 * gathered and walked packet by packet, while tiles that can't be walked are counted by their
 * length. The running total, the step budget and the set of tiles seen are shared by all tiles of
 * one walk.
 */
#include "codecs/jpeg2000/jpeg2000_carried.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "codecs/jpeg2000/jpeg2000_coding.h"
#include "codecs/jpeg2000/jpeg2000_geometry.h"
#include "codecs/jpeg2000/jpeg2000_packets.h"
#include "codecs/jpeg2000/jpeg2000_progression.h"
#include "codecs/jpeg2000/jpeg2000_stream_at.h"

namespace {

// The walk's caps. Its steps (a packet, a code block passed in a header, a
// precinct placed) cost some tens of nanoseconds each: a few seconds at
// most, where a real picture's packets reach what they must carry long
// before. Its state: a few bytes for each code block of a tile, for tiles
// whose library state is within the decode's bound anyway.
constexpr int64_t MostSteps = int64_t(1) << 26;
constexpr int64_t MostStateBytes = int64_t(64) << 20;
constexpr int64_t MostPrecincts = int64_t(1) << 20;
// Packed packet headers (PPM, PPT) held at once.
constexpr int64_t MostPackedBytes = int64_t(32) << 20;
// Consecutive tile-parts of one tile walked together (a tile has at most
// 255).
constexpr size_t MostTileParts = 256;

constexpr uint32_t SOT = 0xFF90, SOD = 0xFF93, COD = 0xFF52, COC = 0xFF53, POC = 0xFF5F, PPM = 0xFF60,
                   PPT = 0xFF61;

uint32_t Be16(const uint8_t* P)
{
    return uint32_t(P[0]) << 8 | P[1];
}

uint32_t Be32(const uint8_t* P)
{
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

// A marker segment of a header: its marker and contents.
struct TSegment {
    uint32_t Marker = 0;
    std::vector<uint8_t> Bytes;
};

// Applies one segment on top of what Style already holds, so the order of calls matters: a later
// segment works on the result of the earlier ones. Other markers change nothing and succeed.
bool ApplyStyle(const TSegment& S, TJ2kCodingStyle& Style)
{
    const uint8_t* P = S.Bytes.data();
    const size_t N = S.Bytes.size();
    switch (S.Marker) {
    case COD:
        return J2kApplyCod(P, N, Style);
    case COC:
        return J2kApplyCoc(P, N, Style);
    case POC:
        return J2kApplyPoc(P, N, Style);
    default:
        return true;
    }
}

// Offsets here count from the code stream's start, not the file's: FC.Start is added only where
// bytes are read.
struct TTilePart {
    uint32_t Tile = 0;
    // Its data, from the code stream's start; a last tile-part of unknown
    // length runs to the code stream's end.
    int64_t DataStart = 0, DataEnd = 0;
    bool RunsToEnd = false;
    // Among all the code stream's tile-parts.
    int64_t Index = 0;
    // Its header's coding-style and progression segments, and its packed
    // packet headers.
    std::vector<TSegment> Styles;
    // None of these is empty, as ReadTilePart drops a PPT segment without contents; the sort in
    // PackedHeaders reads Bytes[0] of each unchecked.
    std::vector<TSegment> Packed;
};

// The data of a tile's tile-parts, one after the other, read through a
// buffer.
class TDataBytes : public TJ2kByteSource {
public:
    // Tile-parts without data are left out, so each kept range holds at least one byte and the
    // first byte of a following range can be read without a further check.
    TDataBytes(TJ2kStreamAt& At, int64_t Base, const std::vector<TTilePart>& Parts) : FAt(At), FBase(Base)
    {
        for (const TTilePart& P : Parts)
            if (P.DataEnd > P.DataStart) {
                FSegments.emplace_back(P.DataStart, P.DataEnd);
                FLeft += P.DataEnd - P.DataStart;
            }
        if (!FSegments.empty())
            FAt_ = FSegments[0].first;
    }

    int Next() override
    {
        if (!Settle())
            return -1;
        const int Byte = ByteAt(FAt_);
        if (Byte < 0)
            return -1;
        ++FAt_;
        --FLeft;
        return Byte;
    }

    // Looks two bytes ahead without moving. The second may be the first byte of the next
    // tile-part: with ranges [100, 110) and [200, 220) and the position at 109, it is the byte at
    // 200. FLeft of at least 2 guarantees that this next range exists.
    bool NextAre(uint8_t First, uint8_t Second) override
    {
        if (FLeft < 2 || !Settle())
            return false;
        size_t Segment = FSegment;
        int64_t Then = FAt_ + 1;
        if (Then >= FSegments[Segment].second)
            Then = FSegments[++Segment].first;
        return ByteAt(FAt_) == First && ByteAt(Then) == Second;
    }

    // Moves over the bytes without reading them, across tile-parts if need be, and returns how
    // many there were. From 105 in ranges [100, 110) and [200, 220), a skip of 8 takes 5 and then
    // 3 and ends at 203; a result below Count means the data ended.
    int64_t Skip(int64_t Count) override
    {
        int64_t Done = 0;
        while (Done < Count && Settle()) {
            const int64_t Step = std::min(Count - Done, FSegments[FSegment].second - FAt_);
            FAt_ += Step;
            FLeft -= Step;
            Done += Step;
        }
        return Done;
    }

    int64_t Left() const { return FLeft; }

private:
    // The position on a byte of the data; false at its end.
    bool Settle()
    {
        // FSegment equal to the number of ranges is the mark of the end; FAt_ then no longer
        // points at data.
        while (FSegment < FSegments.size() && FAt_ >= FSegments[FSegment].second) {
            if (++FSegment < FSegments.size())
                FAt_ = FSegments[FSegment].first;
        }
        return FSegment < FSegments.size();
    }

    int ByteAt(int64_t Offset)
    {
        // The buffer is one window that starts at the byte asked for and runs to the end of its
        // range or 64 KB, whichever is nearer, so the next tile-part's header never gets into it.
        if (Offset < FBufferStart || Offset >= FBufferStart + FBufferBytes) {
            int64_t End = Offset + 1;
            for (const auto& S : FSegments)
                if (Offset >= S.first && Offset < S.second)
                    End = S.second;
            FBufferStart = Offset;
            FBufferBytes = std::min<int64_t>(End - Offset, sizeof FBuffer);
            // A failed read ends the source for good: with nothing left and the range index at its
            // end, Left, Settle and Skip all agree that the data are over, and the packet walk
            // stops.
            if (!FAt.Read(FBase + Offset, FBuffer, FBufferBytes)) {
                FBufferBytes = 0;
                FLeft = 0;
                FSegment = FSegments.size();
                return -1;
            }
        }
        return FBuffer[Offset - FBufferStart];
    }

    TJ2kStreamAt& FAt;
    int64_t FBase;
    std::vector<std::pair<int64_t, int64_t>> FSegments;
    size_t FSegment = 0;
    int64_t FAt_ = 0;
    int64_t FLeft = 0;
    // Held in the object itself, which WalkTile keeps on the stack.
    uint8_t FBuffer[1 << 16];
    int64_t FBufferStart = 0, FBufferBytes = 0;
};

// Packed packet headers.
class TPackedBytes : public TJ2kByteSource {
public:
    explicit TPackedBytes(std::vector<uint8_t> Bytes) : FBytes(std::move(Bytes)) {}
    int Next() override { return FAt < FBytes.size() ? FBytes[FAt++] : -1; }
    bool NextAre(uint8_t First, uint8_t Second) override
    {
        return FAt + 1 < FBytes.size() && FBytes[FAt] == First && FBytes[FAt + 1] == Second;
    }
    int64_t Skip(int64_t Count) override
    {
        const int64_t Done = std::min<int64_t>(Count, int64_t(FBytes.size() - FAt));
        FAt += size_t(Done);
        return Done;
    }

private:
    std::vector<uint8_t> FBytes;
    size_t FAt = 0;
};

// Good for one call of Run or LargestTile: the total, the steps left and the packed headers
// gathered are not reset in between.
class TWalk {
public:
    // FWalked has 65536 entries, one for each value of the 16-bit tile number in a tile-part's
    // header, so it is indexed without a range check.
    TWalk(TStream* Stream, const TJ2kCodestream& C, int64_t Enough)
        : FStream(Stream), FC(C), FEnough(Enough), FAt(Stream), FWalked(size_t(1) << 16, false)
    {
    }

    bool LargestTile(TJ2kTileCounts& Counts)
    {
        Counts = TJ2kTileCounts{};
        if (!FC.SizFound || !MainHeader())
            return false;
        const TJ2kSiz& Siz = FC.Siz;
        // Tiles across, rounded up: with X = 1000, TileX0 = 0 and TileWidth = 256 this is 1255 /
        // 256 = 4, the last tile being narrower.
        const uint64_t Across = (Siz.X - Siz.TileX0 + Siz.TileWidth - 1) / Siz.TileWidth;
        const uint64_t Down = (Siz.Y - Siz.TileY0 + Siz.TileHeight - 1) / Siz.TileHeight;
        // Takes the maximum of blocks and of precincts separately, so the two may come from
        // different tiles. Numbers outside the grid are passed over: a picture of one tile gets
        // nothing from the neighbours below and relies on the first tile-part's count.
        const auto Count = [&](const TJ2kCodingStyle& Style, uint64_t Tile) {
            TJ2kTile Geometry;
            if (Tile >= Across * Down || Tile > UINT32_MAX || !J2kTileGeometry(Siz, Style, uint32_t(Tile), Geometry))
                return;
            const TJ2kTileCounts C = J2kCountTile(Geometry);
            Counts.Blocks = std::max(Counts.Blocks, C.Blocks);
            Counts.Precincts = std::max(Counts.Precincts, C.Precincts);
        };
        // The first tile may be cut by the picture's offset; its neighbours
        // across and down are whole on that side.
        for (const uint64_t Tile : {uint64_t(1), Across, Across + 1})
            Count(FStyle, Tile);
        TTilePart Part;
        int64_t Next = 0;
        if (ReadTilePart(FHere, Part, Next)) {
            // The first tile-part may override the main header's style for its tile. If one of its
            // segments can't be applied, the partly changed copy is dropped and the main header's
            // style is used.
            TJ2kCodingStyle First = FStyle;
            bool Sound = true;
            for (const TSegment& S : Part.Styles)
                Sound = Sound && ApplyStyle(S, First);
            Count(Sound ? First : FStyle, Part.Tile);
        } else {
            Count(FStyle, 0);
        }
        return Counts.Blocks > 0;
    }

    // Tile-parts are only collected here; the total grows in WalkTile, once a tile-part of another
    // tile, the cap on their number or the end of the stream closes the group. Without a usable
    // main header the whole stream is counted by length instead.
    TJ2kCarried Run()
    {
        if (!FC.SizFound || !MainHeader())
            return WholeByLength();
        std::vector<TTilePart> Tile;
        int64_t Index = 0;
        for (int64_t Here = FHere; !Enough() && !FOutOfWork;) {
            TTilePart Part;
            Part.Index = Index++;
            int64_t Next = 0;
            if (!ReadTilePart(Here, Part, Next))
                break;
            // If a tile goes on past the cap, its further tile-parts form a new group, which
            // WalkTile finds already walked and counts by length.
            if (!Tile.empty() && (Tile[0].Tile != Part.Tile || Tile.size() >= MostTileParts)) {
                WalkTile(Tile);
                Tile.clear();
            }
            Tile.push_back(std::move(Part));
            if (Next <= Here)
                break;
            Here = Next;
        }
        // The last group has no following tile-part to close it, so it is walked here, unless the
        // total or the work has already run out.
        if (!Tile.empty() && !Enough() && !FOutOfWork)
            WalkTile(Tile);
        return FOut;
    }

private:
    bool Enough() const { return FOut.Bytes >= FEnough; }

    TJ2kCarried WholeByLength()
    {
        TJ2kCarried Out;
        Out.Bytes = J2kDataBytes(FStream, FC, FEnough);
        Out.Whole = true;
        return Out;
    }

    // A segment's contents at Here (its marker and length read: Length).
    bool ReadSegment(int64_t Here, uint32_t Marker, uint32_t Length, TSegment& S)
    {
        // Length includes its own two bytes, so the contents are Length - 2 bytes and begin 4
        // bytes after the marker. Callers have checked that Length is at least 2; otherwise the
        // subtraction would wrap.
        S.Marker = Marker;
        S.Bytes.resize(Length - 2);
        return Length == 2 || FAt.Read(FC.Start + Here + 4, S.Bytes.data(), Length - 2);
    }

    // The main header's segments up to the first tile-part: the coding
    // style, the packed headers. False when it cannot be walked.
    bool MainHeader()
    {
        FStyle = J2kEmptyStyle(FC.Siz.Dx.size());
        std::vector<TSegment> Packed;
        int64_t PackedBytes = 0;
        // Past the two-byte marker that starts a code stream.
        int64_t Here = 2;
        for (;;) {
            uint8_t P[4];
            if (Here + 4 > FC.Length || !FAt.Read(FC.Start + Here, P, 4))
                return false;
            const uint32_t Marker = Be16(P), Length = Be16(P + 2);
            if (Marker == SOT)
                break;
            // Length leaves out the marker's two bytes, hence Here + 2 + Length: a segment at 100
            // with a length of 12 ends at 114. One that would pass the code stream's end refuses
            // the header.
            if ((Marker >> 8) != 0xFF || Length < 2 || Here + 2 + Length > FC.Length)
                return false;
            if (Marker == COD || Marker == COC || Marker == POC || Marker == PPM) {
                TSegment S;
                if (!ReadSegment(Here, Marker, Length, S))
                    return false;
                // An empty PPM segment is refused because Unpack sorts by the first byte and cuts
                // it off.
                if (Marker == PPM) {
                    PackedBytes += Length;
                    if (PackedBytes > MostPackedBytes || S.Bytes.empty())
                        return false;
                    Packed.push_back(std::move(S));
                } else if (!ApplyStyle(S, FStyle)) {
                    return false;
                }
            }
            Here += 2 + Length;
        }
        FHere = Here;
        if (!FStyle.Defined)
            return false;
        if (!Packed.empty())
            Unpack(Packed);
        return true;
    }

    // The PPM segments in their order, cut into each tile-part's headers.
    void Unpack(std::vector<TSegment>& Packed)
    {
        // The first byte is the segment's sequence number; a stable sort keeps the stream's order
        // where two are equal.
        std::stable_sort(Packed.begin(), Packed.end(),
                         [](const TSegment& A, const TSegment& B) { return A.Bytes[0] < B.Bytes[0]; });
        for (const TSegment& S : Packed)
            FPacked.insert(FPacked.end(), S.Bytes.begin() + 1, S.Bytes.end());
        FHasPpm = true;
        // The segments are joined before they are cut, as a chunk may run over from one into the
        // next. Each chunk follows its four-byte length: a length of 5 at offset 0 gives the chunk
        // (4, 5), and the next length is read at 9. A length beyond the joined bytes is cut to
        // what is there.
        for (size_t At = 0; At + 4 <= FPacked.size();) {
            const size_t Bytes = std::min<size_t>(Be32(FPacked.data() + At), FPacked.size() - At - 4);
            FChunks.emplace_back(At + 4, Bytes);
            At += 4 + Bytes;
        }
    }

    // The tile-part at Here: its header's segments and where its data
    // lie; Next, where the next one starts. False when there is none.
    bool ReadTilePart(int64_t Here, TTilePart& Part, int64_t& Next)
    {
        uint8_t P[12];
        if (Here + 12 > FC.Length || !FAt.Read(FC.Start + Here, P, 12) || Be16(P) != SOT || Be16(P + 2) != 10)
            return false;
        Part.Tile = Be16(P + 4);
        const int64_t Length = Be32(P + 6);
        // The shortest tile-part is the 12 bytes of its SOT segment and the 2 of its SOD marker.
        // Zero is apart: it means a tile-part that runs to the code stream's end.
        if (Length != 0 && Length < 14)
            return false;
        Part.RunsToEnd = Length == 0;
        // End is held within the code stream, but Next is not: for a tile-part cut short, Next
        // lies past the end, so the following call returns false and Run stops after this one.
        const int64_t End = Part.RunsToEnd ? FC.Length : std::min(FC.Length, Here + Length);
        Next = Part.RunsToEnd ? FC.Length : Here + Length;
        int64_t At = Here + 12;
        for (;;) {
            uint8_t M[4];
            // The marker is read alone first, as SOD has no length after it and may be the last
            // two bytes of the tile-part.
            if (At + 2 > End || !FAt.Read(FC.Start + At, M, 2))
                return false;
            if (Be16(M) == SOD)
                break;
            if (At + 4 > End || !FAt.Read(FC.Start + At + 2, M + 2, 2))
                return false;
            const uint32_t Marker = Be16(M), Bytes = Be16(M + 2);
            if ((Marker >> 8) != 0xFF || Bytes < 2 || At + 2 + Bytes > End)
                return false;
            if (Marker == COD || Marker == COC || Marker == POC || Marker == PPT) {
                TSegment S;
                if (!ReadSegment(At, Marker, Bytes, S))
                    return false;
                if (Marker == PPT) {
                    // Summed over the tile-parts of the whole code stream, not per tile;
                    // PackedHeaders compares it with the cap.
                    FPptBytes += Bytes;
                    if (!S.Bytes.empty())
                        Part.Packed.push_back(std::move(S));
                } else {
                    Part.Styles.push_back(std::move(S));
                }
            }
            At += 2 + Bytes;
        }
        Part.DataStart = At + 2;
        Part.DataEnd = End;
        return true;
    }

    // The fallback for tile-parts whose packets are not walked: the extent of their data is
    // measured instead, and each is noted in Unwalked so that the caller can tell such bytes from
    // walked ones.
    void ByLength(const std::vector<TTilePart>& Tile)
    {
        for (const TTilePart& P : Tile) {
            FOut.Bytes += J2kUnpaddedBytes(FStream, FC, P.DataStart, P.DataEnd, P.RunsToEnd);
            ++FOut.Unwalked;
        }
    }

    // The packed headers of the tile's packets, if any: its tile-parts'
    // PPM chunks, or its PPT segments in their order.
    bool PackedHeaders(const std::vector<TTilePart>& Tile, bool& Packed, std::vector<uint8_t>& Out)
    {
        // Packed tells the caller where the headers are; when it stays false they stand in the
        // data before each body. A tile with both PPM and PPT headers returns false and is counted
        // by length.
        std::vector<const TSegment*> Ppt;
        for (const TTilePart& P : Tile)
            for (const TSegment& S : P.Packed)
                Ppt.push_back(&S);
        Packed = FHasPpm || !Ppt.empty();
        if (FHasPpm) {
            if (!Ppt.empty())
                return false;
            // Chunks belong to tile-parts by their order in the whole code stream, which is why
            // Run numbers them across tiles. A tile-part without a chunk adds nothing.
            for (const TTilePart& P : Tile)
                if (P.Index < int64_t(FChunks.size()))
                    Out.insert(Out.end(), FPacked.begin() + std::ptrdiff_t(FChunks[size_t(P.Index)].first),
                               FPacked.begin() + std::ptrdiff_t(FChunks[size_t(P.Index)].first +
                                                                FChunks[size_t(P.Index)].second));
            return true;
        }
        if (FPptBytes > MostPackedBytes)
            return false;
        std::stable_sort(Ppt.begin(), Ppt.end(),
                         [](const TSegment* A, const TSegment* B) { return A->Bytes[0] < B->Bytes[0]; });
        for (const TSegment* S : Ppt)
            Out.insert(Out.end(), S->Bytes.begin() + 1, S->Bytes.end());
        return true;
    }

    void WalkTile(const std::vector<TTilePart>& Tile)
    {
        const uint32_t Index = Tile[0].Tile;
        if (FWalked[Index])
            return ByLength(Tile);
        // Set before any of the fallbacks below, so a tile counted by length is also not walked if
        // it comes again: a walk would start from its first packet, not where the earlier
        // tile-parts stopped.
        FWalked[Index] = true;
        // A copy, so one tile's overrides don't reach the next. The segments of all the group's
        // tile-parts are applied before the first packet is visited.
        TJ2kCodingStyle Style = FStyle;
        for (const TTilePart& P : Tile)
            for (const TSegment& S : P.Styles)
                if (!ApplyStyle(S, Style))
                    return ByLength(Tile);
        bool HighThroughput = false;
        for (const TJ2kComponentStyle& C : Style.Components)
            HighThroughput = HighThroughput || (C.BlockStyle & J2kBlockHighThroughput) != 0;
        TJ2kTile Geometry;
        bool Packed = false;
        std::vector<uint8_t> Headers;
        if (HighThroughput || !J2kTileGeometry(FC.Siz, Style, Index, Geometry) ||
            !PackedHeaders(Tile, Packed, Headers))
            return ByLength(Tile);
        const TJ2kTileCounts Counts = J2kCountTile(Geometry);
        TDataBytes Data(FAt, FC.Start, Tile);
        TPackedBytes PackedSource(std::move(Headers));
        // Bodies always come from Data. Without packed headers, the headers are read from that
        // same source, so each header read leaves it at the start of its body.
        TJ2kByteSource& HeaderBytes = Packed ? static_cast<TJ2kByteSource&>(PackedSource) : Data;
        TJ2kPacketHeaders State(Geometry, Style, Counts.Precincts, MostStateBytes);
        // Kept apart from FOut until the walk ends: if it proves too large, ByLength counts the
        // whole tile and these bytes must not be counted twice.
        int64_t Counted = 0;
        bool TooLarge = false;
        const TJ2kOrderEnd End =
            J2kVisitPackets(Geometry, Style, MostPrecincts, FSteps, [&](const TJ2kPacketId& Id) {
                // Packets past the data carry nothing.
                if (FOut.Bytes + Counted >= FEnough || Data.Left() == 0)
                    return false;
                // The optional start-of-packet segment takes 6 bytes and stands in the data even
                // when headers are packed. It is skipped without being added to Counted.
                if (Style.Sop && Data.NextAre(0xFF, 0x91))
                    Data.Skip(6);
                int64_t Body = 0;
                const TJ2kHeaderEnd Header = State.Read(Id, HeaderBytes, Body, FSteps);
                if (Header != TJ2kHeaderEnd::Read) {
                    TooLarge = Header == TJ2kHeaderEnd::TooLarge;
                    FOutOfWork = Header == TJ2kHeaderEnd::OutOfWork;
                    return false;
                }
                // The end marker follows the header, so it is looked for where the header was
                // read, which may be the packed headers.
                if (Style.Eph && HeaderBytes.NextAre(0xFF, 0x92))
                    HeaderBytes.Skip(2);
                // A body cut short counts for the bytes present and ends the walk, as no further
                // packet can follow it.
                const int64_t Taken = Data.Skip(Body);
                Counted += Taken;
                return Taken == Body;
            });
        if (TooLarge || End == TJ2kOrderEnd::TooLarge)
            return ByLength(Tile);
        // Unlike a tile that is too large, one that runs out of steps keeps what was counted so
        // far; the flag then ends Run's loop.
        FOutOfWork = FOutOfWork || End == TJ2kOrderEnd::OutOfWork;
        FOut.Bytes += Counted;
        // The data the walk didn't reach, including what remains when it stopped because Enough
        // was met.
        FOut.Unused += Data.Left();
    }

    TStream* FStream;
    // Held by reference: the caller's description must outlive the walk.
    const TJ2kCodestream& FC;
    int64_t FEnough;
    TJ2kStreamAt FAt;
    TJ2kCarried FOut;
    TJ2kCodingStyle FStyle;
    // The first tile-part's offset.
    int64_t FHere = 0;
    // The PPM segments' headers, and each tile-part's part of them.
    bool FHasPpm = false;
    std::vector<uint8_t> FPacked;
    std::vector<std::pair<size_t, size_t>> FChunks;
    int64_t FPptBytes = 0;
    // Tiles walked already: a tile-part of one that comes again, after
    // another tile's, is counted by its length.
    std::vector<bool> FWalked;
    // Not refilled between tiles, so the cap is on the whole walk.
    int64_t FSteps = MostSteps;
    bool FOutOfWork = false;
};

}  // namespace

TJ2kCarried J2kCarriedBytes(TStream* Stream, const TJ2kCodestream& Codestream, int64_t Enough)
{
    TWalk Walk(Stream, Codestream, Enough);
    return Walk.Run();
}

bool J2kLargestTile(TStream* Stream, const TJ2kCodestream& Codestream, TJ2kTileCounts& Counts)
{
    // Enough is 0 because LargestTile never consults it: it reads the headers only and walks no
    // packets.
    TWalk Walk(Stream, Codestream, 0);
    return Walk.LargestTile(Counts);
}
