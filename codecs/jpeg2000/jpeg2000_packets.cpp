#include "codecs/jpeg2000/jpeg2000_packets.h"

#include <algorithm>

namespace {

// A zero-bit-plane count past this is more than any sample's precision
// allows: the library would decode nothing sensible from it.
constexpr uint32_t MostZeroPlanes = 74;
// Segment lengths are read in at most 32 bits.
constexpr uint32_t MostLengthBits = 32;
constexpr uint16_t Unknown = 0xFFFF;

// A packet header's bits: most significant first, and after a 0xFF byte
// the next byte's top bit stuffed (not read).
class TBits {
public:
    explicit TBits(TJ2kByteSource& Bytes) : FBytes(Bytes) {}

    // The next bit; -1 once the bytes ended.
    int Bit()
    {
        if (FCount == 0 && !ByteIn())
            return -1;
        --FCount;
        return int(FBuffer >> FCount) & 1;
    }

    // N bits (N up to 32) into Value; false once the bytes ended.
    bool Bits(uint32_t N, uint32_t& Value)
    {
        Value = 0;
        for (uint32_t I = 0; I < N; ++I) {
            const int B = Bit();
            if (B < 0)
                return false;
            Value = Value << 1 | uint32_t(B);
        }
        return true;
    }

    // The header ends on a whole byte, and a 0xFF last byte has its stuffed
    // byte after it.
    bool Align()
    {
        if ((FBuffer & 0xFF) == 0xFF && !ByteIn())
            return false;
        FCount = 0;
        return true;
    }

private:
    bool ByteIn()
    {
        FBuffer = (FBuffer << 8) & 0xFFFF;
        FCount = FBuffer == 0xFF00 ? 7 : 8;
        const int Byte = FBytes.Next();
        if (Byte < 0)
            return false;
        FBuffer |= uint32_t(Byte);
        return true;
    }

    TJ2kByteSource& FBytes;
    uint32_t FBuffer = 0;
    int FCount = 0;
};

// A tag tree over Width x Height leaves, its nodes laid out by the
// caller: each node the least value below it, read as the bits tell how
// far each node's value lies above its parent's. A node is two values: its
// own (Unknown until read) and what is known of it so far.
class TTagTree {
public:
    TTagTree(uint16_t* Nodes, int64_t Width, int64_t Height) : FNodes(Nodes), FWidth(Width), FHeight(Height) {}

    static int64_t Nodes(int64_t Width, int64_t Height)
    {
        int64_t Count = 0;
        for (int64_t W = Width, H = Height;; W = (W + 1) / 2, H = (H + 1) / 2) {
            Count += W * H;
            if (W <= 1 && H <= 1)
                return Count;
        }
    }

    void Clear(int64_t Count)
    {
        for (int64_t N = 0; N < Count; ++N) {
            FNodes[2 * N] = Unknown;
            FNodes[2 * N + 1] = 0;
        }
    }

    // Whether the value of leaf X, Y is below Threshold; -1 once the bytes
    // ended.
    int Below(TBits& Bits, int64_t X, int64_t Y, uint32_t Threshold)
    {
        int64_t Path[64];
        size_t Depth = 0;
        for (int64_t First = 0, W = FWidth, H = FHeight;; First += W * H, W = (W + 1) / 2, H = (H + 1) / 2,
                     X /= 2, Y /= 2) {
            Path[Depth++] = First + Y * W + X;
            if (W <= 1 && H <= 1)
                break;
        }
        uint32_t Low = 0;
        while (Depth > 0) {
            uint16_t* N = FNodes + 2 * Path[--Depth];
            if (Low > N[1])
                N[1] = uint16_t(Low);
            else
                Low = N[1];
            while (Low < Threshold && Low < N[0]) {
                const int B = Bits.Bit();
                if (B < 0)
                    return -1;
                if (B == 1)
                    N[0] = uint16_t(Low);
                else
                    ++Low;
            }
            N[1] = uint16_t(std::min<uint32_t>(Low, Unknown - 1));
        }
        return FNodes[2 * Path[0]] < Threshold ? 1 : 0;
    }

    uint32_t Value(int64_t X, int64_t Y) const { return FNodes[2 * (Y * FWidth + X)]; }

private:
    uint16_t* FNodes;
    int64_t FWidth, FHeight;
};

// A code block's state between its packets: the length indicator's bits
// (0 before its first inclusion), and its last segment's room and passes.
struct TBlock {
    uint8_t LengthBits = 0;
    uint8_t SegmentRoom = 0;
    uint8_t SegmentPasses = 0;
};

uint32_t FloorLog2(uint32_t V)
{
    uint32_t L = 0;
    while (V > 1) {
        V >>= 1;
        ++L;
    }
    return L;
}

// The passes a segment may hold: the first, or the one after a segment of
// Before passes; 0 where no segment may follow. A high-throughput block's
// cleanup pass is a segment of its own, and the refinement passes after it
// (at most two) the next one; more passes than that are not read here.
uint8_t SegmentRoom(uint8_t Style, bool First, uint8_t Before)
{
    if (Style & J2kBlockHighThroughput)
        return First ? 1 : Before == 1 ? 2 : 0;
    if (Style & J2kBlockTerminateAll)
        return 1;
    if (Style & J2kBlockBypass)
        return First ? 10 : (Before == 1 || Before == 10) ? 2 : 1;
    return 109;
}

// The passes a packet adds to a code block; 0 once the bytes ended.
uint32_t Passes(TBits& Bits)
{
    uint32_t N = 0;
    int B = Bits.Bit();
    if (B <= 0)
        return B < 0 ? 0 : 1;
    if ((B = Bits.Bit()) <= 0)
        return B < 0 ? 0 : 2;
    if (!Bits.Bits(2, N))
        return 0;
    if (N != 3)
        return 3 + N;
    if (!Bits.Bits(5, N))
        return 0;
    if (N != 31)
        return 6 + N;
    if (!Bits.Bits(7, N))
        return 0;
    return 37 + N;
}

}  // namespace

namespace {

// What an allocation takes beside its bytes.
constexpr int64_t AllocationBytes = 32;
// The state of precincts is laid out in pieces of at most this size, an
// eighth of what the state may take (a larger precinct's in one of its
// own).
constexpr int64_t MostPieceBytes = int64_t(64) << 10;

// A band of a precinct: its code blocks across and down, and where its
// state lies: the nodes of its two tag trees, then its blocks.
struct TBandLayout {
    int64_t Wide = 0, High = 0;
    int64_t Nodes = 0;
    int64_t Bytes() const { return (2 * Nodes * 2 * int64_t(sizeof(uint16_t)) + Wide * High * 3 + 1) & ~int64_t(1); }
};

struct TPrecinctLayout {
    TBandLayout Bands[3];
    int32_t Count = 0;
    int64_t Bytes() const
    {
        int64_t Sum = 0;
        for (int32_t B = 0; B < Count; ++B)
            Sum += Bands[B].Bytes();
        return Sum;
    }
};

TPrecinctLayout LayoutOf(const TJ2kTile& Tile, const TJ2kPacketId& Id)
{
    TPrecinctLayout L;
    const TJ2kResolution& Res = Tile.Components[size_t(Id.Component)].Resolutions[size_t(Id.Resolution)];
    L.Count = Res.BandCount;
    for (int32_t B = 0; B < Res.BandCount; ++B) {
        const TJ2kBand& Band = Res.Bands[B];
        // An empty band has no part in the packets.
        if (Band.X1 > Band.X0 && Band.Y1 > Band.Y0)
            J2kPrecinctBlocks(Res, Band, Id.Precinct, L.Bands[B].Wide, L.Bands[B].High);
        if (L.Bands[B].Wide > 0 && L.Bands[B].High > 0)
            L.Bands[B].Nodes = TTagTree::Nodes(L.Bands[B].Wide, L.Bands[B].High);
    }
    return L;
}

// A band's state where the layout puts it.
struct TBandState {
    int64_t Wide, High;
    TTagTree Inclusion, ZeroPlanes;
    TBlock* Blocks;
    TBandState(const TBandLayout& L, uint8_t* At)
        : Wide(L.Wide), High(L.High), Inclusion(reinterpret_cast<uint16_t*>(At), L.Wide, L.High),
          ZeroPlanes(reinterpret_cast<uint16_t*>(At) + 2 * L.Nodes, L.Wide, L.High),
          Blocks(reinterpret_cast<TBlock*>(At + 2 * L.Nodes * 2 * int64_t(sizeof(uint16_t))))
    {
    }
};

}  // namespace

// The state of precincts between their packets, laid out one after the
// other in pieces: each precinct's made at its first packet, and every
// piece used again once no precinct is left (after each precinct in the
// position-driven orders and in a code stream of one layer, after each
// resolution in the resolution-major one). Where a precinct's packets are
// spread over the layers, as in the layer-major order, every precinct's
// state is held at once: no allocation of its own, a few bytes a code
// block.
struct TJ2kPacketHeaders::TArena {
    std::vector<std::unique_ptr<uint8_t[]>> Pieces;
    std::vector<int64_t> PieceBytes;
    size_t Piece = 0;
    int64_t Used = 0;
    int64_t Live = 0;
    int64_t Size = MostPieceBytes;
};

TJ2kPacketHeaders::TJ2kPacketHeaders(const TJ2kTile& Tile, const TJ2kCodingStyle& Style, int64_t Precincts,
                                     int64_t MostBytes)
    : FTile(Tile), FStyle(Style), FArena(std::make_unique<TArena>()), FBytesLeft(MostBytes)
{
    FArena->Size = std::clamp<int64_t>(MostBytes / 8, 1024, MostPieceBytes);
    // Where each precinct's state lies.
    Precincts = std::max<int64_t>(Precincts, 0);
    if (Precincts > (FBytesLeft - AllocationBytes) / int64_t(sizeof(uint8_t*))) {
        FBytesLeft = -1;
        return;
    }
    FBytesLeft -= Precincts * int64_t(sizeof(uint8_t*)) + AllocationBytes;
    FPrecincts.assign(size_t(Precincts), nullptr);
}

TJ2kPacketHeaders::~TJ2kPacketHeaders() = default;

uint8_t* TJ2kPacketHeaders::PrecinctOf(const TJ2kPacketId& Id)
{
    if (Id.TilePrecinct < 0 || Id.TilePrecinct >= int64_t(FPrecincts.size()))
        return nullptr;
    uint8_t*& P = FPrecincts[size_t(Id.TilePrecinct)];
    if (P != nullptr)
        return P;
    const TPrecinctLayout Layout = LayoutOf(FTile, Id);
    const int64_t Bytes = std::max<int64_t>(Layout.Bytes(), 2);
    TArena& A = *FArena;
    while (A.Piece < A.Pieces.size() && A.PieceBytes[A.Piece] - A.Used < Bytes) {
        ++A.Piece;
        A.Used = 0;
    }
    if (A.Piece == A.Pieces.size()) {
        const int64_t Size = std::max(A.Size, Bytes);
        if (Size + AllocationBytes > FBytesLeft)
            return nullptr;
        FBytesLeft -= Size + AllocationBytes;
        A.Pieces.push_back(std::make_unique<uint8_t[]>(size_t(Size)));
        A.PieceBytes.push_back(Size);
    }
    P = A.Pieces[A.Piece].get() + A.Used;
    A.Used += Bytes;
    ++A.Live;
    uint8_t* At = P;
    for (int32_t B = 0; B < Layout.Count; ++B) {
        const TBandLayout& L = Layout.Bands[B];
        TBandState S(L, At);
        S.Inclusion.Clear(L.Nodes);
        S.ZeroPlanes.Clear(L.Nodes);
        std::fill(S.Blocks, S.Blocks + L.Wide * L.High, TBlock{});
        At += L.Bytes();
    }
    return P;
}

void TJ2kPacketHeaders::Release(const TJ2kPacketId& Id)
{
    FPrecincts[size_t(Id.TilePrecinct)] = nullptr;
    TArena& A = *FArena;
    if (--A.Live == 0) {
        A.Piece = 0;
        A.Used = 0;
    }
}

TJ2kHeaderEnd TJ2kPacketHeaders::Read(const TJ2kPacketId& Id, TJ2kByteSource& Bytes, int64_t& Body, int64_t& Steps)
{
    Body = 0;
    uint8_t* State = PrecinctOf(Id);
    if (State == nullptr)
        return TJ2kHeaderEnd::TooLarge;
    const TPrecinctLayout Layout = LayoutOf(FTile, Id);
    const uint8_t Style = FStyle.Components[size_t(Id.Component)].BlockStyle;
    TBits Bits(Bytes);
    const int Present = Bits.Bit();
    if (Present < 0)
        return TJ2kHeaderEnd::Cut;
    uint8_t* At = State;
    for (int32_t B = 0; Present == 1 && B < Layout.Count; At += Layout.Bands[B].Bytes(), ++B) {
        TBandState Band(Layout.Bands[B], At);
        for (int64_t Y = 0; Y < Band.High; ++Y)
            for (int64_t X = 0; X < Band.Wide; ++X) {
                if (--Steps < 0)
                    return TJ2kHeaderEnd::OutOfWork;
                TBlock& Block = Band.Blocks[Y * Band.Wide + X];
                const bool First = Block.LengthBits == 0;
                const int Included =
                    First ? Band.Inclusion.Below(Bits, X, Y, uint32_t(Id.Layer) + 1) : Bits.Bit();
                if (Included < 0)
                    return TJ2kHeaderEnd::Cut;
                if (Included == 0)
                    continue;
                int32_t ZeroPlanes = -1;
                if (First) {
                    const int Known = Band.ZeroPlanes.Below(Bits, X, Y, MostZeroPlanes + 1);
                    if (Known < 0)
                        return TJ2kHeaderEnd::Cut;
                    if (Known == 0)
                        return TJ2kHeaderEnd::Malformed;
                    ZeroPlanes = int32_t(Band.ZeroPlanes.Value(X, Y));
                    Block.LengthBits = 3;
                    Block.SegmentRoom = SegmentRoom(Style, true, 0);
                    Block.SegmentPasses = 0;
                }
                uint32_t New = Passes(Bits);
                if (New == 0)
                    return TJ2kHeaderEnd::Cut;
                // A high-throughput block's refinement segment goes on in
                // a later packet only in ways not read here.
                if ((Style & J2kBlockHighThroughput) && Block.SegmentPasses > 0 &&
                    Block.SegmentPasses < Block.SegmentRoom)
                    return TJ2kHeaderEnd::Unsupported;
                // The length indicator grows by as many ones as come
                // before a zero.
                for (int Grow; (Grow = Bits.Bit()) != 0;) {
                    if (Grow < 0)
                        return TJ2kHeaderEnd::Cut;
                    if (++Block.LengthBits > MostLengthBits)
                        return TJ2kHeaderEnd::Malformed;
                }
                // A segment for each pass at most.
                uint8_t SegmentPasses[164];
                uint32_t SegmentBytes[164];
                int32_t Segments = 0;
                while (New > 0) {
                    if (Block.SegmentPasses == Block.SegmentRoom) {
                        Block.SegmentRoom = SegmentRoom(Style, false, Block.SegmentRoom);
                        Block.SegmentPasses = 0;
                        if (Block.SegmentRoom == 0)
                            return TJ2kHeaderEnd::Unsupported;
                    }
                    const uint32_t Taken = std::min<uint32_t>(New, uint32_t(Block.SegmentRoom - Block.SegmentPasses));
                    const uint32_t Width = Block.LengthBits + FloorLog2(Taken);
                    uint32_t Length = 0;
                    if (Width > MostLengthBits)
                        return TJ2kHeaderEnd::Malformed;
                    if (!Bits.Bits(Width, Length))
                        return TJ2kHeaderEnd::Cut;
                    Body += Length;
                    SegmentPasses[Segments] = uint8_t(Taken);
                    SegmentBytes[Segments++] = Length;
                    Block.SegmentPasses = uint8_t(Block.SegmentPasses + Taken);
                    New -= Taken;
                }
                if (FSink)
                    FSink->Block(Id, int32_t(B), X, Y, ZeroPlanes, SegmentPasses, SegmentBytes, Segments);
            }
    }
    if (!Bits.Align())
        return TJ2kHeaderEnd::Cut;
    // After its last layer's packet a precinct's state is not read again:
    // a code stream of one layer holds one precinct's at a time.
    if (Id.Layer + 1 >= FStyle.Layers)
        Release(Id);
    return TJ2kHeaderEnd::Read;
}
