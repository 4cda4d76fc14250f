// A JPEG 2000 header that no data of its file could fill is the file's
// damage, whatever size it claims: it is never refused as too large, the
// program's own reason. A valid picture that is too large for the bound of
// a decode's memory is refused so, but in a conversion it is named with
// that reason after the other pages are made, as a file that cannot be
// read is; it fails the conversion no more than a damaged one does.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "io/batch/pdf_batch.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "tests/codecs/jpeg2000/jpeg2000_made_codestream.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace jpeg2000_size_refusal_test {

using namespace j2ktest;

// One grey tile of Side x Side in code blocks of 2^BlockSize, every
// Every-th carrying data.
Bytes Made(uint32_t Side, int32_t BlockSize, int64_t Every = 1)
{
    MadeCodestream M;
    M.Width = M.Height = Side;
    M.BlockSize = BlockSize;
    M.Every = Every;
    return MakeCodestream(M);
}

// File's picture and its tile raised to Side x Side (the size segment
// follows the stream's first marker), and the file cut to Keep bytes.
Bytes Raised(Bytes File, uint32_t Side, size_t Keep)
{
    for (const size_t Field : {0, 1, 4, 5})
        for (int I = 0; I < 4; ++I)
            File[8 + Field * 4 + size_t(I)] = uint8_t(Side >> (24 - 8 * I));
    File.resize(std::min(Keep, File.size()));
    return File;
}

// How our reader ends on File: refused for its size (the program's
// reason), refused as damaged, or read.
enum class TEnd { TooLarge, Damaged, Read };

TEnd ReadEnd(const Bytes& File, bool ParamsOnly)
{
    DecodeResult R;
    try {
        Decode(File, R, ParamsOnly);
    } catch (const EDecodeBeyondMemory&) {
        return TEnd::TooLarge;
    }
    return R.Aborting ? TEnd::Damaged : TEnd::Read;
}

}  // namespace jpeg2000_size_refusal_test

namespace sr = jpeg2000_size_refusal_test;

// A 64 x 64 picture whose size segment was raised to 60000 x 60000 and
// whose data were cut (144 bytes are left): in code blocks of 4 x 4, whose
// state for such a tile no read could hold, as in code blocks of 64 x 64,
// it is a damaged file on every road, never one too large.
TEST(Jpeg2000SizeRefusal, AClaimNoDataCouldFillIsTheFilesDamage)
{
    for (const int32_t BlockSize : {2, 6}) {
        SCOPED_TRACE(BlockSize);
        const j2ktest::Bytes File = sr::Raised(sr::Made(64, BlockSize), 60000, 144);
        ASSERT_EQ(File.size(), 144u);
        EXPECT_EQ(sr::ReadEnd(File, false), sr::TEnd::Damaged);
        EXPECT_EQ(sr::ReadEnd(File, true), sr::TEnd::Damaged);
    }
}

// A conversion of good pictures, that damaged file and a valid picture too
// large to decode (256 x 256 in code blocks of 4 x 4, whose state alone
// passes a room lowered to 64 kB, as 8000 x 8000 passes the real one): the
// good pictures get their pages, the other two none, the too large one
// told so, and the conversion goes on.
TEST(Jpeg2000SizeRefusal, APictureTooLargeToDecodeLeavesTheOtherPages)
{
    const ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    const j2ktest::Budget Lowered({1 << 20, 16 << 10, 64 << 10, 4});
    const j2ktest::Bytes Good = sr::Made(64, 6);
    const j2ktest::Bytes TooLarge = sr::Made(256, 2);
    ASSERT_EQ(sr::ReadEnd(Good, false), sr::TEnd::Read);
    ASSERT_EQ(sr::ReadEnd(TooLarge, false), sr::TEnd::TooLarge);
    const struct {
        const char* Name;
        j2ktest::Bytes File;
    } Files[] = {{"good1.j2k", Good},
                 {"damaged.j2k", sr::Raised(sr::Made(64, 2), 60000, 144)},
                 {"large.j2k", TooLarge},
                 {"good2.j2k", Good}};
    std::vector<std::string> Paths;
    for (const auto& F : Files) {
        Paths.push_back(Dir / F.Name);
        ASSERT_TRUE(peer::WriteFileBytes(Paths.back(), F.File));
    }
    TVevuzIzIO IO(nullptr);
    TPdfPictureBatch Batch(*IO.Params, iepdfRunLength, Paths, 2);
    TPdfBatchPicture Picture;
    std::vector<TPdfPictureOutcome> Outcomes;
    std::vector<bool> Named;
    while (!Batch.Done())
        if (Batch.Next(Picture, 50)) {
            Outcomes.push_back(Picture.Outcome);
            Named.push_back(Picture.TooLarge);
            EXPECT_FALSE(Picture.Failure) << Picture.FileName;
        }
    EXPECT_EQ(Outcomes, (std::vector<TPdfPictureOutcome>{TPdfPictureOutcome::Page, TPdfPictureOutcome::Unreadable,
                                                           TPdfPictureOutcome::Unreadable, TPdfPictureOutcome::Page}));
    EXPECT_EQ(Named, (std::vector<bool>{false, false, true, false}));
}
