// A small PNG file can hold a true picture of many million pixels. Read
// into a bitmap kept in a temporary file, the reader holds no more than a
// few rows of its own, also when an interlaced picture's seven passes build
// each row a few pixels at a time.

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/exceptions.h"
#include "tests/codecs/common/measured_child.h"
#include "tests/codecs/png/png_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace pngtest;

namespace {

void PutChunk(Bytes& Out, const char* Type, const Bytes& Data)
{
    const size_t At = Out.size();
    Out.resize(At + 8);
    PutBe32(&Out[At], uint32_t(Data.size()));
    std::memcpy(&Out[At + 4], Type, 4);
    Out.insert(Out.end(), Data.begin(), Data.end());
    // The type and the data, as they lie in the file.
    const uint32_t Crc = uint32_t(crc32(0, &Out[At + 4], uInt(4 + Data.size())));
    Out.resize(Out.size() + 4);
    PutBe32(&Out[Out.size() - 4], Crc);
}

// Size bytes at Data through Z, what comes out appended to Out.
void Deflate(z_stream& Z, Bytes& Out, const uint8_t* Data, size_t Size, int Flush)
{
    uint8_t Block[1 << 16];
    Z.next_in = const_cast<uint8_t*>(Data);
    Z.avail_in = uInt(Size);
    do {
        Z.next_out = Block;
        Z.avail_out = sizeof Block;
        deflate(&Z, Flush);
        Out.insert(Out.end(), Block, Block + (sizeof Block - Z.avail_out));
    } while (Z.avail_out == 0 || Z.avail_in > 0);
}

// An 8-bit grey PNG of W x H whose grey at (X, Y) is Grey(X, Y), with
// Transparent (0..255) as its transparent level or none (-1); its image
// data deflated as its rows are made, so that the picture is never whole
// in memory.
template <class TGrey>
Bytes LargeGreyPng(uint32_t W, uint32_t H, bool Interlaced, int Transparent, TGrey&& Grey)
{
    Bytes Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes Ihdr(13, 0);
    PutBe32(&Ihdr[0], W);
    PutBe32(&Ihdr[4], H);
    Ihdr[8] = 8;
    Ihdr[9] = PNG_COLOR_TYPE_GRAY;
    Ihdr[12] = Interlaced ? 1 : 0;
    PutChunk(Out, "IHDR", Ihdr);
    if (Transparent >= 0)
        PutChunk(Out, "tRNS", Bytes{0, uint8_t(Transparent)});

    Bytes Idat;
    z_stream Z{};
    deflateInit2(&Z, 9, Z_DEFLATED, 15, 8, Z_RLE);
    const int Passes = Interlaced ? 7 : 1;
    for (int Pass = 0; Pass < Passes; ++Pass) {
        const uint32_t Cols = Interlaced ? PNG_PASS_COLS(W, Pass) : W;
        const uint32_t Rows = Interlaced ? PNG_PASS_ROWS(H, Pass) : H;
        if (Cols == 0)
            continue;
        Bytes Row(Cols + 1);
        for (uint32_t R = 0; R < Rows; ++R) {
            const uint32_t Y = Interlaced ? PNG_ROW_FROM_PASS_ROW(R, Pass) : R;
            Row[0] = 0;  // no filter
            for (uint32_t C = 0; C < Cols; ++C)
                Row[C + 1] = Grey(Interlaced ? PNG_COL_FROM_PASS_COL(C, Pass) : C, Y);
            Deflate(Z, Idat, Row.data(), Row.size(), Z_NO_FLUSH);
        }
    }
    Deflate(Z, Idat, nullptr, 0, Z_FINISH);
    deflateEnd(&Z);
    PutChunk(Out, "IDAT", Idat);
    PutChunk(Out, "IEND", Bytes());
    return Out;
}

// A 16-bit RGBA picture of one black row W pixels wide: the library's own
// row buffers take W x 8 bytes. Text after the image data makes the file as
// long as such a row needs, so that the reader does not refuse it first.
Bytes OneWideRowPng(uint32_t W)
{
    Bytes Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes Ihdr(13, 0);
    PutBe32(&Ihdr[0], W);
    PutBe32(&Ihdr[4], 1);
    Ihdr[8] = 16;
    Ihdr[9] = PNG_COLOR_TYPE_RGB_ALPHA;
    PutChunk(Out, "IHDR", Ihdr);
    Bytes Idat;
    z_stream Z{};
    deflateInit2(&Z, 9, Z_DEFLATED, 15, 8, Z_RLE);
    const Bytes Zeros(1 << 20, 0);
    for (uint64_t Left = uint64_t(W) * 8 + 1; Left > 0;) {
        const uint64_t Now = std::min<uint64_t>(Left, Zeros.size());
        Left -= Now;
        Deflate(Z, Idat, Zeros.data(), size_t(Now), Left > 0 ? Z_NO_FLUSH : Z_FINISH);
    }
    deflateEnd(&Z);
    PutChunk(Out, "IDAT", Idat);
    Bytes Text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    Text.resize(size_t(W) * 8 / 1000 + 4096, 'x');
    PutChunk(Out, "tEXt", Text);
    PutChunk(Out, "IEND", Bytes());
    return Out;
}

// Bands of greys, one of them the transparent level.
constexpr int TransparentGrey = 77;
uint8_t BandGrey(uint32_t X, uint32_t Y)
{
    if ((X / 500 + Y / 300) % 5 == 0)
        return TransparentGrey;
    return uint8_t(((X / 500) * 40 + (Y / 300) * 7) % 250 + 1);
}

}  // namespace

TEST(PngHugePicture, DISABLED_Reader)
{
    measured_child::Serve([](TStream& File, TIEBitmap& Bitmap) {
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        PngDecodeStream(&File, &Bitmap, Params, Progress, false);
        return Aborting;
    });
}

// 25 million pixels of grey: Adam7 with a transparent level (colour and
// alpha apart), whose passes would need 100 MB to build on where a
// temporary file's rows, read back, serve as well; and plain, its rows
// straight from the library into the file's.
TEST(PngHugePicture, IsReadIntoATemporaryFileWithinABoundOfMemory)
{
    constexpr uint32_t W = 5000, H = 5000;
    constexpr int64_t BoundKb = 40 * 1024;
    const std::vector<std::pair<int32_t, int32_t>> Points = {
        {0, 0},       {int32_t(W) - 1, 0}, {1234, 1},          {17, 5},
        {2500, 2999}, {4999, 3100},        {3333, 4444},       {0, int32_t(H) - 1},
        {int32_t(W) - 1, int32_t(H) - 1}};
    const struct {
        const char* Name;
        bool Interlaced;
        int Transparent;
    } Cases[] = {
        {"Adam7, transparent level", true, TransparentGrey},
        {"plain", false, -1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ScratchDir Scratch;
        const Bytes File = LargeGreyPng(W, H, Case.Interlaced, Case.Transparent, BandGrey);
        RecordProperty(std::string("file_bytes ") + Case.Name, std::to_string(File.size()));
        ASSERT_LT(File.size(), 1000000u);
        ASSERT_TRUE(peer::WriteFileBytes(Scratch / "huge.png", File));
        measured_child::TReport Report;
        ASSERT_TRUE(measured_child::Run("PngHugePicture.DISABLED_Reader", Scratch / "huge.png", Scratch.Path(),
                                        Points, Report));
        EXPECT_FALSE(Report.Aborting);
        ASSERT_EQ(Report.Width, int32_t(W));
        ASSERT_EQ(Report.Height, int32_t(H));
        RecordProperty(std::string("growth_kb ") + (Case.Name), std::to_string(Report.GrowthKb));
        EXPECT_LT(Report.GrowthKb, BoundKb);
        ASSERT_EQ(Report.Pixels.size(), Points.size());
        for (size_t i = 0; i < Points.size(); ++i) {
            const auto [X, Y] = Points[i];
            const int Grey = BandGrey(uint32_t(X), uint32_t(Y));
            const int Alpha = Case.Transparent >= 0 && Grey == Case.Transparent ? 0 : 255;
            const std::string G = std::to_string(Grey);
            EXPECT_EQ(Report.Pixels[i], G + " " + G + " " + G + " " + std::to_string(Alpha)) << X << "," << Y;
        }
    }
}

TEST(PngHugePicture, DISABLED_MemoryRunsOut)
{
    const char* File = std::getenv("QUIRE_PNG_FILE");
    const char* ReportFile = std::getenv("QUIRE_PNG_REPORT");
    ASSERT_TRUE(File && ReportFile);
    const Bytes Data = peer::ReadFileBytes(File);
#ifndef __SANITIZE_ADDRESS__
    // Without the sanitizer's allocator, the system refuses the memory.
    const rlim_t Limit = rlim_t(claim_probe::StatusKb("self", "VmData") + 48 * 1024) * 1024;
    const rlimit Cap = {Limit, Limit};
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &Cap), 0);
#endif
    TIEBitmap Bitmap;
    TIOParamsVals Params(nullptr);
    TIEMemStream In(Data.data(), int64_t(Data.size()));
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    std::exception_ptr Raised;
    try {
        PngDecodeStream(&In, &Bitmap, Params, Progress, false);
    } catch (...) {
        Raised = std::current_exception();
    }
    std::ofstream(ReportFile) << (Raised ? 1 : 0) << ' ' << (IsProgramFailure(Raised) ? 1 : 0) << ' '
                              << (Aborting ? 1 : 0) << '\n';
}

// A row of ten million pixels, which the library cannot have memory for
// (its allocations held to 48 MB here): the program's failure, not the
// file's.
TEST(PngHugePicture, TheLibraryRunningOutOfMemoryIsTheProgramsFailure)
{
    ScratchDir Scratch;
    ASSERT_TRUE(peer::WriteFileBytes(Scratch / "wide.png", OneWideRowPng(10000000)));
    const char* Asan = std::getenv("ASAN_OPTIONS");
    const int Status = helper_process::Run(
        "PngHugePicture.DISABLED_MemoryRunsOut",
        {"QUIRE_PNG_FILE=" + Scratch / "wide.png", "QUIRE_PNG_REPORT=" + Scratch / "report.txt",
         std::string("ASAN_OPTIONS=") + (Asan && *Asan ? std::string(Asan) + ":" : "") +
             "allocator_may_return_null=1:max_allocation_size_mb=48"});
    ASSERT_EQ(Status, 0);
    std::ifstream Report(Scratch / "report.txt");
    int Raised = -1, ProgramFailure = -1, Aborting = -1;
    ASSERT_TRUE(Report >> Raised >> ProgramFailure >> Aborting);
    EXPECT_EQ(Raised, 1);
    EXPECT_EQ(ProgramFailure, 1);
    EXPECT_EQ(Aborting, 1);
}
