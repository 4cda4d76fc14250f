// What a picture's read and page cost in memory: the pixel format read, the
// page's 24-bit copy, decodes at a depth beyond 24 bits and the decoding
// libraries' own buffers, a bitmap beyond the memory bound a row or two of
// its temporary file; sizes that overflow saturate instead of wrapping,
// and a header that cannot be read costs a fixed amount, not nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "io/batch/pdf_batch.h"
#include "io/batch/picture_cost.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

constexpr int64_t Fixed = int64_t(1) << 20;  // tables, row buffers, coding state

struct TCostCase {
    const char* Name;
    TPictureShape Shape;
    int64_t Bytes;
};

TEST(PictureCost, EachFormatCountsWhatItsReadHolds)
{
    const TCostCase Cases[] = {
        // 24-bit RGB bitmap, coded straight into the page.
        {"photo", {ioJPEG, 4000, 3000, 8, 3, false}, 12000000 * 3 + Fixed},
        // 1 bit, and the bilevel page's packed rows gathered once more.
        {"scanned page", {ioTIFF, 2480, 3508, 1, 1, false}, 2480 * 3508 * 2 / 8 + Fixed},
        // CMYK: the 32-bit decode, the RGB bitmap with a fourth channel
        // and the page's copy.
        {"CMYK photo", {ioJPEG, 1000, 1000, 8, 4, false}, 1000000 * (32 + 24 + 8 + 24) / 8 + Fixed},
        // 48 bits kept: the bitmap, its 24-bit copy, the decode at 48 bits
        // and an interlaced picture gathered whole.
        {"48-bit PNG, native", {ioPNG, 1000, 1000, 16, 3, true}, 1000000 * (48 + 24 + 48 + 48) / 8 + Fixed},
        // LibRaw's raw, four-channel and output planes beside the bitmap,
        // which at 72 MB lies in a temporary file: two rows of it in memory.
        {"camera raw", {ioRAW, 6000, 4000, 8, 3, false}, int64_t(24000000) * 128 / 8 + 2 * 6000 * 3 + Fixed},
        // A picture of 900 Mpixel: its bitmap and the page's copy in
        // temporary files, as they are read and coded.
        {"huge grey picture", {ioTIFF, 30000, 30000, 8, 1, true}, 2 * 30000 + 2 * 30000 * 3 + Fixed},
        // Just over the bound and just under it.
        {"64 MiB + 1 row", {ioJPEG, 1024, 21846, 8, 3, false}, 2 * 1024 * 3 + Fixed},
        {"64 MiB", {ioPXM, 1024, 21845, 8, 3, false}, 1024 * 21845 * 3 + Fixed},
        // libjxr's shared map and the bitmap in its format.
        {"HD Photo", {ioHDP, 1000, 1000, 8, 3, false}, 1000000 * (24 + 48) / 8 + Fixed},
        // OpenJPEG's 32-bit samples.
        {"JPEG 2000", {ioJP2, 1000, 1000, 8, 3, false}, 1000000 * (24 + 96) / 8 + Fixed},
        // A metafile drawn on a 32-bit surface.
        {"metafile", {ioEMF, 1000, 1000, 8, 3, false}, 1000000 * (24 + 32) / 8 + Fixed},
        {"no size", {ioJPEG, 0, 3000, 8, 3, false}, UnknownPictureBytes},
        {"negative size", {ioPXM, -5, 10, 8, 3, false}, UnknownPictureBytes},
        // 2^31 - 1 squared times 8 bytes does not fit in 64 bits.
        {"huge", {ioPXM, INT32_MAX, INT32_MAX, 16, 4, true}, INT64_MAX},
        {"huge, 24 bits", {ioPXM, INT32_MAX, INT32_MAX, 8, 3, false}, INT64_MAX},
    };
    for (const TCostCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(PictureLoadBytes(Case.Shape), Case.Bytes);
    }
}

// A 30-byte PNM header that declares 2147483647 x 2147483647 pixels: its
// cost saturates, the batch takes it alone and the read refuses it, and
// the list goes on.
TEST(PictureCost, AHeaderOfAnImpossibleSizeIsRefusedAndTheListGoesOn)
{
    ScratchDir Dir;
    const std::string Huge = Dir / "huge.ppm";
    std::ofstream(Huge, std::ios::binary) << "P6\n2147483647 2147483647\n255\n" << '\0';
    const std::string Small = Dir / "small.ppm";
    {
        std::ofstream Out(Small, std::ios::binary);
        Out << "P6\n2 1\n255\n";
        Out.write("\x10\x20\x30\x40\x50\x60", 6);
    }
    TVevuzIzIO Probe(nullptr);
    EXPECT_GT(EstimatePictureLoad(Probe, Huge), int64_t(1) << 40);
    EXPECT_EQ(EstimatePictureLoad(Probe, Dir / "absent.ppm"), UnknownPictureBytes);

    TVevuzIzIO IO(nullptr);
    IO.Params->PdfPaperWidth = 300;
    IO.Params->PdfPaperHeight = 300;
    TPdfPictureBatch Batch(*IO.Params, iepdfRunLength, {Small, Huge, Small}, 2, int64_t(64) << 20);
    std::vector<TPdfPictureOutcome> Outcomes;
    TPdfBatchPicture Picture;
    while (!Batch.Done())
        if (Batch.Next(Picture, 50))
            Outcomes.push_back(Picture.Outcome);
    ASSERT_EQ(Outcomes.size(), 3u);
    EXPECT_EQ(Outcomes[0], TPdfPictureOutcome::Page);
    EXPECT_NE(Outcomes[1], TPdfPictureOutcome::Page);
    EXPECT_EQ(Outcomes[2], TPdfPictureOutcome::Page);
    EXPECT_LE(Batch.PeakReserved(), 2 * (int64_t(64) << 20));
}

}  // namespace
