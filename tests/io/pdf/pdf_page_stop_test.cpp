// A page whose coding another thread asks to stop (a close during a
// conversion) ends within a row of the stop, whatever its coder: raw rows,
// run-length, fax, JPEG (a grey check of the picture first included), LZW,
// and the merging over white paper of a picture with transparent pixels.
// No page comes of it, the abort flag is set, and the page store keeps not
// a byte of it. The work is counted in rows read after the stop, which
// neither the processor's speed nor the machine's load can move.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "io/pdf/pdf_document.h"
#include "io/pdf/pdf_page_image.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

// A bitmap that asks for the stop once StopAt of its rows were read after
// Arm, and counts the rows read from then on.
class TStoppingBitmap : public TIEBitmap {
public:
    TStoppingBitmap(int32_t W, int32_t H, TIEPixelFormat Format, std::atomic<bool>& Stop)
        : TIEBitmap(W, H, Format), FStop(Stop)
    {
    }
    void Arm(int32_t StopAt)
    {
        FStopAt = StopAt;
        Read = AfterStop = 0;
    }
    uint8_t* GetScanline(int32_t Row) override
    {
        if (FStopAt > 0) {
            if (FStop.load())
                ++AfterStop;
            else if (++Read == FStopAt)
                FStop.store(true);
        }
        return TIEBitmap::GetScanline(Row);
    }

    int32_t Read = 0, AfterStop = 0;

private:
    std::atomic<bool>& FStop;
    int32_t FStopAt = 0;
};

constexpr int32_t W = 96, H = 400, StopAt = 120;

// A picture of the kind asked for: colour (grey when Grey), 1-bit, with
// half-transparent pixels when Alpha.
void Paint(TStoppingBitmap& B, bool Grey, bool Alpha)
{
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        const int32_t Bytes = B.GetPixelFormat() == ie1g ? (W + 7) / 8 : W * 3;
        for (int32_t X = 0; X < Bytes; ++X)
            Row[X] = uint8_t(Grey ? (X / 3 * 5 + Y) : (X * 7 + Y * 3));
    }
    if (Alpha)
        B.GetAlphaChannel()->Fill(128);
}

}  // namespace

TEST(PdfPageStop, ACodingStoppedEndsWithinARowAndLeavesNoPage)
{
    ASSERT_NE(TIOParamsVals(nullptr).TiffLzwCompress, nullptr);
    const struct {
        const char* Name;
        TIEPixelFormat Format;
        uint8_t Compression;
        bool Grey, Alpha;
    } Cases[] = {
        {"colour, stored as it is", ie24RGB, iepdfNone, false, false},
        {"colour under G4, stored as it is", ie24RGB, iepdfG4, false, false},
        {"colour, JPEG", ie24RGB, iepdfDct, false, false},
        {"grey asked for, JPEG", ie24RGB, iepdfDct, true, false},
        {"colour, LZW", ie24RGB, iepdfLzw, false, false},
        {"colour over white paper, JPEG", ie24RGB, iepdfDct, false, true},
        {"1-bit, stored as it is", ie1g, iepdfNone, false, false},
        {"1-bit, run-length", ie1g, iepdfRunLength, false, false},
        {"1-bit, G4", ie1g, iepdfG4, false, false},
        {"1-bit, G3", ie1g, iepdfG3, false, false},
        {"1-bit, LZW", ie1g, iepdfLzw, false, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::atomic<bool> Stop{false};
        TStoppingBitmap Picture(W, H, C.Format, Stop);
        Paint(Picture, C.Grey, C.Alpha);
        TIOParamsVals Params(nullptr);
        Params.PdfPaperWidth = 595;
        Params.PdfPaperHeight = 842;
        Params.PdfCompression = C.Compression;
        Params.JpegColorSpace = C.Grey ? 1 : 2;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        Progress.Cancel = &Stop;

        // Not stopped, the page is made, every row read.
        TIEPdfCodedPage Whole;
        PdfCodePage(Whole, &Picture, Params, Progress);
        ASSERT_NE(Whole.Image, nullptr);
        EXPECT_FALSE(Aborting);
        const int64_t Kept = Whole.Store->Size();

        Picture.Arm(StopAt);
        TIEPdfCodedPage Page;
        Page.Store = Whole.Store;
        PdfCodePage(Page, &Picture, Params, Progress);
        EXPECT_TRUE(Stop.load());
        EXPECT_EQ(Picture.Read, StopAt);
        EXPECT_LE(Picture.AfterStop, 1);
        EXPECT_EQ(Page.Image, nullptr);
        EXPECT_TRUE(Aborting);
        EXPECT_EQ(Whole.Store->Size(), Kept);

        // A document given the page that is stopped gets none, and its
        // store keeps nothing of it.
        Stop.store(false);
        Aborting = false;
        pdftest::FixedClockScope Clock;
        auto Doc = PdfDocCreate();
        Picture.Arm(StopAt);
        PdfDocAddImage(Doc.get(), &Picture, Params, Progress);
        EXPECT_LE(Picture.AfterStop, 1);
        EXPECT_TRUE(Aborting);
        EXPECT_TRUE(Doc->Pages.empty());
        EXPECT_EQ(Doc->PageData.Size(), 0);
    }
}
