// Broken icon and cursor files made from good ones: cut short at several
// points, sizes out of range, headers lying about their own size, counts
// larger than the data. Each is read without a crash (ASan watches the
// buffers), without a large allocation, and with the abort flag set; rows
// the data do not reach are zero.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/codecs/ico/ico_test_support.h"

using namespace icotest;

namespace {

struct TGoodFile {
    std::string Name;
    std::vector<uint8_t> Bytes;
    bool Cursor = false;
};

TDib Picture(int32_t W, int32_t H, uint16_t Bits)
{
    TDib D;
    D.Width = W;
    D.Height = H;
    D.Bits = Bits;
    if (Bits <= 8)
        for (int32_t i = 0; i < (1 << Bits); ++i)
            D.Table.push_back(TRGB{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3)});
    const int64_t Row = IcoXorRowBytes(W, Bits);
    for (int64_t i = 0; i < Row * H; ++i)
        D.Xor.push_back(uint8_t(i * 29 + 5));
    D.And.assign(size_t(IcoAndRowBytes(W) * H), 0x5A);
    return D;
}

std::vector<TGoodFile> GoodFiles()
{
    std::vector<TGoodFile> Files;
    for (uint16_t Bits : {1, 4, 8, 24, 32}) {
        Files.push_back({std::to_string(Bits) + "-bit icon", IconFile({DibImage(Picture(13, 9, Bits))})});
        Files.push_back({std::to_string(Bits) + "-bit cursor", IconFile({DibImage(Picture(13, 9, Bits))}, IcoTypeCursor),
                         true});
    }
    return Files;
}

std::unique_ptr<TLoaded> LoadGood(const TGoodFile& F, const std::vector<uint8_t>& Bytes)
{
    TLoadOptions O;
    O.Cursor = F.Cursor;
    return Load(Bytes, O);
}

// Nothing larger than the file could describe was allocated.
void ExpectSmall(TLoaded& L)
{
    EXPECT_LE(int64_t(L.Bitmap.GetWidth()) * L.Bitmap.GetHeight(), int64_t(256) * 256);
}

using TEdit = std::function<void(std::vector<uint8_t>&)>;

// Offsets in a one-image file: the entry at 6, the DIB header at 22.
constexpr size_t Entry = 6, Dib = 22;

TEdit Put32(size_t At, uint32_t V)
{
    return [=](std::vector<uint8_t>& B) { BmpPut32(&B[At], V); };
}
TEdit Put16(size_t At, uint16_t V)
{
    return [=](std::vector<uint8_t>& B) { BmpPut16(&B[At], V); };
}
TEdit Put8(size_t At, uint8_t V)
{
    return [=](std::vector<uint8_t>& B) { B[At] = V; };
}
TEdit Both(TEdit A, TEdit B)
{
    return [=](std::vector<uint8_t>& Bytes) {
        A(Bytes);
        B(Bytes);
    };
}

const struct {
    const char* Name;
    TEdit Edit;
} FieldEdits[] = {
    {"count past the directory", Put16(4, 0xFFFF)},
    {"offset past the end", Put32(Entry + 12, 0xFFFFFFF0u)},
    {"offset far past the images", Put32(Entry + 12, 0x7FFF)},
    {"offset at the very end", [](std::vector<uint8_t>& B) { BmpPut32(&B[Entry + 12], uint32_t(B.size())); }},
    {"header size 0", Put32(Dib, 0)},
    {"header size 39", Put32(Dib, 39)},
    {"header size 125", Put32(Dib, 125)},
    {"header size huge", Put32(Dib, 0xFFFFFFF0u)},
    {"header width huge, entry width 0", Both(Put8(Entry, 0), Put32(Dib + 4, 0x7FFFFFFF))},
    {"header width negative, entry width 0", Both(Put8(Entry, 0), Put32(Dib + 4, 0xFFFFFFF0u))},
    {"header height huge, entry height 0", Both(Put8(Entry + 1, 0), Put32(Dib + 8, 0xFFFFFFFFu))},
    {"header height 1, entry height 0", Both(Put8(Entry + 1, 0), Put32(Dib + 8, 1))},
    {"both sizes huge, entry sizes 0",
     Both(Both(Put8(Entry, 0), Put8(Entry + 1, 0)), Both(Put32(Dib + 4, 40000), Put32(Dib + 8, 80000)))},
    {"header width 0, entry width 0", Both(Put8(Entry, 0), Put32(Dib + 4, 0))},
    {"depth 0, entry depth 0, colour count 0",
     Both(Both(Put16(Dib + 14, 0), Put16(Entry + 6, 0)), Put8(Entry + 2, 0))},
    {"depth 0, entry depth 0, colour count 1",
     Both(Both(Put16(Dib + 14, 0), Put16(Entry + 6, 0)), Put8(Entry + 2, 1))},
    {"depth 16", Put16(Dib + 14, 16)},
    {"depth 7", Put16(Dib + 14, 7)},
    {"depth 65535", Put16(Dib + 14, 0xFFFF)},
    {"compression RLE8", Put32(Dib + 16, 1)},
    {"compression JPEG", Put32(Dib + 16, 4)},
};

}  // namespace

TEST(IcoMalformed, TruncatedFilesAbort)
{
    for (const TGoodFile& F : GoodFiles()) {
        {
            auto L = LoadGood(F, F.Bytes);
            ASSERT_FALSE(L->Aborted) << F.Name;
            ASSERT_EQ(L->Bitmap.GetWidth(), 13) << F.Name;
        }
        const size_t Size = F.Bytes.size();
        const TIcoEntry E = IcoParseEntry(F.Bytes.data() + Entry);
        const uint16_t Bits = BmpGet16(F.Bytes.data() + Dib + 14);
        const size_t Table = Bits <= 8 ? size_t(4) << Bits : 0;
        const size_t XorStart = E.Offset + 40 + Table;
        const size_t AndStart = XorStart + size_t(IcoXorRowBytes(13, Bits) * 9);
        const std::vector<size_t> Cuts{0,  1,  5,  6,  13, 21, 22, 30, 61, XorStart - 1, XorStart,
                                       XorStart + 17, AndStart - 1, AndStart, AndStart + 5, Size - 1};
        for (size_t Cut : Cuts) {
            SCOPED_TRACE(F.Name + " cut at " + std::to_string(Cut));
            // A 24- or 32-bit image whose AND rows are all missing is a file
            // some writers make; every other cut is short data.
            const bool AndMissingOnly = Bits >= 24 && Cut == AndStart;
            auto L = LoadGood(F, std::vector<uint8_t>(F.Bytes.begin(), F.Bytes.begin() + ptrdiff_t(Cut)));
            EXPECT_EQ(L->Aborted, !AndMissingOnly);
            ExpectSmall(*L);
        }
    }
}

TEST(IcoMalformed, RowsTheDataDoNotReachAreZero)
{
    // Eight bits, colour table entry 0 not black: a zero pixel is the
    // reader's, not the palette's.
    TDib D = Picture(8, 6, 8);
    D.Table[0] = TRGB{50, 60, 70};
    const std::vector<uint8_t> Good = IconFile({DibImage(D)});
    const size_t XorStart = 22 + 40 + 1024;
    // Two rows and a half of the six (the file's rows are bottom first).
    auto L = Load(std::vector<uint8_t>(Good.begin(), Good.begin() + ptrdiff_t(XorStart + 8 * 2 + 4)));
    EXPECT_TRUE(L->Aborted);
    ASSERT_EQ(L->Bitmap.GetWidth(), 8);
    ASSERT_EQ(L->Bitmap.GetHeight(), 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool Reached = y >= 4 || (y == 3 && x < 4);
            const TRGB C = L->Bitmap.GetPixelAsRGB(x, y);
            const TRGB Expected = Reached ? D.Table[D.Xor[size_t((5 - y) * 8 + x)]] : TRGB{0, 0, 0};
            EXPECT_EQ(C, Expected) << x << ", " << y;
        }
}

TEST(IcoMalformed, FieldsOutOfRangeAbort)
{
    for (const TGoodFile& F : GoodFiles()) {
        for (const auto& Edit : FieldEdits) {
            SCOPED_TRACE(F.Name + ": " + Edit.Name);
            std::vector<uint8_t> Bytes = F.Bytes;
            Edit.Edit(Bytes);
            auto L = LoadGood(F, Bytes);
            ExpectSmall(*L);
            // (A cursor takes its size from the entry alone, 256 for 0: its
            // data are then too short for the size.)
            EXPECT_TRUE(L->Aborted);
        }
    }
}

TEST(IcoMalformed, LargePictureWithoutItsDataIsNotAllocated)
{
    // 16000 x 16000 at 32 bits with a few hundred bytes of data.
    TDib D = Picture(13, 9, 32);
    std::vector<uint8_t> Bytes = IconFile({DibImage(D)});
    Bytes[Entry] = Bytes[Entry + 1] = 0;
    BmpPut32(&Bytes[Dib + 4], 16000);
    BmpPut32(&Bytes[Dib + 8], 32000);
    auto L = Load(Bytes);
    EXPECT_TRUE(L->Aborted);
    EXPECT_TRUE(L->Bitmap.IsEmpty());
    EXPECT_EQ(L->Mask, nullptr);
    // Its parameters can still be read: nothing is allocated for them.
    TLoadOptions O;
    O.ParamsOnly = true;
    O.IgnoreAlpha = true;
    auto P = Load(Bytes, O);
    EXPECT_FALSE(P->Aborted);
    EXPECT_EQ(P->Params.Width, 16000);
    EXPECT_EQ(P->Params.Height, 16000);
}

TEST(IcoMalformed, EveryByteFlippedReadsSafely)
{
    // Each byte of the directory and the DIB header set to 0xFF and to 0 in
    // turn: whatever the reader makes of it, it stays inside its buffers.
    const TGoodFile F{"8-bit", IconFile({DibImage(Picture(13, 9, 8))})};
    for (size_t At = 0; At < 22 + 40; ++At)
        for (uint8_t Value : {uint8_t(0), uint8_t(0xFF)}) {
            std::vector<uint8_t> Bytes = F.Bytes;
            Bytes[At] = Value;
            for (bool Cursor : {false, true}) {
                TLoadOptions O;
                O.Cursor = Cursor;
                auto L = Load(Bytes, O);
                ExpectSmall(*L);
            }
        }
}
