// The headerless raw reader: binary, decimal and hexadecimal
// samples, interleaved and planar, row alignment, skipped header bytes,
// channel order, short streams; and the component's raw members.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/util/numeric_routines.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/raw/rawpixels.h"
#include "io/registry/format_registry.h"
#include "platform/system/streams.h"

namespace {

// Collects what one decode reports: Aborted is set through the pointer that ReadRaw puts into the
// progress record, and Percents keeps the progress calls in the order they came.
struct TRawRead {
    bool Aborted = false;
    std::vector<int32_t> Percents;
};

// Reads Data into Bitmap with the options set on Params.
TRawRead ReadRaw(TIEBitmap& Bitmap, TIOParamsVals& Params, const std::string& Data)
{
    TRawRead R;
    TMemoryStream S;
    // With empty Data the write is skipped, and the decoder gets a stream of size 0.
    if (!Data.empty())
        S.WriteBuffer(Data.data(), int64_t(Data.size()));
    // Writing leaves the position at the end of the stream. Without this the decoder would find no
    // bytes left to read.
    S.SetPosition(0);
    TIEProgressRecord Progress;
    // Progress points into R, both here and through the lambda's reference capture, so the record
    // must not outlive this call.
    Progress.Aborting = &R.Aborted;
    Progress.OnProgress = [&R](TObject*, int32_t Percent) { R.Percents.push_back(Percent); };
    RawPixelsDecodeStream(&S, &Bitmap, Params, Progress);
    return R;
}

std::string Bytes(std::initializer_list<int> Values)
{
    std::string S;
    // A value such as 0xFF may turn negative where char is signed, but its bit pattern stays, and
    // that is what reaches the stream.
    for (int V : Values)
        S.push_back(char(V));
    return S;
}

std::vector<uint8_t> Row8(TIEBitmap& B, int32_t Y)
{
    // Copies one byte per pixel of width. That is the whole row for 8-bit formats, but only the
    // start of it for wider pixels.
    const uint8_t* P = B.GetScanline(Y);
    return std::vector<uint8_t>(P, P + B.GetWidth());
}

}  // namespace

TEST(RawPixels, ChannelOrderOfTwentyFourBitPixels)
{
    TIEBitmap B(2, 1, ie24RGB);
    TIOParamsVals P(nullptr);
    // With the default order the bytes 1, 2, 3 come back as 3, 2, 1. Order 1 below keeps them as
    // they are stored.
    EXPECT_FALSE(ReadRaw(B, P, Bytes({1, 2, 3, 4, 5, 6})).Aborted);
    EXPECT_EQ(B.GetPixelRGB(0, 0), (TRGB{3, 2, 1}));
    EXPECT_EQ(B.GetPixelRGB(1, 0), (TRGB{6, 5, 4}));
    P.RawPixelsChannelOrder = 1;
    EXPECT_FALSE(ReadRaw(B, P, Bytes({1, 2, 3, 4, 5, 6})).Aborted);
    EXPECT_EQ(B.GetPixelRGB(0, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(B.GetPixelRGB(1, 0), (TRGB{4, 5, 6}));
}

TEST(RawPixels, DecimalText)
{
    TIEBitmap B(3, 1, ie8g);
    TIOParamsVals P(nullptr);
    P.RawPixelsDataFormat = 1;
    EXPECT_FALSE(ReadRaw(B, P, "12, 7;300").Aborted);
    // A run such as comma and space counts as one separator, so no empty sample appears between 12
    // and 7. 300 keeps its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(Row8(B, 0), (std::vector<uint8_t>{12, 7, 44}));
    // A number past 32 bits is 0, as StrToIntDef gives it.
    EXPECT_FALSE(ReadRaw(B, P, "x9999999999 1 2").Aborted);
    // The x merely separates and takes no pixel. The ten-digit number still uses up the first
    // pixel although its value is lost, so 1 and 2 land in the second and third.
    EXPECT_EQ(Row8(B, 0), (std::vector<uint8_t>{0, 1, 2}));
}

TEST(RawPixels, HexadecimalText)
{
    TIEBitmap B(2, 1, ie8g);
    TIOParamsVals P(nullptr);
    P.RawPixelsDataFormat = 2;
    EXPECT_FALSE(ReadRaw(B, P, "FF 0A").Aborted);
    EXPECT_EQ(Row8(B, 0), (std::vector<uint8_t>{255, 10}));
    // Lower-case letters separate.
    EXPECT_FALSE(ReadRaw(B, P, "ff 0A 1B").Aborted);
    // "ff" gives no sample at all, so 0A and 1B fill the two pixels with 10 and 27.
    EXPECT_EQ(Row8(B, 0), (std::vector<uint8_t>{10, 27}));
    // Sixteen-bit samples keep sixteen bits.
    TIEBitmap W(2, 1, ie16g);
    EXPECT_FALSE(ReadRaw(W, P, "ABCD,12345").Aborted);
    EXPECT_EQ(W.GetPixel16(0, 0), 0xABCD);
    // Five digits are read as one number, 0x12345, and the low sixteen bits, 0x2345, are stored.
    EXPECT_EQ(W.GetPixel16(1, 0), 0x2345);
}

TEST(RawPixels, RowAlignment)
{
    TIEBitmap B(5, 2, ie8g);
    TIOParamsVals P(nullptr);
    P.RawPixelsRowAlign = 32;
    // The alignment is in bits: 32 pads each 5-byte row to 8 bytes, so 90 to 92 are filler and the
    // second row begins at the ninth byte.
    EXPECT_FALSE(ReadRaw(B, P, Bytes({1, 2, 3, 4, 5, 90, 91, 92, 6, 7, 8, 9, 10, 93, 94, 95})).Aborted);
    EXPECT_EQ(Row8(B, 0), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Row8(B, 1), (std::vector<uint8_t>{6, 7, 8, 9, 10}));
    // 0 or less means bytes.
    for (int32_t Align : {0, -5, 3}) {
        // An alignment of 3 bits adds no padding to a 5-byte row either, so the second row starts
        // right after the E.
        P.RawPixelsRowAlign = Align;
        EXPECT_FALSE(ReadRaw(B, P, "ABCDEFGHIJ").Aborted) << Align;
        EXPECT_EQ(Row8(B, 1), (std::vector<uint8_t>{'F', 'G', 'H', 'I', 'J'})) << Align;
    }
}

TEST(RawPixels, HeaderBytesAreSkipped)
{
    TIEBitmap B(2, 1, ie8g);
    TIOParamsVals P(nullptr);
    P.RawPixelsHeaderSize = 3;
    EXPECT_FALSE(ReadRaw(B, P, "xyzAB").Aborted);
    EXPECT_EQ(Row8(B, 0), (std::vector<uint8_t>{'A', 'B'}));
    // The header is now longer than the 5-byte stream, which leaves no samples. The bitmap still
    // holds A and B from the read before, so the zeros below show that it was cleared.
    P.RawPixelsHeaderSize = 10;
    const TRawRead R = ReadRaw(B, P, "xyzAB");
    EXPECT_TRUE(R.Aborted);
    EXPECT_EQ(Row8(B, 0), (std::vector<uint8_t>{0, 0}));
}

TEST(RawPixels, PlanarTwentyFourBitsReportsThePlanes)
{
    TIEBitmap B(2, 2, ie24RGB);
    TIOParamsVals P(nullptr);
    P.RawPixelsPlanes = 1;
    // Plane 0 (red), 1 (green), 2 (blue), each 2 x 2.
    const TRawRead R = ReadRaw(B, P, Bytes({10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}));
    EXPECT_FALSE(R.Aborted);
    // Planar reads report after each plane: 100 / 3 gives 33, then 66, then 100, with a 0 at the
    // start.
    EXPECT_EQ(R.Percents, (std::vector<int32_t>{0, 33, 66, 100}));
    // Channel order 0 exchanges the first and third channel.
    EXPECT_EQ(B.GetPixelRGB(0, 0), (TRGB{30, 20, 10}));
    // The last pixel takes the last sample of each plane, 13, 23 and 33, again with the outer two
    // exchanged.
    EXPECT_EQ(B.GetPixelRGB(1, 1), (TRGB{33, 23, 13}));
}

TEST(RawPixels, PlanarCmykAndFortyEightBits)
{
    TIEBitmap C(1, 1, ieCMYK);
    TIOParamsVals P(nullptr);
    P.RawPixelsPlanes = 1;
    const TRawRead R = ReadRaw(C, P, Bytes({1, 2, 3, 4}));
    EXPECT_EQ(R.Percents, (std::vector<int32_t>{0, 25, 50, 75, 100}));
    // At a width of 1 this sees the first of the pixel's four bytes; the full pixel is compared
    // below.
    EXPECT_EQ(Row8(C, 0), (std::vector<uint8_t>{1}));
    const uint8_t* Px = C.GetScanline(0);
    // Channel order 0 reverses three-channel pixels, yet the four CMYK samples stay in plane
    // order.
    EXPECT_EQ((std::vector<uint8_t>(Px, Px + 4)), (std::vector<uint8_t>{1, 2, 3, 4}));

    TIEBitmap W(1, 1, ieRGB48);
    // Both bytes of each sample are equal, so the result does not depend on byte order. The
    // exchange still shows: r comes from the third plane and b from the first.
    EXPECT_FALSE(ReadRaw(W, P, Bytes({1, 1, 2, 2, 3, 3})).Aborted);
    const TRGB48 V = W.GetPixelRGB48(0, 0);
    EXPECT_EQ(V.r, 0x0303);
    EXPECT_EQ(V.b, 0x0101);
}

TEST(RawPixels, SixteenBitAndFloatSamples)
{
    TIEBitmap W(2, 1, ie16g);
    TIOParamsVals P(nullptr);
    // Binary 16-bit samples have the low byte first: 0x34, 0x12 is 0x1234.
    EXPECT_FALSE(ReadRaw(W, P, Bytes({0x34, 0x12, 0xFF, 0x00})).Aborted);
    EXPECT_EQ(W.GetPixel16(0, 0), 0x1234);
    EXPECT_EQ(W.GetPixel16(1, 0), 0x00FF);

    TIEBitmap F(2, 1, ie32f);
    const float Samples[2] = {0.25f, 1.0f};
    // The floats go in with the machine's own byte layout, and the reader is expected to give the
    // same values back.
    std::string Data(reinterpret_cast<const char*>(Samples), sizeof Samples);
    EXPECT_FALSE(ReadRaw(F, P, Data).Aborted);
    EXPECT_EQ(F.GetPixel32f(0, 0), 0.25f);
    P.RawPixelsDataFormat = 1;
    EXPECT_FALSE(ReadRaw(F, P, "7 , 12").Aborted);
    EXPECT_EQ(F.GetPixel32f(0, 0), 7.0f);
    EXPECT_EQ(F.GetPixel32f(1, 0), 12.0f);
    // Hexadecimal floats are not a format.
    P.RawPixelsDataFormat = 2;
    EXPECT_TRUE(ReadRaw(F, P, "7 12").Aborted);
}

TEST(RawPixels, TextIntoOneBitPacksMostSignificantBitFirst)
{
    TIEBitmap B(9, 1, ie1g);
    TIOParamsVals P(nullptr);
    P.RawPixelsDataFormat = 1;
    EXPECT_FALSE(ReadRaw(B, P, "1 0 1 1 0 0 0 0 5").Aborted);
    // The first eight numbers form 10110000, which is 0xB0. The ninth, 5, is not 0 and sets the
    // top bit of the next byte; the mask leaves out the seven bits beyond the width.
    EXPECT_EQ(B.GetScanline(0)[0], 0xB0);
    EXPECT_EQ(B.GetScanline(0)[1] & 0x80, 0x80);
    // Binary rows of a 1-bit picture are its bits.
    P.RawPixelsDataFormat = 0;
    EXPECT_FALSE(ReadRaw(B, P, Bytes({0x5A, 0x80})).Aborted);
    EXPECT_EQ(B.GetScanline(0)[0], 0x5A);
}

TEST(RawPixels, ShortStreamsAbortWithTheRestZero)
{
    TIEBitmap B(4, 3, ie8g);
    TIOParamsVals P(nullptr);
    // Filling with 200 first makes pixels the decoder leaves untouched differ from those it sets
    // to zero.
    B.Fill(200);
    TRawRead R = ReadRaw(B, P, Bytes({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(R.Aborted);
    EXPECT_EQ(Row8(B, 0), (std::vector<uint8_t>{1, 2, 3, 4}));
    // The stream ends inside this row: 5 and 6 are kept and the rest of the row is cleared.
    EXPECT_EQ(Row8(B, 1), (std::vector<uint8_t>{5, 6, 0, 0}));
    EXPECT_EQ(Row8(B, 2), (std::vector<uint8_t>{0, 0, 0, 0}));

    B.Fill(200);
    P.RawPixelsDataFormat = 1;
    R = ReadRaw(B, P, "1 2 3 4 5");
    EXPECT_TRUE(R.Aborted);
    EXPECT_EQ(Row8(B, 1), (std::vector<uint8_t>{5, 0, 0, 0}));
    EXPECT_EQ(Row8(B, 2), (std::vector<uint8_t>{0, 0, 0, 0}));

    TIEBitmap C(2, 2, ie24RGB);
    C.Fill(200);
    P.RawPixelsDataFormat = 0;
    P.RawPixelsPlanes = 1;
    P.RawPixelsChannelOrder = 1;
    // Six bytes cover the first plane and the top row of the second. Pixel (0, 0) therefore gets
    // 10 and 20, pixel (1, 1) gets just 13, and the third channel is zero.
    R = ReadRaw(C, P, Bytes({10, 11, 12, 13, 20, 21}));
    EXPECT_TRUE(R.Aborted);
    EXPECT_EQ(C.GetPixelRGB(0, 0), (TRGB{10, 20, 0}));
    EXPECT_EQ(C.GetPixelRGB(1, 1), (TRGB{13, 0, 0}));

    // A bitmap without pixels aborts even though the stream has data, because the bitmap's size
    // and format tell the reader what to read.
    TIEBitmap Empty;
    EXPECT_TRUE(ReadRaw(Empty, P, "abc").Aborted);
}

TEST(RawPixels, ProgressByRow)
{
    TIEBitmap B(1, 4, ie8g);
    TIOParamsVals P(nullptr);
    const TRawRead R = ReadRaw(B, P, "abcd");
    // Reports by row give the share done before each row, 0/4 to 3/4, so unlike the planar reads
    // they do not end with 100.
    EXPECT_EQ(R.Percents, (std::vector<int32_t>{0, 25, 50, 75}));
}

TEST(RawPixelsMembers, LoadKeepsTheBitmapsSizeAndFormat)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Allocate(3, 2, ie8g);
    IO.Params->SetDpiX(123);
    int32_t Finished = 0;
    // Counts the calls, so that a load which signals its end twice would fail the test as well.
    IO.OnFinishWork = [&](TObject*) { ++Finished; };
    TMemoryStream S;
    S.WriteBuffer("abcdef", 6);
    S.SetPosition(0);
    IO.LoadRawPixelsFromStream(&S);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finished, 1);
    // These two stop the test on failure, since Row8 below relies on the width and on one byte per
    // pixel.
    ASSERT_EQ(IO.IEBitmap->GetWidth(), 3);
    ASSERT_EQ(IO.IEBitmap->GetPixelFormat(), ie8g);
    EXPECT_EQ(Row8(*IO.IEBitmap, 1), (std::vector<uint8_t>{'d', 'e', 'f'}));
    EXPECT_EQ(IO.Params->FileType, 21);
    // No resolution steps.
    EXPECT_EQ(IO.Params->DpiX(), 123);

    // An ie8p picture keeps its palette.
    IO.IEBitmap->Allocate(2, 1, ie8p);
    // The value's low byte, 0x30, comes back as the first component.
    IO.IEBitmap->SetPaletteEntry(7, 0x00102030);
    // The stream still holds six bytes and the 2 x 1 picture needs two. The surplus is no error.
    S.SetPosition(0);
    IO.LoadFromStreamFormat(&S, ioBMPRAW);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetPaletteEntry(7), (TRGB{0x30, 0x20, 0x10}));
    EXPECT_EQ(Row8(*IO.IEBitmap, 0), (std::vector<uint8_t>{'a', 'b'}));

    // Too few bytes: the rows not reached are zero.
    IO.IEBitmap->Allocate(4, 4, ie8g);
    IO.IEBitmap->Fill(9);
    S.SetPosition(0);
    IO.LoadRawPixelsFromStream(&S);
    EXPECT_TRUE(IO.Aborting);
    // Six of the sixteen bytes needed are there: four fill the first row, and e and f begin this
    // one.
    EXPECT_EQ(Row8(*IO.IEBitmap, 1), (std::vector<uint8_t>{'e', 'f', 0, 0}));
    EXPECT_EQ(Row8(*IO.IEBitmap, 3), (std::vector<uint8_t>{0, 0, 0, 0}));

    // An empty name does nothing at all.
    Finished = 0;
    IO.LoadRawPixelsFromFile("");
    EXPECT_EQ(Finished, 0);
    // The width left from the last load shows that the bitmap was not touched.
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 4);
}
