// The PNM reader and writer on hand-made files: every magic with its
// sample scaling, header comments both ways, the writer's choice of file
// kind, and broken or hostile files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/streams/iestreams.h"
#include "tests/codecs/pnm/pnm_test_support.h"

namespace {

using namespace pnmtest;

// One file and everything its decode must report. The bitmap's format and the parameters are
// separate expectations because they can differ: a P6 of 10-bit samples gives an 8-bit ie24RGB
// bitmap while the parameters still say 16 bits and 3 samples.
struct TReadCase {
    const char* Name;
    std::string File;
    // False in every row of the table, so deep samples are expected reduced to 8 bits; true has a
    // test of its own.
    bool Native;
    TIEPixelFormat Format;
    int32_t BitsPerSample, SamplesPerPixel;
    Bytes Rgb;  // every pixel's red, green, blue, top row first
};

// Data are ints so that values above 127 can stand in a braced list, where a signed char would be
// refused as narrowing. They are appended one at a time to a std::string, which keeps its length
// and so can carry zero bytes in a raster.
std::string Binary(const std::string& Header, std::initializer_list<int> Data)
{
    std::string File = Header;
    for (int b : Data)
        File.push_back(char(b));
    return File;
}

// The expected grey and colour values follow from clamping to the maximum M and then taking (value
// x 255 + M / 2) / M in whole numbers. 8 of 15 gives 2047 / 15 = 136, 50 of 100 gives 12800 / 100
// = 128, and 200 of 100 counts as 100 and gives 255. The table is built on the first call and
// shared after that.
const std::vector<TReadCase>& ReadCases()
{
    // In the bit files a 1 is black. 0x5F is 01011111, so it gives white, black, white and five
    // blacks; of 0x40 only the top two bits belong to a row of 10 pixels, white then black, and
    // the other six are padding. Samples of a maximum above 255 take two bytes, high byte first:
    // 2, 0 is 512 and of 1023 becomes 128.
    static const std::vector<TReadCase> Cases = {
        {"P1 with blanks and line breaks", "P1\n2 2\n0 1\n1\n0\n", false, ie1g, 1, 1,
         {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
        {"P1 without separators", "P1 3 1 010", false, ie1g, 1, 1, {255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {"P2 of maximum 255 keeps its values", "P2 3 1 255\n0 17 255\n", false, ie24RGB, 8, 1,
         {0, 0, 0, 17, 17, 17, 255, 255, 255}},
        {"P2 scales, clamps, and reads a bad token as 0", "P2 4 1 1000\n1000 500 2000 x\n", false, ie24RGB, 8, 1,
         {255, 255, 255, 128, 128, 128, 255, 255, 255, 0, 0, 0}},
        {"P3 with a comment inside the raster", "P3 2 1 15\n15 0 0 # red\n0 8 15\n", false, ie24RGB, 8, 3,
         {255, 0, 0, 0, 136, 255}},
        {"P4 with a partial last byte", Binary("P4\n10 1\n", {0x5F, 0x40}), false, ie1g, 1, 1,
         {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0,
          0}},
        {"P5 of maximum 15 scales", Binary("P5 3 1 15\n", {0, 15, 8}), false, ie24RGB, 8, 1,
         {0, 0, 0, 255, 255, 255, 136, 136, 136}},
        {"P5 clamps samples above the maximum", Binary("P5 2 1 100\n", {200, 50}), false, ie24RGB, 8, 1,
         {255, 255, 255, 128, 128, 128}},
        {"P6 of maximum 15 scales like the others", Binary("P6 1 1 15\n", {15, 0, 8}), false, ie24RGB, 8, 3,
         {255, 0, 136}},
        {"P6 of maximum 255 keeps its values", Binary("P6 1 1 255\n", {1, 2, 3}), false, ie24RGB, 8, 3, {1, 2, 3}},
        {"P6 with every kind of blank in its header", Binary("P6\t1\r\n1\v#c\n\f255\r", {1, 2, 3}), false, ie24RGB, 8,
         3, {1, 2, 3}},
        {"P6 of 10-bit samples", Binary("P6 1 1 1023\n", {3, 255, 2, 0, 0, 0}), false, ie24RGB, 16, 3,
         {255, 128, 0}},
        {"P6 of 16-bit samples keeps the high bytes", Binary("P6 1 1 65535\n", {0x12, 0x34, 0xFF, 0xFF, 0, 0x80}),
         false, ie24RGB, 16, 3, {0x12, 0xFF, 0}},
        {"P5 of 16-bit samples", Binary("P5 2 1 65535\n", {0xFF, 0xFF, 0x80, 0x00}), false, ie24RGB, 16, 1,
         {255, 255, 255, 128, 128, 128}},
    };
    return Cases;
}

}  // namespace

TEST(PnmReader, DecodesEveryMagicWithItsScaling)
{
    for (const TReadCase& C : ReadCases()) {
        SCOPED_TRACE(C.Name);
        // A fresh bitmap and fresh parameters for each row, so nothing from the previous file can
        // make a later one pass.
        auto D = Decode(ToBytes(C.File), TCodec::Pnm, C.Native);
        EXPECT_FALSE(D->Aborted);
        EXPECT_EQ(D->Bitmap.GetPixelFormat(), C.Format);
        EXPECT_EQ(D->Params.BitsPerSample, C.BitsPerSample);
        EXPECT_EQ(D->Params.SamplesPerPixel, C.SamplesPerPixel);
        EXPECT_EQ(D->Params.Width, D->Bitmap.GetWidth());
        EXPECT_EQ(RgbBytes(D->Bitmap), C.Rgb);
    }
}

TEST(PnmReader, NativeSixteenBitPicturesKeepTheirDepth)
{
    // 10-bit samples become 16-bit ones; a 65535 maximum keeps them as they are.
    auto Grey = Decode(ToBytes(Binary("P5 2 1 1023\n", {3, 255, 1, 0})), TCodec::Pnm, true);
    // Fatal, because the row is read as 16-bit words next and any other format would give those
    // words another meaning or too few bytes.
    ASSERT_EQ(Grey->Bitmap.GetPixelFormat(), ie16g);
    const auto* G = reinterpret_cast<const uint16_t*>(Grey->Bitmap.GetScanline(0));
    EXPECT_EQ(G[0], 65535);
    // The same rounding as for 8 bits but towards 65535: the bytes 1, 0 are 256, and 16777471 /
    // 1023 gives 16400.
    EXPECT_EQ(G[1], (256 * 65535 + 511) / 1023);

    auto Colour = Decode(ToBytes(Binary("P6 1 1 65535\n", {0x12, 0x34, 0xAB, 0xCD, 0, 1})), TCodec::Pnm, true);
    ASSERT_EQ(Colour->Bitmap.GetPixelFormat(), ieRGB48);
    // The file stores the high byte first while the bitmap holds words in the machine's own order,
    // so 0x12, 0x34 must read back as 0x1234. The words stand in the order red, green, blue.
    const auto* C = reinterpret_cast<const uint16_t*>(Colour->Bitmap.GetScanline(0));
    EXPECT_EQ(C[0], 0x1234);
    EXPECT_EQ(C[1], 0xABCD);
    EXPECT_EQ(C[2], 1);
}

TEST(PnmReader, CommentsAreKeptTrimmedAndTheStreamEndsAfterThePicture)
{
    // The comments sit at three different places of the header: after the magic, on a line of
    // their own ended by a bare carriage return, and after the width. The last one is empty and
    // still takes an entry in the list.
    auto D = Decode(ToBytes("P2 # first  \n#second\r2 #\n1 255\n7 8 rest"));
    EXPECT_FALSE(D->Aborted);
    EXPECT_EQ(D->Params.PnmComments, (TIEStringList{"first", "second", ""}));
    // The token after the last sample, and its terminating blank, are not read.
    EXPECT_EQ(D->EndPosition, int64_t(std::string("P2 # first  \n#second\r2 #\n1 255\n7 8 ").size()));

    auto Binary1 = Decode(ToBytes(Binary("P5 1 1 255\n", {9, 'x'})));
    // The header is 11 bytes and the single sample is the twelfth; the x behind it must stay
    // unread for whoever uses the stream next.
    EXPECT_EQ(Binary1->EndPosition, 12);
}

TEST(PnmReader, ParamsOnlyReadsNoPixels)
{
    // The file stops after its header. A full decode would abort for want of samples, so a clear
    // flag shows that the raster was never asked for.
    auto D = Decode(ToBytes("P3 40 30 255\n"), TCodec::Pnm, false, true);
    EXPECT_FALSE(D->Aborted);
    EXPECT_TRUE(D->Bitmap.IsEmpty());
    EXPECT_EQ(D->Params.Width, 40);
    EXPECT_EQ(D->Params.Height, 30);
    EXPECT_EQ(D->Params.SamplesPerPixel, 3);
}

TEST(PnmReader, BrokenHeadersAreRefusedBeforeAnyAllocation)
{
    // Each entry breaks one rule of the header. The value 2^32 + 2 is there because it would turn
    // into a believable width of 2 if it were cut to 32 bits.
    const char* const Files[] = {
        "P7 2 2 255\n",                 // no such magic
        "Q5 2 2 255\n",
        "P5 0 2 255\n",                 // width 0
        "P5 2\n",                       // no height
        "P5 99999999999 2 255\n",       // a width that would wrap
        "P5 4294967298 2 255\n",        // 2^32 + 2
        "P5 2x 2 255\n",                // not a number
        "P5 2 2 0\n",                   // maximum 0
        "P2 2 2 65536\n",               // maximum above 16 bits
        "P6 2 2\n",                     // no maximum
        "P6 -4 4 255\n",                // a sign is no part of a size
        "P6 4 -4 255\n",
        "P6 4 4 +255\n",
        "P5 2.5 2 255\n",               // nor a point
        "P5 2,2 255\n",                 // junk between the numbers
        "P5 2 2 \x01 255\n",
        "P5 ~ 2 2 255\n",
        "",
        "# only a comment\n",
    };
    for (const char* File : Files) {
        SCOPED_TRACE(File);
        auto D = Decode(ToBytes(File));
        EXPECT_TRUE(D->Aborted);
        // The abort flag alone proves little, since a raster cut short raises it too but leaves a
        // bitmap behind. The empty bitmap shows that the header itself was refused.
        EXPECT_TRUE(D->Bitmap.IsEmpty());
    }
}

TEST(PnmReader, ShortRastersKeepWhatCameAndLeaveTheRestZero)
{
    // Three rows of two pixels; the data stop inside the second row.
    const struct {
        const char* Name;
        std::string File;
        // The first two pixels of the second row. What is missing is zero in the bitmap, which is
        // black, even in P1 and P4 where a zero in the file would mean white. In the P4 case a row
        // takes two bytes, so 0x7F is the first byte of row two: white, then black.
        Bytes SecondRow;
    } Cases[] = {
        {"P6", Binary("P6 2 3 255\n", {1, 2, 3, 4, 5, 6, 7, 8, 9}), {7, 8, 9, 0, 0, 0}},
        {"P5 16-bit", Binary("P5 2 3 65535\n", {0xFF, 0xFF, 0, 0, 0xFF, 0xFF}), {255, 255, 255, 0, 0, 0}},
        {"P3", "P3 2 3 255\n1 2 3 4 5 6 7 8 9", {7, 8, 9, 0, 0, 0}},
        {"P1", "P1 2 3 00 0", {255, 255, 255, 0, 0, 0}},
        {"P4", Binary("P4 9 3\n", {0, 0, 0x7F}), {255, 255, 255, 0, 0, 0}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Before = Decode(ToBytes(C.File));
        EXPECT_TRUE(Before->Aborted);
        // Fatal, because the division by 3 below finds the row length only if all three rows are
        // there.
        ASSERT_EQ(Before->Bitmap.GetHeight(), 3);
        const Bytes Rgb = RgbBytes(Before->Bitmap);
        // 6 bytes for the pictures two pixels wide, 27 for the P4 one of nine pixels. Only the
        // first six bytes of the second row are compared, but the third row is checked whole.
        const size_t RowBytes = Rgb.size() / 3;
        const Bytes Second(Rgb.begin() + std::ptrdiff_t(RowBytes),
                           Rgb.begin() + std::ptrdiff_t(RowBytes + C.SecondRow.size()));
        EXPECT_EQ(Second, C.SecondRow);
        EXPECT_EQ(Bytes(Rgb.begin() + std::ptrdiff_t(2 * RowBytes), Rgb.end()), Bytes(RowBytes, 0));
    }
}

TEST(PnmReader, AReusedBitmapShowsNoOldRows)
{
    // Size and format already match the file, so an allocation that sees nothing to change could
    // leave the old 200s in place. Three of twelve bytes arrive, and the other nine must be
    // cleared, those in the half-read first row included.
    TIEBitmap Bitmap(2, 2, ie24RGB);
    Bitmap.Fill(200);
    TIOParamsVals Params(nullptr);
    bool Aborted = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborted;
    const Bytes File = ToBytes(Binary("P6 2 2 255\n", {1, 2, 3}));
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    PnmDecodeStream(&Stream, &Bitmap, Params, Progress, false);
    EXPECT_TRUE(Aborted);
    EXPECT_EQ(RgbBytes(Bitmap), (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PnmReader, AHugeHeaderOverFewBytesAllocatesNothing)
{
    // The first header asks for 60000 x 60000 x 3 = 10.8 billion bytes, more than 32 bits can
    // count, and three bytes follow it. The size has to be weighed against what the stream still
    // holds before memory is taken, and without wrapping.
    for (const char* Header : {"P6 60000 60000 255\n", "P4 2000000000 2000000000\n", "P1 40000 40000 "}) {
        SCOPED_TRACE(Header);
        auto D = Decode(ToBytes(std::string(Header) + "abc"));
        EXPECT_TRUE(D->Aborted);
        EXPECT_TRUE(D->Bitmap.IsEmpty());
    }
}

TEST(PnmProbe, TakesHeadersAndLeavesThePosition)
{
    // The probe asks for less than the reader: "P5\n640 480" passes without a maximum. A size that
    // is zero, signed or not a number still fails it.
    const struct {
        std::string File;
        bool Is;
    } Cases[] = {
        {"P6 2 2 255\n", true},     {"# made by hand\nP1 3 3", true}, {"P5\n640 480", true},
        {"P5\t2\r\n2\v255\f", true}, {"P6 -4 4 255\n", false},       {"P6 4,4 255\n", false},
        {"P7 2 2 255\n", false},    {"P5 0 3 255\n", false},          {"P3 abc 2 255\n", false},
        {"GIF89a", false},          {"", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        TIEMemStream Stream(C.File.data(), int64_t(C.File.size()));
        EXPECT_EQ(PnmIsFormat(&Stream), C.Is);
        // Checked for refused files too, since the next probe has to start at the same byte.
        EXPECT_EQ(Stream.GetPosition(), 0);
    }
    const std::string Tokens = "  P6#note \n 12,";
    TIEMemStream Stream(Tokens.data(), int64_t(Tokens.size()));
    std::string Token;
    std::vector<std::string> Seen;
    // A # ends the token before it without needing a blank, and the comment comes back as a token
    // of its own, # kept and trailing blanks dropped. The comma ends 12 and yields no token, so
    // the loop stops there.
    while (PnmReadToken(&Stream, Token))
        Seen.push_back(Token);
    EXPECT_EQ(Seen, (std::vector<std::string>{"P6", "#note", "12"}));
}

// ---------------------------------------------------------------------------
// Writing

TEST(PnmWriter, TheBitmapsFormatDecidesBeforeTheParameters)
{
    auto Colour = ColourPicture(3, 2);
    TIEBitmap Bits(10, 1, ie1g);
    // Only the first byte is set; pixels 8 and 9 lie in the second byte.
    Bits.GetScanline(0)[0] = 0xA0;  // white, black, white, then black
    TIEBitmap Wide(1, 1, ieRGB48);
    auto* W = reinterpret_cast<uint16_t*>(Wide.GetScanline(0));
    W[0] = 0x1234, W[1] = 0x5678, W[2] = 0x9ABC;

    TIOParamsVals Params(nullptr);
    struct TCase {
        const char* Name;
        TIEBitmap* Bitmap;
        int32_t Bits, Samples;
        std::string Header;
    };
    // The first two rows ask for 8 bits and 3 samples and must be overruled by the bitmap's
    // format. The other rows share one ie24RGB picture, so there the parameters alone make the
    // difference between P4, P5 and P6.
    const TCase Cases[] = {
        {"ie1g whatever the parameters say", &Bits, 8, 3, "P4 10 1\n"},
        {"ieRGB48", &Wide, 8, 3, "P6 1 1 65535\n"},
        {"colour as grey", Colour.get(), 8, 1, "P5 3 2 255\n"},
        {"colour as 16-bit", Colour.get(), 16, 3, "P6 3 2 65535\n"},
        {"colour as bits", Colour.get(), 1, 1, "P4 3 2\n"},
        {"colour", Colour.get(), 8, 3, "P6 3 2 255\n"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Params.BitsPerSample = C.Bits;
        Params.SamplesPerPixel = C.Samples;
        // Starts true so that the check below fails unless Encode really stores a cleared flag.
        bool Aborted = true;
        const Bytes File = Encode(*C.Bitmap, Params, TCodec::Pnm, &Aborted);
        EXPECT_FALSE(Aborted);
        ASSERT_GE(File.size(), C.Header.size());
        EXPECT_EQ(std::string(File.begin(), File.begin() + std::ptrdiff_t(C.Header.size())), C.Header);
    }
    // Bits: 1 is black in the file.
    Params.BitsPerSample = 8;
    const Bytes Pbm = Encode(Bits, Params);
    // The header "P4 10 1\n" takes 8 bytes, so this is the first raster byte: 0xA0 with every bit
    // turned over.
    EXPECT_EQ(Pbm[8], 0x5F);
    // Words are big-endian; an 8-bit sample becomes value x 257.
    const Bytes Ppm48 = Encode(Wide, Params);
    EXPECT_EQ(Bytes(Ppm48.end() - 6, Ppm48.end()), (Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
    Params.BitsPerSample = 16;
    const Bytes Ppm16 = Encode(*Colour, Params);
    // The header "P6 3 2 65535\n" is 13 bytes and the first pixel takes 6, which puts the second
    // pixel at 19. 7 x 257 is 0x0707, so both bytes are 7.
    EXPECT_EQ(Ppm16[19], 7);  // red of the second pixel, 7 x 257
    EXPECT_EQ(Ppm16[20], 7);
}

TEST(PnmWriter, OtherFormatsAreWrittenFromAColourCopy)
{
    TIEBitmap Grey(2, 1, ie8g);
    Grey.GetScanline(0)[0] = 10;
    Grey.GetScanline(0)[1] = 250;
    TIOParamsVals Params(nullptr);
    const Bytes File = Encode(Grey, Params);
    // Even a grey source becomes a P6 under fresh parameters, with each grey value written three
    // times. The check after it shows that the caller's bitmap was not converted in place.
    EXPECT_EQ(File, ToBytes(Binary("P6 2 1 255\n", {10, 10, 10, 250, 250, 250})));
    EXPECT_EQ(Grey.GetPixelFormat(), ie8g);
}

TEST(PnmWriter, CommentsGoBetweenTheMagicAndTheSize)
{
    auto Colour = ColourPicture(2, 1);
    TIOParamsVals Params(nullptr);
    // A line break inside a comment has to become a blank. Otherwise "lines" would start a line
    // without a # and be read as the width.
    Params.PnmComments = {"made here", "two\nlines"};
    const Bytes File = Encode(*Colour, Params);
    const std::string Head = "P6 \n# made here\n\n# two lines\n2 1 255\n";
    ASSERT_GE(File.size(), Head.size());
    EXPECT_EQ(std::string(File.begin(), File.begin() + std::ptrdiff_t(Head.size())), Head);
    // And they come back as they were written.
    auto Back = Decode(File);
    EXPECT_EQ(Back->Params.PnmComments, (TIEStringList{"made here", "two lines"}));
    EXPECT_EQ(RgbBytes(Back->Bitmap), RgbBytes(*Colour));
}

TEST(PnmWriter, AShortWriteSetsTheAbortFlag)
{
    auto Colour = ColourPicture(20, 20);
    TIOParamsVals Params(nullptr);
    // The whole file is 13 header bytes and 1200 raster bytes. 0 and 5 fail within the header, 100
    // fails in the second row, and 1200 fails only in the last 13 bytes, where a writer that
    // checks just its early writes would miss it.
    for (int64_t Room : {0, 5, 100, 1200}) {
        SCOPED_TRACE(Room);
        TFullStream Stream(Room);
        bool Aborted = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborted;
        PnmEncodeStream(&Stream, Colour.get(), Params, Progress);
        EXPECT_TRUE(Aborted);
    }
}
