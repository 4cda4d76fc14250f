// Scan data that the library decodes to the end, with a warning that they
// are corrupt rather than a fatal error: a byte flipped in the middle of a
// scan. The read is marked damaged, whichever of its warnings the library
// gives: often only, at the finish, that bytes were left over before the
// next marker (the decoder took the flipped data for codes that end the
// scan's blocks early), or for arithmetic coding, which stops at any
// marker without a word, a fatal error at the finish over a marker that
// bad data made. Bytes between the header's segments leave every scan
// whole, and the read good.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "tests/codecs/jpeg/jpeg_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace jpegtest;

namespace {

constexpr int32_t Side = 256;

struct Coding {
    const char* Name;
    bool Arithmetic;
    bool Progressive;
    int RestartRows;
};

// What djpeg says of File on its standard error.
std::string DjpegWarnings(const std::string& File)
{
    return peer::RunCapture("djpeg '" + File + "' 2>&1 >/dev/null");
}

// Whether every line of djpeg's warnings is about bytes left over.
bool OnlyLeftOverBytes(const std::string& Warnings)
{
    std::istringstream Lines(Warnings);
    std::string Line;
    int Count = 0;
    while (std::getline(Lines, Line)) {
        if (Line.find("extraneous bytes before marker") == std::string::npos)
            return false;
        ++Count;
    }
    return Count > 0;
}

bool SamePixels(TIEBitmap& A, TIEBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return false;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y) {
        const Bytes Row(A.GetScanline(Y), A.GetScanline(Y) + size_t(A.GetWidth()) * 3);
        if (std::memcmp(Row.data(), B.GetScanline(Y), Row.size()) != 0)
            return false;
    }
    return true;
}

}  // namespace

// Each flip djpeg finds corrupt data in marks the read damaged; the flips
// are bits of bytes spread over the middle of the data. Among them are
// flips whose only warning is the left-over bytes, whose reads keep every
// row (a code no encoder writes ends the rows where it stands, as before).
TEST(JpegCorruptData, AFlippedByteTheLibraryWarnsOfMarksTheReadDamaged)
{
    REQUIRE_PEER_TOOL("djpeg");
    ScratchDir Dir;
    const Coding Codings[] = {
        {"arithmetic", true, false, 0},          {"arithmetic progressive", true, true, 0},
        {"arithmetic, restarts", true, false, 1}, {"Huffman", false, false, 0},
        {"Huffman progressive", false, true, 0},  {"Huffman, restarts", false, false, 1},
    };
    const Bytes Samples = TexturedSamples(Side, Side, 11);
    for (const Coding& C : Codings) {
        SCOPED_TRACE(C.Name);
        const Bytes Whole = JpegFromRows(
            Side, Side, 3, JCS_YCbCr, false,
            [&](int32_t Y) { return Samples.data() + size_t(Y) * Side * 3; }, C.Arithmetic, C.Progressive, {},
            C.RestartRows, 90);
        ASSERT_TRUE(WriteFileBytes(Dir / "whole.jpg", Whole));
        ASSERT_EQ(DjpegWarnings(Dir / "whole.jpg"), "");
        const auto Scans = ScanData(Whole);
        const size_t Middle = (Scans.front().first + Scans.back().second) / 2;
        int Warned = 0, OnlyLeftOver = 0;
        for (int i = 0; i < 24; ++i) {
            Bytes Flipped = Whole;
            const size_t At = Middle + size_t(i) * 37 - 12 * 37;
            if (Flipped[At] == 0xFF || Flipped[At - 1] == 0xFF)
                continue;  // no marker made or unmade
            Flipped[At] = uint8_t(Flipped[At] ^ (1 << (i % 8)));
            if (Flipped[At] == 0xFF)
                continue;
            ASSERT_TRUE(WriteFileBytes(Dir / "flipped.jpg", Flipped));
            const std::string Warnings = DjpegWarnings(Dir / "flipped.jpg");
            if (Warnings.find("Corrupt JPEG data") == std::string::npos)
                continue;  // a flip the coding cannot tell
            ++Warned;
            const bool LeftOver = OnlyLeftOverBytes(Warnings);
            OnlyLeftOver += LeftOver ? 1 : 0;
            SCOPED_TRACE(testing::Message() << "byte " << At << ", djpeg: " << Warnings);
            const Decoded D = Decode(Flipped);
            EXPECT_TRUE(D.Aborting);
            EXPECT_GE(D.Params->JpegWarningTotal, 1);
            EXPECT_GT(D.Rows, 0);
            if (LeftOver) {
                EXPECT_EQ(D.Rows, Side);
            }
        }
        EXPECT_GE(Warned, 4);
        EXPECT_GE(OnlyLeftOver, 1);
    }
}

// Bytes between two of the header's segments: the library warns of them
// too, but every scan is whole.
TEST(JpegCorruptData, BytesBetweenHeaderSegmentsLeaveTheReadGood)
{
    for (bool Arithmetic : {false, true}) {
        SCOPED_TRACE(Arithmetic ? "arithmetic" : "Huffman");
        const Bytes Whole = RawJpeg(64, 64, 3, JCS_YCbCr, false, TexturedSamples(64, 64, 2), Arithmetic);
        const Decoded Reference = Decode(Whole);
        const size_t Sof = FindSegment(HeaderSegments(Whole), 0xC0 + (Arithmetic ? 9 : 0))->Offset;
        Bytes Padded(Whole.begin(), Whole.begin() + long(Sof));
        Padded.insert(Padded.end(), {0x12, 0x34, 0x56});
        Padded.insert(Padded.end(), Whole.begin() + long(Sof), Whole.end());
        const Decoded D = Decode(Padded);
        EXPECT_FALSE(D.Aborting);
        EXPECT_EQ(D.Rows, 64);
        EXPECT_EQ(D.Params->JpegWarningTotal, 1);
        EXPECT_TRUE(SamePixels(*D.Bitmap, *Reference.Bitmap));
    }
}

// Bad data that make a marker in the middle of an arithmetic scan: the
// decoder stops there without a warning and makes the rows below from
// nothing, and the library refuses the marker only when the read is
// finished, as djpeg does. The read is marked damaged, its rows kept.
TEST(JpegCorruptData, AMarkerBadDataMakeInAnArithmeticScanMarksTheReadDamaged)
{
    REQUIRE_PEER_TOOL("djpeg");
    ScratchDir Dir;
    const Bytes Whole = RawJpeg(64, 64, 3, JCS_YCbCr, false, TexturedSamples(64, 64, 5), true);
    ASSERT_TRUE(WriteFileBytes(Dir / "whole.jpg", Whole));
    ASSERT_EQ(DjpegWarnings(Dir / "whole.jpg"), "");
    ASSERT_FALSE(Decode(Whole).Aborting);
    const auto Scans = ScanData(Whole);
    ASSERT_EQ(Scans.size(), 1u);
    size_t Middle = (Scans[0].first + Scans[0].second) / 2;
    while (Whole[Middle - 1] == 0xFF)
        ++Middle;
    const struct {
        const char* Name;
        uint8_t Marker;
    } Markers[] = {{"a marker no JPEG has", 0xB4}, {"a second frame header", 0xC1}, {"a marker of JPEG 2000", 0x93}};
    for (const auto& M : Markers) {
        SCOPED_TRACE(M.Name);
        Bytes Damaged(Whole.begin(), Whole.begin() + long(Middle));
        Damaged.insert(Damaged.end(), {0xFF, M.Marker});
        Damaged.insert(Damaged.end(), Whole.begin() + long(Middle), Whole.end());
        ASSERT_TRUE(WriteFileBytes(Dir / "damaged.jpg", Damaged));
        EXPECT_NE(DjpegWarnings(Dir / "damaged.jpg"), "");
        const Decoded D = Decode(Damaged);
        EXPECT_TRUE(D.Aborting);
        EXPECT_EQ(D.Rows, 64);
    }
}

// A progressive scan whose successive-approximation bits no longer follow
// the scans before it (its header's byte damaged): the library decodes it
// all the same into coefficients no encoder meant, warning that the
// progression is inconsistent, as djpeg tells. The read is marked damaged.
TEST(JpegCorruptData, AnInconsistentProgressionMarksTheReadDamaged)
{
    REQUIRE_PEER_TOOL("djpeg");
    ScratchDir Dir;
    for (bool Arithmetic : {false, true}) {
        SCOPED_TRACE(Arithmetic ? "arithmetic" : "Huffman");
        const Bytes Samples = TexturedSamples(64, 64, 3);
        const Bytes Whole = JpegFromRows(
            64, 64, 3, JCS_YCbCr, false, [&](int32_t Y) { return Samples.data() + size_t(Y) * 64 * 3; }, Arithmetic,
            true, {}, 0, 90);
        ASSERT_FALSE(Decode(Whole).Aborting);
        const auto Scans = ScanData(Whole);
        ASSERT_GT(Scans.size(), 2u);
        int Inconsistent = 0;
        // Each scan's successive-approximation byte (the last of its
        // header) set to refine a bit below one that was never given.
        for (size_t K = 1; K < Scans.size(); ++K) {
            Bytes Damaged = Whole;
            uint8_t& Approximation = Damaged[Scans[K].first - 1];
            Approximation = uint8_t(((Approximation & 0x0F) + 2) << 4 | ((Approximation & 0x0F) + 1));
            ASSERT_TRUE(WriteFileBytes(Dir / "damaged.jpg", Damaged));
            if (DjpegWarnings(Dir / "damaged.jpg").find("Inconsistent progression") == std::string::npos)
                continue;
            SCOPED_TRACE(testing::Message() << "scan " << K);
            ++Inconsistent;
            EXPECT_TRUE(Decode(Damaged).Aborting);
        }
        EXPECT_GE(Inconsistent, 1);
    }
}
