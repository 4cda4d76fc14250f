// The icon writer: the directory it writes last, each depth read back by our
// reader, the writer's edge cases, sizes above 256, and failing streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/util/numeric_routines.h"
#include "tests/codecs/ico/ico_test_support.h"
#include "tests/full_stream.h"

using namespace icotest;

namespace {

// A picture of few colours (so that 4 and 8 bits hold it exactly): bands.
TIEBitmap* Bands(TIEBitmap& B, int32_t W, int32_t H, int32_t Colours)
{
    B.Allocate(W, H, ie24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // The colour steps by one per column and by two per row. Blue falls by 13 with each
            // band, so the bands stay distinct, and none is black for the few colours used here:
            // with 9 the lowest blue is 255 - 8 x 13 = 151.
            const int32_t Band = (x + 2 * y) % Colours;
            B.SetPixelRGB(x, y, uint32_t((Band * 37 % 256) << 16 | (Band * 91 % 256) << 8 | (255 - Band * 13)));
        }
    return &B;
}

TIcoEntry EntryOf(const std::vector<uint8_t>& File, size_t I)
{
    return IcoParseEntry(File.data() + IcoHeaderSize + IcoEntrySize * I);
}

}  // namespace

TEST(IcoWriter, EightAndThirtyTwoBitsFromAPictureWithAlpha)
{
    TIEBitmap B;
    Bands(B, 16, 16, 5);
    B.SetAlpha(3, 4, 0);
    // 254 is as good as opaque to the eye, but at 8 bits any alpha below 255 must become
    // transparent.
    B.SetAlpha(5, 6, 254);
    bool Aborted = false;
    // Sizes and bit counts pair up by position: 16 x 16 at 8 bits, then the picture scaled to 32 x
    // 32 at 32 bits.
    const std::vector<uint8_t> File = Save(B, {TSize{16, 16}, TSize{32, 32}}, {8, 32}, &Aborted);
    ASSERT_FALSE(Aborted);
    const TIcoHeader H = IcoParseHeader(File.data());
    EXPECT_EQ(H.Reserved, 0);
    EXPECT_EQ(H.Type, 1);
    ASSERT_EQ(H.Count, 2);
    const TIcoEntry First = EntryOf(File, 0), Second = EntryOf(File, 1);
    EXPECT_EQ(First.Width, 16);
    // The 8-bit entry leaves Planes and BitCount at 0, so its depth stands only in the DIB header;
    // the 32-bit entry fills both in.
    EXPECT_EQ(First.ColorCount, 255);
    EXPECT_EQ(First.Planes, 0);
    EXPECT_EQ(First.BitCount, 0);
    EXPECT_EQ(Second.Width, 32);
    EXPECT_EQ(Second.ColorCount, 0);
    EXPECT_EQ(Second.Planes, 1);
    EXPECT_EQ(Second.BitCount, 32);
    EXPECT_EQ(First.Offset, uint32_t(IcoHeaderSize + 2 * IcoEntrySize));
    // The images follow each other without gaps, and the last one ends with the file.
    EXPECT_EQ(Second.Offset, First.Offset + First.Bytes);
    EXPECT_EQ(Second.Offset + Second.Bytes, File.size());

    // The 8-bit image: the transparent pixels are index 0 (black), and their
    // AND bits are set.
    const uint8_t* Dib = File.data() + First.Offset;
    // Byte 14 of the DIB header is the bit count and byte 8 the height, 32 for 16 rows because the
    // AND rows are counted too.
    EXPECT_EQ(BmpGet16(Dib + 14), 8);
    EXPECT_EQ(int32_t(BmpGet32(Dib + 8)), 32);
    const uint8_t* Table = Dib + 40;
    EXPECT_EQ((std::vector<uint8_t>(Table, Table + 4)), (std::vector<uint8_t>{0, 0, 0, 0}));
    const uint8_t* Xor = Table + 256 * 4;
    // Rows are stored bottom first, and 16 bytes need no padding: pixel (3, 4) is at (15 - 4) x 16
    // + 3 = 179.
    auto XorIndex = [&](int32_t X, int32_t Y) { return Xor[(15 - Y) * 16 + X]; };
    EXPECT_EQ(XorIndex(3, 4), 0);
    EXPECT_EQ(XorIndex(5, 6), 0);
    EXPECT_NE(XorIndex(0, 0), 0);
    const uint8_t* And = Xor + 16 * 16;
    // Row is the side of the square image, giving both the row length and the flip from bottom
    // first. For pixel (3, 4) it reads stored row 11, byte 0, shifted right by 4.
    auto AndBit = [&](const uint8_t* Rows, int32_t Row, int32_t X, int32_t Y) {
        return (Rows[(Row - 1 - Y) * IcoAndRowBytes(Row) + X / 8] >> (7 - X % 8)) & 1;
    };
    EXPECT_EQ(AndBit(And, 16, 3, 4), 1);
    EXPECT_EQ(AndBit(And, 16, 5, 6), 1);
    EXPECT_EQ(AndBit(And, 16, 0, 0), 0);

    // Read back: both images, with their transparency.
    for (int32_t Index : {0, 1}) {
        TLoadOptions O;
        O.Index = Index;
        auto L = Load(File, O);
        ASSERT_FALSE(L->Aborted) << Index;
        ASSERT_EQ(L->Bitmap.GetWidth(), Index == 0 ? 16 : 32);
        ASSERT_NE(L->Mask, nullptr);
        if (Index == 0) {
            TIEBitmap Expected;
            Expected.Assign(&B);
            // The 8-bit image keeps transparency as on or off only, so the expected alpha is cut
            // to 0 or 255, turning 254 into 0. The colours under transparent pixels were written
            // as black; RgbaDifferences does not compare them.
            EXPECT_EQ(RgbaDifferences(RgbaBytes(L->Bitmap, L->Mask.get()),
                                      [&] {
                                          auto R = RgbaBytes(Expected);
                                          for (size_t i = 3; i < R.size(); i += 4)
                                              R[i] = R[i] < 255 ? 0 : 255;
                                          return R;
                                      }()),
                      0u);
        }
    }
}

TEST(IcoWriter, EveryDepthReadsBackAsWritten)
{
    TIEBitmap B;
    // At 4 bits a row of 13 pixels takes 7 bytes filled up to 8, at 8 bits 13 up to 16, at 24 bits
    // 39 up to 40.
    Bands(B, 13, 7, 9);  // an odd width: every depth pads
    for (int32_t Depth : {4, 8, 24, 32}) {
        SCOPED_TRACE(Depth);
        bool Aborted = false;
        const std::vector<uint8_t> File = Save(B, {TSize{13, 7}}, {Depth}, &Aborted);
        ASSERT_FALSE(Aborted);
        auto L = Load(File);
        ASSERT_FALSE(L->Aborted);
        EXPECT_EQ(L->Params.BitsPerSample, Depth <= 8 ? Depth : 8);
        // Nine colours fit even the 16 entries of a 4-bit table, so every depth must give the
        // picture back exactly.
        EXPECT_EQ(RgbaBytes(L->Bitmap, L->Mask.get()), RgbaBytes(B));
    }
    // One bit from a 1-bit picture.
    TIEBitmap Bilevel(13, 7, ie1g);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x)
            if ((x * y) % 3 == 0)
                SetPackedBit(Bilevel.GetScanline(y), x, 1);
    bool Aborted = false;
    const std::vector<uint8_t> File = Save(Bilevel, {TSize{13, 7}}, {1}, &Aborted);
    ASSERT_FALSE(Aborted);
    EXPECT_EQ(EntryOf(File, 0).ColorCount, 2);
    auto L = Load(File);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie1g);
    EXPECT_EQ(RgbaBytes(L->Bitmap, L->Mask.get()), RgbaBytes(Bilevel));
}

TEST(IcoWriter, DepthFromTheParametersWhenTheBitCountIsZero)
{
    TIEBitmap B;
    Bands(B, 8, 8, 3);
    const struct {
        int32_t Samples, Bits, Depth;
    } Cases[] = {{1, 1, 1}, {1, 4, 4}, {4, 8, 32}, {3, 8, 24}, {1, 8, 8}, {2, 16, 8}};
    for (const auto& C : Cases) {
        TIOParamsVals P(nullptr);
        P.SamplesPerPixel = C.Samples;
        P.BitsPerSample = C.Bits;
        const std::vector<uint8_t> File = Save(B, {TSize{8, 8}}, {0}, nullptr, &P);
        // 22 bytes of directory and 40 of DIB header must be there before the depth is read from
        // inside that header.
        ASSERT_GT(File.size(), 22u + 40u);
        EXPECT_EQ(BmpGet16(File.data() + EntryOf(File, 0).Offset + 14), C.Depth) << C.Samples << " " << C.Bits;
    }
    // Any other bit count is 24.
    const std::vector<uint8_t> File = Save(B, {TSize{8, 8}}, {7});
    EXPECT_EQ(BmpGet16(File.data() + EntryOf(File, 0).Offset + 14), 24);
}

TEST(IcoWriter, SizesAboveTwoHundredFiftySixAreCapped)
{
    TIEBitmap B;
    Bands(B, 20, 10, 4);
    bool Aborted = false;
    // Each side is capped by itself, so 300 x 1000 becomes 256 x 256 and the proportions are not
    // kept.
    const std::vector<uint8_t> File = Save(B, {TSize{300, 1000}}, {24}, &Aborted);
    ASSERT_FALSE(Aborted);
    const TIcoEntry E = EntryOf(File, 0);
    // 256 does not fit into a byte, so the entry stores 0; the DIB header holds the real width and
    // the doubled height, 512.
    EXPECT_EQ(E.Width, 0);
    EXPECT_EQ(E.Height, 0);
    EXPECT_EQ(int32_t(BmpGet32(File.data() + E.Offset + 4)), 256);
    EXPECT_EQ(int32_t(BmpGet32(File.data() + E.Offset + 8)), 512);
    auto L = Load(File);
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Bitmap.GetWidth(), 256);
    EXPECT_EQ(L->Bitmap.GetHeight(), 256);
}

TEST(IcoWriter, NothingToWriteIsAFailure)
{
    TIEBitmap B;
    Bands(B, 4, 4, 2);
    bool Aborted = false;
    // An empty list of sizes must be reported as a failure, and so must a bitmap without pixels
    // below.
    Save(B, {}, {}, &Aborted);
    EXPECT_TRUE(Aborted);
    TIEBitmap Empty;
    Aborted = false;
    Save(Empty, {TSize{16, 16}}, {24}, &Aborted);
    EXPECT_TRUE(Aborted);
}

TEST(IcoWriter, ShortWritesAbortAndLeaveTheDirectoryUnwritten)
{
    TIEBitmap B;
    Bands(B, 16, 16, 6);
    const std::vector<uint8_t> Whole = Save(B, {TSize{16, 16}, TSize{32, 32}}, {8, 24});
    // The directory takes 6 + 2 x 16 = 38 bytes, so the first three limits fall inside it. 400
    // falls in the first image's colour table, and the last limit is one byte short of the whole
    // file.
    for (int64_t Limit : {int64_t(0), int64_t(5), int64_t(30), int64_t(400), int64_t(Whole.size() - 1)}) {
        SCOPED_TRACE(Limit);
        TFullStream S(Limit);
        TIOParamsVals P(nullptr);
        bool Aborted = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborted;
        IcoEncodeStream(&S, &B, P, Progress, {TSize{16, 16}, TSize{32, 32}}, {8, 24});
        EXPECT_TRUE(Aborted);
        // The directory, written last, never made it: no reader takes the
        // file for a finished icon.
        const auto* Data = static_cast<const uint8_t*>(S.Memory());
        std::vector<uint8_t> Got(Data, Data + S.GetSize());
        // The shortest limits end before the directory is complete; the entries can be checked
        // only when all 38 bytes arrived.
        if (Got.size() >= size_t(IcoHeaderSize + 2 * IcoEntrySize)) {
            EXPECT_TRUE(std::all_of(Got.begin() + IcoHeaderSize, Got.begin() + IcoHeaderSize + 2 * IcoEntrySize,
                                    [](uint8_t V) { return V == 0; }));
        }
        TMemoryStream Probe;
        if (!Got.empty())
            Probe.WriteBuffer(Got.data(), int64_t(Got.size()));
        Probe.SetPosition(0);
        EXPECT_FALSE(IcoIsFormat(&Probe));
    }
}

TEST(IcoWriter, AbortBeforeTheFirstImageStopsTheWrite)
{
    TIEBitmap B;
    Bands(B, 8, 8, 2);
    TMemoryStream S;
    TIOParamsVals P(nullptr);
    // The flag is set before the call, so the writer has to stop at its first check.
    bool Aborted = true;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborted;
    IcoEncodeStream(&S, &B, P, Progress, {TSize{8, 8}}, {24});
    // Only the 22 bytes reserved for the directory are there, and no image follows.
    EXPECT_EQ(S.GetSize(), int64_t(IcoHeaderSize + IcoEntrySize));
}

TEST(IcoWriter, ProgressByImage)
{
    TIEBitmap B;
    Bands(B, 8, 8, 2);
    TMemoryStream S;
    TIOParamsVals P(nullptr);
    bool Aborted = false;
    std::vector<int32_t> Percents;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborted;
    Progress.OnProgress = [&](TObject*, int32_t Percent) { Percents.push_back(Percent); };
    IcoEncodeStream(&S, &B, P, Progress, {TSize{8, 8}, TSize{16, 16}, TSize{4, 4}, TSize{2, 2}}, {24, 24, 24, 24});
    // Each value is the share of images already finished, so four images give steps of 25 from 0,
    // and 100 is not reported.
    EXPECT_EQ(Percents, (std::vector<int32_t>{0, 25, 50, 75}));
}
