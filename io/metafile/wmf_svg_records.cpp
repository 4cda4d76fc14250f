#include "io/metafile/wmf_svg_records.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <limits>

#include "io/bmp/bmp_layout.h"

namespace {

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableHeaderSize = 22;
constexpr size_t WmfHeaderSize = 18;
constexpr uint16_t CreateRegion = 0x06FF, SelectClipRegion = 0x012C, DeleteObject = 0x01F0,
                   IntersectClipRect = 0x0416, ExcludeClipRect = 0x0415, SaveDc = 0x001E, RestoreDc = 0x0127,
                   SetTextColor = 0x0209, SetBkColor = 0x0201, SetBkMode = 0x0102, SetPolyFillMode = 0x0106,
                   SetTextAlign = 0x012E, SetRop2 = 0x0104, StretchDib = 0x0F43, DibStretchBlt = 0x0B41;
constexpr uint32_t ClipWords = 7;
// A region cut into more pieces than this is clipped to its box alone.
constexpr size_t MostPieces = 4096;

// Records that make an object, which takes the lowest free slot of the
// object table.
bool MakesObject(uint16_t Function)
{
    switch (Function) {
    case 0x00F7:  // CreatePalette
    case 0x01F9:  // CreatePatternBrush
    case 0x0142:  // DibCreatePatternBrush
    case 0x02FA:  // CreatePenIndirect
    case 0x02FB:  // CreateFontIndirect
    case 0x02FC:  // CreateBrushIndirect
    case CreateRegion:
        return true;
    default:
        return false;
    }
}

int32_t Get16s(const uint8_t* P)
{
    return int16_t(BmpGet16(P));
}

using TRect = std::array<int32_t, 4>;  // left, top, right, bottom

struct TBand {
    int32_t Top, Bottom;
    std::vector<std::pair<int32_t, int32_t>> Spans;
};

// The bands of a CreateRegion record's region (Body, its words past the
// function), each with its spans ordered; false when it is not one.
bool ReadRegion(const uint8_t* Body, size_t Size, std::vector<TBand>& Bands)
{
    Bands.clear();
    if (Size < 22)
        return false;
    const uint32_t Scans = BmpGet16(Body + 10);
    size_t At = 22;
    for (uint32_t I = 0; I < Scans; ++I) {
        if (Size - At < 6)
            return false;
        const uint32_t Count = BmpGet16(Body + At);
        TBand Band{Get16s(Body + At + 2), Get16s(Body + At + 4), {}};
        At += 6;
        if (Count % 2 != 0 || (Size - At) / 4 < Count / 2)
            return false;
        for (uint32_t J = 0; J < Count / 2; ++J, At += 4) {
            const int32_t L = Get16s(Body + At), R = Get16s(Body + At + 2);
            if (L < R)
                Band.Spans.push_back({L, R});
        }
        At += 2;  // the count again
        if (Band.Top < Band.Bottom && !Band.Spans.empty()) {
            std::sort(Band.Spans.begin(), Band.Spans.end());
            Bands.push_back(std::move(Band));
        }
        if (At > Size)
            return false;
    }
    std::sort(Bands.begin(), Bands.end(), [](const TBand& A, const TBand& B) { return A.Top < B.Top; });
    return true;
}

// The region's box, and the parts of it the region leaves out.
TRect Box(const std::vector<TBand>& Bands)
{
    TRect B{std::numeric_limits<int32_t>::max(), Bands.front().Top, std::numeric_limits<int32_t>::min(),
            Bands.front().Top};
    for (const TBand& Band : Bands) {
        B[0] = std::min(B[0], Band.Spans.front().first);
        B[2] = std::max(B[2], Band.Spans.back().second);
        B[3] = std::max(B[3], Band.Bottom);
    }
    return B;
}

std::vector<TRect> LeftOut(const std::vector<TBand>& Bands, const TRect& B)
{
    std::vector<TRect> Out;
    int32_t Y = B[1];
    for (const TBand& Band : Bands) {
        if (Band.Top > Y)
            Out.push_back({B[0], Y, B[2], Band.Top});
        const int32_t Top = std::max(Y, Band.Top);
        if (Band.Bottom <= Top)
            continue;
        int32_t X = B[0];
        for (const auto& [L, R] : Band.Spans) {
            if (L > X)
                Out.push_back({X, Top, L, Band.Bottom});
            X = std::max(X, R);
        }
        if (X < B[2])
            Out.push_back({X, Top, B[2], Band.Bottom});
        Y = Band.Bottom;
    }
    return Out;
}

// The colours and modes a saved context keeps, the platform's defaults
// (libwmf's for a context it saves) to start with.
struct TAttributes {
    uint32_t Text = 0, Back = 0xFFFFFF;
    uint32_t Mode = 2, Fill = 1, Align = 0, Rop = 13;
    bool operator==(const TAttributes&) const = default;
};

void PutRecord(std::vector<uint8_t>& Out, uint16_t Function, std::initializer_list<uint32_t> Words)
{
    uint8_t Record[6 + 2 * 2];
    BmpPut32(Record, uint32_t(3 + Words.size()));
    BmpPut16(Record + 4, Function);
    size_t At = 6;
    for (const uint32_t W : Words) {
        BmpPut16(Record + At, W);
        At += 2;
    }
    Out.insert(Out.end(), Record, Record + At);
}

// The records that set again what libwmf's saved context starts without.
void PutAttributes(std::vector<uint8_t>& Out, const TAttributes& A)
{
    const TAttributes Default;
    if (A.Text != Default.Text)
        PutRecord(Out, SetTextColor, {A.Text & 0xFFFF, A.Text >> 16});
    if (A.Back != Default.Back)
        PutRecord(Out, SetBkColor, {A.Back & 0xFFFF, A.Back >> 16});
    if (A.Mode != Default.Mode)
        PutRecord(Out, SetBkMode, {A.Mode});
    if (A.Fill != Default.Fill)
        PutRecord(Out, SetPolyFillMode, {A.Fill});
    if (A.Align != Default.Align)
        PutRecord(Out, SetTextAlign, {A.Align});
    if (A.Rop != Default.Rop)
        PutRecord(Out, SetRop2, {A.Rop});
}

// A destination of a negative width or height given as the same
// rectangle the right way round (libwmf takes a negative extent for a huge
// one): Extent and Origin are the words of a record's body. True when one
// was turned.
bool TurnDestination(uint8_t* Body, size_t Size, size_t Extent, size_t Origin)
{
    if (Size < 2 * Origin + 2 || Size < 2 * Extent + 2)
        return false;
    const int32_t E = Get16s(Body + 2 * Extent), O = Get16s(Body + 2 * Origin);
    if (E >= 0 || O + E < std::numeric_limits<int16_t>::min())
        return false;
    BmpPut16(Body + 2 * Extent, uint32_t(-E));
    BmpPut16(Body + 2 * Origin, uint32_t(O + E));
    return true;
}

void PutClip(std::vector<uint8_t>& Out, uint16_t Function, const TRect& R)
{
    uint8_t Record[ClipWords * 2];
    BmpPut32(Record, ClipWords);
    BmpPut16(Record + 4, Function);
    BmpPut16(Record + 6, uint32_t(R[3]));
    BmpPut16(Record + 8, uint32_t(R[2]));
    BmpPut16(Record + 10, uint32_t(R[1]));
    BmpPut16(Record + 12, uint32_t(R[0]));
    Out.insert(Out.end(), Record, Record + sizeof Record);
}

}  // namespace

bool WmfRecordsAsLibwmfPlaysThem(std::vector<uint8_t>& Data)
{
    const size_t HeaderAt = Data.size() >= 4 && BmpGet32(Data.data()) == PlaceableKey ? PlaceableHeaderSize : 0;
    if (Data.size() < HeaderAt + WmfHeaderSize)
        return false;
    // The object table: -1 a free slot, else the region's number (0 for an
    // object of another kind).
    std::vector<int64_t> Slots;
    std::vector<std::vector<TBand>> Regions(1);
    // The context's colours and modes, and those of the contexts saved.
    TAttributes Now;
    std::vector<TAttributes> Saved;
    std::vector<uint8_t> Out;
    size_t Copied = 0;
    bool Turned = false;
    // The records from Copied to Upto go out as they are.
    auto CopyTo = [&](size_t Upto) {
        if (Out.empty())
            Out.reserve(Data.size() + Data.size() / 4);
        Out.insert(Out.end(), Data.begin() + std::ptrdiff_t(Copied), Data.begin() + std::ptrdiff_t(Upto));
        Copied = Upto;
    };
    size_t Room = Data.size() * 4 + (size_t(1) << 20);
    size_t At = HeaderAt + WmfHeaderSize;
    while (At + 6 <= Data.size()) {
        const uint64_t Words = BmpGet32(Data.data() + At);
        const uint16_t Function = BmpGet16(Data.data() + At + 4);
        if (Words < 3 || Words * 2 > Data.size() - At || Function == 0)
            break;
        const uint8_t* Body = Data.data() + At + 6;
        const size_t BodySize = size_t(Words * 2 - 6);
        const size_t Next = At + size_t(Words * 2);
        auto Word = [&](size_t I) { return BodySize >= 2 * I + 2 ? BmpGet16(Body + 2 * I) : 0u; };
        switch (Function) {
        case SetTextColor:
            Now.Text = Word(0) | Word(1) << 16;
            break;
        case SetBkColor:
            Now.Back = Word(0) | Word(1) << 16;
            break;
        case SetBkMode:
            Now.Mode = Word(0);
            break;
        case SetPolyFillMode:
            Now.Fill = Word(0);
            break;
        case SetTextAlign:
            Now.Align = Word(0);
            break;
        case SetRop2:
            Now.Rop = Word(0);
            break;
        case StretchDib:
        case DibStretchBlt: {
            // The words of the destination's height, width, top and left.
            const size_t H = Function == StretchDib ? 7 : 6;
            uint8_t* Words = Data.data() + At + 6;
            Turned |= TurnDestination(Words, BodySize, H, H + 2);
            Turned |= TurnDestination(Words, BodySize, H + 1, H + 3);
            break;
        }
        case SaveDc:
            Saved.push_back(Now);
            if (!(Now == TAttributes{})) {
                CopyTo(Next);
                PutAttributes(Out, Now);
            }
            break;
        case RestoreDc: {
            // Relative (-1 the last saved) or the number of the one saved.
            const int32_t Which = int16_t(Word(0));
            const int64_t Depth = Which < 0 ? int64_t(Saved.size()) + Which : int64_t(Which) - 1;
            if (Depth >= 0 && Depth < int64_t(Saved.size())) {
                Now = Saved[size_t(Depth)];
                Saved.resize(size_t(Depth));
            }
            break;
        }
        default:
            break;
        }
        if (MakesObject(Function)) {
            auto Free = std::find(Slots.begin(), Slots.end(), -1);
            if (Free == Slots.end())
                Free = Slots.insert(Slots.end(), -1);
            *Free = 0;
            std::vector<TBand> Bands;
            if (Function == CreateRegion && ReadRegion(Body, BodySize, Bands)) {
                *Free = int64_t(Regions.size());
                Regions.push_back(std::move(Bands));
            }
        } else if (Function == DeleteObject && BodySize >= 2) {
            const uint32_t Index = BmpGet16(Body);
            if (Index < Slots.size())
                Slots[Index] = -1;
        } else if (Function == SelectClipRegion && BodySize >= 2) {
            const uint32_t Index = BmpGet16(Body);
            if (Index < Slots.size() && Slots[Index] > 0) {
                CopyTo(At);
                // Emptied first: libwmf's next intersection is then the
                // rectangle itself.
                PutClip(Out, IntersectClipRect, {0, 0, 0, 0});
                const std::vector<TBand>& Bands = Regions[size_t(Slots[Index])];
                if (!Bands.empty()) {
                    const TRect B = Box(Bands);
                    PutClip(Out, IntersectClipRect, B);
                    const std::vector<TRect> Holes = LeftOut(Bands, B);
                    const size_t Bytes = Holes.size() * ClipWords * 2;
                    if (Holes.size() <= MostPieces && Bytes <= Room) {
                        Room -= Bytes;
                        for (const TRect& H : Holes)
                            PutClip(Out, ExcludeClipRect, H);
                    }
                }
                Copied = Next;
            }
        }
        At = Next;
    }
    if (Out.empty())
        return Turned;
    Out.insert(Out.end(), Data.begin() + std::ptrdiff_t(Copied), Data.end());
    uint8_t* Header = Out.data() + HeaderAt;
    const int64_t Grown = (int64_t(Out.size()) - int64_t(Data.size())) / 2;
    BmpPut32(Header + 6, uint32_t(int64_t(BmpGet32(Header + 6)) + Grown));
    BmpPut32(Header + 12, std::max(BmpGet32(Header + 12), ClipWords));
    Data.swap(Out);
    return true;
}
