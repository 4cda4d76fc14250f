// Writing JPEG files: the header the parameters ask for, the markers of the
// marker list, and the failures (empty bitmap, short writes, library errors).

#include <gtest/gtest.h>

#include "core/metadata/ieiptc.h"
#include "tests/codecs/jpeg/jpeg_test_support.h"
#include "core/defaults/view_defaults.h"

using namespace jpegtest;

namespace {

// The frame header (SOF) of a file: its code and the sampling byte of each
// component.
struct Frame {
    // Stays 0 when the header holds none of the frame codes FrameOf accepts, so a comparison with
    // 0xC0 or 0xC2 then fails.
    uint8_t Code = 0;
    // In file order, the horizontal factor in the high four bits and the vertical in the low four:
    // 0x21 is two across and one down.
    std::vector<uint8_t> Sampling;
};

// Only the codes 0xC0 to 0xC2 count, the Huffman-coded frames from baseline to progressive. The
// codes of arithmetic-coded frames lie higher and would leave the result empty.
Frame FrameOf(const Bytes& J)
{
    Frame F;
    for (const Segment& S : HeaderSegments(J))
        if (S.Code >= 0xC0 && S.Code <= 0xC2) {
            F.Code = S.Code;
            // Offset is that of the 0xFF of the marker. Marker (2 bytes), length (2), precision
            // (1), height (2) and width (2) come first, so the component count is byte 9.
            const size_t Components = J[S.Offset + 9];
            // Each component takes three bytes from byte 10 on: identifier, sampling, quantization
            // table. The sampling of component 1 is thus byte 10 + 3 + 1 = 14.
            for (size_t c = 0; c < Components; ++c)
                F.Sampling.push_back(J[S.Offset + 10 + c * 3 + 1]);
        }
    return F;
}

// A stream that takes only its first Capacity bytes.
class ShortStream : public TMemoryStream {
public:
    explicit ShortStream(int64_t Capacity) : FCapacity(Capacity) {}
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        // With a capacity of 100 and the position at 90, a write of 30 bytes stores 10 and returns
        // 10. At or past the capacity the room is 0, never negative, and the caller sees a short
        // count, not an exception.
        const int64_t Room = std::max<int64_t>(0, FCapacity - GetPosition());
        return TMemoryStream::Write(Buffer, std::min(Count, Room));
    }

private:
    // Measured from the start of the stream, not as bytes still left, so it does not change as
    // data are written.
    int64_t FCapacity;
};

}  // namespace

TEST(JpegWriter, DefaultsGiveABaselineJfifWithTwoByTwoChroma)
{
    auto Picture = TestPicture(33, 17);
    TIOParamsVals Params(nullptr);
    Params.SetDpiX(150);
    Params.SetDpiY(0);  // unknown: the default resolution
    // Starts as true, so that the check below proves the encoder cleared it.
    bool Aborting = true;
    const Bytes J = Encode(*Picture, Params, &Aborting);
    EXPECT_FALSE(Aborting);
    const Frame F = FrameOf(J);
    EXPECT_EQ(F.Code, 0xC0);
    EXPECT_EQ(F.Sampling, (std::vector<uint8_t>{0x22, 0x11, 0x11}));
    const auto Segments = HeaderSegments(J);
    const Segment* App0 = FindSegment(Segments, 0xE0);
    ASSERT_NE(App0, nullptr);
    // Skips the marker and the length field. What follows is the name with its zero (bytes 0 to
    // 4), the version (5 and 6), the density unit (7) and the two densities (8 to 11), high byte
    // first.
    const uint8_t* Jfif = J.data() + App0->Offset + 4;
    EXPECT_EQ(std::memcmp(Jfif, "JFIF", 5), 0);
    EXPECT_EQ(Jfif[7], 1);  // dots per inch
    EXPECT_EQ((Jfif[8] << 8) | Jfif[9], 150);
    EXPECT_EQ((Jfif[10] << 8) | Jfif[11], DefaultDpiY);
    EXPECT_EQ(J[J.size() - 2], 0xFF);
    EXPECT_EQ(J.back(), 0xD9);
}

TEST(JpegWriter, ParametersChooseFrameAndSampling)
{
    struct Case {
        const char* Name;
        uint8_t ColorSpace, Subsampling;
        bool Progressive;
        uint8_t Code;
        std::vector<uint8_t> Sampling;
    };
    // Subsampling 0 means 2x1, 1 means 2x2 and 2 means 1x1, but for YCbCr alone: the RGB and CMYK
    // rows ask for 0 and still expect 0x11 throughout, as does grey with 1.
    const Case Cases[] = {
        {"2x1", 2, 0, false, 0xC0, {0x21, 0x11, 0x11}},
        {"1x1", 2, 2, false, 0xC0, {0x11, 0x11, 0x11}},
        {"unknown keeps the library's", 2, 7, false, 0xC0, {0x22, 0x11, 0x11}},
        {"progressive", 2, 1, true, 0xC2, {0x22, 0x11, 0x11}},
        {"grey", 1, 1, false, 0xC0, {0x11}},
        {"RGB", 0, 0, false, 0xC0, {0x11, 0x11, 0x11}},
        {"CMYK", 3, 0, false, 0xC0, {0x11, 0x11, 0x11, 0x11}},
    };
    auto Picture = TestPicture(20, 12);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIOParamsVals Params(nullptr);
        Params.JpegColorSpace = C.ColorSpace;
        Params.JpegCromaSubsampling = C.Subsampling;
        Params.JpegProgressive = C.Progressive;
        const Frame F = FrameOf(Encode(*Picture, Params));
        EXPECT_EQ(F.Code, C.Code);
        EXPECT_EQ(F.Sampling, C.Sampling);
    }
}

TEST(JpegWriter, AnApp14OfTheListNeverDoublesTheLibrarysOwn)
{
    struct Case {
        uint8_t ColorSpace;
        int32_t App14, App0;
    };
    // The counts are exact. In colour space 2 the marker from the list must vanish, as the library
    // writes none there; in the others exactly one APP14 may remain.
    const Case Cases[] = {{2, 0, 1}, {0, 1, 0}, {3, 1, 1}, {4, 1, 0}};
    auto Picture = TestPicture(16, 16);
    // The last byte is the colour transform, and 1 stands for YCbCr, which would contradict the
    // RGB and CMYK files if it were written there.
    const Bytes Adobe = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1};
    for (const Case& C : Cases) {
        SCOPED_TRACE(int(C.ColorSpace));
        TIOParamsVals Params(nullptr);
        Params.JpegColorSpace = C.ColorSpace;
        Params.JpegMarkerList.AddMarker(0xEE, Adobe.data(), uint16_t(Adobe.size()));
        const Bytes J = Encode(*Picture, Params);
        EXPECT_EQ(CountSegments(J, 0xEE), C.App14);
        EXPECT_EQ(CountSegments(J, 0xE0), C.App0);
    }
}

TEST(JpegWriter, MarkersAndIptcSurviveARoundTrip)
{
    TIOParamsVals Params(nullptr);
    TIEMarkerList& M = Params.JpegMarkerList;
    // The zero belongs to the XMP signature and has to be appended as a character, since a string
    // literal ends at its first zero when converted.
    const std::string Xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x:xmpmeta/>";
    const Bytes Exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    // Twelve bytes of signature with its zero, then the chunk's number at index 12, the total of 2
    // at index 13, and two data bytes that tell the chunks apart: 16 bytes in all.
    const auto Icc = [](uint8_t Sequence) {
        Bytes B = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, Sequence, 2, Sequence, Sequence};
        return B;
    };
    TIEIPTCInfoList Iptc;
    Iptc.AddItem(2, 5, "title", 5);
    Iptc.AddItem(2, 25, "keyword", 7);
    void* Block = nullptr;
    int32_t Length = 0;
    Iptc.SaveToBuffer(Block, Length, true);
    // Added out of writing order on purpose: XMP before EXIF and ICC chunk 2 before chunk 1, so
    // that a writer that merely copies the list fails below.
    M.AddMarker(0xFE, "comment", 7);
    M.AddMarker(0xE1, Xmp.data(), uint16_t(Xmp.size()));
    M.AddMarker(0xE2, Icc(2).data(), 16);
    M.AddMarker(0xED, Block, uint16_t(Length));
    M.AddMarker(0xE1, Exif.data(), uint16_t(Exif.size()));
    M.AddMarker(0xE2, Icc(1).data(), 16);
    // SaveToBuffer allocated the block and the caller frees it. This happens before Encode runs,
    // so the test relies on the list keeping its own copy.
    std::free(Block);

    auto Picture = TestPicture(24, 24);
    const Bytes First = Encode(*Picture, Params);
    // Written in writing order: EXIF before XMP, ICC chunks in sequence.
    Decoded D = Decode(First);
    ASSERT_FALSE(D.Aborting);
    const TIEMarkerList& R = D.Params->JpegMarkerList;
    ASSERT_EQ(R.Count(), 6);
    const uint8_t Types[] = {0xE1, 0xE1, 0xE2, 0xE2, 0xED, 0xFE};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(R.GetMarkerType(i), Types[i]) << i;
    // The types alone cannot tell EXIF from XMP, both 0xE1, nor one ICC chunk from the other, so
    // the order is checked by content.
    EXPECT_EQ(Bytes(R.GetMarkerData(0), R.GetMarkerData(0) + R.GetMarkerLength(0)), Exif);
    EXPECT_EQ(R.GetMarkerData(2)[12], 1);
    EXPECT_EQ(R.GetMarkerData(3)[12], 2);
    ASSERT_EQ(D.Params->IptcInfo.Count(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(D.Params->IptcInfo.GetItemData(1)), 7), "keyword");

    // Read and written again with the same parameters: the same markers.
    const Bytes Second = Encode(*D.Bitmap, *D.Params);
    Decoded Again = Decode(Second);
    ASSERT_EQ(Again.Params->JpegMarkerList.Count(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        const TIEMarkerList& A = Again.Params->JpegMarkerList;
        EXPECT_EQ(A.GetMarkerType(i), R.GetMarkerType(i));
        EXPECT_EQ(Bytes(A.GetMarkerData(i), A.GetMarkerData(i) + A.GetMarkerLength(i)),
                  Bytes(R.GetMarkerData(i), R.GetMarkerData(i) + R.GetMarkerLength(i)));
    }
}

TEST(JpegWriter, AnEmptyBitmapWritesNothing)
{
    TIEBitmap Empty;
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    const Bytes J = Encode(Empty, Params, &Aborting);
    EXPECT_TRUE(Aborting);
    EXPECT_TRUE(J.empty());
}

TEST(JpegWriter, AShortWriteSetsTheFlagWithoutRaising)
{
    auto Picture = TestPicture(300, 300);
    TIOParamsVals Params(nullptr);
    // Keeps the file large: the case of 70000 bytes can only fail if the whole file needs more
    // than that.
    Params.JpegQuality = 100;
    // The first two capacities fail within the first output buffer of 65536 bytes. The third lets
    // that one through and leaves 4464 bytes for the next, so the failure comes in mid-picture.
    for (int64_t Capacity : {int64_t(0), int64_t(100), int64_t(70000)}) {
        SCOPED_TRACE(Capacity);
        ShortStream Out(Capacity);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        int32_t Reports = 0;
        Progress.OnProgress = [&](TObject*, int32_t) { ++Reports; };
        EXPECT_NO_THROW(JpegEncodeStream(&Out, Picture.get(), Params, Progress));
        EXPECT_TRUE(Aborting);
        EXPECT_LE(Out.GetSize(), Capacity);
        if (Capacity < 65536) {  // the first full output buffer already failed
            EXPECT_LT(Reports, 100) << "the rows go on";
        }
    }
}

TEST(JpegWriter, ALibraryErrorRaisesWithTheFlagSet)
{
    auto Picture = TestPicture(8, 8);
    TIOParamsVals Params(nullptr);
    // 65535 still fits the 16-bit length of AddMarker, so the cast does not wrap. In the file the
    // length field counts its own two bytes, hence the limit of 65533.
    const Bytes TooLong(65535, 'x');  // a marker holds at most 65533 bytes
    Params.JpegMarkerList.AddMarker(0xE5, TooLong.data(), uint16_t(TooLong.size()));
    TMemoryStream Out;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    // A try block in place of EXPECT_THROW, because the message is checked too.
    try {
        JpegEncodeStream(&Out, Picture.get(), Params, Progress);
        ADD_FAILURE() << "no exception";
    } catch (const EIEJpegException& E) {
        EXPECT_EQ(E.Message(), "Bogus marker length");
    }
    EXPECT_TRUE(Aborting);
}

// A side beyond the library's largest is refused with the library's own
// message, its number in it, before anything is written; the largest side
// itself is written.
TEST(JpegWriter, ASideLongerThanAJpegFileCanHaveIsRefusedWithTheLimit)
{
    // Width and height are each tried just at and beyond the limit, with the other side at one or
    // two pixels to keep the bitmaps small.
    const struct {
        int32_t Width, Height;
        TIEPixelFormat Format;
        bool Refused;
    } Cases[] = {
        {70000, 1, ie24RGB, true}, {1, 65501, ie24RGB, true}, {65535, 2, ie1g, true},
        {65500, 1, ie24RGB, false}, {2, 65500, ie1g, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Width << " x " << C.Height);
        TIEBitmap Picture(C.Width, C.Height, C.Format);
        TIOParamsVals Params(nullptr);
        TMemoryStream Out;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        if (!C.Refused) {
            JpegEncodeStream(&Out, &Picture, Params, Progress);
            EXPECT_FALSE(Aborting);
            EXPECT_GT(Out.GetSize(), 0);
            continue;
        }
        try {
            JpegEncodeStream(&Out, &Picture, Params, Progress);
            ADD_FAILURE() << "no exception";
        } catch (const EIEJpegException& E) {
            EXPECT_EQ(E.Message(), "Maximum supported image dimension is 65500 pixels");
        }
        EXPECT_TRUE(Aborting);
        EXPECT_EQ(Out.GetSize(), 0);
    }
}

TEST(JpegWriter, OtherPixelFormatsAreWrittenThrough24Bits)
{
    TIEBitmap Grey(16, 8, ie8g);
    TIEBitmap Bilevel(16, 8, ie1g);
    for (int32_t Y = 0; Y < 8; ++Y) {
        // A row of 16 pixels is 16 bytes at 8 bits per pixel, but 2 bytes at 1 bit.
        std::memset(Grey.GetScanline(Y), Y < 4 ? 200 : 40, 16);
        std::memset(Bilevel.GetScanline(Y), Y < 4 ? 0xFF : 0x00, 2);  // set bits are white
    }
    struct Case {
        TIEBitmap* Bitmap;
        uint8_t Top, Bottom;
    };
    for (const Case& C : {Case{&Grey, 200, 40}, Case{&Bilevel, 255, 0}}) {
        TIOParamsVals Params(nullptr);
        Params.JpegQuality = 100;
        bool Aborting = true;
        Decoded D = Decode(Encode(*C.Bitmap, Params, &Aborting));
        EXPECT_FALSE(Aborting);
        ASSERT_EQ(D.Bitmap->GetWidth(), 16);
        // Byte 5 is the last channel of pixel 1; in a grey picture every channel has the same
        // value. Rows 1 and 6 lie on either side of the step between rows 3 and 4, which falls
        // inside one 8x8 block, so a small loss is allowed even at quality 100.
        EXPECT_NEAR(D.Bitmap->GetScanline(1)[5], C.Top, 3);
        EXPECT_NEAR(D.Bitmap->GetScanline(6)[5], C.Bottom, 3);
        EXPECT_EQ(C.Bitmap->GetPixelFormat() == ie8g ? ie8g : ie1g, C.Bitmap->GetPixelFormat());  // untouched
    }
}

TEST(JpegWriter, ProgressRisesToOneHundredOnChangesOnly)
{
    // With 250 rows, more than two share each percent, so a report for every row would repeat
    // values.
    auto Picture = TestPicture(8, 250);
    TIOParamsVals Params(nullptr);
    TMemoryStream Out;
    bool Aborting = false;
    std::vector<int32_t> Percents;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    Progress.OnProgress = [&](TObject*, int32_t P) { Percents.push_back(P); };
    JpegEncodeStream(&Out, Picture.get(), Params, Progress);
    ASSERT_FALSE(Percents.empty());
    EXPECT_EQ(Percents.back(), 100);
    // adjacent_find returns the end only if no two neighbouring reports are equal.
    EXPECT_EQ(std::adjacent_find(Percents.begin(), Percents.end()), Percents.end());
    // 0 to 100 makes 101 different values.
    EXPECT_LE(Percents.size(), size_t(101));
}
