// Pictures whose data end before the picture does: cut files of both codings
// (Huffman and arithmetic), sequential and multi-scan, and small files whose
// frame header claims a huge picture. The read sets the abort flag, keeps
// the rows the data reached (and no made-up rows below them), and costs no
// more than the data can pay for.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/codecs/jpeg/jpeg_test_support.h"

using namespace jpegtest;

namespace {

constexpr int32_t Side = 128;

// A 4:2:0 YCbCr file (iMCU rows of 16 pixel rows, upsampled with context).
Bytes TexturedJpeg(int32_t W, int32_t H, bool Arithmetic, bool Progressive,
                   const std::vector<jpeg_scan_info>& Script = {})
{
    return RawJpeg(W, H, 3, JCS_YCbCr, false, TexturedSamples(W, H, 7), Arithmetic, Progressive, Script);
}

Bytes Cut(const Bytes& Data, size_t Size)
{
    return Bytes(Data.begin(), Data.begin() + long(std::min(Size, Data.size())));
}

bool RowsEqual(TIEBitmap& A, TIEBitmap& B, int32_t Row)
{
    const std::vector<uint8_t> First(A.GetScanline(Row), A.GetScanline(Row) + A.GetWidth() * 3);
    return std::memcmp(First.data(), B.GetScanline(Row), First.size()) == 0;
}

bool RowIsZero(TIEBitmap& B, int32_t Row)
{
    const uint8_t* P = B.GetScanline(Row);
    return std::all_of(P, P + B.GetWidth() * 3, [](uint8_t V) { return V == 0; });
}

struct Coding {
    const char* Name;
    bool Arithmetic;
    bool Progressive;
};

// A scan of one component, coefficients Ss to Se, at full precision.
jpeg_scan_info ScanOf(int Component, int Ss, int Se)
{
    jpeg_scan_info S{};
    S.comps_in_scan = 1;
    S.component_index[0] = Component;
    S.Ss = Ss;
    S.Se = Se;
    return S;
}

constexpr Coding Codings[] = {
    {"Huffman baseline", false, false},
    {"arithmetic sequential", true, false},
    {"Huffman progressive", false, true},
    {"arithmetic progressive", true, true},
};

}  // namespace

TEST(JpegTruncation, WholeFilesLoadWithoutTheFlag)
{
    for (const Coding& C : Codings) {
        SCOPED_TRACE(C.Name);
        const Decoded D = Decode(TexturedJpeg(Side, Side, C.Arithmetic, C.Progressive));
        EXPECT_FALSE(D.Aborting);
        EXPECT_EQ(D.Rows, Side);
        EXPECT_EQ(D.Params->JpegWarningTotal, 0);
    }
    // A plain page codes to almost nothing in arithmetic coding: its data
    // end long before its blocks do, yet it is whole.
    for (bool Progressive : {false, true}) {
        SCOPED_TRACE(Progressive ? "plain progressive page" : "plain sequential page");
        const Bytes Page =
            RawJpeg(512, 512, 1, JCS_GRAYSCALE, false, Bytes(size_t(512) * 512, 255), true, Progressive);
        const Decoded D = Decode(Page);
        EXPECT_FALSE(D.Aborting);
        ASSERT_EQ(D.Rows, 512);
        EXPECT_EQ(D.Bitmap->GetScanline(511)[3 * 511], 255);
    }
    // So does the blank lower part of a page with a textured top: its
    // data meet the EOI at the end of the texture, and the rest is made
    // from zero data, as the encoder meant it to be.
    constexpr int32_t PageW = 1024, PageH = 2048, Textured = 128;
    Bytes Samples = TexturedSamples(PageW, PageH, 3);
    for (size_t i = size_t(PageW) * Textured * 3; i < Samples.size(); i += 3) {
        Samples[i] = 255;
        Samples[i + 1] = Samples[i + 2] = 128;
    }
    for (bool Progressive : {false, true}) {
        SCOPED_TRACE(Progressive ? "textured top, progressive" : "textured top, sequential");
        const Decoded D = Decode(RawJpeg(PageW, PageH, 3, JCS_YCbCr, false, Samples, true, Progressive));
        EXPECT_FALSE(D.Aborting);
        ASSERT_EQ(D.Rows, PageH);
        for (int32_t Y : {Textured + 16, PageH / 2, PageH - 1})
            EXPECT_GE(D.Bitmap->GetScanline(Y)[3 * (PageW - 1)], 250) << "row " << Y;
    }
}

// A cut single-scan picture keeps the rows of the iMCU rows its data
// reached: the same as the whole file's above the last of them (whose data
// are partly missing, and whose first chroma row the row above it blends
// with), and no row below it; without a byte of scan data, no row and an
// empty bitmap. A cut multi-scan picture keeps every row once its first scan
// (which holds every component) is whole, else none.
TEST(JpegTruncation, ACutPictureKeepsTheRowsItsDataReached)
{
    constexpr int32_t RowsPerImcuRow = 16;
    for (const Coding& C : Codings) {
        const Bytes Whole = TexturedJpeg(Side, Side, C.Arithmetic, C.Progressive);
        const Decoded Reference = Decode(Whole);
        ASSERT_EQ(Reference.Rows, Side);
        const auto Scans = ScanData(Whole);
        ASSERT_FALSE(Scans.empty());
        const auto [FirstStart, FirstEnd] = Scans.front();
        // Shares of the entropy-coded data, from the first scan's on.
        std::vector<size_t> Cuts = {FirstStart};  // not a byte of scan data
        for (double Share : {0.03, 0.3, 0.7})
            Cuts.push_back(FirstStart + size_t(double(Whole.size() - FirstStart) * Share));
        Cuts.push_back(Whole.size() - 3);  // the last byte of data goes too
        Cuts.push_back(Whole.size() - 2);  // the data are whole, the EOI is missing
        if (C.Progressive)
            Cuts.push_back((FirstStart + FirstEnd) / 2);
        for (size_t Size : Cuts) {
            SCOPED_TRACE(testing::Message() << C.Name << " cut at " << Size << " of " << Whole.size());
            ASSERT_GE(Size, FirstStart);
            const Decoded D = Decode(Cut(Whole, Size));
            EXPECT_TRUE(D.Aborting);
            EXPECT_GE(D.Params->JpegWarningTotal, 1);
            EXPECT_LE(D.Rows, Side);
            if (C.Progressive || Size == FirstStart) {
                EXPECT_EQ(D.Rows, Size < FirstEnd ? 0 : Side);
                EXPECT_EQ(D.Bitmap->GetHeight(), D.Rows);
                continue;
            }
            // The noise spreads the data evenly: the rows reached follow
            // from the share of the scan's data that is left.
            const double Share = double(Size - FirstStart) / double(FirstEnd - FirstStart);
            const int32_t Reached = int32_t(Share * Side);
            EXPECT_GE(D.Rows, std::min(Side, Reached - RowsPerImcuRow));
            EXPECT_LE(D.Rows, std::min(Side, Reached + 2 * RowsPerImcuRow));
            ASSERT_EQ(D.Bitmap->GetHeight(), Side);
            for (int32_t Y = 0; Y < D.Rows - RowsPerImcuRow - 1; ++Y)
                ASSERT_TRUE(RowsEqual(*D.Bitmap, *Reference.Bitmap, Y)) << "row " << Y;
            for (int32_t Y = D.Rows; Y < Side; ++Y)
                ASSERT_TRUE(RowIsZero(*D.Bitmap, Y)) << "row " << Y << " was written";
            if (Size == Whole.size() - 2) {
                EXPECT_EQ(D.Rows, Side);
            }
        }
    }
}

// A first scan need not hold every component. Until every component had one
// whole scan some colour channel of every row is missing, and the picture is
// refused; after that every row is delivered.
TEST(JpegTruncation, AMultiScanPictureNeedsAWholeScanOfEveryComponent)
{
    const std::vector<jpeg_scan_info> DcOneByOne = {ScanOf(0, 0, 0),  ScanOf(1, 0, 0),  ScanOf(2, 0, 0),
                                                    ScanOf(0, 1, 63), ScanOf(1, 1, 63), ScanOf(2, 1, 63)};
    const std::vector<jpeg_scan_info> SequentialOneByOne = {ScanOf(0, 0, 63), ScanOf(1, 0, 63), ScanOf(2, 0, 63)};
    struct Case {
        const char* Name;
        const std::vector<jpeg_scan_info>& Script;
        size_t CutScan;
        int32_t Rows;
    };
    const Case Cases[] = {
        {"progressive, in the luma's DC scan", DcOneByOne, 0, 0},
        {"progressive, in the second chroma's DC scan", DcOneByOne, 2, 0},
        {"progressive, in the luma's AC scan", DcOneByOne, 3, Side},
        {"progressive, in the last scan", DcOneByOne, 5, Side},
        {"non-interleaved sequential, in the second scan", SequentialOneByOne, 1, 0},
        {"non-interleaved sequential, in the last scan", SequentialOneByOne, 2, 0},
    };
    for (bool Arithmetic : {false, true})
        for (const Case& C : Cases) {
            SCOPED_TRACE(testing::Message() << C.Name << (Arithmetic ? ", arithmetic" : ", Huffman"));
            const Bytes Whole = TexturedJpeg(Side, Side, Arithmetic, false, C.Script);
            const auto Scans = ScanData(Whole);
            ASSERT_EQ(Scans.size(), C.Script.size());
            const Decoded D = Decode(Cut(Whole, (Scans[C.CutScan].first + Scans[C.CutScan].second) / 2));
            EXPECT_TRUE(D.Aborting);
            EXPECT_EQ(D.Rows, C.Rows);
            EXPECT_EQ(D.Bitmap->GetHeight(), C.Rows);
        }
}

// A Huffman scan that needs bits past a marker has lost its data there: an
// EOI written after a cut in the first scan of a large progressive picture
// leaves the rows below without a whole scan, and the picture is refused as
// a cut one is, whatever the library fills the rest with.
TEST(JpegTruncation, AHuffmanFirstScanCutAndClosedByAnEoiGivesNoRow)
{
    constexpr int32_t W = 8192, H = 8192;
    // Blocks of random greys: the DC scan holds most of the data.
    std::mt19937 Random(3);
    Bytes Row(W);
    const Bytes Whole = JpegFromRows(
        W, H, 1, JCS_GRAYSCALE, false,
        [&](int32_t Y) {
            if (Y % 8 == 0)
                for (int32_t X = 0; X < W; ++X)
                    Row[size_t(X)] = X % 8 == 0 ? uint8_t(Random()) : Row[size_t(X) - 1];
            return Row.data();
        },
        false, true);
    const auto [FirstStart, FirstEnd] = ScanData(Whole).front();
    // Cut with 40% of the rows left, far more than a page's worth.
    Bytes Closed = Cut(Whole, FirstStart + (FirstEnd - FirstStart) * 6 / 10);
    Closed.push_back(0xFF);
    Closed.push_back(0xD9);
    ASSERT_GE(int64_t(Closed.size()) * 8, int64_t(W / 8) * (H / 8))
        << "the file no longer passes the bit-per-block guard";
    const Decoded D = Decode(Closed);
    EXPECT_TRUE(D.Aborting);
    EXPECT_EQ(D.Rows, 0);
    EXPECT_TRUE(D.Bitmap->IsEmpty());
}

// A small file whose frame header claims a huge picture, its data cut short
// or whole up to its EOI. Once the data run out the read stops, so that a
// few kilobytes cannot cost gigabytes and minutes: few rows, a bitmap far
// beyond the file's data cut to them (one that is not keeps its size, the
// rows below as allocated), a multi-scan picture cut in its first scan
// refused outright, and so is one whose coefficients pass what the library
// may hold for so few bytes. Data that meet their EOI early may still yield
// rows from nothing (a blank page's tail codes to nothing in arithmetic
// coding), but a page's worth, not what the header claims: a textured
// picture does not go on as a plain one, in one scan or in many.
TEST(JpegTruncation, ASmallFileClaimingAHugePictureStopsWhereItsDataEnd)
{
    struct Case {
        const char* Name;
        bool Arithmetic;
        bool Progressive;
        uint16_t Claimed;
        bool InFile;  // the bitmap in a temporary file
        bool Whole = false;  // up to its EOI
        bool Refused = false;  // no row at all
    };
    // Only the Huffman claim is within what its data can describe.
    constexpr uint16_t HuffmanClaim = 4500;
    // A Huffman file must hold a bit per block of the claim to get this far.
    // The largest claims go to temporary files, whose untouched rows cost
    // nothing (in memory, the sanitizer would shadow every byte).
    const Case Cases[] = {
        {"arithmetic, 8000 x 8000", true, false, 8000, false},
        {"arithmetic, 30000 x 30000 in a temporary file", true, false, 30000, true},
        {"arithmetic, 65500 x 65500 in a temporary file", true, false, 65500, true},
        {"Huffman, 4500 x 4500", false, false, HuffmanClaim, false},
        {"arithmetic progressive, 8000 x 8000, cut in its first scan", true, true, 8000, false, false, true},
        {"arithmetic, 30000 x 30000, whole", true, false, 30000, true, true},
        {"arithmetic, 65500 x 65500, whole", true, false, 65500, true, true},
        {"arithmetic progressive, 8000 x 8000, whole", true, true, 8000, false, true},
        {"arithmetic progressive, 30000 x 30000, whole", true, true, 30000, true, true, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Without its EOI the data run out. With it, an arithmetic-coded
        // scan that meets a marker early is, by that coding's rule, completed
        // from zero data: the way a plain page codes to a few hundred bytes,
        // which no reader can tell from this case. So too for each scan of a
        // multi-scan picture that meets the next scan's header.
        const Bytes Small = TexturedJpeg(256, 256, C.Arithmetic, C.Progressive);
        const auto [FirstStart, FirstEnd] = ScanData(Small).front();
        const size_t Size = C.Whole ? Small.size() : C.Progressive ? (FirstStart + FirstEnd) / 2 : Small.size() - 2;
        const Bytes Huge = ClaimingSize(Cut(Small, Size), C.Claimed, C.Claimed);
        if (!C.Arithmetic) {
            const int64_t LumaBlocks = (C.Claimed + 7) / 8, ChromaBlocks = (C.Claimed + 15) / 16;
            ASSERT_GE(int64_t(Huge.size()) * 8, LumaBlocks * LumaBlocks + 2 * ChromaBlocks * ChromaBlocks)
                << "the file no longer passes the bit-per-block guard";
        }
        DecodeOptions O;
        if (C.InFile)
            O.MinFileSize = 0;
        Decoded D = Decode(Huge, O);
        EXPECT_TRUE(D.Aborting);
        if (C.Refused) {
            EXPECT_EQ(D.Rows, 0);
            EXPECT_TRUE(D.Bitmap->IsEmpty());
            continue;
        }
        EXPECT_GT(D.Rows, 0);
        // At most a page's worth of rows from nothing (16 Mpixel) below the
        // few iMCU rows (of 16) the data reached.
        ASSERT_LE(int64_t(D.Rows) * C.Claimed, (int64_t(16) << 20) + int64_t(4) * 16 * C.Claimed);
        EXPECT_EQ(D.Bitmap->GetWidth(), C.Claimed);
        EXPECT_EQ(D.Params->Height, D.Bitmap->GetHeight());
        if (C.Claimed != HuffmanClaim) {
            EXPECT_EQ(D.Bitmap->GetHeight(), D.Rows);
            continue;
        }
        ASSERT_EQ(D.Bitmap->GetHeight(), C.Claimed);
        D.Bitmap->AccessMode = ieaRead;  // looking must not write either
        for (int32_t Row : {D.Rows, D.Rows + 1000, C.Claimed / 2, C.Claimed - 1})
            EXPECT_TRUE(RowIsZero(*D.Bitmap, Row)) << "row " << Row << " was written";
    }
}

// Every scan costs the library a pass over all the blocks of its
// components, however few bytes it holds. A small file claiming a huge
// multi-scan picture, with far more scans than its data pay for (here its
// first scan written again and again, whose data end in the claim's first
// row, so that nearly every block is made from nothing), is refused after a
// few such passes instead of buying one per scan. The measure is the blocks
// the library takes in (JpegBlocksTakenIn), against the same claim with the
// ten scans of a usual progression (one row delivered, so that rows cost
// nothing): a refusal after a few passes takes in some four times as many
// (the first scans, of all three components, are the dearest), while
// buying all 490 would take in some ninety times them, so eight times them
// tells the two apart with room on both sides.
TEST(JpegTruncation, ASmallFileOfManyScansClaimingAHugePictureIsRefusedEarly)
{
    const Bytes Claim = ClaimingSize(TexturedJpeg(64, 64, true, true), 8000, 8000);
    const size_t FirstScan = HeaderSegments(Claim).back().Offset;
    const size_t FirstEnd = ScanData(Claim).front().second;
    ASSERT_EQ(Claim[FirstScan + 1], 0xDA);
    // 490 scans in all, within the limit on their number.
    Bytes Many(Claim.begin(), Claim.end() - 2);
    for (int i = 0; i < 480; ++i)
        Many.insert(Many.end(), Claim.begin() + long(FirstScan), Claim.begin() + long(FirstEnd));
    Many.push_back(0xFF);
    Many.push_back(0xD9);
    ASSERT_LT(Many.size(), size_t(64) << 10);

    DecodeOptions OneRow;
    OneRow.MaxRows = 1;
    int64_t Before = JpegBlocksTakenIn();
    const Decoded Usual = Decode(Claim, OneRow);
    const int64_t UsualBlocks = JpegBlocksTakenIn() - Before;
    ASSERT_EQ(Usual.Rows, 1);
    // Ten passes over the claim's million and a half blocks, or near it.
    ASSERT_GT(UsualBlocks, int64_t(5) << 20);
    Before = JpegBlocksTakenIn();
    const Decoded D = Decode(Many);
    const int64_t Blocks = JpegBlocksTakenIn() - Before;
    EXPECT_TRUE(D.Aborting);
    EXPECT_EQ(D.Rows, 0);
    EXPECT_TRUE(D.Bitmap->IsEmpty());
    EXPECT_LT(Blocks, 8 * UsualBlocks) << "the usual claim took in " << UsualBlocks << " blocks";
}

// The reader stops at the rows asked for; when their data are there it never
// learns that the file is cut.
TEST(JpegTruncation, MaxRowsWithinTheDataNeedNoMore)
{
    const Bytes Whole = TexturedJpeg(Side, Side, true, false);
    const Bytes Half = Cut(Whole, Whole.size() / 2);
    const Decoded Reference = Decode(Whole);
    DecodeOptions O;
    O.MaxRows = 20;
    const Decoded D = Decode(Half, O);
    EXPECT_FALSE(D.Aborting);
    ASSERT_EQ(D.Rows, 20);
    for (int32_t Y = 0; Y < 20; ++Y)
        EXPECT_TRUE(RowsEqual(*D.Bitmap, *Reference.Bitmap, Y)) << "row " << Y;

    O.MaxRows = Side;
    const Decoded Beyond = Decode(Half, O);
    EXPECT_TRUE(Beyond.Aborting);
    EXPECT_LT(Beyond.Rows, Side);
}

// The tables stream of a JPEG-compressed TIFF ends where its tables do; its
// end is no loss, even without an EOI marker.
TEST(JpegTruncation, ATablesStreamThatRunsDryIsNoLoss)
{
    const Bytes Full = TexturedJpeg(Side, Side, false, false);
    Bytes Tables = {0xFF, 0xD8}, Image = {0xFF, 0xD8};
    for (const Segment& S : HeaderSegments(Full)) {
        if (S.Code == 0xD8)
            continue;
        if (S.Code == 0xDA) {
            Image.insert(Image.end(), Full.begin() + long(S.Offset), Full.end());
            break;
        }
        Bytes& To = (S.Code == 0xDB || S.Code == 0xC4) ? Tables : Image;
        To.insert(To.end(), Full.begin() + long(S.Offset), Full.begin() + long(S.Offset + S.Length));
    }
    DecodeOptions O;
    O.Tables = &Tables;  // no EOI
    const Decoded D = Decode(Image, O);
    EXPECT_FALSE(D.Aborting);
    EXPECT_EQ(D.Rows, Side);
    EXPECT_EQ(D.Params->JpegWarningTotal, 0);

    const Decoded Short = Decode(Cut(Image, Image.size() / 2), O);
    EXPECT_TRUE(Short.Aborting);
    EXPECT_LT(Short.Rows, Side);
}
