// The fax codecs: bit-exact codes where T.4 and T.6 fix them, round trips
// for every coding, libtiff as producer and judge of TIFF fax strips, the
// PDF readers as judges of our rows inside CCITTFaxDecode images, and
// decoders that survive any data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codecs/ccitt/tifccitt.h"
#include "core/util/numeric_routines.h"
#include "platform/system/streams.h"
#include "tests/codecs/lzw/tiff_peer_support.h"
#include "tests/codecs/zlib/zlib_test_data.h"

namespace {

using namespace tiffpeer;

// ---- Pictures ---------------------------------------------------------------

// A bilevel picture with 1 = black (the encoders' sense); bits past the
// width are 0.
struct TPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    int64_t RowBytes = 0;
    std::vector<uint8_t> Bits;
    uint8_t* Row(int32_t Y) { return Bits.data() + Y * RowBytes; }
    const uint8_t* Row(int32_t Y) const { return Bits.data() + Y * RowBytes; }
    bool Black(int32_t X, int32_t Y) const { return (Row(Y)[X >> 3] >> (7 - (X & 7))) & 1; }
};

void SetRange(TPicture& P, int32_t Y, int32_t X0, int32_t X1, bool Black)
{
    for (int32_t X = std::max(X0, 0); X < std::min(X1, P.Width); ++X) {
        uint8_t& B = P.Row(Y)[X >> 3];
        const uint8_t Mask = uint8_t(0x80 >> (X & 7));
        B = Black ? uint8_t(B | Mask) : uint8_t(B & ~Mask);
    }
}

// Rows of every kind the coders meet: all white, all black, alternating
// pixels, first and last pixel black, and text-like rows that differ a
// little from the row above (strokes that start, end and shift), long runs
// included.
TPicture MakePicture(int32_t Width, int32_t Height, uint32_t Seed)
{
    TPicture P;
    P.Width = Width;
    P.Height = Height;
    P.RowBytes = (Width + 7) / 8;
    P.Bits.assign(size_t(P.RowBytes * Height), 0);
    std::mt19937 Rng(Seed);
    auto Random = [&](int32_t N) { return N > 0 ? int32_t(Rng() % uint32_t(N)) : 0; };
    for (int32_t Y = 0; Y < Height; ++Y) {
        switch (Y % 11) {
        case 0:
            break;
        case 1:
            SetRange(P, Y, 0, Width, true);
            break;
        case 2:
            for (int32_t X = Y % 2; X < Width; X += 2)
                SetRange(P, Y, X, X + 1, true);
            break;
        case 3:
            SetRange(P, Y, 0, 1, true);
            SetRange(P, Y, Width - 1, Width, true);
            break;
        default:
            if (Y % 11 > 4)
                std::memcpy(P.Row(Y), P.Row(Y - 1), size_t(P.RowBytes));
            for (int k = Random(6); k >= 0; --k) {
                const int32_t X = Random(Width);
                const int32_t Len = Random(8) == 0 ? Random(Width) : 1 + Random(12);
                SetRange(P, Y, X, X + Len, Random(3) != 0);
            }
        }
    }
    return P;
}

void ClearTails(std::vector<uint8_t>& Rows, int32_t Width, int64_t RowBytes)
{
    if (Width % 8 == 0 || RowBytes == 0)
        return;
    for (size_t At = size_t(RowBytes - 1); At < Rows.size(); At += size_t(RowBytes))
        Rows[At] &= uint8_t(0xFF << (8 - Width % 8));
}

// The rows the decoders should give for P (1 = white), tails cleared.
std::vector<uint8_t> Expected(const TPicture& P)
{
    std::vector<uint8_t> Out = P.Bits;
    for (uint8_t& B : Out)
        B = uint8_t(~B);
    ClearTails(Out, P.Width, P.RowBytes);
    return Out;
}

std::vector<uint8_t> Reversed(std::vector<uint8_t> Bytes)
{
    for (uint8_t& B : Bytes)
        B = ReversedBitsTable[B];
    return Bytes;
}

// "0010 11" -> bytes, most significant bit first, padded with 0 bits.
std::vector<uint8_t> FromBits(const std::string& Text)
{
    std::vector<uint8_t> Out;
    int N = 0;
    for (char C : Text) {
        if (C != '0' && C != '1')
            continue;
        if (N % 8 == 0)
            Out.push_back(0);
        if (C == '1')
            Out.back() |= uint8_t(0x80 >> (N % 8));
        ++N;
    }
    return Out;
}

// ---- Whole pictures through our coders ----------------------------------------

enum class TFax { MH, G3_1D, G3_2D, G4 };

const char* Name(TFax Mode)
{
    switch (Mode) {
    case TFax::MH:
        return "MH";
    case TFax::G3_1D:
        return "G3 1D";
    case TFax::G3_2D:
        return "G3 2D";
    case TFax::G4:
        return "G4";
    }
    return "?";
}

// Every row, the finishing call where there is one, and the last partial
// byte, as a TIFF strip or a PDF stream holds them.
std::vector<uint8_t> Encode(const TPicture& P, TFax Mode, int32_t FillOrder, bool* Aborting = nullptr,
                            TStream* Into = nullptr)
{
    TMemoryStream Memory;
    TStream* S = Into ? Into : &Memory;
    uint8_t PendingByte = 0;
    int32_t PendingBits = 0;
    uint8_t* RefLine = nullptr;
    for (int32_t Y = 0; Y < P.Height; ++Y) {
        switch (Mode) {
        case TFax::MH:
            CcittEncodeRowMH(P.Row(Y), P.Width, S, Aborting, FillOrder);
            break;
        case TFax::G3_1D:
            CcittEncodeG3Row1D(P.Row(Y), P.Width, S, PendingByte, PendingBits, Aborting, FillOrder);
            break;
        case TFax::G3_2D:
            CcittEncodeG3Row2D(P.Row(Y), P.Width, S, PendingByte, PendingBits, RefLine, Aborting, FillOrder);
            break;
        case TFax::G4:
            CcittEncodeG4Row(P.Row(Y), P.Width, S, PendingByte, PendingBits, RefLine, Aborting, FillOrder);
            break;
        }
    }
    if (Mode == TFax::G3_2D)
        CcittEncodeG3Row2D(nullptr, 0, S, PendingByte, PendingBits, RefLine, Aborting, FillOrder);
    if (Mode == TFax::G4)
        CcittEncodeG4Row(nullptr, 0, S, PendingByte, PendingBits, RefLine, Aborting, FillOrder);
    EXPECT_EQ(RefLine, nullptr);
    if (PendingBits > 0)
        S->Write(&PendingByte, 1);
    return Into ? std::vector<uint8_t>() : StreamBytes(Memory);
}

// Height rows of Width pixels (1 = white), tails cleared. The decoders get
// exactly the bytes of Data, so that any read past them is a fault.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& Data, TFax Mode, int32_t Width, int32_t Height,
                            int32_t FillOrder)
{
    const int64_t RowBytes = (int64_t(Width) + 7) / 8;
    const int64_t Size = int64_t(Data.size());
    std::vector<uint8_t> Out(size_t(RowBytes * Height));
    std::vector<uint8_t> RefLine(size_t(RowBytes), 0xFF);
    std::vector<uint8_t> KeptRefLine = RefLine;
    std::vector<uint8_t> KeptRow(static_cast<size_t>(RowBytes));
    TCcittRowChanges Kept;
    int64_t BitPos = 0;
    int64_t Offset = 0;
    for (int32_t Y = 0; Y < Height; ++Y) {
        uint8_t* Dest = Out.data() + Y * RowBytes;
        const int64_t Before = BitPos;
        switch (Mode) {
        case TFax::MH: {
            const int64_t At = std::min(Offset, Size);
            const int64_t Used = CcittDecodeRowMH(Dest, Data.data() + At, Size - At, Width, FillOrder);
            EXPECT_LE(Used, Size - At + 8);
            Offset += Used;
            break;
        }
        case TFax::G3_1D:
            BitPos = CcittDecodeRow1D(Dest, Data.data(), Size, Width, BitPos, FillOrder);
            break;
        case TFax::G3_2D:
        case TFax::G4: {
            BitPos = CcittDecode2D(Dest, Data.data(), Size, Width, RefLine.data(), BitPos, FillOrder,
                                   Mode == TFax::G3_2D);
            EXPECT_EQ(std::memcmp(RefLine.data(), Dest, size_t(RowBytes)), 0);
            // The same rows decoded with the reference changes carried from
            // row to row, good data or bad, are the rows found from the bits.
            const int64_t KeptPos = CcittDecode2D(KeptRow.data(), Data.data(), Size, Width, KeptRefLine.data(),
                                                  Before, FillOrder, Mode == TFax::G3_2D, &Kept);
            EXPECT_EQ(KeptPos, BitPos) << "row " << Y;
            EXPECT_EQ(std::memcmp(KeptRow.data(), Dest, size_t(RowBytes)), 0) << "row " << Y;
            break;
        }
        }
        // However bad the data, a row never leaves the caller far past them.
        EXPECT_LE(BitPos, std::max(Before, Size * 8) + 64);
    }
    ClearTails(Out, Width, RowBytes);
    return Out;
}

}  // namespace

// ---- Codes fixed by T.4 and T.6 ---------------------------------------------------

TEST(CcittCodes, EncodersWriteTheStandardCodes)
{
    struct TCase {
        const char* What;
        TFax Mode;
        int32_t FillOrder;
        int32_t Width;
        std::vector<const char*> Rows;  // pixels, '1' = black; "W" = all white
        std::vector<uint8_t> Bytes;
    };
    const std::string White2560(2560, '0'), White2561(2561, '0'), White5200(5200, '0');
    const std::vector<TCase> Cases = {
        {"a row that starts black starts with a white run of 0", TFax::MH, 1, 2, {"10"}, {0x35, 0x43, 0x80}},
        {"the same, least significant bit first", TFax::MH, 2, 2, {"10"}, {0xAC, 0xC2, 0x01}},
        {"2560 = make-up 2560 + terminating 0", TFax::MH, 1, 2560, {White2560.c_str()}, {0x01, 0xF3, 0x50}},
        {"2561 = make-up 2560 + terminating 1", TFax::MH, 1, 2561, {White2561.c_str()}, {0x01, 0xF1, 0xC0}},
        {"5200 = 2560 + 2560 + 64 + 16", TFax::MH, 1, 5200, {White5200.c_str()}, {0x01, 0xF0, 0x1F, 0xDD, 0x40}},
        {"Group 3 1D rows are not byte-aligned", TFax::G3_1D, 1, 8, {"00000000", "00000000"}, {0x9C, 0xC0}},
        {"G4: horizontal (white 0, black 4), V0, end of block", TFax::G4, 1, 8, {"11110000"},
         {0x26, 0xAE, 0x00, 0x20, 0x02}},
        {"G4: an all-white row is one V0", TFax::G4, 1, 8, {"00000000"}, {0x80, 0x08, 0x00, 0x80}},
    };
    for (const TCase& C : Cases) {
        TPicture P;
        P.Width = C.Width;
        P.Height = int32_t(C.Rows.size());
        P.RowBytes = (C.Width + 7) / 8;
        P.Bits.assign(size_t(P.RowBytes * P.Height), 0);
        for (int32_t Y = 0; Y < P.Height; ++Y)
            for (int32_t X = 0; X < C.Width; ++X)
                SetRange(P, Y, X, X + 1, C.Rows[size_t(Y)][X] == '1');
        EXPECT_EQ(Encode(P, C.Mode, C.FillOrder), C.Bytes) << C.What;
        EXPECT_EQ(Decode(C.Bytes, C.Mode, P.Width, P.Height, C.FillOrder), Expected(P)) << C.What;
    }
}

TEST(CcittCodes, FinishingWithoutRows)
{
    for (int32_t FillOrder : {1, 2}) {
        TMemoryStream S;
        uint8_t PendingByte = 0;
        int32_t PendingBits = 0;
        uint8_t* RefLine = nullptr;
        // Group 4: the end of facsimile block alone, 24 bits.
        CcittEncodeG4Row(nullptr, 0, &S, PendingByte, PendingBits, RefLine, nullptr, FillOrder);
        const std::vector<uint8_t> G4 = {0x00, 0x10, 0x01};
        EXPECT_EQ(StreamBytes(S), FillOrder == 1 ? G4 : Reversed(G4));
        EXPECT_EQ(PendingBits, 0);
        EXPECT_EQ(RefLine, nullptr);

        // Group 3 2D: end of line, tag 1, end of line; one bit stays pending.
        TMemoryStream S2;
        CcittEncodeG3Row2D(nullptr, 0, &S2, PendingByte, PendingBits, RefLine, nullptr, FillOrder);
        const std::vector<uint8_t> G3 = {0x00, 0x18, 0x00};
        EXPECT_EQ(StreamBytes(S2), FillOrder == 1 ? G3 : Reversed(G3));
        EXPECT_EQ(PendingBits, 1);
        EXPECT_EQ(PendingByte, FillOrder == 1 ? 0x80 : 0x01);
        EXPECT_EQ(RefLine, nullptr);
    }
}

// ---- Round trips --------------------------------------------------------------

TEST(CcittRoundTrip, EveryCodingWidthAndFillOrder)
{
    for (int32_t Width : {1, 7, 8, 9, 31, 32, 33, 100, 1728, 2600, 5300})
        for (TFax Mode : {TFax::MH, TFax::G3_1D, TFax::G3_2D, TFax::G4}) {
            const TPicture P = MakePicture(Width, 23, uint32_t(Width));
            const std::vector<uint8_t> Msb = Encode(P, Mode, 1);
            const std::vector<uint8_t> Lsb = Encode(P, Mode, 2);
            SCOPED_TRACE(std::string(Name(Mode)) + ", width " + std::to_string(Width));
            EXPECT_EQ(Lsb, Reversed(Msb)) << "fill order 2 is fill order 1 with every byte reversed";
            EXPECT_EQ(Decode(Msb, Mode, Width, P.Height, 1), Expected(P));
            EXPECT_EQ(Decode(Lsb, Mode, Width, P.Height, 2), Expected(P));
        }
}

TEST(CcittRoundTrip, ReferenceRowsOfVeryManyChanges)
{
    // Row 2 alternates pixel by pixel: as the reference of row 3 it holds
    // more changes than the two-dimensional decoder lists, so row 3 is
    // decoded against the row's bits instead.
    const TPicture P = MakePicture(140001, 5, 7);
    for (TFax Mode : {TFax::G3_2D, TFax::G4}) {
        SCOPED_TRACE(Name(Mode));
        EXPECT_EQ(Decode(Encode(P, Mode, 1), Mode, P.Width, P.Height, 1), Expected(P));
    }
}

TEST(CcittRoundTrip, AShortWriteSetsTheAbortFlagAndCodingGoesOn)
{
    // A stream that takes nothing.
    class TRefusingStream : public TStream {
    public:
        int64_t Read(void*, int64_t) override { return 0; }
        int64_t Write(const void*, int64_t) override { return 0; }
        int64_t Seek(int64_t, int) override { return 0; }
    };
    const TPicture P = MakePicture(100, 12, 5);
    for (TFax Mode : {TFax::MH, TFax::G3_1D, TFax::G3_2D, TFax::G4}) {
        TRefusingStream S;
        bool Aborting = false;
        Encode(P, Mode, 1, &Aborting, &S);  // the finishing call still frees the reference row
        EXPECT_TRUE(Aborting) << Name(Mode);
    }
}

// ---- Decoding details ------------------------------------------------------------

TEST(CcittDecode, Group3RowsOpenWithAnEndOfLine)
{
    // Width 8: white 2 (0111), black 3 (10), white 3 (1000) = 11000111.
    const std::string Row = "0111 10 1000";
    const std::string Eol = "000000000001";
    struct TCase {
        const char* What;
        std::string Bits;
        uint8_t Pixels;
    };
    const std::vector<TCase> Cases = {
        {"no end of line", Row, 0xC7},
        {"an end of line first", Eol + Row, 0xC7},
        {"fill bits and an end of line first", "00000" + Eol + Row, 0xC7},
        {"a second end of line right after the first ends the row", Eol + Eol + Row, 0xFF},
    };
    for (const TCase& C : Cases) {
        const std::vector<uint8_t> Data = FromBits(C.Bits);
        for (int32_t FillOrder : {1, 2}) {
            const std::vector<uint8_t> Coded = FillOrder == 1 ? Data : Reversed(Data);
            uint8_t Dest = 0;
            CcittDecodeRow1D(&Dest, Coded.data(), int64_t(Coded.size()), 8, 0, FillOrder);
            EXPECT_EQ(Dest, C.Pixels) << C.What << ", fill order " << FillOrder;
        }
    }
}

TEST(CcittDecode, DataEndingInsideARow)
{
    struct TCase {
        const char* What;
        std::string Bits;
        std::vector<uint8_t> Pixels;  // width 16
    };
    const std::vector<TCase> Cases = {
        {"after a white run the rest is black", "1011", {0xF0, 0x00}},
        {"after a black run the rest is white", "1011 11", {0xF3, 0xFF}},
        {"no data: all white", "", {0xFF, 0xFF}},
    };
    for (const TCase& C : Cases) {
        const std::vector<uint8_t> Data = FromBits(C.Bits);
        std::vector<uint8_t> Dest(2);
        CcittDecodeRow1D(Dest.data(), Data.data(), int64_t(Data.size()), 16, 0, 1);
        EXPECT_EQ(Dest, C.Pixels) << C.What;
    }
}

// A row is told bad when its codes are no codes of their place or its runs
// do not end exactly at its width; no row our encoders write ever is.
TEST(CcittDecode, BadRowsAreTold)
{
    for (int32_t Width : {1, 9, 100, 1728})
        for (TFax Mode : {TFax::MH, TFax::G3_1D, TFax::G3_2D, TFax::G4}) {
            SCOPED_TRACE(std::string(Name(Mode)) + ", width " + std::to_string(Width));
            const TPicture P = MakePicture(Width, 23, uint32_t(Width) + 3);
            const std::vector<uint8_t> Data = Encode(P, Mode, 1);
            const int64_t Size = int64_t(Data.size());
            std::vector<uint8_t> Row(size_t(P.RowBytes)), RefLine(size_t(P.RowBytes), 0xFF);
            int64_t At = 0;
            bool Bad = false;
            for (int32_t Y = 0; Y < P.Height; ++Y) {
                if (Mode == TFax::MH)
                    At += CcittDecodeRowMH(Row.data(), Data.data() + At, Size - At, Width, 1, &Bad);
                else if (Mode == TFax::G3_1D)
                    At = CcittDecodeRow1D(Row.data(), Data.data(), Size, Width, At, 1, &Bad);
                else
                    At = CcittDecode2D(Row.data(), Data.data(), Size, Width, RefLine.data(), At, 1,
                                       Mode == TFax::G3_2D, nullptr, &Bad);
            }
            EXPECT_FALSE(Bad);
        }

    // Width 8 against an all-white reference row.
    const std::string Eol = "000000000001";
    struct TCase {
        const char* What;
        bool TwoD;
        std::string Bits;
        bool Bad;
    };
    const std::vector<TCase> Cases = {
        {"white 2, black 3, white 3", false, "0111 10 1000", false},
        {"an end of line first", false, Eol + "0111 10 1000", false},
        {"an end of line before the width", false, "0111 10" + Eol, true},
        {"runs past the width", false, "0111 10 1011", true},
        {"data ending inside the row", false, "0111 10", true},
        {"eight 0 bits and a 1, no code", false, "0111 000000001 1000", true},
        {"V0: all white", true, "1", false},
        {"horizontal white 3, black 5", true, "001 1000 0011", false},
        {"twelve 0 bits", true, "000000000000 1", true},
        {"VR3 past the width", true, "0000011", true},
        {"horizontal runs past the width", true, "001 1100 0011", true},
        {"no data", true, "", true},
    };
    for (const TCase& C : Cases) {
        const std::vector<uint8_t> Data = FromBits(C.Bits);
        uint8_t Dest = 0, RefLine = 0xFF;
        bool Bad = false;
        if (C.TwoD)
            CcittDecode2D(&Dest, Data.data(), int64_t(Data.size()), 8, &RefLine, 0, 1, false, nullptr, &Bad);
        else
            CcittDecodeRow1D(&Dest, Data.data(), int64_t(Data.size()), 8, 0, 1, &Bad);
        EXPECT_EQ(Bad, C.Bad) << C.What;
    }
}

TEST(CcittDecode, MalformedDataNeverLeaveTheBuffers)
{
    // Good data cut short or damaged, and data that were never fax codes.
    const TPicture P = MakePicture(203, 16, 9);
    std::vector<std::vector<uint8_t>> Inputs = {{}, std::vector<uint8_t>(64, 0x00), std::vector<uint8_t>(64, 0xFF)};
    for (TFax Mode : {TFax::MH, TFax::G3_2D, TFax::G4}) {
        const std::vector<uint8_t> Good = Encode(P, Mode, 1);
        for (size_t Cut : {size_t(1), Good.size() / 3, Good.size() / 2, Good.size() - 1})
            Inputs.emplace_back(Good.begin(), Good.begin() + std::ptrdiff_t(Cut));
        std::vector<uint8_t> Damaged = Good;
        for (size_t i = 7; i < Damaged.size(); i += 13)
            Damaged[i] ^= uint8_t(0x5A + i);
        Inputs.push_back(Damaged);
    }
    std::mt19937 Rng(3);
    for (int k = 0; k < 40; ++k) {
        std::vector<uint8_t> Noise(1 + Rng() % 300);
        for (uint8_t& B : Noise)
            B = uint8_t(Rng() % 4 == 0 ? 0 : Rng());  // zeros make fill bits and ends of line
        Inputs.push_back(Noise);
    }
    for (const std::vector<uint8_t>& Data : Inputs)
        for (TFax Mode : {TFax::MH, TFax::G3_1D, TFax::G3_2D, TFax::G4})
            for (int32_t FillOrder : {1, 2})
                for (int32_t Width : {1, 203, 3000})
                    Decode(Data, Mode, Width, 16, FillOrder);  // checks inside; ASan guards the buffers
}

// ---- libtiff --------------------------------------------------------------------

namespace {

class CcittLibtiff : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("tiffcp");
    }

    // Pictures with short and long rows, widths on and off byte boundaries.
    static std::vector<TPicture> Pictures()
    {
        return {MakePicture(1728, 40, 1), MakePicture(37, 30, 2), MakePicture(2600, 25, 3), MakePicture(5300, 12, 4)};
    }

    // libtiff 4.5 keeps room for ceil(Width / 32) * 32 runs per modified
    // Huffman row: one short of a row that starts black and changes at every
    // pixel when the width is a multiple of 32 (a white run of 0, then Width
    // runs). Such rows are valid (our round trips cover them); for libtiff
    // their first pixel is made white.
    static TPicture WithinLibtiffRunLimit(TPicture P)
    {
        for (int32_t Y = 0; Y < P.Height; ++Y) {
            int32_t Changes = P.Black(0, Y) ? 1 : 0;
            for (int32_t X = 1; X < P.Width; ++X)
                Changes += P.Black(X, Y) != P.Black(X - 1, Y);
            if (Changes + 1 > (P.Width + 31) / 32 * 32)
                P.Row(Y)[0] &= 0x7F;
        }
        return P;
    }

    ScratchDir FDir;
};

}  // namespace

TEST_F(CcittLibtiff, WeDecodeWhatLibtiffEncodes)
{
    for (const TPicture& P : Pictures()) {
        TTiffImage Plain;
        Plain.Width = uint32_t(P.Width);
        Plain.Height = uint32_t(P.Height);
        Plain.Strip = P.Bits;
        WriteFileBytes(FDir / "plain.tif", BuildTiff(Plain));
        for (const char* Coding : {"g3", "g3:2d", "g3:1d:fill", "g3:2d:fill", "g4"})
            for (const char* Order : {"msb2lsb", "lsb2msb"}) {
                const std::string What = std::string(Coding) + " " + Order + ", width " + std::to_string(P.Width);
                const std::string Command = std::string("tiffcp -c ") + Coding + " -f " + Order + " -r " +
                                            std::to_string(P.Height) + " " + FDir / "plain.tif" + " " +
                                            FDir / "fax.tif";
                ASSERT_TRUE(RunQuiet(Command)) << Command;
                TParsedTiff Fax;
                ASSERT_TRUE(ParseTiff(ReadFileBytes(FDir / "fax.tif"), Fax)) << What;
                const uint32_t Compression = Fax.Tag(259);
                const TFax Mode = Compression == 4 ? TFax::G4 : (Fax.Tag(292) & 1) ? TFax::G3_2D : TFax::G3_1D;
                ASSERT_TRUE(Compression == 3 || Compression == 4) << What;
                const int32_t FillOrder = int32_t(Fax.Tag(266, 1));
                EXPECT_EQ(Decode(Fax.Strips, Mode, P.Width, P.Height, FillOrder), Expected(P)) << What;
                // Group 4 leaves a coder no choice: our coding is libtiff's, bit for bit.
                if (Mode == TFax::G4) {
                    EXPECT_EQ(Encode(P, Mode, FillOrder), Fax.Strips) << What;
                }
            }
    }
}

TEST_F(CcittLibtiff, LibtiffDecodesWhatWeEncode)
{
    // (Group 3 1D rows carry no end of line, which libtiff's Group 3 reader
    // requires; the PDF readers judge those below.)
    for (const TPicture& P : Pictures())
        for (TFax Mode : {TFax::MH, TFax::G3_2D, TFax::G4})
            for (int32_t FillOrder : {1, 2}) {
                const std::string What =
                    std::string(Name(Mode)) + ", fill order " + std::to_string(FillOrder) + ", width " +
                    std::to_string(P.Width);
                TTiffImage Fax;
                Fax.Width = uint32_t(P.Width);
                Fax.Height = uint32_t(P.Height);
                Fax.FillOrder = uint16_t(FillOrder);
                Fax.Compression = Mode == TFax::MH ? 2 : Mode == TFax::G3_2D ? 3 : 4;
                if (Mode == TFax::G3_2D)
                    Fax.T4Options = 1;
                if (Mode == TFax::G4)
                    Fax.T6Options = 0;
                Fax.Strip = Encode(Mode == TFax::MH ? WithinLibtiffRunLimit(P) : P, Mode, FillOrder);
                WriteFileBytes(FDir / "ours.tif", BuildTiff(Fax));
                const std::string Command = "tiffcp -c none -f msb2lsb " + FDir / "ours.tif" + " " + FDir / "plain.tif";
                ASSERT_TRUE(RunQuiet(Command)) << What;
                TParsedTiff Plain;
                ASSERT_TRUE(ParseTiff(ReadFileBytes(FDir / "plain.tif"), Plain)) << What;
                ASSERT_EQ(Plain.Tag(259), 1u) << What;
                std::vector<uint8_t> Rows = Plain.Strips;
                ClearTails(Rows, P.Width, P.RowBytes);
                EXPECT_EQ(Rows, (Mode == TFax::MH ? WithinLibtiffRunLimit(P) : P).Bits) << What;
            }
}

// ---- PDF readers ------------------------------------------------------------------

namespace {

// A one-page PDF whose page is the picture at one point per pixel, coded by
// us as a CCITTFaxDecode image with the decode parameters the PDF writer
// uses.
std::vector<uint8_t> FaxPdf(const TPicture& P, const std::vector<uint8_t>& Coded, int K)
{
    const std::string W = std::to_string(P.Width), H = std::to_string(P.Height);
    const std::string Content = "q " + W + " 0 0 " + H + " 0 0 cm /Im1 Do Q\n";
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + W + " " + H +
            "] /Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /XObject /Subtype /Image /Width " + W + " /Height " + H +
            " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K " +
            std::to_string(K) + " /BlackIs1 true /Columns " + W + " /Rows " + H +
            " /EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false >> /Length " +
            std::to_string(Coded.size()) + " >>\nstream\n" + std::string(Coded.begin(), Coded.end()) +
            "\nendstream",
        "<< /Length " + std::to_string(Content.size()) + " >>\nstream\n" + Content + "endstream"};
    std::string Pdf = "%PDF-1.4\n";
    std::vector<size_t> Offsets;
    for (size_t i = 0; i < Objects.size(); ++i) {
        Offsets.push_back(Pdf.size());
        Pdf += std::to_string(i + 1) + " 0 obj\n" + Objects[i] + "\nendobj\n";
    }
    const size_t Xref = Pdf.size();
    Pdf += "xref\n0 " + std::to_string(Objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t Offset : Offsets) {
        const std::string Digits = std::to_string(Offset);
        Pdf += std::string(10 - Digits.size(), '0') + Digits + " 00000 n \n";
    }
    Pdf += "trailer\n<< /Size " + std::to_string(Objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(Xref) + "\n%%EOF\n";
    return std::vector<uint8_t>(Pdf.begin(), Pdf.end());
}

// The grey pixels of a binary PGM (P5, 8 bits), row by row; empty when the
// file is not one of Width x Height.
std::vector<uint8_t> ReadPgm(const std::string& Name, int32_t Width, int32_t Height)
{
    const std::vector<uint8_t> F = ReadFileBytes(Name);
    // Header: "P5", width, height, maximum, each after blanks and comments.
    size_t At = 0;
    auto NextField = [&]() {
        for (;;) {
            while (At < F.size() && std::isspace(F[At]))
                ++At;
            if (At < F.size() && F[At] == '#')
                while (At < F.size() && F[At] != '\n')
                    ++At;
            else
                break;
        }
        std::string Field;
        while (At < F.size() && !std::isspace(F[At]))
            Field += char(F[At++]);
        return Field;
    };
    const std::string Magic = NextField(), W = NextField(), H = NextField(), Max = NextField();
    ++At;  // the one blank before the pixels
    const size_t Pixels = size_t(Width) * size_t(Height);
    if (Magic != "P5" || W != std::to_string(Width) || H != std::to_string(Height) || Max != "255" ||
        F.size() < At + Pixels)
        return {};
    return std::vector<uint8_t>(F.begin() + std::ptrdiff_t(At), F.begin() + std::ptrdiff_t(At + Pixels));
}

}  // namespace

TEST(CcittPdfReaders, RenderOurRowsPixelForPixel)
{
    struct TReader {
        const char* Tool;
        std::string Command;  // %in and %out
    };
    const std::vector<TReader> Readers = {
        {"pdftoppm", "pdftoppm -r 288 -gray -singlefile %in %out"},  // writes %out.pgm
        {"gs", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r288 -sOutputFile=%out.pgm %in"},
        {"mutool", "mutool draw -q -r 288 -c gray -F pnm -o %out.pgm %in"},
    };
    const int32_t Scale = 4;  // 288 dpi on a page of 72 points per pixel
    ScratchDir Dir;
    const std::vector<TPicture> Pictures = {MakePicture(301, 44, 11), MakePicture(2600, 22, 12)};
    REQUIRE_PEER_TOOL("pdftoppm", "gs", "mutool");
    for (const TReader& R : Readers) {
        for (const TPicture& P : Pictures)
            for (auto [Mode, K] : {std::pair{TFax::G3_1D, 0}, std::pair{TFax::G3_2D, 1}, std::pair{TFax::G4, -1}}) {
                const std::string What =
                    std::string(R.Tool) + ", " + Name(Mode) + ", width " + std::to_string(P.Width);
                WriteFileBytes(Dir / "fax.pdf", FaxPdf(P, Encode(P, Mode, 1), K));
                std::string Command = R.Command;
                Command.replace(Command.find("%in"), 3, Dir / "fax.pdf");
                Command.replace(Command.find("%out"), 4, Dir / "page");
                std::remove((Dir / "page.pgm").c_str());
                ASSERT_TRUE(RunQuiet(Command)) << What;
                const std::vector<uint8_t> Grey = ReadPgm(Dir / "page.pgm", Scale * P.Width, Scale * P.Height);
                ASSERT_FALSE(Grey.empty()) << What;
                // Each picture pixel is a Scale x Scale block; its centre
                // shows it whatever the reader does at block edges.
                // BlackIs1 true: coded black runs become 1 samples, which
                // DeviceGray shows as white.
                int64_t Wrong = 0;
                for (int32_t Y = 0; Y < P.Height; ++Y)
                    for (int32_t X = 0; X < P.Width; ++X) {
                        const size_t Line = size_t(Scale * Y + Scale / 2) * size_t(Scale * P.Width);
                        const size_t At = Line + size_t(Scale * X + Scale / 2);
                        Wrong += (Grey[At] < 128) == P.Black(X, Y);
                    }
                EXPECT_EQ(Wrong, 0) << What;
            }
    }
}
