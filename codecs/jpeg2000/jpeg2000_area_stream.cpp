/*
 * Indexes a single-tile JPEG 2000 code stream held in memory and writes from that index smaller,
 * complete code streams that cover one rectangle of the picture. Code-block bytes are copied
 * unchanged; only the headers around them are coded anew. Read comes first: it finds the code
 * stream, parses its headers, builds the tile's geometry and lets Index walk the packets to note
 * each block's layers, passes and byte positions. Around then widens a wanted rectangle to edges
 * Write accepts, Weigh sums its cost, Write produces the stream and Redeclare replaces the head of
 * one already written. The index holds offsets into the caller's buffer, which must outlive it.
 */
#include "codecs/jpeg2000/jpeg2000_area_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "codecs/jpeg2000/jpeg2000_packets.h"
#include "codecs/jpeg2000/jpeg2000_progression.h"

namespace {

constexpr uint32_t SOC = 0xFF4F, CAP = 0xFF50, SIZ = 0xFF51, COD = 0xFF52, COC = 0xFF53, TLM = 0xFF55, PLM = 0xFF57, PLT = 0xFF58,
                   QCD = 0xFF5C, QCC = 0xFF5D, RGN = 0xFF5E, POC = 0xFF5F, CRG = 0xFF63, COM = 0xFF64, SOT = 0xFF90,
                   SOD = 0xFF93, EOC = 0xFFD9;
// The walk's caps: a picture past them is decoded as it is.
constexpr int64_t MostSteps = int64_t(1) << 28;
constexpr int64_t MostPrecincts = int64_t(1) << 20;

// Neither this nor Be32 checks bounds, so each caller compares its position with the size first.
uint32_t Be16(const uint8_t* P)
{
    return uint32_t(P[0]) << 8 | P[1];
}

uint32_t Be32(const uint8_t* P)
{
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

void Put16(std::vector<uint8_t>& Out, uint32_t V)
{
    Out.push_back(uint8_t(V >> 8));
    Out.push_back(uint8_t(V));
}

// Only the low 32 bits are written, high half first: 0x12345678 becomes 12 34 56 78.
void Put32(std::vector<uint8_t>& Out, uint64_t V)
{
    Put16(Out, uint32_t(V >> 16) & 0xFFFF);
    Put16(Out, uint32_t(V) & 0xFFFF);
}

// Where the code stream starts in a JP2 file (its contiguous code-stream
// box) or a bare one; false when there is none.
bool FindCodestream(const uint8_t* Data, size_t Size, size_t& Start, size_t& Bytes)
{
    static const uint8_t Jp2Signature[12] = {0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    // A bare code stream takes the whole buffer, so nothing is left over for ReadHeaders to count
    // as following bytes.
    if (Size >= 2 && Be16(Data) == SOC) {
        Start = 0;
        Bytes = Size;
        return true;
    }
    if (Size < 12 || std::memcmp(Data, Jp2Signature, 12) != 0)
        return false;
    uint64_t Length = 0;
    uint32_t Head = 0, Type = 0;
    for (size_t At = 0; J2kBoxHead(Data + At, Size - At, Size - At, Length, Head, Type); At += size_t(Length)) {
        if (Type == 0x6A703263) {  // 'jp2c'
            Start = At + Head;
            // Length covers the box with its head, so the head is taken off; a box that claims
            // more than the buffer holds is cut to what is there. With a box at 85 of 1000 bytes,
            // Length 2000 and Head 8, Start is 93 and Bytes is 915 - 8 = 907.
            Bytes = size_t(std::min<uint64_t>(Length, Size - At)) - Head;
            return Bytes >= 2 && Be16(Data + Start) == SOC;
        }
        // Stops before At could pass the end, where the unsigned Size - At would wrap round.
        if (Length > Size - At)
            return false;
    }
    return false;
}

// The tile's data (its tile-parts' bytes, one after the other) as the
// packet headers read them, and where each byte lies in the code stream.
class TDataBytes : public TJ2kByteSource {
public:
    // Parts are half-open ranges of offsets into Stream, in tile-part order. They are held by
    // reference, so the vector must stay alive and unchanged while this object reads.
    TDataBytes(const uint8_t* Stream, const std::vector<std::pair<size_t, size_t>>& Parts)
        : FStream(Stream), FParts(Parts), FAt(Parts.empty() ? 0 : Parts[0].first)
    {
    }

    // Moves on to the next tile-part by itself; -1 means that the last one is used up.
    int Next() override
    {
        if (!Settle())
            return -1;
        return FStream[FAt++];
    }

    // Looks without consuming. Both bytes must lie in the same tile-part, so a marker split over
    // two is not recognised.
    bool NextAre(uint8_t First, uint8_t Second) override
    {
        return Settle() && FAt + 1 < FParts[FPart].second && FStream[FAt] == First && FStream[FAt + 1] == Second;
    }

    // Crosses tile-part ends and returns the bytes really passed, fewer than Count when the data
    // run out.
    int64_t Skip(int64_t Count) override
    {
        int64_t Done = 0;
        while (Done < Count && Settle()) {
            const int64_t Step = std::min<int64_t>(Count - Done, int64_t(FParts[FPart].second - FAt));
            FAt += size_t(Step);
            Done += Step;
        }
        return Done;
    }

    // Where the next byte lies, and whether Count bytes follow it within
    // its tile-part.
    size_t Position()
    {
        // Without settling first, the position could be the end of a finished tile-part instead of
        // the start of the next, and the offsets recorded by Index would be wrong.
        Settle();
        return FAt;
    }
    bool Holds(int64_t Count) { return Settle() ? int64_t(FParts[FPart].second - FAt) >= Count : Count == 0; }
    bool Ended() { return !Settle(); }

private:
    // Brings the position to a readable byte, or answers false at the end of the data. It loops
    // because tile-parts may be empty: with (100,110), (130,130), (150,160) a position of 110
    // moves to 130 and then to 150.
    bool Settle()
    {
        while (FPart < FParts.size() && FAt >= FParts[FPart].second)
            if (++FPart < FParts.size())
                FAt = FParts[FPart].first;
        return FPart < FParts.size();
    }

    const uint8_t* FStream;
    const std::vector<std::pair<size_t, size_t>>& FParts;
    size_t FPart = 0;
    size_t FAt = 0;
};

// A packet header's bits as the decoder reads them: most significant
// first, a byte after 0xFF holding seven, and a last 0xFF followed by a
// byte of its own.
class TBitWriter {
public:
    explicit TBitWriter(std::vector<uint8_t>& Out) : FOut(Out) {}

    // A full byte is held back until the next bit or Finish needs it gone.
    void Bit(uint32_t B)
    {
        if (FFree == 0)
            Emit();
        FByte = FByte << 1 | (B & 1);
        --FFree;
    }

    // Writes the low N bits of Value from the highest down: Bits(2, 2) gives 1, then 0.
    void Bits(uint64_t Value, uint32_t N)
    {
        while (N > 0)
            Bit(uint32_t(Value >> --N));
    }

    // Pads the last byte with zeros on the right. A lone 1 bit becomes 80 and a lone 0 bit becomes
    // 00, which is a whole empty packet header. The test fails only when no bit was ever written.
    void Finish()
    {
        if (FFree < FRoom) {
            FByte <<= FFree;
            Emit();
        }
        // A header may not end in FF, since the decoder would take the first body byte for its
        // continuation.
        if (FLastFF)
            FOut.push_back(0);
    }

private:
    void Emit()
    {
        FOut.push_back(uint8_t(FByte));
        FLastFF = FByte == 0xFF;
        // After FF only seven bits go into the next byte, so its top bit stays 0 and no marker can
        // appear inside a header. Eight 1 bits followed by 1010101 give FF 55.
        FRoom = FFree = FLastFF ? 7 : 8;
        FByte = 0;
    }

    std::vector<uint8_t>& FOut;
    uint32_t FByte = 0;
    // FRoom is what the current byte can hold, eight or seven bits; FFree is how much of that is
    // still unused.
    uint32_t FFree = 8, FRoom = 8;
    bool FLastFF = false;
};

// A tag tree over Width x Height leaves, coded as the decoder reads it:
// for a leaf and a threshold, from the root down, how far each node's
// value lies above what is already known of it.
class TTagTreeWriter {
public:
    // Levels lie one after another in FNodes, leaves first and the root last, each side halved and
    // rounded up. For 5 x 3 leaves the levels hold 15, 6, 2 and 1 nodes and start at 0, 15, 21 and
    // 23. A 0 x 0 tree gets one level without nodes and must not be coded.
    TTagTreeWriter(int64_t Width, int64_t Height, const std::vector<uint32_t>& Leaves)
    {
        int64_t W = Width, H = Height;
        for (;;) {
            FLevels.push_back(TLevel{FNodes.size(), W});
            FNodes.resize(FNodes.size() + size_t(W * H));
            if (W <= 1 && H <= 1)
                break;
            W = (W + 1) / 2;
            H = (H + 1) / 2;
        }
        // Leaves come row by row, in the order StateOf collects the blocks.
        for (size_t I = 0; I < Leaves.size(); ++I)
            FNodes[I].Value = Leaves[I];
        // Works from the leaves up, so a level's values are final before they are passed to its
        // parents. Each parent takes the minimum of its up to four children, which makes its value
        // a lower bound for every leaf below it.
        for (size_t L = 0; L + 1 < FLevels.size(); ++L) {
            const int64_t Wide = FLevels[L].Width;
            const int64_t High = int64_t((FLevels[L + 1].First - FLevels[L].First) / size_t(Wide));
            for (int64_t Y = 0; Y < High; ++Y)
                for (int64_t X = 0; X < Wide; ++X) {
                    TNode& Parent = FNodes[FLevels[L + 1].First + size_t((Y / 2) * FLevels[L + 1].Width + X / 2)];
                    Parent.Value = std::min(Parent.Value, FNodes[FLevels[L].First + size_t(Y * Wide + X)].Value);
                }
        }
    }

    // Writes what the decoder needs to learn whether the leaf's value is below Threshold. A 0 bit
    // raises the known lower bound by one and a 1 bit says the value is reached. For a single node
    // of value 2, thresholds 1, 2 and 3 in turn write 0, 0 and 1. Nodes remember what was sent, so
    // the calls must come in the decoder's own order.
    void Code(TBitWriter& Bits, int64_t X, int64_t Y, uint32_t Threshold)
    {
        // The sides are halved at each level, so an int64_t side cannot need more than 64 levels.
        size_t Path[64];
        size_t Depth = 0;
        for (size_t L = 0; L < FLevels.size(); ++L, X /= 2, Y /= 2)
            Path[Depth++] = FLevels[L].First + size_t(Y * FLevels[L].Width + X);
        uint32_t Low = 0;
        while (Depth > 0) {
            TNode& N = FNodes[Path[--Depth]];
            // The bound reached at the parent also holds for the child, so those steps are not
            // sent again.
            Low = std::max(Low, N.Low);
            while (Low < Threshold) {
                if (Low >= N.Value) {
                    // The closing 1 is sent once per node; later visits through other leaves or
                    // higher thresholds add nothing.
                    if (!N.Known) {
                        Bits.Bit(1);
                        N.Known = true;
                    }
                    break;
                }
                Bits.Bit(0);
                ++Low;
            }
            N.Low = Low;
        }
    }

private:
    struct TNode {
        // The largest value, so that the first child always lowers its parent's minimum.
        uint32_t Value = UINT32_MAX;
        uint32_t Low = 0;
        bool Known = false;
    };
    struct TLevel {
        size_t First;
        int64_t Width;
    };
    std::vector<TLevel> FLevels;
    std::vector<TNode> FNodes;
};

// For V of at least 1.
uint32_t FloorLog2(uint32_t V)
{
    return uint32_t(std::bit_width(V)) - 1;
}

// Codes the number of coding passes, with shorter words for smaller counts. In each group the
// all-ones pattern is left unused as the prefix of the next: 3 to 5 take 1100 to 1110, and 1111
// opens the nine-bit words. N = 7 gives 0x1E1, 1111 00001. N must lie between 1 and 164, since the
// last form has seven bits for N - 37.
void PutPasses(TBitWriter& Bits, uint32_t N)
{
    if (N == 1)
        Bits.Bit(0);
    else if (N == 2)
        Bits.Bits(2, 2);
    else if (N <= 5)
        Bits.Bits(0xC | (N - 3), 4);
    else if (N <= 36)
        Bits.Bits(0x1E0 | (N - 6), 9);
    else
        Bits.Bits((0x1FF << 7) | (N - 37), 16);
}

}  // namespace

// Takes what each packet header includes to the index, the block numbered
// on the tile's own grid of its band.
class TJ2kAreaStreams::TSink : public TJ2kBlockSink {
public:
    // MostBytes is what remains for contributions and segments after Index has set aside its fixed
    // cost per block.
    explicit TSink(TJ2kAreaStreams& Streams, int64_t MostBytes) : FS(Streams), FBytesLeft(MostBytes) {}

    // Turns a block's place within its precinct into its number in the whole tile and stores one
    // contribution for this layer. Since a contribution is appended for each call, those of one
    // packet stay together at the end of FContributions until Index gives them their offsets.
    void Block(const TJ2kPacketId& Id, int32_t Band, int64_t X, int64_t Y, int32_t ZeroPlanes,
               const uint8_t* SegmentPasses, const uint32_t* SegmentBytes, int32_t Segments) override
    {
        const TJ2kResolution& Res = FS.FTile.Components[size_t(Id.Component)].Resolutions[size_t(Id.Resolution)];
        const TJ2kBand& B = Res.Bands[Band];
        const TBandBlocks& Blocks = FS.BandOf(size_t(Id.Component), size_t(Id.Resolution), Band);
        const int64_t Px = Id.Precinct % Res.PrecinctsWide, Py = Id.Precinct / Res.PrecinctsWide;
        // The precinct's left edge, clipped to the band, gives its first block column. With band
        // and origin at 0, PrecinctX 7, BlockX 6 and Px 3, the edge is 384, its column 6, and X =
        // 1 lands in column 7.
        const int64_t Column = J2kFloorShift(std::max(B.X0, B.OriginX + (Px << B.PrecinctX)), B.BlockX) + X;
        const int64_t Row = J2kFloorShift(std::max(B.Y0, B.OriginY + (Py << B.PrecinctY)), B.BlockY) + Y;
        // A position outside the band's grid would yield a number that belongs to another block or
        // band.
        if (Column - Blocks.Column0 >= Blocks.Wide || Row - Blocks.Row0 >= Blocks.High) {
            Failed = true;
            return;
        }
        const uint32_t Number = Blocks.First + uint32_t((Row - Blocks.Row0) * Blocks.Wide + (Column - Blocks.Column0));
        // A negative count brings no value, and the one already stored stays.
        if (ZeroPlanes >= 0)
            FS.FZeroPlanes[Number] = uint8_t(ZeroPlanes);
        // Charged before anything is stored, so a stream of very many tiny contributions stops at
        // the budget. The other tests keep the index and the count within their field widths.
        FBytesLeft -= int64_t(sizeof(TContribution) + size_t(Segments) * sizeof(TSegment));
        if (FBytesLeft < 0 || FS.FSegments.size() + size_t(Segments) > UINT32_MAX || Segments > UINT8_MAX) {
            Failed = true;
            return;
        }
        TContribution C;
        C.Block = Number;
        C.Layer = uint16_t(Id.Layer);
        C.Segments = uint8_t(Segments);
        C.FirstSegment = uint32_t(FS.FSegments.size());
        uint64_t Bytes = 0;
        for (int32_t I = 0; I < Segments; ++I) {
            if (SegmentBytes[I] > TSegment::MostBytes) {
                Failed = true;
                return;
            }
            FS.FSegments.push_back(TSegment(SegmentBytes[I], SegmentPasses[I]));
            Bytes += SegmentBytes[I];
        }
        C.SetOffset(Bytes);  // the bytes, until the body's place is known
        FS.FContributions.push_back(C);
    }

    // Block returns nothing, so failure is noted here and Index looks at it after each packet
    // header.
    bool Failed = false;

private:
    TJ2kAreaStreams& FS;
    int64_t FBytesLeft;
};

// Fills the index; the other methods may be used only after it returned true. FDamaged tells a
// stream the library itself would refuse from one this code merely does not handle. FKept and
// FContributions are added to without being cleared, so each stream needs a fresh object.
bool TJ2kAreaStreams::Read(const uint8_t* Data, size_t Size, int64_t MostBytes)
{
    size_t Start = 0, Bytes = 0;
    std::vector<std::pair<size_t, size_t>> Parts;
    FDamaged = false;
    if (!FindCodestream(Data, Size, Start, Bytes) || !ReadHeaders(Data + Start, Bytes, Size - Start - Bytes, Parts))
        return false;
    FHighThroughput = false;
    for (size_t C = 0; C < FSiz.Dx.size(); ++C) {
        // Only components at full resolution are taken, so that one rectangle on the reference
        // grid means the same samples in each of them.
        if (FSiz.Dx[C] != 1 || FSiz.Dy[C] != 1)
            return false;
        FHighThroughput = FHighThroughput || (FStyle.Components[C].BlockStyle & J2kBlockHighThroughput) != 0;
    }
    if (!J2kTileGeometry(FSiz, FStyle, 0, FTile))
        return false;
    // The step: the largest code block of any sub-band on the reference
    // grid (all powers of two); the margin: the wavelet's reach, some four
    // samples a level on each level's grid, twice over.
    FStep = 1;
    int32_t MostLevels = 0;
    for (const TJ2kTileComponent& C : FTile.Components) {
        const int32_t Levels = int32_t(C.Resolutions.size()) - 1;
        MostLevels = std::max(MostLevels, Levels);
        for (int32_t R = 0; R <= Levels; ++R) {
            const TJ2kBand& B = C.Resolutions[size_t(R)].Bands[0];
            // Counts how often the band's grid was halved: resolutions 0 and 1 both lie Levels
            // down, the top one a single halving. With 5 levels and BlockX 6, resolution 0 gives 1
            // << 11 = 2048 and resolution 5 only 1 << 7 = 128, so the lowest bands set the step.
            const int32_t Halvings = R == 0 ? Levels : Levels - R + 1;
            FStep = std::max({FStep, int64_t(1) << (B.BlockX + Halvings), int64_t(1) << (B.BlockY + Halvings)});
        }
    }
    if (FStep > (int64_t(1) << 30))
        return false;
    // Five levels give 8 << 5 = 256 samples; without a wavelet, samples do not depend on their
    // neighbours and no margin is needed.
    FMargin = MostLevels == 0 ? 0 : int64_t(8) << MostLevels;
    FStream = Data + Start;
    return Index(Parts, MostBytes);
}

// Reads the main header up to the first SOT, then the tile-parts, whose data ranges go to Data as
// offsets from S. Following is the number of file bytes after the code stream. Segments the new
// streams need are kept as raw bytes, while those that set the coding style are gathered first and
// applied once the component count is known.
bool TJ2kAreaStreams::ReadHeaders(const uint8_t* S, size_t Size, size_t Following,
                                  std::vector<std::pair<size_t, size_t>>& Data)
{
    size_t At = 2;
    bool SizSeen = false;
    std::vector<std::pair<const uint8_t*, size_t>> Styles;
    for (;;) {
        if (At + 4 > Size)
            return false;
        const uint32_t Marker = Be16(S + At), Length = Be16(S + At + 2);
        if (Marker == SOT)
            break;
        // A segment's length counts its own two bytes but not the marker's, hence the 2 + Length
        // here and in the step to the next segment.
        if (Length < 2 || At + 2 + Length > Size)
            return false;
        const uint8_t* P = S + At + 4;
        const size_t N = Length - 2;
        switch (Marker) {
        case SIZ: {
            // The payload is 36 bytes plus three per component, and the count it states must
            // agree: N = 45 means three components.
            if (SizSeen || N < 39 || (N - 36) % 3 != 0 || Be16(P + 34) != (N - 36) / 3)
                return false;
            SizSeen = true;
            FRsiz = uint16_t(Be16(P));
            J2kReadSizes(P + 2, FSiz);
            FComponentBytes.assign(P + 36, P + N);
            for (size_t C = 0; C < (N - 36) / 3; ++C) {
                FSiz.Dx.push_back(P[36 + 3 * C + 1]);
                FSiz.Dy.push_back(P[36 + 3 * C + 2]);
            }
            break;
        }
        case COD:
            FCod.assign(P, P + N);
            Styles.emplace_back(S + At, Length);
            break;
        case COC:
            // After the COD, as the area's stream has them.
            if (FCod.empty())
                return false;
            // Kept twice: as bytes to copy into the new head, and as a style to apply for the
            // reading.
            FKept.insert(FKept.end(), S + At, S + At + 2 + Length);
            Styles.emplace_back(S + At, Length);
            break;
        case QCD:
        case QCC:
        case RGN:
            FKept.insert(FKept.end(), S + At, S + At + 2 + Length);
            break;
        case CAP:
            // The capabilities the decoder needs (high-throughput blocks):
            // right after the image size, as the area's stream has them.
            if (!FCapabilities.empty())
                return false;
            FCapabilities.assign(S + At, S + At + 2 + Length);
            break;
        case POC:
            // Not added to FKept, because the written streams have a single progression order
            // without changes.
            Styles.emplace_back(S + At, Length);
            break;
        // TLM and PLM give lengths of the old tile-parts and packets, which would be false in a
        // new stream; CRG and COM are not needed to decode and are dropped too.
        case TLM:
        case PLM:
        case CRG:
        case COM:
            break;
        default:
            // An unknown segment might change how the packets are read, so the whole stream is
            // declined.
            return false;
        }
        At += 2 + Length;
    }
    // The first tile must cover the whole picture. A picture 1000 wide from 0 with tiles 512 wide
    // fails here, as 0 + 512 < 1000.
    if (!SizSeen || FCod.size() < 10 || FSiz.TileWidth == 0 || FSiz.TileHeight == 0 || FSiz.X <= FSiz.X0 ||
        FSiz.Y <= FSiz.Y0 || FSiz.TileX0 > FSiz.X0 || FSiz.TileY0 > FSiz.Y0 || FSiz.TileX0 + FSiz.TileWidth < FSiz.X ||
        FSiz.TileY0 + FSiz.TileHeight < FSiz.Y)
        return false;
    FStyle = J2kEmptyStyle(FSiz.Dx.size());
    // Applied in file order.
    for (const auto& [Segment, Length] : Styles) {
        const uint32_t Marker = Be16(Segment);
        const uint8_t* P = Segment + 4;
        const size_t N = Length - 2;
        if (!(Marker == COD   ? J2kApplyCod(P, N, FStyle)
              : Marker == COC ? J2kApplyCoc(P, N, FStyle)
                              : J2kApplyPoc(P, N, FStyle)))
            return false;
    }
    if (!FStyle.Defined || !FQuantization.Read(FKept, FSiz.Dx.size(), FStyle))
        return false;
    // The one tile's tile-parts, whose headers hold nothing that changes
    // the coding. The library refuses a tile-part numbered out of turn, one
    // that runs past the code stream, and a last one of known length with
    // not even a marker after it.
    size_t Length = 0;
    while (At + 2 <= Size && Be16(S + At) == SOT) {
        // Twelve bytes make up marker and segment; the length field must be 10 and the tile index
        // 0.
        if (At + 12 > Size || Be16(S + At + 2) != 10 || Be16(S + At + 4) != 0)
            return false;
        Length = Be32(S + At + 6);
        // The tile-part's own number must equal the count of those already taken.
        if (size_t(S[At + 10]) != Data.size() || (Length != 0 && Length > Size - At)) {
            FDamaged = true;
            return false;
        }
        // Fourteen is the smallest possible: twelve bytes of SOT segment and two of SOD.
        if (Length != 0 && Length < 14)
            return false;
        // A length of 0 means that the tile-part runs to the end of the code stream.
        const size_t End = Length == 0 ? Size : At + Length;
        size_t In = At + 12;
        while (In + 2 <= End && Be16(S + In) != SOD) {
            if (In + 4 > End)
                return false;
            const uint32_t Marker = Be16(S + In), Bytes = Be16(S + In + 2);
            // Comments and packet lengths can be passed over; another segment here could alter the
            // coding for this tile-part.
            if ((Marker != COM && Marker != PLT) || Bytes < 2 || In + 2 + Bytes > End)
                return false;
            In += 2 + Bytes;
        }
        if (In + 2 > End)
            return false;
        size_t DataEnd = End;
        // An open-ended tile-part takes in the closing EOC, which is not packet data. The size
        // test keeps those two bytes from overlapping the SOD.
        if (Length == 0 && DataEnd >= In + 4 && Be16(S + DataEnd - 2) == EOC)
            DataEnd -= 2;
        Data.emplace_back(In + 2, DataEnd);
        At = End;
    }
    if (!Data.empty() && Length != 0 && At + 2 > Size + Following) {
        FDamaged = true;
        return false;
    }
    // What the library makes of other bytes after the last tile-part
    // depends on what they are (it refuses some, warns of others): such a
    // code stream is its to read.
    if (Length != 0 && At + 2 <= Size && Be16(S + At) != EOC)
        return false;
    return !Data.empty();
}

// Numbers all code blocks of the tile in one sequence, walks the packets in the order of the file,
// then sorts what the sink gathered by block.
bool TJ2kAreaStreams::Index(const std::vector<std::pair<size_t, size_t>>& Data, int64_t MostBytes)
{
    FBands.assign(FTile.Components.size() * J2kMostResolutions * 3, TBandBlocks{});
    uint64_t Blocks = 0;
    for (size_t C = 0; C < FTile.Components.size(); ++C) {
        const auto& Resolutions = FTile.Components[C].Resolutions;
        for (size_t R = 0; R < Resolutions.size(); ++R)
            for (int32_t B = 0; Resolutions[R].PrecinctsWide > 0 && B < Resolutions[R].BandCount; ++B) {
                const TJ2kBand& Band = Resolutions[R].Bands[B];
                // Each component has room for J2kMostResolutions resolutions of three bands, used
                // or not, so a band is found by arithmetic alone.
                TBandBlocks& Out = FBands[(C * J2kMostResolutions + R) * 3 + size_t(B)];
                Out.First = uint32_t(Blocks);
                Out.Column0 = J2kFloorShift(Band.X0, Band.BlockX);
                Out.Row0 = J2kFloorShift(Band.Y0, Band.BlockY);
                // An empty band keeps Wide and High at 0 and takes up no numbers. A band from 10
                // to 200 with BlockX 6 has Column0 0 and Wide 4.
                if (Band.X1 > Band.X0 && Band.Y1 > Band.Y0) {
                    Out.Wide = J2kCeilShift(Band.X1, Band.BlockX) - Out.Column0;
                    Out.High = J2kCeilShift(Band.Y1, Band.BlockY) - Out.Row0;
                }
                Blocks += uint64_t(Out.Wide * Out.High);
                if (Blocks >= UINT32_MAX)
                    return false;
            }
    }
    // The index within MostBytes, and the packet walk's own state, which
    // goes when the walk ends, within half as much.
    if (!MayIndex(int64_t(Blocks), MostBytes))
        return false;
    const int64_t Fixed = int64_t(Blocks) * FixedBytesPerBlock;
    FZeroPlanes.assign(size_t(Blocks), 0);
    TSink Sink(*this, MostBytes - Fixed);
    TJ2kPacketHeaders Headers(FTile, FStyle, J2kCountTile(FTile).Precincts, MostBytes / 2);
    Headers.SetSink(&Sink);
    TDataBytes Bytes(FStream, Data);
    int64_t Steps = MostSteps;
    bool Sound = true;
    const TJ2kOrderEnd End = J2kVisitPackets(FTile, FStyle, MostPrecincts, Steps, [&](const TJ2kPacketId& Id) {
        // The marker is skipped only where it stands, so packets without one are read as well.
        if (FStyle.Sop && Bytes.NextAre(0xFF, 0x91))
            Bytes.Skip(6);
        // Marks where this packet's contributions begin, for the offsets given below.
        const size_t First = FContributions.size();
        int64_t Body = 0;
        if (Headers.Read(Id, Bytes, Body, Steps) != TJ2kHeaderEnd::Read || Sink.Failed) {
            Sound = false;
            return false;
        }
        // The library refuses a header without the end marker the style
        // declares, where its tile-part has room for one.
        if (FStyle.Eph) {
            if (!Bytes.NextAre(0xFF, 0x92)) {
                FDamaged = Bytes.Holds(2);
                Sound = false;
                return false;
            }
            Bytes.Skip(2);
        }
        // A packet's body lies within its tile-part.
        if (!Bytes.Holds(Body)) {
            Sound = false;
            return false;
        }
        uint64_t Offset = Bytes.Position();
        // Replaces each stored byte count with a place in the stream; the bodies lie in the order
        // the header listed the blocks. Counts of 30, 12 and 50 with the body at 1000 become
        // offsets 1000, 1030 and 1042.
        for (size_t I = First; I < FContributions.size(); ++I) {
            const uint64_t Length = FContributions[I].Offset();
            if (Offset > TContribution::MostOffset) {
                Sound = false;
                return false;
            }
            FContributions[I].SetOffset(Offset);
            Offset += Length;
        }
        Bytes.Skip(Body);
        return true;
    });
    if (!Sound || End != TJ2kOrderEnd::Done)
        return false;
    // Each block's contributions together, in the order of their layers.
    std::stable_sort(FContributions.begin(), FContributions.end(),
                     [](const TContribution& A, const TContribution& B) { return A.Block < B.Block; });
    FFirst.assign(size_t(Blocks) + 1, 0);
    FBlockBytes.assign(size_t(Blocks), 0);
    for (const TContribution& C : FContributions) {
        ++FFirst[C.Block + 1];
        uint64_t Bytes = FBlockBytes[C.Block];
        for (uint32_t K = 0; K < C.Segments; ++K)
            Bytes += FSegments[C.FirstSegment + K].Bytes();
        FBlockBytes[C.Block] = uint32_t(std::min<uint64_t>(Bytes, UINT32_MAX));
    }
    for (size_t I = 1; I < FFirst.size(); ++I)
        FFirst[I] += FFirst[I - 1];
    return true;
}

// Describes the rectangle as a picture of its own with one tile that fits it exactly. The
// coordinates stay those of the original grid, which lets sub-bands and blocks line up with the
// tile's. An empty rectangle or one that leaves the tile is refused.
bool TJ2kAreaStreams::AreaTile(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1, const TJ2kCodingStyle& Style,
                               TJ2kSiz& Siz, TJ2kTile& Area) const
{
    if (X0 < FTile.X0 || Y0 < FTile.Y0 || X1 > FTile.X1 || Y1 > FTile.Y1 || X1 <= X0 || Y1 <= Y0)
        return false;
    Siz = FSiz;
    Siz.X0 = uint64_t(X0);
    Siz.Y0 = uint64_t(Y0);
    Siz.X = uint64_t(X1);
    Siz.Y = uint64_t(Y1);
    Siz.TileX0 = Siz.X0;
    Siz.TileY0 = Siz.Y0;
    Siz.TileWidth = Siz.X - Siz.X0;
    Siz.TileHeight = Siz.Y - Siz.Y0;
    return J2kTileGeometry(Siz, Style, 0, Area);
}

// Sums the counts and compressed bytes of the blocks an area touches without writing anything. The
// rectangle is clipped to the tile first; if nothing remains, the result is a default TWeight. Its
// edges need not lie on the step, as partly covered blocks count in full.
TJ2kAreaStreams::TWeight TJ2kAreaStreams::Weigh(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1) const
{
    TWeight Out;
    TJ2kSiz Siz;
    TJ2kTile Area;
    if (!AreaTile(std::max(FTile.X0, X0), std::max(FTile.Y0, Y0), std::min(FTile.X1, X1), std::min(FTile.Y1, Y1),
                  FStyle, Siz, Area))
        return Out;
    Out.Counts = J2kCountTile(Area);
    for (size_t C = 0; C < Area.Components.size(); ++C) {
        const int64_t Before = Out.DataBytes;
        const auto& Resolutions = Area.Components[C].Resolutions;
        for (size_t R = 0; R < Resolutions.size(); ++R)
            for (int32_t B = 0; Resolutions[R].PrecinctsWide > 0 && B < Resolutions[R].BandCount; ++B) {
                const TJ2kBand& Band = Resolutions[R].Bands[B];
                const TBandBlocks& Blocks = BandOf(C, R, B);
                if (Band.X1 <= Band.X0 || Band.Y1 <= Band.Y0)
                    continue;
                // Columns and rows are made relative to the tile's first block of this band, which
                // is how FBlockBytes is numbered.
                const int64_t Column0 = J2kFloorShift(Band.X0, Band.BlockX) - Blocks.Column0;
                const int64_t Column1 = J2kCeilShift(Band.X1, Band.BlockX) - Blocks.Column0;
                for (int64_t Row = J2kFloorShift(Band.Y0, Band.BlockY) - Blocks.Row0,
                             Rows = J2kCeilShift(Band.Y1, Band.BlockY) - Blocks.Row0;
                     Row < Rows; ++Row)
                    for (int64_t Column = Column0; Column < Column1; ++Column)
                        Out.DataBytes += FBlockBytes[Blocks.First + size_t(Row * Blocks.Wide + Column)];
            }
        Out.MostComponentBytes = std::max(Out.MostComponentBytes, Out.DataBytes - Before);
    }
    return Out;
}

// Uses capacities, not sizes, since that is the memory really held.
int64_t TJ2kAreaStreams::Bytes() const
{
    return int64_t(FContributions.capacity() * sizeof(TContribution) + FSegments.capacity() * sizeof(TSegment) +
                   (FFirst.capacity() + FBlockBytes.capacity()) * sizeof(uint32_t) + FZeroPlanes.capacity() +
                   FBands.capacity() * sizeof(TBandBlocks));
}

// Adds the margin, rounds outward to the step and clips to the tile, which gives edges Write
// accepts. With step 2048 and margin 256, 3000 to 5000 becomes 2744 to 5256 and then 2048 to 6144.
TJ2kAreaStreams::TArea TJ2kAreaStreams::Around(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1) const
{
    const int32_t Exponent = std::countr_zero(uint64_t(FStep));
    return {std::max(FTile.X0, J2kFloorShift(X0 - FMargin, Exponent) << Exponent),
            std::max(FTile.Y0, J2kFloorShift(Y0 - FMargin, Exponent) << Exponent),
            std::min(FTile.X1, J2kCeilShift(X1 + FMargin, Exponent) << Exponent),
            std::min(FTile.Y1, J2kCeilShift(Y1 + FMargin, Exponent) << Exponent)};
}

// Writes everything before the SOT for the sizes in Siz. The first Declared.Components components
// are announced as signed and Declared.Bits deeper; with 0 components the depths and the kept
// segments go out unchanged.
bool TJ2kAreaStreams::WriteHead(const TJ2kSiz& Siz, const TJ2kDeclared& Declared, std::vector<uint8_t>& Out) const
{
    if (Declared.Components * 3 > FComponentBytes.size() || Declared.Bits < 0)
        return false;
    Put16(Out, SOC);
    Put16(Out, SIZ);
    Put16(Out, uint32_t(38 + FComponentBytes.size()));
    Put16(Out, FRsiz);
    for (const uint64_t V : {Siz.X, Siz.Y, Siz.X0, Siz.Y0, Siz.TileWidth, Siz.TileHeight, Siz.TileX0, Siz.TileY0})
        Put32(Out, V);
    Put16(Out, uint32_t(FSiz.Dx.size()));
    const size_t SizAt = Out.size();
    Out.insert(Out.end(), FComponentBytes.begin(), FComponentBytes.end());
    for (size_t C = 0; C < Declared.Components; ++C) {
        uint8_t& Ssiz = Out[SizAt + 3 * C];
        // The low seven bits hold the depth less one, and 37 is the highest allowed. An unsigned
        // 8-bit component, 0x07, with 2 more bits becomes 0x89.
        if ((Ssiz & 0x7F) + Declared.Bits > 37)
            return false;
        Ssiz = uint8_t(0x80 | ((Ssiz & 0x7F) + Declared.Bits));
    }
    Out.insert(Out.end(), FCapabilities.begin(), FCapabilities.end());
    Put16(Out, COD);
    Put16(Out, uint32_t(FCod.size() + 2));
    const size_t CodAt = Out.size();
    Out.insert(Out.end(), FCod.begin(), FCod.end());
    Out[CodAt] &= uint8_t(~0x06);  // no SOP, no EPH
    Out[CodAt + 1] = J2kLRCP;
    if (Declared.Components == 0) {
        Out.insert(Out.end(), FKept.begin(), FKept.end());
        return true;
    }
    return FQuantization.Write(FKept, Declared, Out);
}

// Overwrites the head of a stream that Write made for the same Area, leaving its packets alone.
// This works only when the new head is exactly as long as the old one, which is tested by looking
// for the SOT right behind it.
bool TJ2kAreaStreams::Redeclare(const TArea& Area, std::vector<uint8_t>& Stream, const TJ2kDeclared& Declared) const
{
    TJ2kCodingStyle Style = FStyle;
    Style.Order = J2kLRCP;
    Style.Changes.clear();
    TJ2kSiz Siz;
    TJ2kTile Tile;
    std::vector<uint8_t> Head;
    if (!AreaTile(Area.X0, Area.Y0, Area.X1, Area.Y1, Style, Siz, Tile) || !WriteHead(Siz, Declared, Head) ||
        Stream.size() < Head.size() + 2 || Be16(Stream.data() + Head.size()) != SOT)
        return false;
    std::copy(Head.begin(), Head.end(), Stream.begin());
    return true;
}

// Writes the area as one tile-part. With Only at 0 or above, just that component gets its data and
// the others get empty packets; a negative Only takes all. After a false return Out may hold part
// of a stream and must not be used.
bool TJ2kAreaStreams::Write(const TArea& Asked, std::vector<uint8_t>& Out, const TJ2kDeclared& Declared,
                            int32_t Only) const
{
    const int64_t X0 = Asked.X0, Y0 = Asked.Y0, X1 = Asked.X1, Y1 = Asked.Y1;
    // An edge off the step would cut through code blocks, whose bytes can only be copied whole.
    // With a step of 2048, 4096 passes and 4000 passes only where the tile itself ends.
    const auto OnStep = [&](int64_t V, int64_t TileEdge) { return V == TileEdge || V % FStep == 0; };
    if (!OnStep(X0, FTile.X0) || !OnStep(Y0, FTile.Y0) || !OnStep(X1, FTile.X1) || !OnStep(Y1, FTile.Y1))
        return false;
    // The area's packets in the simplest order, without markers around
    // them.
    TJ2kCodingStyle Style = FStyle;
    Style.Order = J2kLRCP;
    Style.Changes.clear();
    TJ2kSiz Siz;
    TJ2kTile Area;
    if (!AreaTile(X0, Y0, X1, Y1, Style, Siz, Area))
        return false;

    // Room for the data and a few header bytes for each block and packet,
    // so that the stream is seldom held twice while it grows.
    const TWeight Weight = Weigh(X0, Y0, X1, Y1);
    Out.clear();
    const int64_t DataBytes = Only >= 0 ? Weight.MostComponentBytes : Weight.DataBytes;
    Out.reserve(size_t(DataBytes + (Weight.Counts.Blocks * 4 + Weight.Counts.Precincts) * FStyle.Layers + 4096 +
                       int64_t(FKept.size() + FCapabilities.size())));
    if (!WriteHead(Siz, Declared, Out))
        return false;
    const size_t SotAt = Out.size();
    Put16(Out, SOT);
    Put16(Out, 10);
    Put16(Out, 0);
    // The tile-part's length is not known yet; it is filled in once the packets are written.
    Put32(Out, 0);
    Out.push_back(0);
    Out.push_back(1);
    Put16(Out, SOD);

    // Each precinct's state over its layers: per band, its blocks' numbers
    // in the tile, their trees, and for each block the length indicator
    // and the next of its contributions.
    struct TBandState {
        int64_t Wide = 0, High = 0;
        std::vector<uint32_t> Numbers;
        std::vector<uint32_t> Next;
        // 0 marks a block not yet included in any layer; from its first inclusion on the value is
        // at least 3.
        std::vector<uint8_t> LengthBits;
        std::unique_ptr<TTagTreeWriter> Inclusion, ZeroPlanes;
    };
    struct TPrecinctState {
        std::vector<TBandState> Bands;
    };
    // Filled when a precinct's first packet comes up and kept to the end, because the trees and
    // length indicators carry over from layer to layer.
    std::vector<std::unique_ptr<TPrecinctState>> Precincts(size_t(J2kCountTile(Area).Precincts));
    // One above the last layer, so the inclusion tree never announces a block that has no data.
    const uint32_t NoLayer = uint32_t(FStyle.Layers);
    const auto StateOf = [&](const TJ2kPacketId& Id) -> TPrecinctState* {
        std::unique_ptr<TPrecinctState>& P = Precincts[size_t(Id.TilePrecinct)];
        if (P)
            return P.get();
        P = std::make_unique<TPrecinctState>();
        const TJ2kResolution& Res = Area.Components[size_t(Id.Component)].Resolutions[size_t(Id.Resolution)];
        const int64_t Px = Id.Precinct % Res.PrecinctsWide, Py = Id.Precinct / Res.PrecinctsWide;
        for (int32_t B = 0; B < Res.BandCount; ++B) {
            const TJ2kBand& Band = Res.Bands[B];
            TBandState S;
            if (Band.X1 > Band.X0 && Band.Y1 > Band.Y0)
                J2kPrecinctBlocks(Res, Band, Id.Precinct, S.Wide, S.High);
            const TBandBlocks& Blocks = BandOf(size_t(Id.Component), size_t(Id.Resolution), B);
            // The same reckoning as in the sink, but with the area's precincts, which may begin
            // elsewhere than the tile's. The result is a column on the grid both share, so the
            // block can be looked up in the tile's index.
            const int64_t Column = J2kFloorShift(std::max(Band.X0, Band.OriginX + (Px << Band.PrecinctX)), Band.BlockX);
            const int64_t Row = J2kFloorShift(std::max(Band.Y0, Band.OriginY + (Py << Band.PrecinctY)), Band.BlockY);
            std::vector<uint32_t> FirstLayers, Planes;
            for (int64_t Y = 0; Y < S.High; ++Y)
                for (int64_t X = 0; X < S.Wide; ++X) {
                    const int64_t C = Column + X - Blocks.Column0, R = Row + Y - Blocks.Row0;
                    if (C < 0 || R < 0 || C >= Blocks.Wide || R >= Blocks.High)
                        return nullptr;
                    const uint32_t Number = Blocks.First + uint32_t(R * Blocks.Wide + C);
                    S.Numbers.push_back(Number);
                    S.Next.push_back(FFirst[Number]);
                    // Contributions are sorted by layer, so the first one tells when the block
                    // first appears.
                    FirstLayers.push_back(FFirst[Number] < FFirst[Number + 1] ? FContributions[FFirst[Number]].Layer
                                                                              : NoLayer);
                    Planes.push_back(FZeroPlanes[Number]);
                }
            S.LengthBits.assign(S.Numbers.size(), 0);
            S.Inclusion = std::make_unique<TTagTreeWriter>(S.Wide, S.High, FirstLayers);
            S.ZeroPlanes = std::make_unique<TTagTreeWriter>(S.Wide, S.High, Planes);
            P->Bands.push_back(std::move(S));
        }
        return P.get();
    };

    std::vector<const TContribution*> Body;
    bool Sound = true;
    int64_t Steps = MostSteps;
    const TJ2kOrderEnd End = J2kVisitPackets(Area, Style, MostPrecincts, Steps, [&](const TJ2kPacketId& Id) {
        // A packet cannot be left out, since the decoder expects one for each component; a single
        // 0 bit says it is empty.
        if (Only >= 0 && Id.Component != Only) {
            TBitWriter Empty(Out);
            Empty.Bit(0);
            Empty.Finish();
            return true;
        }
        TPrecinctState* P = StateOf(Id);
        if (P == nullptr) {
            Sound = false;
            return false;
        }
        // Tells whether the block's next contribution belongs to this packet's layer. Next moves
        // on only when one is written, so layers must come in rising order.
        const auto Now = [&](const TBandState& S, size_t I) {
            return S.Next[I] < FFirst[S.Numbers[I] + 1] && FContributions[S.Next[I]].Layer == Id.Layer;
        };
        bool Any = false;
        for (const TBandState& S : P->Bands)
            for (size_t I = 0; I < S.Numbers.size() && !Any; ++I)
                Any = Now(S, I);
        TBitWriter Bits(Out);
        // After a 0 the decoder reads no further, so the trees must stay untouched as well; the
        // next packet with data sends what was left unsaid.
        Bits.Bit(Any ? 1 : 0);
        Body.clear();
        for (TBandState& S : P->Bands) {
            if (!Any)
                break;
            for (int64_t Y = 0; Y < S.High; ++Y)
                for (int64_t X = 0; X < S.Wide; ++X) {
                    const size_t I = size_t(Y * S.Wide + X);
                    const bool Included = Now(S, I);
                    if (S.LengthBits[I] == 0) {
                        // Asks whether the first layer is at most this one. It is coded for blocks
                        // left out too, because the decoder asks about every block not yet
                        // included.
                        S.Inclusion->Code(Bits, X, Y, uint32_t(Id.Layer) + 1);
                        if (!Included)
                            continue;
                        // A threshold above any stored count makes the tree send the full value,
                        // once, at the first inclusion.
                        S.ZeroPlanes->Code(Bits, X, Y, UINT32_MAX);
                        S.LengthBits[I] = 3;
                    }
                    else {
                        Bits.Bit(Included ? 1 : 0);
                        if (!Included)
                            continue;
                    }
                    const TContribution& C = FContributions[S.Next[I]++];
                    uint32_t Passes = 0, Need = S.LengthBits[I];
                    for (uint32_t K = 0; K < C.Segments; ++K) {
                        const TSegment& G = FSegments[C.FirstSegment + K];
                        Passes += G.Passes();
                        // A segment's length gets LengthBits plus floor(log2(passes)) bits, so the
                        // indicator must grow until the largest segment fits. 300 bytes in 3
                        // passes need 9 bits, less 1 for the passes: from 3 it rises to 8 by five
                        // 1 bits, and 300 is then written in 9 bits.
                        const uint32_t Length = uint32_t(std::bit_width(G.Bytes())), Room = FloorLog2(G.Passes());
                        Need = std::max(Need, Length > Room ? Length - Room : 0);
                    }
                    PutPasses(Bits, Passes);
                    for (; S.LengthBits[I] < Need; ++S.LengthBits[I])
                        Bits.Bit(1);
                    // Ends the run of increases, and is sent even when there was none.
                    Bits.Bit(0);
                    for (uint32_t K = 0; K < C.Segments; ++K) {
                        const TSegment& G = FSegments[C.FirstSegment + K];
                        Bits.Bits(G.Bytes(), S.LengthBits[I] + FloorLog2(G.Passes()));
                    }
                    Body.push_back(&C);
                }
        }
        Bits.Finish();
        // The bodies follow the finished header in the order their blocks were coded, which is how
        // the decoder assigns the bytes.
        for (const TContribution* C : Body) {
            uint64_t Bytes = 0;
            for (uint32_t K = 0; K < C->Segments; ++K)
                Bytes += FSegments[C->FirstSegment + K].Bytes();
            Out.insert(Out.end(), FStream + C->Offset(), FStream + C->Offset() + Bytes);
        }
        return true;
    });
    if (!Sound || End != TJ2kOrderEnd::Done)
        return false;
    // Counted from the SOT marker through the last packet, without the EOC; it has to fit the
    // 32-bit field.
    const uint64_t TilePart = Out.size() - SotAt;
    if (TilePart > UINT32_MAX)
        return false;
    // The length field starts six bytes into the segment, after marker, segment length and tile
    // index, high byte first.
    for (int I = 0; I < 4; ++I)
        Out[SotAt + 6 + size_t(I)] = uint8_t(TilePart >> (24 - 8 * I));
    Put16(Out, EOC);
    return true;
}
