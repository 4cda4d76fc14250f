// The Targa reader and writer on hand-made files: row order and mirroring,
// run packets across rows, colour maps, alpha, the extension area both
// ways, the writer's depths from any pixel format, and broken files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/streams/iestreams.h"
#include "tests/codecs/pnm/pnm_test_support.h"
#include "tests/codecs/tga/tga_test_support.h"

namespace {

using namespace tgatest;
using pnmtest::TFullStream;

// Two rows of three 24-bit pixels: 1, 2, 3 / 4, 5, 6 (blue = the number).
const Bytes SixPixels = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0};

// Lists the blue byte of every pixel, left to right from the top row, so one list shows where each
// stored pixel ended up. GetPixelAsRGB resolves colour maps, so mapped pictures compare by colour
// and not by index.
Bytes Blues(TIEBitmap& B)
{
    Bytes Out;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            Out.push_back(B.GetPixelAsRGB(x, y).b);
    return Out;
}

// Low byte first, as Targa stores its numbers: the bytes EF 01 give 0x01EF = 495. At + 1 must lie
// inside B, since nothing checks it.
uint16_t Get16(const Bytes& B, size_t At)
{
    return uint16_t(B[At] | B[At + 1] << 8);
}

// The extension area of a file we wrote (its offset from the footer).
size_t ExtensionAt(const Bytes& File)
{
    // The footer is the last thing in the file and opens with the extension area's offset. The low
    // three bytes of that offset are read, which is enough for files below 16 MB.
    const size_t Footer = File.size() - TgaFooterSize;
    return size_t(File[Footer] | File[Footer + 1] << 8 | File[Footer + 2] << 16);
}

}  // namespace

TEST(TgaReader, RowOrderAndMirroringFollowTheDescriptor)
{
    // Bit 0x20 of the descriptor puts the first stored row at the top, bit 0x10 puts the first
    // pixel of a row at the right. With 0x10 alone pixel 1 lands in the bottom right corner, so
    // the list from the top left reads 6 down to 1.
    const struct {
        uint8_t Descriptor;
        Bytes Expected;
    } Cases[] = {
        {0x20, {1, 2, 3, 4, 5, 6}},  // top-down
        {0x00, {4, 5, 6, 1, 2, 3}},  // bottom-up
        {0x30, {3, 2, 1, 6, 5, 4}},  // top-down, right to left
        {0x10, {6, 5, 4, 3, 2, 1}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Descriptor));
        for (uint8_t Type : {2, 10}) {
            // The run-length form: every pixel in a raw packet of its own.
            Bytes Data;
            // A packet byte of 0 means raw with a count of 0 + 1 pixels; blue, green and red
            // follow.
            for (size_t i = 0; i < SixPixels.size(); i += 3)
                Data.insert(Data.end(), {0, SixPixels[i], 0, 0});
            // Types 2 and 10 hold the same picture plain and run-length coded, so both must give
            // the same order under each descriptor.
            auto D = Decode(TgaFile(Header(Type, 3, 2, 24, C.Descriptor), {}, {}, Type == 2 ? SixPixels : Data));
            EXPECT_FALSE(D->Aborted);
            EXPECT_EQ(Blues(D->Bitmap), C.Expected);
            EXPECT_EQ(D->Params.TgaCompressed, Type == 10);
        }
    }
}

TEST(TgaReader, RunPacketsCarryOnIntoTheNextRow)
{
    // A run of 4 blue-7 pixels fills row 1 and the first pixel of row 2; a
    // raw packet of 3 then crosses into row 3.
    const Bytes Data = {0x83, 7, 0, 0, 0x02, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0x81, 9, 0, 0};
    // 0x83 is a run of 3 + 1 pixels, 0x02 a raw packet of 3 and 0x81 a run of 2: 4 + 3 + 2 fills
    // the 9 pixels exactly. A reader that started a new packet at each row would lose its place
    // after the first.
    auto D = Decode(TgaFile(Header(10, 3, 3, 24), {}, {}, Data));
    EXPECT_FALSE(D->Aborted);
    EXPECT_EQ(Blues(D->Bitmap), (Bytes{7, 7, 7, 7, 1, 2, 3, 9, 9}));

    // A run past the last row is cut there, and data that stop inside a
    // packet leave the rest zero with the abort flag.
    auto Long = Decode(TgaFile(Header(10, 2, 1, 24), {}, {}, {0xFF, 5, 0, 0}));
    // 0xFF asks for 128 pixels where two are left; the surplus is dropped and does not count as a
    // failure.
    EXPECT_FALSE(Long->Aborted);
    EXPECT_EQ(Blues(Long->Bitmap), (Bytes{5, 5}));
    // 0x03 promises 4 raw pixels, 12 bytes, but 5 bytes follow. The first pixel is whole and
    // stays; the second lacks its red byte, so its blue 6 must not show.
    auto Short = Decode(TgaFile(Header(10, 2, 2, 24), {}, {}, {0x03, 5, 0, 0, 6, 0}));
    EXPECT_TRUE(Short->Aborted);
    EXPECT_EQ(Blues(Short->Bitmap), (Bytes{5, 0, 0, 0}));
}

TEST(TgaReader, ColourMapsKeepOnlyIndexesBelow256)
{
    // Ten entries from index 250: 250 to 255 are kept, the rest read past.
    TTgaHeader H = Header(1, 3, 1, 8);
    H.ColorMapType = 1;
    H.MapFirst = 250;
    H.MapLength = 10;
    H.MapEntrySize = 24;
    Bytes Map;
    // Entry i belongs to index 250 + i and has blue 100 + i, so index 255 gives 105. The four
    // entries for 256 to 259 must still be consumed, or the pixel data would be read from the
    // wrong byte.
    for (int i = 0; i < 10; ++i)
        Map.insert(Map.end(), {uint8_t(100 + i), 0, 0});
    auto D = Decode(TgaFile(H, {}, Map, {250, 255, 3}));
    EXPECT_FALSE(D->Aborted);
    // Index 3 is not in the map: it keeps the built-in colour cube's entry.
    EXPECT_EQ(Blues(D->Bitmap), (Bytes{100, 105, 60 + 64 * 3}));
    // The count covers the full table of 256, not the ten entries of the file, because the indexes
    // outside the file's map have colours too.
    EXPECT_EQ(D->Params.ColorMapCount, 256);
    EXPECT_EQ(D->Params.ColorMap[255].b, 105);

    // Entry sizes that are no Targa colour depth. The reader must refuse them before it makes a
    // bitmap, since neither the map's length in bytes nor the start of the pixels can be told.
    for (uint8_t Bad : {0, 8, 17, 33}) {
        SCOPED_TRACE(int(Bad));
        H.MapEntrySize = Bad;
        auto Refused = Decode(TgaFile(H, {}, Map, {250, 255, 3}));
        EXPECT_TRUE(Refused->Aborted);
        EXPECT_TRUE(Refused->Bitmap.IsEmpty());
    }
}

TEST(TgaReader, AlphaComesAsAnAlphaChannelUnlessItIsAllZero)
{
    // Pixels are stored blue, green, red, alpha. Taken literally, alpha of zero throughout would
    // make the whole picture transparent, so it counts as no alpha at all.
    const Bytes Zero = {1, 2, 3, 0, 4, 5, 6, 0};
    auto None = Decode(TgaFile(Header(2, 2, 1, 32, 0x28), {}, {}, Zero));
    EXPECT_FALSE(None->Aborted);
    EXPECT_EQ(None->Alpha, nullptr);

    const Bytes Some = {1, 2, 3, 0, 4, 5, 6, 128};
    // One alpha byte other than zero is enough to keep the channel, and the first pixel's 0 is
    // then real transparency.
    auto Kept = Decode(TgaFile(Header(2, 2, 1, 32, 0x28), {}, {}, Some));
    ASSERT_NE(Kept->Alpha, nullptr);
    EXPECT_EQ(AlphaBytes(*Kept->Alpha), (Bytes{0, 128}));
    EXPECT_EQ(RgbBytes(Kept->Bitmap), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(Decode(TgaFile(Header(2, 2, 1, 32, 0x28), {}, {}, Some), false, true)->Alpha, nullptr);

    // A colour map of 32-bit entries brings its alpha along.
    TTgaHeader H = Header(1, 2, 1, 8);
    H.ColorMapType = 1;
    H.MapLength = 2;
    H.MapEntrySize = 32;
    // The pixels are indexes 1 and 0, so the alphas come out as 7, 255, the reverse of their order
    // in the map: alpha is looked up for each pixel like the colour.
    auto Mapped = Decode(TgaFile(H, {}, {10, 20, 30, 255, 40, 50, 60, 7}, {1, 0}));
    ASSERT_NE(Mapped->Alpha, nullptr);
    EXPECT_EQ(AlphaBytes(*Mapped->Alpha), (Bytes{7, 255}));
}

TEST(TgaReader, SixteenBitAndBilevelPixels)
{
    // 5 bits a channel, red highest; bit 15 is not alpha here.
    auto D = Decode(TgaFile(Header(2, 2, 1, 16), {}, {}, {0x1F, 0x80, 0x00, 0x7C}));
    // The low byte comes first, so the pixels are 0x801F and 0x7C00: blue 31 and red 31. Five bits
    // are widened by a shift, 31 * 8 = 248, so full intensity does not reach 255.
    EXPECT_EQ(RgbBytes(D->Bitmap), (Bytes{0, 0, 248, 248, 0, 0}));
    EXPECT_EQ(D->Params.BitsPerSample, 5);

    // Ten one-bit pixels take two bytes a row, highest bit leftmost: 0xA0 sets pixels 0 and 2,
    // 0x40 sets pixel 9. The bits must arrive unchanged in the scanline.
    auto Bits = Decode(TgaFile(Header(3, 10, 1, 1), {}, {}, {0xA0, 0x40}));
    EXPECT_EQ(Bits->Bitmap.GetPixelFormat(), ie1g);
    EXPECT_EQ(Bits->Bitmap.GetScanline(0)[0], 0xA0);
    EXPECT_EQ(Bits->Bitmap.GetScanline(0)[1], 0x40);
}

TEST(TgaReader, ExtensionAreaAndFooter)
{
    auto Picture = ColourPicture(4, 3);
    TIOParamsVals Params(nullptr);
    Params.TgaAuthor = "An Author";
    Params.TgaJobName = "Job";
    Params.TgaGamma = 2.2;
    Params.TgaAspectRatio = 7.5;
    Params.TgaKeyColor = TRGB{1, 2, 3};
    // A leap day, so the conversion to a single number and back has to get the calendar right.
    TTgaDateTime When{2024, 2, 29, 13, 14, 15};
    ASSERT_TRUE(TgaEncodeDateTime(When, Params.TgaDate));
    Bytes File = Encode(*Picture, Params);
    const size_t E = ExtensionAt(File);
    // The extension area opens with its own length, 495, which also proves that the footer's
    // offset points at it.
    EXPECT_EQ(Get16(File, E), 495);
    // Ratios are stored as numerator and denominator: 2.2 as 22000 / 10000 and 7.5 as 7500 / 1000.
    EXPECT_EQ(Get16(File, E + TgaExtGamma), 22000);
    EXPECT_EQ(Get16(File, E + TgaExtGamma + 2), 10000);
    EXPECT_EQ(Get16(File, E + TgaExtAspect), 7500);
    EXPECT_EQ(Get16(File, E + TgaExtAspect + 2), 1000);
    // The date begins with the month; the day and the year follow, two bytes each, so the year is
    // at + 4.
    EXPECT_EQ(Get16(File, E + TgaExtDate), 2);
    EXPECT_EQ(Get16(File, E + TgaExtDate + 4), 2024);
    // The signature's 17 characters without the zero byte that closes the file.
    EXPECT_EQ(std::string(File.end() - 18, File.end() - 1), "TRUEVISION-XFILE.");

    auto Back = Decode(File);
    EXPECT_EQ(Back->Params.TgaAuthor, "An Author");
    EXPECT_EQ(Back->Params.TgaJobName, "Job");
    EXPECT_DOUBLE_EQ(Back->Params.TgaGamma, 2.2);
    EXPECT_DOUBLE_EQ(Back->Params.TgaAspectRatio, 7.5);
    EXPECT_DOUBLE_EQ(Back->Params.TgaDate, Params.TgaDate);
    EXPECT_EQ(Back->Params.TgaKeyColor.g, 2);

    // Month 13 keeps today; a zero gamma keeps the default.
    File[E + TgaExtDate] = 13;
    // Both bytes of the numerator are cleared while the denominator stays 10000, so the file now
    // says 0 / 10000.
    File[E + TgaExtGamma] = File[E + TgaExtGamma + 1] = 0;
    auto Odd = Decode(File);
    EXPECT_DOUBLE_EQ(Odd->Params.TgaDate, TgaToday());
    EXPECT_DOUBLE_EQ(Odd->Params.TgaGamma, 2.2);

    // Ratios beyond what 16 bits hold keep their value in coarser steps.
    Params.TgaAspectRatio = 70000.0;
    // 70000 does not fit 16 bits even over a denominator of 1, so its numerator stops at 65535.
    // 0.00001 is a tenth of the finest gamma step, 1 / 10000, and too small to store.
    Params.TgaGamma = 0.00001;
    const Bytes Big = Encode(*Picture, Params);
    EXPECT_EQ(Get16(Big, ExtensionAt(Big) + TgaExtAspect), 65535);
    EXPECT_EQ(Get16(Big, ExtensionAt(Big) + TgaExtAspect + 2), 1);
    EXPECT_EQ(Get16(Big, ExtensionAt(Big) + TgaExtGamma + 2), 0);  // 0 / 0: not given
}

TEST(TgaWriter, ImageIdsFitTheirLengthByte)
{
    auto Picture = ColourPicture(2, 2);
    TIOParamsVals Params(nullptr);
    Params.TgaImageId = "ab";
    Bytes File = Encode(*Picture, Params);
    // The length byte counts the closing zero, so "ab" takes 3. The id follows the 18-byte header
    // directly.
    EXPECT_EQ(File[0], 3);
    EXPECT_EQ(Bytes(File.begin() + 18, File.begin() + 21), (Bytes{'a', 'b', 0}));
    EXPECT_EQ(Decode(File)->Params.TgaImageId, "ab");

    // The length byte holds at most 255, and one of those bytes is the closing zero, so 254
    // characters of the 300 remain.
    Params.TgaImageId = std::string(300, 'x');
    File = Encode(*Picture, Params);
    EXPECT_EQ(File[0], 255);
    EXPECT_EQ(File[18 + 254], 0);
    EXPECT_EQ(Decode(File)->Params.TgaImageId, std::string(254, 'x'));
}

TEST(TgaWriter, DepthsFromAnyPixelFormatReadBackAsWritten)
{
    // A width of 37 is no multiple of 8 or 4, so one-bit rows end inside a byte and padded
    // scanlines are exercised as well.
    auto Colour = ColourPicture(37, 11);
    auto Sixteen = FewColours(37, 11, 16);
    TIEBitmap Bits(37, 11, ie1g);
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 37; ++x)
            if ((x + y) % 3 == 0)
                Bits.GetScanline(y)[x / 8] |= uint8_t(0x80 >> (x % 8));
    // The largest value is 36 * 6 + 10 = 226, so the grey levels do not wrap.
    TIEBitmap Grey(37, 11, ie8g);
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 37; ++x)
            Grey.GetScanline(y)[x] = uint8_t(x * 6 + y);
    TIEBitmap Wide;
    Wide.Assign(Colour.get());
    ASSERT_TRUE(Wide.SetPixelFormat(ieRGB48));

    // Some requests end in another form than asked: 4-bit samples become 8-bit indexes, and
    // one-bit pixels are written plain as type 3 although compression is on. The reader refuses
    // run-length bits, so the two sides agree.
    const struct {
        const char* Name;
        TIEBitmap* Bitmap;
        int32_t Bits, Samples;
        bool GreyLevel, Compressed;
        uint8_t Type, Depth;
        Bytes Expected;  // empty: the picture's own colours
    } Cases[] = {
        {"24-bit", Colour.get(), 8, 3, false, false, 2, 24, {}},
        {"24-bit RLE", Colour.get(), 8, 3, false, true, 10, 24, {}},
        {"48-bit as 24", &Wide, 8, 3, false, true, 10, 24, RgbBytes(*Colour)},
        {"16 colours mapped", Sixteen.get(), 8, 1, false, false, 1, 8, {}},
        {"16 colours mapped RLE", Sixteen.get(), 8, 1, false, true, 9, 8, {}},
        {"4-bit request", Sixteen.get(), 4, 1, false, true, 9, 8, {}},
        {"grey from ie8g", &Grey, 8, 1, true, true, 11, 8, {}},
        {"bits", &Bits, 1, 1, false, true, 3, 1, {}},
        {"bits as colour", &Bits, 8, 3, false, false, 2, 24, {}},
        {"bits as mapped 8-bit", &Bits, 8, 1, false, false, 1, 8, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIOParamsVals Params(nullptr);
        Params.BitsPerSample = C.Bits;
        Params.SamplesPerPixel = C.Samples;
        Params.TgaGrayLevel = C.GreyLevel;
        Params.TgaCompressed = C.Compressed;
        // Starts as true, so the expectation below also proves that Encode reports success by
        // clearing it.
        bool Aborted = true;
        // Writing at another depth may need a conversion, but the caller's bitmap must keep its
        // own format.
        const TIEPixelFormat Before = C.Bitmap->GetPixelFormat();
        const Bytes File = Encode(*C.Bitmap, Params, nullptr, &Aborted);
        EXPECT_FALSE(Aborted);
        EXPECT_EQ(C.Bitmap->GetPixelFormat(), Before);
        // The checks below index header bytes 2, the image type, and 16, the pixel depth, so the
        // file must be longer than the header.
        ASSERT_GT(File.size(), 18u);
        EXPECT_EQ(File[2], C.Type);
        EXPECT_EQ(File[16], C.Depth);
        auto Back = Decode(File);
        EXPECT_FALSE(Back->Aborted);
        EXPECT_TRUE(RgbBytes(Back->Bitmap) == (C.Expected.empty() ? RgbBytes(*C.Bitmap) : C.Expected));
    }
}

TEST(TgaWriter, AlphaMaskMakes32BitPixels)
{
    auto Picture = ColourPicture(5, 4);
    TIEMask Alpha;
    Alpha.Allocate(5, 4, 8);
    // x * 60 + y differs for each of the 20 pixels and ends at 243, so a swapped or mirrored alpha
    // would show.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            Alpha.SetPixel(x, y, x * 60 + y);
    TIOParamsVals Params(nullptr);
    const Bytes File = Encode(*Picture, Params, &Alpha);
    EXPECT_EQ(File[16], 32);
    // 0x20 for top-down rows plus 8, the number of alpha bits.
    EXPECT_EQ(File[17], 0x28);
    auto Back = Decode(File);
    ASSERT_NE(Back->Alpha, nullptr);
    EXPECT_EQ(AlphaBytes(*Back->Alpha), AlphaBytes(Alpha));
    EXPECT_EQ(RgbBytes(Back->Bitmap), RgbBytes(*Picture));
}

TEST(TgaWriter, AShortWriteSetsTheAbortFlag)
{
    auto Picture = ColourPicture(20, 20);
    TIOParamsVals Params(nullptr);
    // Room for nothing, for part of the 18-byte header, for little more than the header, and for
    // part of the pixels: a failure at each stage must reach the flag.
    for (int64_t Room : {0, 10, 30, 700}) {
        SCOPED_TRACE(Room);
        TFullStream Stream(Room);
        bool Aborted = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborted;
        TgaEncodeStream(&Stream, Picture.get(), Params, Progress, nullptr);
        EXPECT_TRUE(Aborted);
    }
}

TEST(TgaProbe, TakesPlausibleHeadersButNoPnm)
{
    const Bytes Good = TgaFile(Header(2, 3, 2, 24), {}, {}, SixPixels);
    TIEMemStream Stream(Good.data(), int64_t(Good.size()));
    EXPECT_TRUE(TgaIsFormat(&Stream));
    // The probe puts the stream back, so a decoder can start on it from the header.
    EXPECT_EQ(Stream.GetPosition(), 0);

    // Both texts are at least 18 bytes long, enough for a Targa header, so they must fail on
    // content. In the first, the newline after P6 is byte 2 with value 10, which reads as the
    // run-length colour type.
    for (const std::string Pnm : {"P6\n37 23\n255\n\x01\x02\x03\x04\x05", "P5 2 2 255 abcdefgh"}) {
        TIEMemStream PnmStream(Pnm.data(), int64_t(Pnm.size()));
        EXPECT_FALSE(TgaIsFormat(&PnmStream));
    }

    TTgaHeader Mapped = Header(1, 2, 2, 8);
    Mapped.ColorMapType = 1;
    // The rest of the header is plausible; the entry size of 12 is what must turn the probe away.
    Mapped.MapEntrySize = 12;
    const Bytes Odd = TgaFile(Mapped, {}, {}, {});
    TIEMemStream OddStream(Odd.data(), int64_t(Odd.size()));
    EXPECT_FALSE(TgaIsFormat(&OddStream));
}

TEST(TgaMalformed, CutsAndHostileHeadersEndWithTheAbortFlag)
{
    auto Picture = ColourPicture(23, 17);
    TIOParamsVals Params(nullptr);
    Params.TgaImageId = "id";
    Params.TgaCompressed = true;
    // The extension area and the footer take 495 + 26 = 521 bytes at the end, so a cut of 530 also
    // removes the last 9 bytes of pixel packets. The id with its zero ends at byte 21, so a cut at
    // 19 falls inside it.
    const Bytes Whole = Encode(*Picture, Params);
    // Cut inside the header, the id, the first row, the middle and the last
    // packet (the footer gone with them).
    for (size_t Cut : {size_t(5), size_t(19), size_t(40), Whole.size() / 2, Whole.size() - 530}) {
        SCOPED_TRACE(Cut);
        auto D = Decode(Bytes(Whole.begin(), Whole.begin() + std::ptrdiff_t(Cut)));
        EXPECT_TRUE(D->Aborted);
        // An early cut may leave no bitmap at all; once there is one, it must have the size the
        // header gave.
        if (!D->Bitmap.IsEmpty()) {
            EXPECT_EQ(D->Bitmap.GetWidth(), 23);
            // The last row is never reached by a cut file.
            EXPECT_EQ(D->Bitmap.GetPixelAsRGB(22, 16).b, 0);
        }
    }

    // The first case claims about 17 GB of pixels from five bytes of data, so the size must be
    // judged against the file before memory is asked for.
    const struct {
        const char* Name;
        Bytes File;
    } Hostile[] = {
        {"65535 x 65535 over a few bytes", TgaFile(Header(10, 65535, 65535, 32), {}, {}, {0xFF, 1, 2, 3, 4})},
        {"image type 4", TgaFile(Header(4, 2, 2, 24), {}, {}, SixPixels)},
        {"depth 12", TgaFile(Header(2, 2, 2, 12), {}, {}, SixPixels)},
        {"width 0", TgaFile(Header(2, 0, 2, 24), {}, {}, SixPixels)},
        {"colour map type 2", [] {
             TTgaHeader H = Header(2, 2, 1, 24);
             H.ColorMapType = 2;
             return TgaFile(H, {}, {}, SixPixels);
         }()},
        {"colour map longer than the file", [] {
             TTgaHeader H = Header(1, 2, 1, 8);
             H.ColorMapType = 1;
             // 60000 entries of 4 bytes promise 240000 bytes of map where three are present.
             H.MapLength = 60000;
             H.MapEntrySize = 32;
             return TgaFile(H, {}, {1, 2, 3}, {});
         }()},
        {"run-length bits", TgaFile(Header(11, 8, 1, 1), {}, {}, {0x80, 0xFF})},
        {"footer pointing outside", [] {
             Bytes F = TgaFile(Header(2, 3, 2, 24), {}, {}, SixPixels);
             // Eight bytes of 0xFF set both footer offsets, extension and developer area, to
             // 0xFFFFFFFF, far past the end; the signature behind them makes the footer count as
             // genuine.
             Bytes Footer(8, 0xFF);
             Footer.insert(Footer.end(), TgaSignature, TgaSignature + TgaSignatureSize);
             F.insert(F.end(), Footer.begin(), Footer.end());
             return F;
         }()},
    };
    for (const auto& H : Hostile) {
        SCOPED_TRACE(H.Name);
        auto D = Decode(H.File);
        if (std::string(H.Name) == "footer pointing outside") {
            // Only the extension area is left out.
            EXPECT_FALSE(D->Aborted);
            EXPECT_EQ(Blues(D->Bitmap), (Bytes{1, 2, 3, 4, 5, 6}));
            continue;
        }
        // Unlike a cut file, which may keep the rows already read, these must leave no picture.
        EXPECT_TRUE(D->Aborted);
        EXPECT_TRUE(D->Bitmap.IsEmpty());
    }
}
