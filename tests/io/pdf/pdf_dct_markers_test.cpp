// What the markers of a picture's JPEG become on a DCT page of the PDF:
// its EXIF and XMP blocks stay out (a thumbnail per page, an orientation
// that no longer holds), other markers go in, and the caller's parameters
// keep every marker for the next save.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieexif.h"
#include "core/metadata/iexmp.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/pdf/pdf_page_image.h"
#include "platform/system/streams.h"

namespace {

// The marker codes of a JPEG from SOI up to the first SOS.
std::vector<uint8_t> MarkerCodes(const uint8_t* J, size_t Size)
{
    std::vector<uint8_t> Codes;
    size_t P = 2;
    while (P + 4 <= Size && J[P] == 0xFF) {
        const uint8_t Code = J[P + 1];
        Codes.push_back(Code);
        if (Code == 0xDA)
            break;
        P += 2 + (size_t(J[P + 2]) << 8 | J[P + 3]);
    }
    return Codes;
}

}  // namespace

TEST(PdfDctPage, LeavesTheExifAndXmpBlocksOut)
{
    TIEBitmap Picture(24, 16, ie24RGB);
    Picture.Fill(0x336699);
    TIOParamsVals Params(nullptr);
    Params.HasExifData = true;
    Params.SetExifOrientation(6);
    Params.ExifThumbnail = std::make_unique<TIEBitmap>(8, 8, ie24RGB);
    const std::vector<uint8_t> Exif = BuildExifBlock(Params, true);
    Params.XmpInfo = "<x:xmpmeta/>";
    const std::vector<uint8_t> Xmp = BuildXmpBlock(Params);
    Params.JpegMarkerList.AddMarker(0xE1, Exif.data(), uint16_t(Exif.size()));
    Params.JpegMarkerList.AddMarker(0xE1, Xmp.data(), uint16_t(Xmp.size()));
    Params.JpegMarkerList.AddMarker(0xFE, "a comment", 9);
    const int32_t Before = Params.JpegMarkerList.Count();

    TMemoryStream Page;
    bool Abort = false, Grey = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Abort;
    PdfDctData(&Picture, Params, Progress, Grey, &Page);
    ASSERT_FALSE(Abort);
    const std::vector<uint8_t> Codes =
        MarkerCodes(static_cast<const uint8_t*>(Page.Memory()), size_t(Page.GetSize()));
    EXPECT_EQ(std::count(Codes.begin(), Codes.end(), 0xE1), 0);
    EXPECT_EQ(std::count(Codes.begin(), Codes.end(), 0xFE), 1);
    EXPECT_EQ(std::count(Codes.begin(), Codes.end(), 0xDA), 1);
    // The parameters still hold all three for a save of the picture itself.
    EXPECT_EQ(Params.JpegMarkerList.Count(), Before);
    EXPECT_TRUE(IsExifBlock(Params.JpegMarkerList.GetMarkerData(0), Params.JpegMarkerList.GetMarkerLength(0)));
}
