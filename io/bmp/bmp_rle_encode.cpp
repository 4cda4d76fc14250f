// Run-length encoding of one BMP row. Repeats of two or more become runs of
// at most 255; everything between them is written as literals, in pieces of
// at most 255 pixels, a piece of one or two pixels as short runs because an
// absolute block needs at least three.

#include "io/bmp/bmp_rle.h"

namespace {

// Turns a row of one-byte indices into BMP run-length commands. EncodeRow scans the row while S
// marks the first pixel not yet written, and it flushes those pending pixels through Literals
// before each run, so the output keeps pixel order. Every byte is appended to the caller's buffer,
// which must hold BmpRleRowBound(Count) bytes. An empty row yields just the end-of-line code.
class TRleRowWriter {
public:
    TRleRowWriter(uint8_t* Out, bool Nibbles) : FOut(Out), FNibbles(Nibbles) {}

    // Length must be 1 to 255, because a zero count byte introduces an escape code. For RLE4 the
    // index fills both nibbles, so 5 is stored as 0x55.
    void Run(int32_t Length, uint8_t Index)
    {
        Put(uint8_t(Length));
        Put(FNibbles ? uint8_t((Index << 4) | (Index & 0x0F)) : Index);
    }

    // Literals Row[Start .. End - 1].
    void Literals(const uint8_t* Row, int32_t Start, int32_t End)
    {
        while (Start < End) {
            const int32_t N = End - Start < 255 ? End - Start : 255;
            Piece(Row + Start, N);
            Start += N;
        }
    }

    void EndOfLine()
    {
        Put(0);
        Put(0);
    }

    int32_t Written() const { return FCount; }

private:
    void Piece(const uint8_t* P, int32_t N)
    {
        if (FNibbles) {
            if (N == 1) {
                Put(1);
                Put(uint8_t(P[0] << 4));
            } else if (N == 2) {
                // An RLE4 run alternates between its high and low nibble, so one run can carry two
                // different pixels where RLE8 needs two runs.
                Put(2);
                Put(uint8_t((P[0] << 4) | (P[1] & 0x0F)));
            } else {
                Put(0);
                Put(uint8_t(N));
                const int32_t Bytes = (N + 1) / 2;
                for (int32_t i = 0; i < Bytes; ++i) {
                    const uint8_t Low = 2 * i + 1 < N ? (P[2 * i + 1] & 0x0F) : 0;
                    Put(uint8_t((P[2 * i] << 4) | Low));
                }
                // Literal data must end on a 16-bit boundary, or the decoder would read the next
                // command one byte off. Five pixels take three bytes and one filler.
                if (Bytes & 1)
                    Put(0);
            }
        } else {
            if (N == 1) {
                Run(1, P[0]);
            } else if (N == 2) {
                Run(1, P[0]);
                Run(1, P[1]);
            } else {
                Put(0);
                Put(uint8_t(N));
                for (int32_t i = 0; i < N; ++i)
                    Put(P[i]);
                if (N & 1)
                    Put(0);
            }
        }
    }

    void Put(uint8_t B) { FOut[FCount++] = B; }

    uint8_t* FOut;
    bool FNibbles;
    int32_t FCount = 0;
};

int32_t EncodeRow(const uint8_t* Row, int32_t Count, uint8_t* Out, bool Nibbles)
{
    TRleRowWriter W(Out, Nibbles);
    int32_t P = 0, S = 0;
    while (P < Count) {
        // At 256 pending pixels Literals writes pieces of 255 and 1.
        if (P - S > 255) {
            W.Literals(Row, S, P);
            S = P;
        }
        if (P + 1 < Count && Row[P] == Row[P + 1]) {
            W.Literals(Row, S, P);
            // P and P + 1 already match. The length must fit one byte, so 300 equal pixels become
            // runs of 255 and 45.
            int32_t End = P + 2;
            while (End < Count && Row[End] == Row[P] && End - P < 255)
                ++End;
            W.Run(End - P, Row[P]);
            P = S = End;
        } else {
            ++P;
        }
    }
    W.Literals(Row, S, Count);
    W.EndOfLine();
    return W.Written();
}

}  // namespace

int32_t BmpRle8EncodeRow(const uint8_t* Row, int32_t Count, uint8_t* Out)
{
    return EncodeRow(Row, Count, Out, false);
}

int32_t BmpRle4EncodeRow(const uint8_t* Row, int32_t Count, uint8_t* Out)
{
    return EncodeRow(Row, Count, Out, true);
}
