// PackBits rows as the PSD codec reads and writes them: hand-made packets
// at the edges (the no-op header, runs and literals that pass the row or
// the data), and packing that reads back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/psd/psd_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PsdPackBits, UnpacksHandMadePacketsWithinTheRow)
{
    const struct {
        const char* Name;
        Bytes In;
        int64_t RowSize;
        Bytes Want;  // the row; bytes never painted stay 0xEE
        int64_t Painted;
    } Cases[] = {
        {"literal and run", {2, 1, 2, 3, 0xFE, 9}, 6, {1, 2, 3, 9, 9, 9}, 6},
        {"-128 is no packet", {0x80, 0x80, 1, 7, 8, 0x80}, 2, {7, 8}, 2},
        {"run past the row is cut there", {0x81, 5}, 4, {5, 5, 5, 5}, 4},
        {"literal past the row is cut there", {4, 1, 2, 3, 4, 5}, 3, {1, 2, 3}, 3},
        {"literal past the data keeps what came", {5, 1, 2}, 6, {1, 2, 0xEE, 0xEE, 0xEE, 0xEE}, 2},
        {"run without its byte", {2, 4, 5, 6, 0xFD}, 6, {4, 5, 6, 0xEE, 0xEE, 0xEE}, 3},
        {"data that end early", {0xFF, 3}, 5, {3, 3, 0xEE, 0xEE, 0xEE}, 2},
        {"empty data", {}, 3, {0xEE, 0xEE, 0xEE}, 0},
        {"packets after a full row are not read", {0xFE, 1, 0xFE, 2}, 3, {1, 1, 1}, 3},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // One guard byte after the row catches a write past it.
        Bytes Out(size_t(C.RowSize) + 1, 0xEE);
        EXPECT_EQ(PsdUnpackBits(C.In.data(), int64_t(C.In.size()), Out.data(), C.RowSize), C.Painted);
        EXPECT_EQ(Bytes(Out.begin(), Out.end() - 1), C.Want);
        EXPECT_EQ(Out.back(), 0xEE);
    }
}

TEST(PsdPackBits, PackedRowsUnpackToThemselvesAndStayBounded)
{
    std::vector<Bytes> Rows = {{}, {7}, {1, 1}, {1, 1, 1}, Bytes(128, 4), Bytes(129, 4), Bytes(300, 9)};
    Bytes Mixed;
    for (int i = 0; i < 700; ++i)
        Mixed.push_back(uint8_t(i % 11 < 5 ? 42 : i * 7));
    Rows.push_back(Mixed);
    Bytes Noise;
    for (int i = 0; i < 1000; ++i)
        Noise.push_back(uint8_t(i * 37 + i / 3));
    Rows.push_back(Noise);
    for (const Bytes& Row : Rows) {
        SCOPED_TRACE(Row.size());
        Bytes Packed;
        const int64_t Size = PsdPackBits(Row.data(), int64_t(Row.size()), Packed);
        EXPECT_EQ(Size, int64_t(Packed.size()));
        // Never worse than one header byte per 128 literal bytes.
        EXPECT_LE(Packed.size(), Row.size() + (Row.size() + 127) / 128);
        Bytes Back(Row.size());
        EXPECT_EQ(PsdUnpackBits(Packed.data(), Size, Back.data(), int64_t(Back.size())), int64_t(Row.size()));
        EXPECT_EQ(Back, Row);
    }
    // A long run packs into two-byte packets.
    Bytes Packed;
    PsdPackBits(Bytes(256, 3).data(), 256, Packed);
    EXPECT_EQ(Packed, (Bytes{0x81, 3, 0x81, 3}));
}

}  // namespace
