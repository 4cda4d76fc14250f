// Broken JPEG files made from good ones: truncated at several points, header
// fields out of range, lengths that lie. Each is read without a crash (the
// sanitizers watch) and ends as the format demands: a broken header sets the
// abort flag, a picture cut inside its scan sets it too and keeps the rows
// its data reached.

#include <gtest/gtest.h>

#include <random>

#include "tests/codecs/jpeg/jpeg_test_support.h"

using namespace jpegtest;

namespace {

Bytes GoodJpeg(bool Progressive)
{
    auto Picture = TestPicture(48, 40);
    TIOParamsVals Params(nullptr);
    Params.JpegProgressive = Progressive;
    return Encode(*Picture, Params);
}

size_t OffsetOf(const Bytes& J, uint8_t Code)
{
    const auto Segments = HeaderSegments(J);
    const Segment* S = FindSegment(Segments, Code);
    EXPECT_NE(S, nullptr) << int(Code);
    return S ? S->Offset : 0;
}

size_t ScanDataStart(const Bytes& J)
{
    const auto Segments = HeaderSegments(J);
    const Segment* S = FindSegment(Segments, 0xDA);
    return S ? S->Offset + S->Length : 0;
}

// Data with the big-endian 16-bit field at Offset replaced.
Bytes WithWord(Bytes Data, size_t Offset, uint16_t Value)
{
    Data[Offset] = uint8_t(Value >> 8);
    Data[Offset + 1] = uint8_t(Value);
    return Data;
}

Bytes WithByte(Bytes Data, size_t Offset, uint8_t Value)
{
    Data[Offset] = Value;
    return Data;
}

Bytes Cut(const Bytes& Data, size_t Size)
{
    return Bytes(Data.begin(), Data.begin() + long(std::min(Size, Data.size())));
}

Bytes WithEoi(Bytes Data)
{
    Data.push_back(0xFF);
    Data.push_back(0xD9);
    return Data;
}

// Rows a full read delivers.
constexpr int32_t SomeRows = -1;  // a part from the top: at least one, not all
constexpr int32_t AllRows = 40;

struct BrokenCase {
    std::string Name;
    Bytes Data;
    bool Aborts;
    bool HeaderAborts;  // a read of the headers only finds it too
    int32_t Rows;       // 0, SomeRows or AllRows
};

std::vector<BrokenCase> BrokenFiles()
{
    const Bytes Good = GoodJpeg(false), Progressive = GoodJpeg(true);
    const size_t ProgressiveSof = OffsetOf(Progressive, 0xC2);
    const size_t Sof = OffsetOf(Good, 0xC0), Dqt = OffsetOf(Good, 0xDB), Dht = OffsetOf(Good, 0xC4);
    const size_t App0 = OffsetOf(Good, 0xE0), Scan = ScanDataStart(Good);
    // SOF: FF C0, length (2), precision (1), height (2), width (2), count (1),
    // then id, sampling, table per component. Truncations inside the scan
    // set the flag and keep the rows their data reached (none without a byte
    // of scan data); a file whose data are whole but whose EOI is missing
    // keeps them all, and so does a Huffman scan cut and closed by an EOI
    // (decoded to the end from no data); a table found to be missing only
    // when decoding starts escapes a read of the headers alone.
    return {
        {"empty", Bytes(), true, true, 0},
        {"SOI only", Cut(Good, 2), true, true, 0},
        {"SOI and a marker byte", Cut(Good, 3), true, true, 0},
        {"inside the JFIF header", Cut(Good, App0 + 9), true, true, 0},
        {"inside a quantisation table", Cut(Good, Dqt + 30), true, true, 0},
        {"before the frame header", Cut(Good, Sof), true, true, 0},
        {"inside a Huffman table", Cut(Good, Dht + 12), true, true, 0},
        {"at the scan data", Cut(Good, Scan), true, false, 0},
        {"inside the scan", Cut(Good, Scan + (Good.size() - Scan) / 2), true, false, SomeRows},
        {"without EOI", Cut(Good, Good.size() - 2), true, false, AllRows},
        {"scan cut and closed by EOI", WithEoi(Cut(Good, Scan + (Good.size() - Scan) / 2)), true, false, AllRows},
        {"width 0", WithWord(Good, Sof + 7, 0), true, true, 0},
        {"height 0", WithWord(Good, Sof + 5, 0), true, true, 0},
        {"width above the library's limit", WithWord(Good, Sof + 7, 65535), true, true, 0},
        {"no components", WithByte(Good, Sof + 9, 0), true, true, 0},
        {"precision 12", WithByte(Good, Sof + 4, 12), true, true, 0},
        {"sampling factor 0", WithByte(Good, Sof + 11, 0x00), true, true, 0},
        {"sampling factor 5", WithByte(Good, Sof + 11, 0x55), true, true, 0},
        {"quantisation table 9", WithByte(Good, Sof + 12, 9), true, false, 0},
        // The library steps over it with a warning.
        {"segment length 0", WithWord(Good, App0 + 2, 0), false, false, AllRows},
        {"segment length past the end", WithWord(Good, App0 + 2, 0xFFF0), true, true, 0},
        {"Huffman counts above 256", WithByte(WithByte(Good, Dht + 5, 0xFF), Dht + 6, 0xFF), true, true, 0},
        // 61440 x 61440 pixels in a few hundred bytes: refused before the
        // bitmap (and for a progressive file the library's coefficient
        // buffers, gigabytes each) is allocated.
        {"a frame far larger than its data", WithWord(WithWord(Good, Sof + 5, 0xF000), Sof + 7, 0xF000), true, false,
         0},
        {"a progressive frame far larger than its data",
         WithWord(WithWord(Progressive, ProgressiveSof + 5, 0xF000), ProgressiveSof + 7, 0xF000), true, false, 0},
    };
}

}  // namespace

TEST(JpegMalformed, BrokenFilesAreReadSafely)
{
    for (const BrokenCase& C : BrokenFiles()) {
        SCOPED_TRACE(C.Name);
        for (bool ParamsOnly : {false, true}) {
            DecodeOptions O;
            O.ParamsOnly = ParamsOnly;
            Decoded D = Decode(C.Data, O);
            EXPECT_EQ(D.Aborting, ParamsOnly ? C.HeaderAborts : C.Aborts) << (ParamsOnly ? "params only" : "full");
            if (ParamsOnly)
                continue;
            // Rows from the top, the rest of the bitmap as allocated; or,
            // with no row, an empty bitmap.
            if (C.Rows == SomeRows) {
                EXPECT_GT(D.Rows, 0);
                EXPECT_LT(D.Rows, 40);
            } else {
                EXPECT_EQ(D.Rows, C.Rows);
            }
            EXPECT_EQ(D.Bitmap->GetHeight(), D.Rows > 0 ? 40 : 0);
        }
    }
}

// The guard against frames larger than their data must not refuse a real
// picture: arithmetic coding stores a plain page in far less than a bit per
// block.
TEST(JpegMalformed, APlainArithmeticCodedPageSmallerThanABitPerBlockLoads)
{
    const int32_t Side = 1024;
    const Bytes Samples(size_t(Side) * size_t(Side), 255);
    const Bytes J = RawJpeg(Side, Side, 1, JCS_GRAYSCALE, false, Samples, true);
    const int64_t Blocks = int64_t(Side / 8) * int64_t(Side / 8);
    ASSERT_LT(int64_t(J.size()) * 8, Blocks) << "the file no longer tests a picture under a bit per block";

    const Decoded D = Decode(J);
    EXPECT_FALSE(D.Aborting);
    ASSERT_EQ(D.Bitmap->GetHeight(), Side);
    ASSERT_EQ(D.Bitmap->GetWidth(), Side);
    const uint8_t* Last = static_cast<const uint8_t*>(D.Bitmap->GetScanline(Side - 1));
    EXPECT_EQ(Last[0], 255);
    EXPECT_EQ(Last[3 * (Side - 1) + 2], 255);
}

TEST(JpegMalformed, ProgressiveFilesCutInsideAScanCompleteButReportTheLoss)
{
    const Bytes Good = GoodJpeg(true);
    const auto Scans = ScanData(Good);
    ASSERT_GT(Scans.size(), 3u);
    for (size_t i = 0; i < Scans.size(); ++i) {
        const auto [Start, End] = Scans[i];
        for (size_t Size : {Start, Start + (End - Start) / 2}) {
            SCOPED_TRACE(testing::Message() << "scan " << i << " cut at " << Size);
            Decoded D = Decode(Cut(Good, Size));
            EXPECT_TRUE(D.Aborting);
            // Cut inside the first scan, which holds every component, the
            // picture has no row of real data; later, every row has.
            EXPECT_EQ(D.Rows, i == 0 ? 0 : 40);
            EXPECT_GE(D.Params->JpegWarningTotal, 1);
        }
    }
}

// Each scan of a progressive picture costs the library a pass over the whole
// picture, however few bytes it holds: ten-byte empty scans by the thousand
// would keep a read of a large picture busy for minutes. Encoders write a few
// dozen; a picture with more than 500 is refused.
TEST(JpegMalformed, APictureOfEndlessScansIsRefused)
{
    const Bytes Good = GoodJpeg(true);
    const uint8_t Luma = Good[OffsetOf(Good, 0xC2) + 10];
    // Refinement of the luma's AC coefficients again, with no data.
    const Bytes EmptyScan = MarkerSegment(0xDA, {1, Luma, 0x00, 1, 63, 0x10});
    const size_t GoodScans = ScanData(Good).size();
    for (size_t Extra : {size_t(100), size_t(600)}) {
        SCOPED_TRACE(testing::Message() << GoodScans + Extra << " scans");
        Bytes Data(Good.begin(), Good.end() - 2);
        for (size_t i = 0; i < Extra; ++i)
            Data.insert(Data.end(), EmptyScan.begin(), EmptyScan.end());
        Data.push_back(0xFF);
        Data.push_back(0xD9);
        Decoded D = Decode(Data);
        // Below the limit the picture is decoded; its empty refinement
        // scans lack the bits they promise, which the flag reports too.
        EXPECT_TRUE(D.Aborting);
        EXPECT_EQ(D.Rows, GoodScans + Extra > 500 ? 0 : 40);
    }
}

// Random damage to everything after the frame header (tables, scan headers,
// scan data): whatever the flag says, the read ends without a fault. The
// frame header itself is spared so that no damaged size asks for gigabytes.
TEST(JpegMalformed, RandomDamageNeverFaults)
{
    std::mt19937 Random(20240611);
    for (bool Progressive : {false, true}) {
        const Bytes Good = GoodJpeg(Progressive);
        const auto Segments = HeaderSegments(Good);
        size_t From = 0;
        for (const Segment& S : Segments)
            if (S.Code == 0xC0 || S.Code == 0xC2)
                From = S.Offset + S.Length;
        ASSERT_GT(From, 0u);
        for (int Round = 0; Round < 150; ++Round) {
            Bytes Data = Good;
            const int Changes = 1 + int(Random() % 8);
            for (int i = 0; i < Changes; ++i)
                Data[From + Random() % (Data.size() - From)] = uint8_t(Random());
            Decoded D = Decode(Data);
            EXPECT_LE(D.Rows, 40);
        }
    }
}

// A frame of a JPEG process the library does not decode (lossless,
// hierarchical; 12-bit samples) is a valid file of a kind not read: it is
// named as not supported, not as damaged. A precision no process has is
// damage.
TEST(JpegMalformed, ValidProcessesNotDecodedAreNotSupported)
{
    const Bytes Good = GoodJpeg(false);
    const size_t Sof = OffsetOf(Good, 0xC0);
    const auto Frame = [&](uint8_t Code, uint8_t Precision) {
        Bytes J = Good;
        J[Sof + 1] = Code;
        J[Sof + 4] = Precision;
        return J;
    };
    const struct {
        const char* Name;
        Bytes File;
        bool NotSupported;
    } Cases[] = {
        {"lossless", Frame(0xC3, 8), true},
        {"lossless, 16-bit", Frame(0xC3, 16), true},
        {"hierarchical", Frame(0xC5, 8), true},
        {"lossless, arithmetic", Frame(0xCB, 8), true},
        {"extended, 12-bit", Frame(0xC1, 12), true},
        {"progressive, 12-bit", Frame(0xC2, 12), true},
        {"extended, 9-bit", Frame(0xC1, 9), false},
        {"extended, 16-bit", Frame(0xC1, 16), false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (bool ParamsOnly : {false, true}) {
            DecodeOptions O;
            O.ParamsOnly = ParamsOnly;
            Decoded D = Decode(C.File, O);
            EXPECT_TRUE(D.Aborting);
            EXPECT_EQ(D.Params->PixelFormatUnsupported, C.NotSupported);
        }
    }
    Decoded D = Decode(Good);
    EXPECT_FALSE(D.Aborting);
    EXPECT_FALSE(D.Params->PixelFormatUnsupported);
}
