// Where a read puts its picture: a result above the memory bound lies in a
// temporary file whichever reader made it, every reader gives the same
// pixels with its bitmaps in temporary files as in memory, and a temporary
// folder that cannot take a large picture is the program's failure, told
// with the system's reason, not a bad file.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/bitmap/bounded_storage.h"
#include "core/bitmap/iebitmap.h"
#include "core/defaults/library_defaults.h"
#include "io/batch/pdf_batch.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "platform/system/exceptions.h"
#include "platform/system/system_reasons.h"
#include "tests/codecs/dicom/dicom_test_support.h"
#include "tests/codecs/raw/raw_test_support.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/io/claims/huge_pictures.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using hugepic::Bytes;

// The grey of pixel (X, Y) of a picture read from a two-grey file.
uint8_t GreyAt(TIEBitmap& B, int32_t X, int32_t Y)
{
    const uint8_t* Row = B.GetScanline(Y);
    // The reader chooses the format, so the same grey may be stored in three ways.
    switch (B.GetPixelFormat()) {
    case ie8g:
        return Row[X];
    case ie8p:
        // The stored byte is only an index here; the grey is in the palette entry, whose red
        // stands for all three equal channels.
        return B.GetPaletteEntry(Row[X]).r;
    case ie24RGB:
        // One channel is enough for a grey pixel. The product is taken in 64 bits.
        return Row[3 * int64_t(X)];
    default:
        ADD_FAILURE() << "pixel format " << int(B.GetPixelFormat());
        return 0;
    }
}

struct THugeCase {
    const char* Name;
    const char* Leaf;
    // A function rather than the bytes, so that each file is built when its turn comes and not all
    // of them are held at once.
    std::function<Bytes()> Make;
    uint32_t Width, Height;
};

std::vector<THugeCase> HugeCases()
{
    // 9000 x 9000 is 81 million pixels, at least 81 million bytes at one byte each. The last
    // argument of the TIFF maker is the rows in a strip: 9000 gives a single strip, 64 gives 141,
    // the last with 9000 - 140 * 64 = 40 rows.
    return {
        {"BMP coded by runs", "huge.bmp", [] { return hugepic::BmpRle8(9000, 9000); }, 9000, 9000},
        {"TIFF, one deflate strip", "huge.tif", [] { return hugepic::TiffGreyDeflate(9000, 9000, 9000); }, 9000,
         9000},
        {"TIFF, deflate strips of 64 rows", "strips.tif", [] { return hugepic::TiffGreyDeflate(9000, 9000, 64); },
         9000, 9000},
    };
}

TEST(ReaderStorage, AReadersLargeResultLiesInATemporaryFile)
{
    ScratchDir Dir;
    for (const THugeCase& C : HugeCases()) {
        SCOPED_TRACE(C.Name);
        const std::string File = Dir / C.Leaf;
        ASSERT_TRUE(peer::WriteFileBytes(File, C.Make()));
        TIEBitmap Bitmap;
        // The component reads into the test's own bitmap, so where the pixels ended up can be
        // asked of it directly.
        auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
        IO->LoadFromFileAuto(File);
        EXPECT_FALSE(IO->Aborting);
        ASSERT_EQ(Bitmap.GetWidth(), int32_t(C.Width));
        ASSERT_EQ(Bitmap.GetHeight(), int32_t(C.Height));
        EXPECT_EQ(Bitmap.GetLocation(), ieFile);
        // Two opposite corners, the centre and two pairs of neighbours: 996 and 997 in the top
        // row, and the end of row 990 with the start of row 991.
        for (const auto& [X, Y] : {std::pair<int32_t, int32_t>{0, 0},
                                   {996, 0},
                                   {997, 0},
                                   {4500, 4500},
                                   {int32_t(C.Width) - 1, 990},
                                   {0, 991},
                                   {int32_t(C.Width) - 1, int32_t(C.Height) - 1}})
            EXPECT_EQ(GreyAt(Bitmap, X, Y), hugepic::Shade(X, Y)) << X << ", " << Y;
    }
    // A picture within the bound stays in memory.
    const std::string Small = Dir / "small.bmp";
    // The counter-check: 2 million pixels, 6 million bytes even in 24-bit colour. Without it, a
    // reader that put every picture in a file would pass.
    ASSERT_TRUE(peer::WriteFileBytes(Small, hugepic::BmpRle8(2000, 1000)));
    TIEBitmap Bitmap;
    auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
    IO->LoadFromFileAuto(Small);
    EXPECT_EQ(Bitmap.GetWidth(), 2000);
    EXPECT_EQ(Bitmap.GetLocation(), ieMemory);
}

// Pixels, alpha and palette of two reads of one file are the same.
void ExpectSamePicture(TIEBitmap& A, TIEBitmap& B)
{
    // Sizes and format come first because the loops below use A's measures to walk B. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(A.GetWidth(), B.GetWidth());
    ASSERT_EQ(A.GetHeight(), B.GetHeight());
    ASSERT_EQ(A.GetPixelFormat(), B.GetPixelFormat());
    const int64_t Bytes = PixelBytes(A);
    // One row of each bitmap is held at a time, which is all a file-backed one allows.
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y)
        ASSERT_EQ(std::memcmp(A.GetScanline(Y), B.GetScanline(Y), size_t(Bytes)), 0) << "row " << Y;
    ASSERT_EQ(A.HasAlphaChannel(), B.HasAlphaChannel());
    // The alpha channel is a bitmap too and is compared in the same way; the recursion ends at a
    // bitmap without alpha.
    if (A.HasAlphaChannel())
        ExpectSamePicture(*A.GetAlphaChannel(), *B.GetAlphaChannel());
    for (int32_t I = 0; I < std::min(A.GetPaletteCount(), B.GetPaletteCount()); ++I)
        EXPECT_EQ(A.GetPaletteEntry(I).r + 256 * A.GetPaletteEntry(I).g,
                  B.GetPaletteEntry(I).r + 256 * B.GetPaletteEntry(I).g);
}

// A file of every reader, made in Dir: its name and path.
struct TReaderFile {
    std::string Name;
    std::string Path;
};

// Returns the files that could be made, and none if the two base pictures fail. Since it returns a
// value it cannot use ASSERT, so it records failures and goes on.
std::vector<TReaderFile> FilesOfEveryReader(const ScratchDir& Dir)
{
    std::vector<TReaderFile> Made;
    // The fixed seed makes the noise repeatable. A width of 61 leaves rows that do not fill their
    // units: 1-bit rows take 8 bytes with 3 bits over, and 24-bit BMP rows have 183 bytes padded
    // to 184.
    if (!peer::RunQuiet("cd '" + Dir.Path() +
                        "' && convert -seed 3 -size 61x47 gradient:orange-navy -attenuate 0.6 +noise Gaussian "
                        "base.png && convert base.png \\( -size 61x47 gradient:white-none \\) "
                        "-compose CopyOpacity -composite alpha.png")) {
        ADD_FAILURE() << "convert made no pictures";
        return Made;
    }
    struct TFile {
        const char* Name;
        std::string Options;  // convert's, or empty for a file made here
        std::string Leaf;
        Bytes Made;
    };
    // Options end in the output format and a placeholder x, which the loop below replaces with the
    // real path. The prefix, not the file's extension, tells convert what to write.
    std::vector<TFile> Files = {
        {"BMP 24-bit", "base.png bmp3:x", "x.bmp", {}},
        {"BMP 32-bit with alpha", "alpha.png bmp:x", "x.bmp", {}},
        {"BMP run-length", "base.png -colors 64 -compress RLE bmp3:x", "x.bmp", {}},
        {"TIFF strips", "base.png -compress None tiff:x", "x.tif", {}},
        {"TIFF LZW with alpha", "alpha.png -compress LZW tiff:x", "x.tif", {}},
        {"TIFF deflate, planar", "base.png -compress Zip -interlace plane tiff:x", "x.tif", {}},
        {"TIFF PackBits", "base.png -compress RLE tiff:x", "x.tif", {}},
        {"TIFF JPEG", "base.png -compress JPEG tiff:x", "x.tif", {}},
        {"TIFF tiles", "base.png -compress LZW -define tiff:tile-geometry=16x16 tiff:x", "x.tif", {}},
        {"TIFF G4", "base.png -monochrome -compress Group4 tiff:x", "x.tif", {}},
        {"TIFF 16-bit", "base.png -depth 16 -compress None tiff:x", "x.tif", {}},
        {"PCX", "base.png pcx:x", "x.pcx", {}},
        {"DCX", "base.png base.png dcx:x", "x.dcx", {}},
        {"ICO with alpha", "alpha.png -resize 32x32! ico:x", "x.ico", {}},
        {"TGA with alpha", "alpha.png tga:x", "x.tga", {}},
        {"TGA run-length", "base.png -compress RLE tga:x", "x.tga", {}},
        {"PNM P1", "base.png -compress none pbm:x", "x.pbm", {}},
        {"PNM P2", "base.png -compress none pgm:x", "x.pgm", {}},
        {"PNM P4", "base.png pbm:x", "x.pbm", {}},
        {"PNM P6", "base.png ppm:x", "x.ppm", {}},
        {"PNM 16-bit", "base.png -depth 16 ppm:x", "x.ppm", {}},
        {"WBMP", "base.png -monochrome wbmp:x", "x.wbmp", {}},
        {"PSD", "alpha.png -compress None psd:x", "x.psd", {}},
        {"PSD run-length", "base.png -compress RLE psd:x", "x.psd", {}},
        {"JPEG", "base.png jpg:x", "x.jpg", {}},
        {"PNG with alpha", "alpha.png png:x", "x.png", {}},
        {"GIF", "base.png gif:x", "x.gif", {}},
    };
    {
        rawtest::TDngSpec Spec;
        Spec.Width = 62;
        Spec.Height = 48;
        // Empty options mark a file whose bytes are made here and written as they are.
        Files.push_back({"camera raw (DNG)", "", "x.nef", rawtest::MakeDng(Spec)});
        dicomtest::TPicture P;
        P.Width = 61;
        P.Height = 47;
        dicomtest::FillPattern(P);
        Files.push_back({"DICOM", "", "x.dcm", dicomtest::PictureFile(P)});
    }
    for (size_t I = 0; I < Files.size(); ++I) {
        const TFile& F = Files[I];
        // Many entries share a leaf name, so the index keeps them apart: the first three become
        // 0-x.bmp, 1-x.bmp and 2-x.bmp.
        const std::string File = Dir / (std::to_string(I) + "-" + F.Leaf);
        bool Written = false;
        if (F.Options.empty()) {
            Written = peer::WriteFileBytes(File, F.Made);
        } else {
            std::string Command = F.Options;
            // For PCX, "base.png pcx:x" becomes "base.png pcx:" and the quoted path ending in
            // 11-x.pcx. Options without ":x" would make replace throw, as rfind would find no
            // position.
            Command.replace(Command.rfind(":x"), 2, ":'" + File + "'");
            Written = peer::RunQuiet("cd '" + Dir.Path() + "' && convert " + Command);
        }
        EXPECT_TRUE(Written) << F.Name;
        // A file that could not be written is left out, so the readers of the others still get
        // their turn; the test has failed already.
        if (Written)
            Made.push_back({F.Name, File});
    }
    return Made;
}

// A file-backed bitmap keeps only its last row: a reader that holds two
// rows of one bitmap at once, or walks from one row into the next, loses
// or spoils pixels there and nowhere else.
TEST(ReaderStorage, EveryReaderGivesTheSamePixelsWithItsBitmapsInTemporaryFiles)
{
    REQUIRE_PEER_TOOL("convert");
    ScratchDir Dir;
    for (const TReaderFile& F : FilesOfEveryReader(Dir)) {
        SCOPED_TRACE(F.Name);
        TIEBitmap InMemory, InFiles;
        auto MemoryIO = TVevuzIzIO::CreateForBitmap(&InMemory);
        MemoryIO->LoadFromFileAuto(F.Path);
        // Without a good read in memory there is nothing to compare with, so the test stops here.
        ASSERT_FALSE(MemoryIO->Aborting);
        ASSERT_GT(InMemory.GetWidth(), 0);
        // Guards the reference: if it lay in a file too, the comparison would prove nothing about
        // memory against files.
        EXPECT_NE(InMemory.GetLocation(), ieFile);
        {
            // Every bitmap made meanwhile, the reader's own included.
            const TMinFileSizeOverrideScope EveryBitmapInAFile(0);
            auto FileIO = TVevuzIzIO::CreateForBitmap(&InFiles);
            // This bitmap was made before the override began, so its own bound is set by hand.
            InFiles.MinFileSize = 0;
            FileIO->LoadFromFileAuto(F.Path);
            EXPECT_FALSE(FileIO->Aborting);
        }
        EXPECT_EQ(InFiles.GetLocation(), ieFile);
        ExpectSamePicture(InMemory, InFiles);
    }
}

// Storage for the picture that cannot be had (no memory block, no
// segments, no temporary file to fall back on) is the program's want of
// memory, whichever reader asked for it: never a bad file.
TEST(ReaderStorage, EveryReaderTellsStorageItCouldNotHaveAsTheProgramsFailure)
{
    REQUIRE_PEER_TOOL("convert");
    ScratchDir Dir;
    // Made before the switches below go off, so that only the reads run short of storage.
    const std::vector<TReaderFile> Files = FilesOfEveryReader(Dir);
    // These switches outlive the test, so they are saved here and put back after the loop. The
    // loop uses EXPECT and not ASSERT, as an early return would leave them off for later tests.
    const bool Segmented = SegmentedAllocation, Fallback = TempFileFallback;
    SegmentedAllocation = TempFileFallback = false;
    for (const TReaderFile& F : Files) {
        SCOPED_TRACE(F.Name);
        TIEBitmap Bitmap;
        // No picture is larger than this, so its size never sends it to a file; with no block from
        // the allocator and both switches off, no storage is left.
        Bitmap.MinFileSize = INT64_MAX;
        Bitmap.AllocatorKind = NoBlockAllocator;
        auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
        IO->LoadFromFileAuto(F.Path);
        EXPECT_TRUE(IO->Aborting);
        // First that a failure was kept at all, then that it is of the program's kind.
        EXPECT_TRUE(IO->ProgramFailure) << "taken for a bad file";
        EXPECT_TRUE(IsProgramFailure(IO->ProgramFailure));
        EXPECT_TRUE(Bitmap.IsEmpty());
    }
    SegmentedAllocation = Segmented;
    TempFileFallback = Fallback;
}

// A limit on file size plays the full folder. The pictures are written in SetUp, before a test
// sets the limit, and hold their pixels coded by runs; it is the decoded picture that does not
// fit.
class FullTemporaryFolder : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer::WriteFileBytes(Huge, hugepic::BmpRle8(9000, 9000)));
        ASSERT_TRUE(peer::WriteFileBytes(Small, hugepic::BmpRle8(300, 200)));
    }
    ScratchDir Dir;
    // Built from Dir, so it has to be declared after it.
    const std::string Huge = Dir / "huge.bmp";
    const std::string Small = Dir / "small.bmp";
    // EFBIG is the error of a write that passes the limit on file size.
    const std::string Reason = SystemReason(EFBIG);
};

TEST_F(FullTemporaryFolder, ALoadReportsTheProgramsFailureWithTheSystemsReason)
{
    // 4 << 20 is 4,194,304 bytes, far below the 81 million or more of the decoded picture. The
    // limit lasts to the end of the test, so the small picture is read under it too.
    const pdftest::FileSizeLimit Limit(4 << 20);
    ASSERT_TRUE(Limit.Active());
    TIEBitmap Bitmap;
    auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
    IO->LoadFromFileAuto(Huge);
    EXPECT_TRUE(IO->Aborting);
    // ASSERT, because the checks below look into the failure.
    ASSERT_TRUE(IO->ProgramFailure) << "taken for a bad file";
    EXPECT_TRUE(IsProgramFailure(IO->ProgramFailure));
    EXPECT_EQ(FailureReason(IO->ProgramFailure), Reason);
    EXPECT_TRUE(Bitmap.IsEmpty());

    // A small picture needs no file.
    IO->ProgramFailure = nullptr;
    // The same component is used again: 300 x 200 pixels take at most 180,000 bytes in 24-bit
    // colour, and the load must clear the abort flag the failed one left.
    IO->LoadFromFileAuto(Small);
    EXPECT_FALSE(IO->Aborting);
    EXPECT_EQ(Bitmap.GetWidth(), 300);
    EXPECT_FALSE(IO->ProgramFailure);
}

TEST_F(FullTemporaryFolder, TheBatchFailsThePictureWithTheSystemsReason)
{
    TVevuzIzIO IO(nullptr);
    IO.Params->PdfPaperWidth = 300;
    IO.Params->PdfPaperHeight = 300;
    std::vector<TPdfBatchPicture> Pictures;
    {
        // The inner block ends the limit and the batch before the results are checked.
        const pdftest::FileSizeLimit Limit(4 << 20);
        ASSERT_TRUE(Limit.Active());
        // The picture that fails stands between two good ones, to show that it stops neither the
        // one before nor the one after.
        TPdfPictureBatch Batch(*IO.Params, iepdfDct, {Small, Huge, Small}, 2);
        TPdfBatchPicture Picture;
        // Next may return without a picture, so Done alone ends the loop. Each picture is moved
        // out and the variable filled again by the next call.
        while (!Batch.Done())
            if (Batch.Next(Picture, 50))
                Pictures.push_back(std::move(Picture));
    }
    // The checks below index three entries, in the order in which the files were given.
    ASSERT_EQ(Pictures.size(), 3u);
    EXPECT_EQ(Pictures[0].Outcome, TPdfPictureOutcome::Page);
    ASSERT_EQ(Pictures[1].Outcome, TPdfPictureOutcome::Failed);
    EXPECT_TRUE(IsProgramFailure(Pictures[1].Failure));
    // The batch puts the file's path before the reason, where a single load gives the bare reason.
    EXPECT_EQ(FailureReason(Pictures[1].Failure), Huge + ": " + Reason);
    EXPECT_EQ(Pictures[2].Outcome, TPdfPictureOutcome::Page);
}

}  // namespace
