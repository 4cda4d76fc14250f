// The TIFF writer's own rules: strip layout, PackBits and fax strip ends,
// the pixel layout it settles on, alpha samples, linking pages into a file,
// and failures (a refused write is reported and never leaves a broken file
// in place of a good one).

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "codecs/tiff/tiff_write_layout.h"
#include "io/component/vevuzizio.h"
#include "tests/codecs/tiff/tiff_writer_test_support.h"
#include "tests/full_stream.h"
#include "tests/helper_process.h"

namespace {

using namespace tifftest;
using namespace tiffwtest;

// Checks the writer at the level of bytes and directory entries, without outside tools. Most tests
// follow one path: build a bitmap, set parameters, encode to memory, parse the first directory,
// then look at raw strips or decode the page again. The encoder also writes its decisions back
// into the parameters, so several tests inspect these after the call and use a fresh set for each
// encode. Later groups insert pages into existing bytes, run out of room while writing, and save
// and load through the I/O component.
std::vector<uint32_t> LongsAt(const Bytes& B, const TEntry& E)
{
    std::vector<uint32_t> Out;
    // A single LONG fits in the entry's value field and is stored there directly; two or more lie
    // elsewhere, and the field holds their offset. Following the value as an offset for a
    // one-strip page would read unrelated bytes.
    if (E.Count == 1)
        return {E.Value};
    for (uint32_t i = 0; i < E.Count; ++i)
        Out.push_back(Le32(B, E.Value + 4 * size_t(i)));
    return Out;
}

TEST(TiffWriterStrips, StripsHoldAboutHalfAMegabyteOfBitmapRows)
{
    // 1000 x 3000-byte rows: 5 strips of 200; one row more: a sixth strip of
    // one row.
    for (const int32_t H : {1000, 1001}) {
        SCOPED_TRACE(H);
        TIEBitmap B(1000, H, ie24RGB);
        // The byte counts below rest on this row length: 200 rows of 3000 bytes are 600000 bytes.
        ASSERT_EQ(B.GetRowLen(), 3000);
        TIOParamsVals P(nullptr);
        const TEncoded E = Encode(&B, P);
        ASSERT_FALSE(E.Aborting);
        const auto Tags = FirstIfd(E.Data);
        EXPECT_EQ(Tags.at(278).Value, 200u);
        const auto Counts = LongsAt(E.Data, Tags.at(279));
        ASSERT_EQ(Counts.size(), H == 1000 ? 5u : 6u);
        // With 1001 rows, five strips take 1000 of them and the sixth holds the remaining row,
        // 3000 bytes. The last strip is counted by its real rows, not padded to 200.
        EXPECT_EQ(Counts.back(), H == 1000 ? 600000u : 3000u);
        const auto Offsets = LongsAt(E.Data, Tags.at(273));
        // Each strip starts where the one before it ends, so the offsets must agree with the byte
        // counts and leave no gap.
        for (size_t i = 1; i < Offsets.size(); ++i)
            EXPECT_EQ(Offsets[i], Offsets[i - 1] + Counts[i - 1]);
    }
}

TEST(TiffWriterStrips, RowsWiderThanAStripMakeOneRowStrips)
{
    // One row is 200000 * 3 = 600000 bytes, more than half a megabyte, so dividing the strip size
    // by the row length would give 0 rows. The writer has to keep at least one row per strip.
    TIEBitmap B(200000, 3, ie24RGB);
    TIOParamsVals P(nullptr);
    P.TiffCompression = 8;
    const TEncoded E = Encode(&B, P);
    ASSERT_FALSE(E.Aborting);
    const auto Tags = FirstIfd(E.Data);
    EXPECT_EQ(Tags.at(278).Value, 1u);
    EXPECT_EQ(Tags.at(279).Count, 3u);
    auto D = Decode(E.Data);
    EXPECT_FALSE(D->Aborting);
}

TEST(TiffWriterStrips, PackBitsRunsAndLiterals)
{
    struct TCase {
        Bytes Row, Packed;
    };
    // In PackBits a header n from 0 to 127 announces n + 1 literal bytes, and a header above 128
    // announces 257 - n copies of the next byte. So 0x81 is 257 - 129 = 128 copies and 0xFD is 257
    // - 253 = 4. In the second row, header 3 covers the literals 1 2 2 2, and the closing 0 covers
    // the single 4.
    const TCase Cases[] = {
        // 130 equal bytes: a run of 128, then a literal of the last 2.
        {Bytes(130, 7), {0x81, 7, 1, 7, 7}},
        // Runs of three stay literal; four make a run.
        {{1, 2, 2, 2, 3, 3, 3, 3, 4}, {3, 1, 2, 2, 2, 0xFD, 3, 0, 4}},
        {{9}, {0, 9}},
    };
    for (const TCase& C : Cases) {
        TMemoryStream S;
        TiffPackBitsRow(C.Row.data(), int32_t(C.Row.size()), &S);
        const uint8_t* M = static_cast<const uint8_t*>(S.Memory());
        EXPECT_EQ(Bytes(M, M + S.GetSize()), C.Packed);
    }
    // A literal of more than 128 bytes is cut into pieces of 128.
    Bytes Ramp(300);
    // The values wrap after 255, but no two neighbours are equal, so no run can form.
    for (size_t i = 0; i < Ramp.size(); ++i)
        Ramp[i] = uint8_t(i);
    TMemoryStream S;
    TiffPackBitsRow(Ramp.data(), 300, &S);
    const uint8_t* M = static_cast<const uint8_t*>(S.Memory());
    // 300 bytes need literals of 128, 128 and 44, each with one header: 303 bytes in all. The
    // headers stand at 0, 129 and 258 and hold the length less one: 127, 127 and 43.
    ASSERT_EQ(S.GetSize(), 303);
    EXPECT_EQ(M[0], 127);
    EXPECT_EQ(M[129], 127);
    EXPECT_EQ(M[258], 43);
}

TEST(TiffWriterStrips, GroupThreeRowsBeginWithAnEndOfLineAndTheStripEndsPadded)
{
    // One white pixel: end of line 0000 0000 0001, white run 1 000111, then
    // six 0 bits of padding; least significant bit first, every byte
    // reversed.
    TIEBitmap B(1, 1, ie1g);
    // A set bit is white in this format. The picture is one pixel wide, so just the top bit of the
    // byte counts.
    B.GetScanline(0)[0] = 0xFF;
    for (const int32_t FillOrder : {1, 2}) {
        TIOParamsVals P(nullptr);
        P.BitsPerSample = 1;
        P.SamplesPerPixel = 1;
        P.TiffCompression = 2;
        P.TiffFillOrder = FillOrder;
        const TEncoded E = Encode(&B, P);
        ASSERT_FALSE(E.Aborting);
        const auto Tags = FirstIfd(E.Data);
        // 12 bits of end of line and 6 of run code make 18, which padding brings to 24 bits. A
        // page with one strip keeps its byte count inline, so Value is the count itself.
        ASSERT_EQ(Tags.at(279).Value, 3u);
        const size_t At = Tags.at(273).Value;
        // The bits 00000000 00010001 11000000 give 00 11 C0. Reversed within each byte, 0x11
        // becomes 0x88 and 0xC0 becomes 0x03.
        const Bytes Want = FillOrder == 1 ? Bytes{0x00, 0x11, 0xC0} : Bytes{0x00, 0x88, 0x03};
        EXPECT_EQ(Bytes(E.Data.begin() + long(At), E.Data.begin() + long(At) + 3), Want);
        // Zero in the Group 3 options means one-dimensional coding with end-of-line codes that are
        // not aligned to bytes, which is what the expected strip shows.
        EXPECT_EQ(Tags.at(292).Value, 0u);
        EXPECT_EQ(Tags.at(266).Value, uint32_t(FillOrder));
    }
}

// Of the two colours, the darker must read back as 0 and the brighter as 255 at each pixel.
// Dithering, or a threshold that puts both on one side, would break the pattern.
TEST(TiffWriterLayout, TwoColourPicturesKeepTheirColoursAsBilevel)
{
    auto B = std::make_unique<TIEBitmap>(10, 4, ie24RGB);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            uint8_t* P = B->GetScanline(y) + 3 * x;
            // A diagonal pattern with every third pixel dark: it is not symmetric, so inverted
            // bits or shifted rows would show.
            const bool Dark = (x + y) % 3 == 0;
            P[0] = Dark ? 90 : 10;  // dark blue-ish against bright yellow
            P[1] = Dark ? 20 : 230;
            P[2] = Dark ? 30 : 240;
        }
    TIOParamsVals P(nullptr);
    P.BitsPerSample = 1;
    P.SamplesPerPixel = 1;
    const TEncoded E = Encode(B.get(), P);
    ASSERT_FALSE(E.Aborting);
    auto D = Decode(E.Data);
    ASSERT_EQ(D->Bitmap->GetPixelFormat(), ie1g);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(D->Bitmap->GetPixelAsRGB(x, y).r, (x + y) % 3 == 0 ? 0 : 255) << x << "," << y;
}

TEST(TiffWriterLayout, ParametersAreCorrectedToWhatIsWritten)
{
    struct TCase {
        const char* Name;
        const char* Kind;
        int32_t Bits, Samples, Compression;
        int32_t WantBits, WantSamples, WantCompression, WantPhotometric;
    };
    // Each row gives the request and then the expected result. Some requests change the page,
    // others yield to the bitmap: a mono picture asked for as 8 bits by 3 samples is widened to
    // RGB, while a CMYK bitmap asked for as 3 samples stays at 4. A compression that does not suit
    // the page, or an unknown one such as 77, falls back to 0 and the save still succeeds.
    const TCase Cases[] = {
        // Fax coding is for bilevel pages only.
        {"GreyAsG4", "grey", 8, 1, 4, 8, 1, 0, 1},
        {"RgbAsG3", "rgb", 8, 3, 2, 8, 3, 0, 2},
        // Palette and grey pages take LZW, PackBits and Deflate only.
        {"PaletteAsJpeg", "palette", 8, 1, 7, 8, 1, 0, 3},
        {"PaletteSixteenBits", "palette", 16, 1, 0, 8, 1, 0, 3},
        {"RgbTwelveBits", "rgb", 12, 3, 5, 8, 3, 5, 2},
        {"BilevelAsColour", "mono", 8, 3, 0, 8, 3, 0, 2},
        {"CmykStaysCmyk", "cmyk", 8, 3, 0, 8, 4, 0, 5},
        {"Rgb48StaysWide", "rgb48", 8, 3, 0, 16, 3, 0, 2},
        {"UnknownCompression", "rgb", 8, 3, 77, 8, 3, 0, 2},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto B = MakePicture(C.Kind, 21, 5);
        TIOParamsVals P(nullptr);
        P.BitsPerSample = C.Bits;
        P.SamplesPerPixel = C.Samples;
        P.TiffCompression = uint8_t(C.Compression);
        const TEncoded E = Encode(B.get(), P);
        ASSERT_FALSE(E.Aborting);
        EXPECT_EQ(P.BitsPerSample, C.WantBits);
        EXPECT_EQ(P.SamplesPerPixel, C.WantSamples);
        EXPECT_EQ(P.TiffCompression, C.WantCompression);
        // No photometric was requested here, so this value is the encoder's own choice for the
        // page.
        EXPECT_EQ(P.TiffPhotometric, C.WantPhotometric);
        const auto Tags = FirstIfd(E.Data);
        EXPECT_EQ(Tags.at(277).Value, uint32_t(C.WantSamples));
        // The bits tag carries one entry per sample, so its count has to follow the corrected
        // number of samples.
        EXPECT_EQ(Tags.at(258).Count, uint32_t(C.WantSamples));
        // The page reads back as a whole picture.
        auto D = Decode(E.Data);
        EXPECT_FALSE(D->Aborting);
        EXPECT_EQ(D->Bitmap->GetWidth(), 21);
    }
}

TEST(TiffWriterLayout, AlphaSamplesOnlyForTransparentPagesTheCompressionCanCarry)
{
    struct TCase {
        bool Transparent;
        int32_t Compression;
        uint32_t Samples;
    };
    // Compression 9 gives 3 samples even for a transparent page: the alpha is dropped there, while
    // 0, 5 and 8 keep it as a fourth sample.
    const TCase Cases[] = {{false, 5, 3}, {true, 5, 4}, {true, 0, 4}, {true, 8, 4}, {true, 9, 3}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Transparent << " " << C.Compression);
        auto B = MakePicture("rgba", 9, 4);
        if (!C.Transparent) {
            // Both the pixels and the Full flag are set, so the channel is opaque by either
            // measure.
            B->GetAlphaChannel()->Fill(255);
            B->GetAlphaChannel()->Full = true;
        }
        TIOParamsVals P(nullptr);
        P.TiffCompression = uint8_t(C.Compression);
        const TEncoded E = Encode(B.get(), P);
        const auto Tags = FirstIfd(E.Data);
        EXPECT_EQ(Tags.at(277).Value, C.Samples);
        EXPECT_EQ(Tags.count(338), C.Samples == 4 ? 1u : 0u);
        // No predictor on a page with an alpha channel.
        EXPECT_EQ(Tags.count(317), 0u);
        if (C.Samples == 4) {
            EXPECT_EQ(Tags.at(338).Value, 2u);  // unassociated: colours as they are
            auto D = Decode(E.Data);
            ASSERT_TRUE(D->Mask);
            // Both points lie in row 2 at the outer columns of a 9 pixel wide picture, opaque on
            // the right and transparent on the left. An inverted or mirrored alpha would swap
            // them.
            EXPECT_EQ(D->Mask->GetPixel(8, 2), 255);
            EXPECT_EQ(D->Mask->GetPixel(0, 2), 0);
        }
    }
}

TEST(TiffWriterLayout, ResolutionAndDescriptiveTags)
{
    auto B = MakePicture("rgb", 5, 5);
    TIOParamsVals P(nullptr);
    P.SetDpiX(300);
    P.SetDpiY(150);
    P.TiffDocumentName = "Quarterly report";
    P.TiffPageName = "p";
    P.TiffPageNumber = 2;
    P.TiffPageCount = 7;
    P.XmpInfo = "<x:xmpmeta/>";
    const TEncoded E = Encode(B.get(), P);
    const auto Tags = FirstIfd(E.Data);
    // Type 5 is a RATIONAL of 8 bytes, too big for the value field, so Value is an offset to the
    // numerator, with the denominator 4 bytes after it.
    ASSERT_EQ(Tags.at(282).Type, 5u);
    EXPECT_EQ(Le32(E.Data, Tags.at(282).Value), 300u);
    EXPECT_EQ(Le32(E.Data, Tags.at(282).Value + 4), 1u);
    EXPECT_EQ(Le32(E.Data, Tags.at(283).Value), 150u);
    // Two SHORTs share the value field, page number in the low half and page count in the high
    // half: 7 * 65536 + 2.
    EXPECT_EQ(Tags.at(297).Value, 2u | 7u << 16);
    // Short texts stay inline, counted with their 0 byte.
    EXPECT_EQ(Tags.at(285).Count, 2u);
    EXPECT_EQ(Tags.at(285).Value, uint32_t('p'));
    auto D = Decode(E.Data);
    EXPECT_EQ(D->Params->DpiX(), 300);
    EXPECT_EQ(D->Params->DpiY(), 150);
    EXPECT_EQ(D->Params->TiffDocumentName, "Quarterly report");
    EXPECT_EQ(D->Params->XmpInfo, "<x:xmpmeta/>");
    // Entries in ascending order.
    const uint32_t Ifd = Le32(E.Data, 4);
    // A directory is a 2-byte count followed by 12-byte entries that begin with their tag. TIFF
    // requires the tags to ascend, and the strict comparison also rules out duplicates.
    for (uint32_t i = 1; i < Le16(E.Data, Ifd); ++i)
        EXPECT_LT(Le16(E.Data, Ifd + 2 + 12 * (i - 1)), Le16(E.Data, Ifd + 2 + 12 * i));
}

TEST(TiffWriterLayout, IptcAndProfileTravelWithThePage)
{
    auto B = MakePicture("rgb", 6, 3);
    TIOParamsVals P(nullptr);
    P.IptcInfo.AddItem(2, 120, "caption", 7);
    // A profile of 3 bytes past a whole number of words.
    std::vector<uint8_t> Profile(131, 0);
    Profile[0] = 0;
    // An ICC header starts with the profile size as a big-endian 32-bit number, so 131 goes into
    // the fourth byte. The signature "acsp" belongs at offset 36.
    Profile[3] = 131;
    std::memcpy(Profile.data() + 36, "acsp", 4);
    P.GetInputIccProfile()->LoadFromBuffer(Profile.data(), int32_t(Profile.size()));
    const TEncoded E = Encode(B.get(), P);
    ASSERT_FALSE(E.Aborting);
    const auto Tags = FirstIfd(E.Data);
    // IPTC as whole LONG values, the block padded with 0 bytes.
    ASSERT_EQ(Tags.at(33723).Type, 4u);
    void* Block = nullptr;
    int32_t Length = 0;
    // Serialised here just for its length. The buffer comes back allocated and must be released by
    // the caller with free, and the count expected below rounds up: 20 bytes make 5 LONGs, 21 make
    // 6.
    P.IptcInfo.SaveToBuffer(Block, Length, false);
    std::free(Block);
    EXPECT_EQ(Tags.at(33723).Count, uint32_t((Length + 3) / 4));
    ASSERT_EQ(Tags.at(34675).Count, 131u);
    // Type 7 counts single bytes, so the odd length of 131 is kept exactly, unlike the IPTC block,
    // which is rounded up to whole LONGs.
    EXPECT_EQ(Tags.at(34675).Type, 7u);
    auto D = Decode(E.Data);
    // The record version the block starts with, then the caption.
    ASSERT_EQ(D->Params->IptcInfo.Count(), 2);
    ASSERT_TRUE(D->Params->InputIccProfile);
    EXPECT_EQ(D->Params->InputIccProfile->RawLength(), 131);
}

TEST(TiffWriterLayout, RationalsAreCloseFractionsWithinThirtyTwoBits)
{
    struct TCase {
        double Value;
        bool Signed;
        int64_t Num, Den;
    };
    // Values that do not fit are clamped: a negative one in an unsigned field becomes 0/1, and
    // 5e12 becomes the largest 32-bit number over 1. Fractions come out in lowest terms, as 118.11
    // = 11811/100 shows.
    const TCase Cases[] = {
        {300, false, 300, 1},       {0.5, false, 1, 2},      {1.0 / 3, false, 1, 3},
        {-2.5, true, -5, 2},        {-2.5, false, 0, 1},     {5e12, false, 4294967295, 1},
        {118.11, false, 11811, 100}, {0.0, false, 0, 1},
    };
    for (const TCase& C : Cases) {
        int64_t N = 0, D = 0;
        TiffFloatToRational(C.Value, C.Signed, N, D);
        EXPECT_EQ(N, C.Num) << C.Value;
        EXPECT_EQ(D, C.Den) << C.Value;
    }
}

// ---- Linking pages into a file

TEST(TiffWriterAppend, TheImageIndexChoosesThePlaceOfTheNewPage)
{
    auto A = MakePicture("grey", 4, 4);
    auto Bp = MakePicture("grey", 5, 4);
    // The widths 4, 5 and 6 identify the pages, so the expected order can be written as a list of
    // widths.
    auto New = MakePicture("grey", 6, 4);
    TIOParamsVals P(nullptr);
    P.BitsPerSample = 8;
    P.SamplesPerPixel = 1;
    TEncoded Two = Encode(A.get(), P);
    P.TiffImageIndex = 1;
    Two = Encode(Bp.get(), P, Two.Data, true);
    ASSERT_EQ(Two.Pages, 2);
    struct TCase {
        int32_t Index;
        int32_t Widths[3];
    };
    // Index 0 puts the new page first and 1 puts it between the two. An index past the end and a
    // negative one both append.
    const TCase Cases[] = {{0, {6, 4, 5}}, {1, {4, 6, 5}}, {5, {4, 5, 6}}, {-1, {4, 5, 6}}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Index);
        TIOParamsVals Q(nullptr);
        Q.BitsPerSample = 8;
        Q.SamplesPerPixel = 1;
        Q.TiffImageIndex = C.Index;
        // Each case starts again from the two-page file, so no case sees a page inserted by
        // another.
        const TEncoded E = Encode(New.get(), Q, Two.Data, true);
        ASSERT_FALSE(E.Aborting);
        EXPECT_EQ(E.Pages, 3);
        for (int32_t Page = 0; Page < 3; ++Page) {
            auto D = Decode(E.Data, Page);
            EXPECT_EQ(D->PageCount, 3);
            EXPECT_EQ(D->Bitmap->GetWidth(), C.Widths[Page]) << "page " << Page;
        }
    }
}

TEST(TiffWriterAppend, StreamsThatAreNoSafeLittleEndianTiffAreRefusedUntouched)
{
    auto A = MakePicture("grey", 4, 4);
    TIOParamsVals P(nullptr);
    const Bytes Good = Encode(A.get(), P).Data;
    Bytes BigEndian = Good;
    BigEndian[0] = BigEndian[1] = 'M';
    // The first directory's next offset pointing back at itself.
    Bytes Loop = Good;
    const uint32_t Ifd = Le32(Good, 4);
    // The link to the next directory follows the 2-byte count and the 12-byte entries. With 10
    // entries it would lie 122 bytes after the start of the directory.
    const size_t Next = Ifd + 2 + 12 * size_t(Le16(Good, Ifd));
    for (int b = 0; b < 4; ++b)
        Loop[Next + size_t(b)] = uint8_t(Ifd >> (8 * b));
    Bytes Outside = Good;
    // Bytes 4 to 7 hold the offset of the first directory. These two changes make it at least
    // 0x7F0000F0, far beyond the end of the data.
    Outside[4] = 0xF0;
    Outside[7] = 0x7F;
    for (const Bytes& Bad : {BigEndian, Loop, Outside, Bytes{'I', 'I'}}) {
        TIOParamsVals Q(nullptr);
        const TEncoded E = Encode(A.get(), Q, Bad, true);
        EXPECT_TRUE(E.Aborting);
        EXPECT_EQ(E.Pages, 0);
        // The stream must come back byte for byte, so the checks have to be finished before
        // anything is written to it.
        EXPECT_EQ(E.Data, Bad);
    }
}

// ---- Failures

TEST(TiffWriterFailures, ARefusedWriteIsReportedWhateverTheCompression)
{
    auto B = MakePicture("rgb", 300, 200);
    auto M = MakePicture("mono", 300, 200);
    for (const int32_t Compression : {0, 4, 5, 7, 8, 9}) {
        // 0 and 5 are less than the 8-byte TIFF header and 1000 is more, so the failure is
        // provoked both at the very start and later in the file.
        for (const int64_t Limit : {int64_t(0), int64_t(5), int64_t(1000)}) {
            SCOPED_TRACE(testing::Message() << Compression << " " << Limit);
            TFullStream S(Limit);
            TIOParamsVals P(nullptr);
            // Fax compression needs a bilevel page. With the colour picture the encoder would
            // change 4 to 0 and this case would repeat the uncompressed one.
            if (Compression == 4) {
                P.BitsPerSample = 1;
                P.SamplesPerPixel = 1;
            }
            P.TiffCompression = uint8_t(Compression);
            bool Aborting = false;
            TIEProgressRecord Progress;
            Progress.Aborting = &Aborting;
            TiffEncodeStream(&S, false, Compression == 4 ? M.get() : B.get(), P, Progress);
            EXPECT_TRUE(Aborting);
        }
    }
}

// The helper of the next test, in a process of its own: exit status 3
// when the save failed and said so, 2 when it claimed success.
TEST(TiffWriterFailures, DISABLED_HelperSavingPastAFileSizeLimit)
{
    const char* File = std::getenv("QUIRE_TIFF_SAVE_TARGET");
    ASSERT_NE(File, nullptr);
    // By default the signal for exceeding the file size limit ends the process. Ignored, it lets
    // the write return an error that the save code has to notice.
    std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered as well, which an ordinary process cannot undo. That is why this
    // runs in a helper and not in the test process itself.
    rlimit Limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &Limit);
    TVevuzIzIO Big(nullptr);
    // 400 * 300 * 3 = 360000 bytes uncompressed, far over the limit of 4096.
    Big.IEBitmap->Assign(MakePicture("rgb", 400, 300).get());
    Big.Params->TiffCompression = 0;
    try {
        Big.SaveTiffToFile(File);
    } catch (...) {
        // An exception alone is not enough: Aborting must be set too, otherwise the status is 1.
        // _Exit ends the process at once, so the test framework cannot replace the status with its
        // own.
        std::_Exit(Big.Aborting ? 3 : 1);
    }
    std::_Exit(Big.Aborting ? 3 : 2);
}

TEST(TiffWriterFailures, AFailedSaveLeavesThePreviousFileInPlace)
{
    ScratchDir Dir;
    const std::string File = Dir / "keep.tif";
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(MakePicture("rgb", 64, 48).get());
    IO.SaveToFile(File);
    ASSERT_FALSE(IO.Aborting);
    const Bytes Before = peer::ReadFileBytes(File);
    ASSERT_FALSE(Before.empty());

    // A process whose files may not grow past 4 KB saves a bigger picture
    // over the same name: the write fails, and must say so.
    EXPECT_EQ(helper_process::Run("TiffWriterFailures.DISABLED_HelperSavingPastAFileSizeLimit",
                                  {"QUIRE_TIFF_SAVE_TARGET=" + File}),
              3)
        << "the failed save was reported as a success";
    EXPECT_EQ(peer::ReadFileBytes(File), Before);
    // Nothing left beside it.
    int Entries = 0;
    // The iterator skips the "." and ".." entries, so the one entry expected is keep.tif. A
    // temporary file left by the failed save would raise the count.
    for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Dir.Path()))
        ++Entries;
    EXPECT_EQ(Entries, 1);
}

// ---- Through the I/O component

TEST(TiffWriterComponent, SavedByExtensionAndLoadedBack)
{
    ScratchDir Dir;
    // The second name checks that the extension is recognised in capitals and in its four-letter
    // form.
    for (const char* Name : {"a.tif", "b.TIFF"}) {
        SCOPED_TRACE(Name);
        TVevuzIzIO IO(nullptr);
        auto Source = MakePicture("rgb", 33, 17);
        IO.IEBitmap->Assign(Source.get());
        IO.Params->TiffCompression = 5;
        IO.SaveToFile(Dir / Name);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.Params->FileType, 1);
        TVevuzIzIO Back(nullptr);
        Back.LoadFromFile(Dir / Name);
        ASSERT_FALSE(Back.Aborting);
        EXPECT_EQ(MaxDifference(RgbOf(*Back.IEBitmap), RgbOf(*Source)), 0);
    }
}

TEST(TiffWriterComponent, StreamHeadersFramePicturesThatFollowOneAnother)
{
    TMemoryStream Stream;
    auto First = MakePicture("rgb", 20, 10);
    auto Second = MakePicture("mono", 30, 12);
    // The pictures are written one behind the other without moving the position, each by a
    // component of its own, so nothing but the stream links them.
    for (TIEBitmap* B : {First.get(), Second.get()}) {
        TVevuzIzIO IO(nullptr);
        IO.StreamHeaders = true;
        IO.IEBitmap->Assign(B);
        IO.SaveTiffToStream(&Stream);
        ASSERT_FALSE(IO.Aborting);
    }
    const uint8_t* M = static_cast<const uint8_t*>(Stream.Memory());
    // The length is given because the fifth byte is 0; without it the string would end after
    // "TIFF".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(M), 5), std::string("TIFF\0", 5));
    Stream.SetPosition(0);
    for (TIEBitmap* B : {First.get(), Second.get()}) {
        TVevuzIzIO IO(nullptr);
        IO.StreamHeaders = true;
        // Each load must report a single page and leave the position at the next header. If it
        // read too far or stopped short, the second round would start in the wrong place.
        EXPECT_EQ(IO.LoadTiffFromStream(&Stream), 1);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_EQ(MaxDifference(RgbOf(*IO.IEBitmap), RgbOf(*B)), 0);
    }
    // The second picture must be consumed to its last byte as well, which no later load would
    // reveal.
    EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());
}

}  // namespace
