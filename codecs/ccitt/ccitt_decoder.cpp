// Fax decoders: one-dimensional rows (Group 3 1D, modified Huffman) and
// two-dimensional rows (Group 3 2D, Group 4). Decoded rows hold 1 = white.
// Bad data never stop a decoder: they give a partly white row, and every
// loop advances through the data or ends, so a row always finishes. What
// was wrong with a row is told to a caller that asks (Bad).

#include <algorithm>
#include <cstring>

#include "codecs/ccitt/ccitt_internal.h"
#include "codecs/ccitt/tifccitt.h"

namespace {

constexpr int White = 0;  // index of the run tables
constexpr int Black = 1;

// The pixel value of white in decoded rows.
constexpr int WhiteBit = 1;

bool NextBit(const uint8_t* Data, int64_t Size, int64_t& BitPos, bool Msb)
{
    const bool Bit = (CcittPeek32(Data, Size, BitPos, Msb) >> 31) != 0;
    ++BitPos;
    return Bit;
}

// A run of horizontal mode: the sum of the code values up to and including
// the first terminating code. Negative when the data end (or hold no code)
// before one comes, or when end-of-line and invalid codes bring the sum
// below 0. Wrong: set when a code that is no run (an end of line, an
// invalid code) stands among them.
int64_t ReadRun(const uint8_t* Data, int64_t Size, int64_t& BitPos, bool Msb, int Colour, bool& Wrong)
{
    int64_t Sum = 0;
    for (;;) {
        const TCcittCode C = CcittLookupRun(Data, Size, BitPos, Msb, Colour);
        if (C.Index == CcittRunEndOfData || C.Index == CcittRunNoCode)
            return -1;
        BitPos += C.Length;
        Sum += CcittRunCodes[Colour][C.Index].Value;
        if (C.Index >= 104)
            Wrong = true;
        if (C.Index < 64)
            return Sum;
    }
}

}  // namespace

int64_t CcittDecodeRow1D(uint8_t* Dest, const uint8_t* Data, int64_t DataSize, int32_t Width, int64_t BitPos,
                         int32_t FillOrder, bool* Bad)
{
    const int32_t W = std::max(Width, 0);
    std::memset(Dest, 0xFF, size_t(CcittRowBytes(W)));
    const bool Msb = FillOrder == 1;
    int Colour = White;
    int64_t X = 0;
    int64_t RowStart = BitPos;
    bool MakeUpPending = false;
    bool Wrong = false, EndOfLine = false;
    while (X < W || MakeUpPending) {
        const TCcittCode C = CcittLookupRun(Data, DataSize, BitPos, Msb, Colour);
        if (C.Index == CcittRunNoCode) {
            // Not a code within 32 bits: skip a bit and count the row as
            // starting after it. Fill of that length belongs before an end
            // of line only, not among the row's codes.
            if (BitPos != RowStart)
                Wrong = true;
            ++BitPos;
            ++RowStart;
            continue;
        }
        // The data ended before the row did.
        if (C.Index == CcittRunEndOfData)
            Wrong = true;
        const int64_t CodeStart = BitPos;
        BitPos += C.Length;
        int32_t Index = C.Index;
        const int32_t Value = CcittRunCodes[Colour][Index].Value;
        if (Value == -3) {
            // An end of line before the row's first code belongs to the row
            // (Group 3 rows start with one); any later one ends the row.
            if (CodeStart != RowStart) {
                if (Colour == Black)
                    CcittPaintBlack(Dest, X, W - X, W);
                Wrong = true;  // the row is short
                EndOfLine = true;
                X = int64_t(W) + 1;
                Index = 0;
            }
        } else if (Value == -1) {
            Wrong = true;  // no code of a run
        } else if (Value >= 0) {
            if (Colour == Black)
                CcittPaintBlack(Dest, X, Value, W);
            X += Value;
        }
        if (Index >= 64) {
            MakeUpPending = true;
        } else {
            MakeUpPending = false;
            Colour ^= 1;
        }
    }
    // Runs that went past the row's width.
    if (!EndOfLine && X != W)
        Wrong = true;
    if (Bad && Wrong)
        *Bad = true;
    return BitPos;
}

int64_t CcittDecodeRowMH(uint8_t* Dest, const uint8_t* Data, int64_t DataSize, int32_t Width, int32_t FillOrder,
                         bool* Bad)
{
    return (CcittDecodeRow1D(Dest, Data, DataSize, Width, 0, FillOrder, Bad) + 7) / 8;
}

namespace {

// One body per bit order and row kind, so that neither is tested per code.
template <bool Msb, bool G3Rows>
int64_t Decode2D(uint8_t* Dest, const uint8_t* Data, int64_t DataSize, int32_t Width, uint8_t* RefLine,
                 int64_t BitPos, int32_t FillOrder, TCcittRowChanges* Changes, bool& Wrong)
{
    const int32_t W = std::max(Width, 0);
    const size_t RowBytes = size_t(CcittRowBytes(W));
    std::memset(Dest, 0xFF, RowBytes);
    const int64_t Limit = std::max<int64_t>(DataSize, 0) * 8;
    const int64_t RowStart = BitPos;
    int64_t A0 = -1;
    bool IsBlack = false;
    // The black runs painted, as changes, while they come in order: they are
    // then exactly the changes of the finished row, the next row's reference
    // list. A row painted otherwise (bad data, a one-dimensional row) has its
    // list found in its bits by the next row.
    int32_t* Cur = nullptr;
    int64_t N = 0;
    bool Listing = false;
    if (Changes) {
        if (Changes->Current.size() < size_t(W) + 4) {
            Changes->Current.resize(size_t(W) + 4);
            Changes->Reference.resize(size_t(W) + 4);
        }
        Cur = Changes->Current.data();
        Listing = true;
    }
    const auto Paint = [&](int64_t X, int64_t Count) {
        if (X < 0 || X >= W)
            return;
        Count = std::min<int64_t>(Count, W - X);
        if (Count <= 0)
            return;
        // Clipped already: the run is cleared here without a second check.
        const int64_t End = X + Count, At = X >> 3, Last = (End - 1) >> 3;
        const uint8_t Head = uint8_t(0xFFu >> (X & 7)), Tail = uint8_t(0xFFu << (7 - ((End - 1) & 7)));
        if (At == Last) {
            Dest[At] &= uint8_t(~(Head & Tail));
        } else {
            Dest[At] &= uint8_t(~Head);
            if (Last - At > 1)
                std::memset(Dest + At + 1, 0, size_t(Last - At - 1));
            Dest[Last] &= uint8_t(~Tail);
        }
        if (Listing) {
            const int32_t S = int32_t(X), E = int32_t(X + Count);
            if (N > 0 && Cur[N - 1] == S) {
                Cur[N - 1] = E;  // continues the last black run
            } else if (N > 0 && S < Cur[N - 1]) {
                Listing = false;
            } else {
                Cur[N++] = S;
                Cur[N++] = E;
            }
        }
    };
    const bool Known = Changes && Changes->Width == W;
    TCcittReferenceChanges Reference = Known ? TCcittReferenceChanges(RefLine, W, WhiteBit,
                                                                     Changes->Reference.data(), Changes->Count)
                                             : TCcittReferenceChanges(RefLine, W, WhiteBit);

    while (A0 < W && BitPos < Limit) {
        const int64_t CodeStart = BitPos;
        // Vertical 0, a lone 1 bit, is most of the codes of a text page: it
        // needs no table, which keeps the lookup's latency off its path.
        const uint32_t Next = CcittPeek32(Data, DataSize, BitPos, Msb);
        int32_t Mode = 6;
        int64_t Length = 1;
        if (!(Next >> 31)) {
            const uint8_t Entry = CcittModeLookup[Next >> (32 - CcittModeLookupBits)];
            Mode = Entry >> 4;
            Length = Entry & 15;
        }
        BitPos += Length;
        if (G3Rows && Mode == 0) {
            // Fill bits before an end of line: up to and including the next 1.
            while (BitPos < Limit) {
                ++Length;
                if (NextBit(Data, DataSize, BitPos, Msb))
                    break;
            }
            Mode = 12;
        }
        if (Mode >= 3 && Mode <= 9) {
            // Vertical, the common case, ahead of the other modes' branches.
            int64_t B1, B2;
            Reference.Find(A0, IsBlack, B1, B2);
            const int64_t A1 = B1 + (Mode - 6);
            A0 = std::max<int64_t>(A0, 0);
            // A run backwards, or past the row's end.
            if (A1 < A0 || A1 > W)
                Wrong = true;
            if (IsBlack)
                Paint(A0, A1 - A0);
            A0 = A1;
            IsBlack = !IsBlack;
            continue;
        }
        switch (Mode) {
        case 0:
            // Twelve 0 bits: no code of Group 4 (Group 3 rows take them as
            // fill before an end of line).
            Wrong = true;
            break;

        case 12:
            if (CodeStart == RowStart) {
                // The end of line that opens a Group 3 row; its tag bit tells
                // how the row is coded.
                if (NextBit(Data, DataSize, BitPos, Msb)) {
                    A0 = std::max<int64_t>(A0, 0);
                    BitPos = CcittDecodeRow1D(Dest, Data, DataSize, W, BitPos, FillOrder, &Wrong);
                    Listing = false;
                    A0 += W;
                }
            } else {
                // The next row's end of line: this row is short. Leave the
                // code for the next row.
                if (IsBlack && A0 > -1)
                    Paint(A0, W - A0);
                BitPos -= Length;
                A0 = W;
                Wrong = true;
            }
            break;

        case 1: {  // pass
            int64_t B1, B2;
            Reference.Find(A0, IsBlack, B1, B2);
            A0 = std::max<int64_t>(A0, 0);
            if (IsBlack)
                Paint(A0, B2 - A0);
            A0 = B2;
            break;
        }

        case 2: {  // horizontal
            int64_t Run1 = ReadRun(Data, DataSize, BitPos, Msb, IsBlack ? Black : White, Wrong);
            int64_t Run2 = ReadRun(Data, DataSize, BitPos, Msb, IsBlack ? White : Black, Wrong);
            if (Run1 < 0 || Run2 < 0) {
                Wrong = true;
                break;
            }
            A0 = std::max<int64_t>(A0, 0);
            if (A0 + Run1 + Run2 > W)
                Wrong = true;
            Run1 = std::min<int64_t>(Run1, W - A0);
            if (IsBlack)
                Paint(A0, Run1);
            A0 += Run1;
            Run2 = std::min<int64_t>(Run2, W - A0);
            if (!IsBlack)
                Paint(A0, Run2);
            A0 += Run2;
            break;
        }

        case 10:
        case 11:
            // Uncompressed mode: a0 moves over the pixels, which stay white.
            Wrong = true;
            A0 = std::max<int64_t>(A0, 0);
            while (BitPos < Limit && A0 < W) {
                const uint32_t Next11 = CcittPeek32(Data, DataSize, BitPos, Msb) >> 21;
                if (Next11 == 0)
                    break;
                const int K = __builtin_clz(Next11) - 21 + 1;
                BitPos += K;
                if (K <= 5) {
                    A0 += K;
                } else if (K == 6) {
                    A0 += 5;
                } else {
                    A0 += K - 7;
                    IsBlack = NextBit(Data, DataSize, BitPos, Msb);
                    break;
                }
            }
            break;

        default:  // vertical modes are taken before the switch
            break;
        }
    }
    // The data ended before the row did.
    if (A0 < W)
        Wrong = true;
    std::memcpy(RefLine, Dest, RowBytes);
    if (Changes) {
        if (Listing) {
            std::swap(Changes->Current, Changes->Reference);
            Changes->Count = N;
            Changes->Width = W;
        } else {
            Changes->Reset();
        }
    }
    return BitPos;
}

}  // namespace

int64_t CcittDecode2D(uint8_t* Dest, const uint8_t* Data, int64_t DataSize, int32_t Width, uint8_t* RefLine,
                      int64_t BitPos, int32_t FillOrder, bool G3Rows, TCcittRowChanges* Changes, bool* Bad)
{
    bool Wrong = false;
    int64_t After;
    if (FillOrder == 1)
        After = G3Rows ? Decode2D<true, true>(Dest, Data, DataSize, Width, RefLine, BitPos, FillOrder, Changes, Wrong)
                       : Decode2D<true, false>(Dest, Data, DataSize, Width, RefLine, BitPos, FillOrder, Changes, Wrong);
    else
        After = G3Rows ? Decode2D<false, true>(Dest, Data, DataSize, Width, RefLine, BitPos, FillOrder, Changes, Wrong)
                       : Decode2D<false, false>(Dest, Data, DataSize, Width, RefLine, BitPos, FillOrder, Changes, Wrong);
    if (Bad && Wrong)
        *Bad = true;
    return After;
}
