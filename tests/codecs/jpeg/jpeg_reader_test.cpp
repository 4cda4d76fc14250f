// Reading JPEG files: the options of the parameters (reduction, DCT method,
// native formats, YCbCr and CMYK conventions, tables streams) and the facts
// and metadata the reader hands back.

#include <gtest/gtest.h>

// The library's configuration first: jerror.h names the arithmetic coder's
// messages, and numbers the rest as the library does, only after it.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "codecs/jpeg/jpeg_error_trampoline.h"
#include "core/convert/pixel_conversion.h"
#include "core/metadata/ieiptc.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "core/defaults/view_defaults.h"
#include "tests/codecs/jpeg/jpeg_test_support.h"
#include "tests/core/metadata/icc_test_support.h"

using namespace jpegtest;

namespace {

// A JPEG of a test picture written with the default parameters.
Bytes SampleJpeg(int32_t W = 40, int32_t H = 30, uint8_t ColorSpace = 2)
{
    auto Picture = TestPicture(W, H);
    TIOParamsVals Params(nullptr);
    Params.JpegColorSpace = ColorSpace;
    return Encode(*Picture, Params);
}

// The JFIF APP0 of Data with its unit and densities replaced.
Bytes WithJfifDensity(Bytes Data, uint8_t Unit, uint16_t X, uint16_t Y)
{
    const auto Segments = HeaderSegments(Data);
    const Segment* App0 = FindSegment(Segments, 0xE0);
    EXPECT_NE(App0, nullptr);
    if (!App0)
        return Data;
    const size_t P = App0->Offset + 4 + 7;  // after "JFIF\0" and the version
    Data[P] = Unit;
    Data[P + 1] = uint8_t(X >> 8);
    Data[P + 2] = uint8_t(X);
    Data[P + 3] = uint8_t(Y >> 8);
    Data[P + 4] = uint8_t(Y);
    return Data;
}

}  // namespace

TEST(JpegReader, ParamsOnlyReportsTheHeaderAndLeavesTheBitmapAlone)
{
    DecodeOptions O;
    O.ParamsOnly = true;
    Decoded D = Decode(SampleJpeg(40, 30, 1), O, [](TIOParamsVals& P) { P.JpegScale = 2; });
    EXPECT_FALSE(D.Aborting);
    EXPECT_EQ(D.Rows, 0);
    EXPECT_TRUE(D.Bitmap->IsEmpty());
    EXPECT_EQ(D.Params->Width, 40);  // the full size, whatever the reduction
    EXPECT_EQ(D.Params->Height, 30);
    EXPECT_EQ(D.Params->JpegScaleUsed, 2);
    EXPECT_EQ(D.Params->JpegColorSpace, 1);
    EXPECT_EQ(D.Params->SamplesPerPixel, 1);
    EXPECT_EQ(D.Params->BitsPerSample, 8);
    EXPECT_EQ(D.Params->ImageCount(), 1);
}

TEST(JpegReader, AutomaticReductionPicksTheSmallestSizeThatCoversTheRequest)
{
    auto Picture = std::make_unique<TIEBitmap>(1600, 1200, ie24RGB);
    TIOParamsVals WriteParams(nullptr);
    const Bytes Big = Encode(*Picture, WriteParams);
    struct Case {
        uint8_t Scale;
        int32_t ReqW, ReqH;
        int32_t W, H, Used;
    };
    const Case Cases[] = {
        {0, 100, 100, 200, 150, 8}, {0, 700, 500, 800, 600, 2}, {0, 900, 700, 1600, 1200, 1},
        {0, 0, 0, 1600, 1200, 1},   {3, 0, 0, 400, 300, 4},     {9, 100, 100, 1600, 1200, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Scale) << " " << C.ReqW << "x" << C.ReqH);
        Decoded D = Decode(Big, DecodeOptions(), [&](TIOParamsVals& P) {
            P.JpegScale = C.Scale;
            P.Width = C.ReqW;
            P.Height = C.ReqH;
        });
        EXPECT_FALSE(D.Aborting);
        EXPECT_EQ(D.Bitmap->GetWidth(), C.W);
        EXPECT_EQ(D.Bitmap->GetHeight(), C.H);
        EXPECT_EQ(D.Params->Width, C.W);
        EXPECT_EQ(D.Params->JpegScaleUsed, C.Used);
        EXPECT_EQ(D.Params->OriginalWidth, 1600);
    }
}

TEST(JpegReader, ResolutionComesFromTheJfifDensity)
{
    struct Case {
        uint8_t Unit;
        uint16_t X, Y;
        int32_t DpiX, DpiY;
    };
    // Unit 0 is an aspect ratio, no resolution: the default (300 dpi).
    const Case Cases[] = {{0, 1, 1, 300, 300}, {0, 2, 3, 300, 300}, {1, 300, 150, 300, 150}, {2, 118, 118, 299, 299}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(int(C.Unit));
        Decoded D = Decode(WithJfifDensity(SampleJpeg(), C.Unit, C.X, C.Y));
        EXPECT_FALSE(D.Aborting);
        EXPECT_EQ(D.Params->DpiX(), C.DpiX);
        EXPECT_EQ(D.Params->DpiY(), C.DpiY);
    }
}

TEST(JpegReader, FindsThePictureBehindUpTo149LeadingBytes)
{
    const Bytes Jpeg = SampleJpeg();
    for (size_t Lead : {size_t(1), size_t(149), size_t(150)}) {
        SCOPED_TRACE(Lead);
        Bytes Data(Lead, 0x20);
        Data.insert(Data.end(), Jpeg.begin(), Jpeg.end());
        Decoded D = Decode(Data);
        EXPECT_EQ(D.Aborting, Lead >= 150);
        EXPECT_EQ(D.Rows, Lead >= 150 ? 0 : 30);
    }
}

TEST(JpegReader, MaxRowsLimitsTheRowsAndTooFewRowsAbort)
{
    for (bool Progressive : {false, true}) {
        SCOPED_TRACE(Progressive ? "progressive" : "baseline");
        auto Picture = TestPicture(40, 30);
        TIOParamsVals WriteParams(nullptr);
        WriteParams.JpegProgressive = Progressive;
        const Bytes Jpeg = Encode(*Picture, WriteParams);
        DecodeOptions O;
        O.MaxRows = 7;
        Decoded Part = Decode(Jpeg, O);
        EXPECT_FALSE(Part.Aborting);
        EXPECT_EQ(Part.Rows, 7);
        Decoded Whole = Decode(Jpeg);
        for (int32_t Y = 0; Y < 7; ++Y)
            EXPECT_EQ(std::memcmp(Part.Bitmap->GetScanline(Y), Whole.Bitmap->GetScanline(Y), 40 * 3), 0) << Y;

        O.MaxRows = 31;  // one more than the picture has
        Decoded Over = Decode(Jpeg, O);
        EXPECT_TRUE(Over.Aborting);
        EXPECT_EQ(Over.Rows, 30);
    }
}

TEST(JpegReader, WithoutABitmapOnlyAHeaderReadSucceeds)
{
    const Bytes Jpeg = SampleJpeg();
    for (bool ParamsOnly : {true, false}) {
        TIEMemStream In(Jpeg.data(), int64_t(Jpeg.size()));
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        JpegDecodeStream(&In, nullptr, nullptr, Params, Progress, ParamsOnly, false, true, false, true, true, -1, false);
        EXPECT_EQ(Aborting, !ParamsOnly);
        EXPECT_EQ(Params.Width, 40);
    }
}

TEST(JpegReader, ProgressRisesToOneHundred)
{
    Decoded D = Decode(SampleJpeg(40, 30));
    ASSERT_FALSE(D.Percents.empty());
    EXPECT_TRUE(std::is_sorted(D.Percents.begin(), D.Percents.end()));
    EXPECT_EQ(std::adjacent_find(D.Percents.begin(), D.Percents.end()), D.Percents.end());  // only changes
    EXPECT_EQ(D.Percents.back(), 100);
}

TEST(JpegReader, NoColorConversionDeliversYCbCrSamples)
{
    const Bytes Jpeg = SampleJpeg();
    DecodeOptions O;
    O.NoColorConversion = true;
    Decoded Ycc = Decode(Jpeg, O);
    ASSERT_FALSE(Ycc.Aborting);
    Decoded Rgb = Decode(Jpeg);
    // Converted here, the samples give the library's colours up to rounding.
    TIEBitmap Converted(40, 30, ie24RGB);
    for (int32_t Y = 0; Y < 30; ++Y)
        ConvertPixelRow(Ycc.Bitmap->GetScanline(Y), iecsYCbCr, Converted.GetScanline(Y), iecsBGR, 40, nullptr);
    EXPECT_LT(MeanChannelDifference(Converted, *Rgb.Bitmap), 1.0);
    EXPECT_GT(MeanChannelDifference(*Ycc.Bitmap, *Rgb.Bitmap), 10.0);  // not the RGB samples

    Decoded Grey = Decode(SampleJpeg(40, 30, 1), O);  // the library refuses grey to YCbCr
    EXPECT_TRUE(Grey.Aborting);
}

// The same colours written once with the Adobe convention (inverted
// samples, APP14) and once as plain ink without APP14: read without and with
// InvertCMYK, both give the colours of every block, the last column's too.
TEST(JpegReader, CmykConventionsGiveTheSameColours)
{
    const int32_t W = 24, H = 16;
    const uint8_t Inks[3][4] = {{255, 0, 0, 0}, {0, 200, 40, 0}, {0, 0, 0, 255}};  // per 8-pixel block
    Bytes Ink(size_t(W) * H * 4), Inverted(Ink.size());
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            for (int32_t c = 0; c < 4; ++c) {
                const size_t i = (size_t(Y) * W + size_t(X)) * 4 + size_t(c);
                Ink[i] = Inks[X / 8][c];
                Inverted[i] = uint8_t(255 - Ink[i]);
            }
    const Bytes Adobe = RawJpeg(W, H, 4, JCS_CMYK, true, Inverted);
    const Bytes Plain = RawJpeg(W, H, 4, JCS_CMYK, false, Ink);
    ASSERT_EQ(CountSegments(Adobe, 0xEE), 1);
    ASSERT_EQ(CountSegments(Plain, 0xEE), 0);

    Decoded A = Decode(Adobe);
    DecodeOptions O;
    O.InvertCMYK = true;
    Decoded P = Decode(Plain, O);
    ASSERT_FALSE(A.Aborting);
    ASSERT_FALSE(P.Aborting);
    ASSERT_EQ(A.Bitmap->GetPixelFormat(), ie24RGB);
    for (int32_t Block = 0; Block < 3; ++Block) {
        uint8_t Expected[3];
        DefConvertPixelRow(Inverted.data() + size_t(Block) * 8 * 4, iecsCMYK, Expected, iecsBGR, 1, nullptr);
        for (Decoded* D : {&A, &P})
            for (int32_t Y : {0, H - 1})
                for (int32_t X = Block * 8; X < Block * 8 + 8; ++X)
                    for (int32_t c = 0; c < 3; ++c)
                        EXPECT_NEAR(D->Bitmap->GetScanline(Y)[X * 3 + c], Expected[c], 4)
                            << "block " << Block << " x " << X << " y " << Y;
    }
}

TEST(JpegReader, UnnamedColourSpaceAborts)
{
    const Bytes Samples(size_t(16) * 8 * 2, 100);
    Decoded D = Decode(RawJpeg(16, 8, 2, JCS_UNKNOWN, false, Samples));
    EXPECT_TRUE(D.Aborting);
    EXPECT_EQ(D.Rows, 0);
}

// A JPEG-compressed TIFF keeps its tables apart from the image data.
TEST(JpegReader, ReadsAnAbbreviatedImageWithItsTablesStream)
{
    const Bytes Full = SampleJpeg();
    Bytes Tables = {0xFF, 0xD8}, Image = {0xFF, 0xD8};
    const auto Segments = HeaderSegments(Full);
    for (const Segment& S : Segments) {
        if (S.Code == 0xD8)
            continue;
        Bytes& To = (S.Code == 0xDB || S.Code == 0xC4) ? Tables : Image;
        if (S.Code == 0xDA) {  // the scan runs to the end of the file
            Image.insert(Image.end(), Full.begin() + long(S.Offset), Full.end());
            break;
        }
        To.insert(To.end(), Full.begin() + long(S.Offset), Full.begin() + long(S.Offset + S.Length));
    }
    Tables.insert(Tables.end(), {0xFF, 0xD9});

    Decoded Alone = Decode(Image);
    EXPECT_TRUE(Alone.Aborting);  // no tables, no picture

    DecodeOptions O;
    O.Tables = &Tables;
    Decoded D = Decode(Image, O);
    ASSERT_FALSE(D.Aborting);
    Decoded Reference = Decode(Full);
    EXPECT_EQ(MeanChannelDifference(*D.Bitmap, *Reference.Bitmap), 0.0);

    // A broken tables stream is the caller's to hear about.
    const Bytes BadTables = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x01, 0xFF, 0xD9};
    O.Tables = &BadTables;
    bool Aborting = false;
    TIOParamsVals Params(nullptr);
    TIEBitmap Bitmap;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    TIEMemStream In(Image.data(), int64_t(Image.size()));
    TIEMemStream Bad(BadTables.data(), int64_t(BadTables.size()));
    EXPECT_THROW(JpegDecodeStream(&In, &Bad, &Bitmap, Params, Progress, false, false, true, false, true, true, -1,
                                  false),
                 EIEJpegException);
    EXPECT_TRUE(Aborting);
}

TEST(JpegReader, KeepsTheMarkersInFileOrderLessTheJfifHeader)
{
    TIEIPTCInfoList Iptc;
    Iptc.AddItem(2, 120, "caption", 7);
    void* Block = nullptr;
    int32_t Length = 0;
    Iptc.SaveToBuffer(Block, Length, true);
    const Bytes IptcBlock(static_cast<uint8_t*>(Block), static_cast<uint8_t*>(Block) + Length);
    std::free(Block);

    // Inserted after SOI in reverse, so they end up before the JFIF header.
    Bytes Data = SampleJpeg();
    const Bytes Comment = {'h', 'i'}, Other = {'X', 'Y', 'Z'}, Exif = {'E', 'x', 'i', 'f', 0, 0, 1, 2};
    Data = InsertAfterSoi(Data, MarkerSegment(0xFE, Comment));
    Data = InsertAfterSoi(Data, MarkerSegment(0xED, IptcBlock));
    Data = InsertAfterSoi(Data, MarkerSegment(0xE1, Exif));
    Data = InsertAfterSoi(Data, MarkerSegment(0xE2, Other));

    Decoded D = Decode(Data);
    ASSERT_FALSE(D.Aborting);
    const TIEMarkerList& M = D.Params->JpegMarkerList;
    // APP2, APP1, APP13, COM, then the JFIF APP0 of the file: the first APP0
    // (it is the JFIF header) is left out.
    ASSERT_EQ(M.Count(), 4);
    const uint8_t Types[] = {0xE2, 0xE1, 0xED, 0xFE};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(M.GetMarkerType(i), Types[i]) << i;
    EXPECT_EQ(Bytes(M.GetMarkerData(1), M.GetMarkerData(1) + M.GetMarkerLength(1)), Exif);
    ASSERT_EQ(D.Params->IptcInfo.Count(), 1);
    EXPECT_EQ(D.Params->IptcInfo.GetDataSet(0), 120);
    EXPECT_FALSE(D.Params->IptcInfo.UserChanged);

    DecodeOptions NoMeta;
    NoMeta.ReadMetadata = false;
    Decoded Bare = Decode(Data, NoMeta);
    EXPECT_EQ(Bare.Params->JpegMarkerList.Count(), 4);
    EXPECT_EQ(Bare.Params->IptcInfo.Count(), 0);
}

namespace {

// ICC_PROFILE APP2 segments holding Profile in Count chunks.
std::vector<Bytes> IccSegments(const Bytes& Profile, int32_t Count)
{
    std::vector<Bytes> Segments;
    const size_t Piece = (Profile.size() + size_t(Count) - 1) / size_t(Count);
    for (int32_t i = 0; i < Count; ++i) {
        Bytes Payload = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, uint8_t(i + 1), uint8_t(Count)};
        const size_t From = size_t(i) * Piece, To = std::min(Profile.size(), From + Piece);
        Payload.insert(Payload.end(), Profile.begin() + long(From), Profile.begin() + long(To));
        Segments.push_back(MarkerSegment(0xE2, Payload));
    }
    return Segments;
}

}  // namespace

TEST(JpegReader, EmbeddedProfileIsReadAndDroppedOnceApplied)
{
    const std::vector<uint8_t> Profile = MakeWideRgbProfile("wide", "none");
    Bytes Data = SampleJpeg();
    for (const Bytes& S : IccSegments(Profile, 2))  // second chunk first in the file
        Data = InsertAfterSoi(Data, S);

    const bool Saved = ColorManagement;
    ColorManagement = false;
    Decoded Off = Decode(Data);
    ColorManagement = true;
    Decoded On = Decode(Data);
    ColorManagement = Saved;

    for (Decoded* D : {&Off, &On}) {
        ASSERT_FALSE(D->Aborting);
        ASSERT_NE(D->Params->InputIccProfile, nullptr);
        EXPECT_EQ(Bytes(D->Params->InputIccProfile->RawProfile(),
                        D->Params->InputIccProfile->RawProfile() + D->Params->InputIccProfile->RawLength()),
                  Profile);
    }
    EXPECT_EQ(Off.Params->JpegMarkerList.Count(), 2);  // both chunks kept for a save
    EXPECT_FALSE(Off.Params->InputIccProfile->Applied);
    EXPECT_EQ(On.Params->JpegMarkerList.Count(), 0);
    EXPECT_TRUE(On.Params->InputIccProfile->Applied);
    EXPECT_GT(MeanChannelDifference(*On.Bitmap, *Off.Bitmap), 0.5);  // the profile changed the colours
}

TEST(JpegReader, EmbeddedThumbnailAbsentDecodesThePicture)
{
    Decoded D = Decode(SampleJpeg(), DecodeOptions(), [](TIOParamsVals& P) { P.JpegUseEmbeddedThumbnail = true; });
    EXPECT_FALSE(D.Aborting);
    EXPECT_EQ(D.Rows, 30);
    EXPECT_EQ(D.Bitmap->GetWidth(), 40);
    EXPECT_TRUE(D.Params->JpegUseEmbeddedThumbnail);
}

TEST(JpegReader, WarningsAreCountedInTheClassicNumbering)
{
    Bytes Data = SampleJpeg(64, 64);
    Data.resize(Data.size() * 2 / 3);  // cut inside the scan
    Decoded D = Decode(Data);
    EXPECT_TRUE(D.Aborting);  // a truncated picture keeps the rows its data reached
    EXPECT_GT(D.Rows, 0);
    EXPECT_LT(D.Rows, 64);
    EXPECT_GE(D.Params->JpegWarningTotal, 1);
    // "Premature end of JPEG file" (120), then "premature end of data
    // segment" (117) for the blocks that follow.
    EXPECT_TRUE(D.Params->JpegWarningCode == 117 || D.Params->JpegWarningCode == 120) << D.Params->JpegWarningCode;

    Decoded Clean = Decode(SampleJpeg(64, 64));
    EXPECT_EQ(Clean.Params->JpegWarningTotal, 0);
    EXPECT_EQ(Clean.Params->JpegWarningCode, 0);
}

// Each placeholder is filled with the parameter the library stored for it,
// in order, as the library's own formatter fills them.
TEST(JpegErrorTrampoline, MessagesCarryTheLibrarysNumbersAndStrings)
{
    const std::string Long(JMSG_STR_PARM_MAX, 'n');  // fills the parameter without a closing zero
    const struct {
        int32_t Code;
        std::vector<int> Numbers;
        std::string String;
        std::string Text;
    } Cases[] = {
        {JWRN_MUST_RESYNC, {0xd9, 3}, "", "Corrupt JPEG data: found marker 0xd9 instead of RST3"},
        {JERR_SOF_UNSUPPORTED, {0xc3}, "", "Unsupported JPEG process: SOF type 0xc3"},
        {JERR_IMAGE_TOO_BIG, {65500}, "", "Maximum supported image dimension is 65500 pixels"},
        {JERR_BAD_DROP_SAMPLING, {2, 1, 2, 2, 1, 'v'}, "",
         "Component index 2: mismatching sampling ratio 1:2, 2:1, v"},
        {JERR_BAD_STATE, {-7}, "", "Improper call to JPEG library in state -7"},
        {JTRC_HUFFBITS, {1, 22, 333, 4444, 0, 0, 0, 9}, "", "          1  22 333 4444   0   0   0   9"},
        {JERR_TFILE_CREATE, {}, "/tmp/jpeg-work", "Failed to create temporary file /tmp/jpeg-work"},
        {JERR_TFILE_CREATE, {}, Long, "Failed to create temporary file " + Long},
        {JWRN_JPEG_EOF, {}, "", "Premature end of JPEG file"},
        {JMSG_COPYRIGHT, {}, "", ""},
        {JMSG_VERSION, {}, "", ""},
        {10000, {}, "", "Corrupted"},
        {-1, {}, "", "Corrupted"},
    };
    for (const auto& C : Cases) {
        JpegErrorRecord Record;
        JpegInitErrorRecord(Record, nullptr);
        jpeg_error_mgr& M = Record.Manager;
        if (!C.String.empty())
            std::memcpy(M.msg_parm.s, C.String.data(), C.String.size());
        for (size_t I = 0; I < C.Numbers.size(); ++I)
            M.msg_parm.i[I] = C.Numbers[I];
        EXPECT_EQ(JpegMessageText(M, C.Code), C.Text) << C.Code;
    }
}

TEST(JpegErrorTrampoline, NumbersCodesAsTheClassicLibrary)
{
    EXPECT_EQ(JpegClassicMessageNumber(JMSG_NOMESSAGE), 0);
    EXPECT_EQ(JpegClassicMessageNumber(JERR_TOO_LITTLE_DATA), 67);
    EXPECT_EQ(JpegClassicMessageNumber(JMSG_COPYRIGHT), 73);
    EXPECT_EQ(JpegClassicMessageNumber(JMSG_VERSION), 74);
    EXPECT_EQ(JpegClassicMessageNumber(JWRN_TOO_MUCH_DATA), 123);
    EXPECT_GE(JpegClassicMessageNumber(JWRN_BOGUS_ICC), 124);  // newer than the classic table
    EXPECT_EQ(JpegClassicMessageNumber(-5), -1);
}

TEST(JpegErrorTrampoline, AFatalErrorLandsInTheGuardedCallWithTheFlagSet)
{
    bool Aborting = false;
    JpegErrorRecord Record;
    jpeg_decompress_struct Info;
    Info.err = JpegInitErrorRecord(Record, &Aborting);
    ASSERT_TRUE(JpegGuarded(Record, [&] { jpeg_create_decompress(&Info); }));
    // Reading scanlines before the header is a state error of the library.
    EXPECT_FALSE(JpegGuarded(Record, [&] { jpeg_start_decompress(&Info); }));
    EXPECT_TRUE(Aborting);
    EXPECT_EQ(Record.ErrorCode, JERR_BAD_STATE);
    EXPECT_STREQ(Record.Text, "Improper call to JPEG library in state 200");
    // The record stays usable for further calls.
    EXPECT_TRUE(JpegGuarded(Record, [&] { jpeg_destroy_decompress(&Info); }));
}

// The message of a fatal error the library raises carries the number it
// raised it with.
TEST(JpegErrorTrampoline, AFatalErrorsTextCarriesItsNumbers)
{
    bool Aborting = false;
    JpegErrorRecord Record;
    jpeg_compress_struct Info;
    Info.err = JpegInitErrorRecord(Record, &Aborting);
    ASSERT_TRUE(JpegGuarded(Record, [&] { jpeg_create_compress(&Info); }));
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    const bool Started = JpegGuarded(Record, [&] {
        jpeg_mem_dest(&Info, &Buffer, &Size);
        Info.image_width = 70000;
        Info.image_height = 1;
        Info.input_components = 3;
        Info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&Info);
        jpeg_start_compress(&Info, TRUE);
    });
    EXPECT_FALSE(Started);
    EXPECT_TRUE(Aborting);
    EXPECT_EQ(Record.ErrorCode, JERR_IMAGE_TOO_BIG);
    EXPECT_STREQ(Record.Text, "Maximum supported image dimension is 65500 pixels");
    EXPECT_TRUE(JpegGuarded(Record, [&] { jpeg_destroy_compress(&Info); }));
    std::free(Buffer);
}

// What most tools write (ImageMagick and cjpeg by default): a JFIF marker of
// unit 0, density 1:1 or another aspect ratio. The properties dialog reads
// the parameters only, the conversion loads the picture: both see the
// default resolution, never 1 dpi.
TEST(JpegReader, PeerFilesWithAnAspectRatioOnlyHaveTheDefaultResolution)
{
    REQUIRE_PEER_TOOL("convert", "cjpeg");
    char Folder[] = "/tmp/quire-jfif-XXXXXX";
    ASSERT_NE(mkdtemp(Folder), nullptr);
    const std::string Dir = Folder;
    ASSERT_TRUE(peer::RunQuiet("convert -size 12x8 xc:orange '" + Dir + "/source.ppm'"));
    const struct {
        const char* Name;
        std::string Command;
    } Files[] = {
        {"magick-1-1.jpg", "convert '" + Dir + "/source.ppm' -units Undefined -density 1 '" + Dir + "/magick-1-1.jpg'"},
        {"magick-2-3.jpg",
         "convert '" + Dir + "/source.ppm' -units Undefined -density 2x3 '" + Dir + "/magick-2-3.jpg'"},
        {"cjpeg.jpg", "cjpeg -outfile '" + Dir + "/cjpeg.jpg' '" + Dir + "/source.ppm'"},
    };
    for (const auto& F : Files) {
        SCOPED_TRACE(F.Name);
        ASSERT_TRUE(peer::RunQuiet(F.Command));
        const Bytes Data = ReadFileBytes(Dir + "/" + F.Name);
        ASSERT_GT(Data.size(), 13u);
        ASSERT_EQ(Data[13], 0) << "the JFIF unit";
        TVevuzIzIO IO(nullptr);
        IO.ParamsFromFile(Dir + "/" + F.Name);
        EXPECT_EQ(IO.Params->FileType, ioJPEG);
        EXPECT_EQ(IO.Params->DpiX(), DefaultDpiX);
        EXPECT_EQ(IO.Params->DpiY(), DefaultDpiY);
        IO.LoadFromFile(Dir + "/" + F.Name);
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.Params->DpiX(), DefaultDpiX);
        EXPECT_EQ(IO.Params->DpiY(), DefaultDpiY);
    }
    std::filesystem::remove_all(Dir);
}

// A bitmap in a temporary file keeps only the row asked for last valid; the
// reader writes each row whole before asking for the next, on every road the
// rows take (straight into the row, through the profile's conversion, from
// CMYK), so such a bitmap gets the rows one in memory gets.
TEST(JpegReader, ABitmapInATemporaryFileGetsTheRowsOfOneInMemory)
{
    constexpr int32_t W = 67, H = 45;  // not a multiple of any block size
    Bytes Cmyk(size_t(W) * H * 4);
    for (size_t i = 0; i < Cmyk.size(); ++i)
        Cmyk[i] = uint8_t(i * 7 + i / 13);
    Bytes WithProfile = SampleJpeg(W, H);
    for (const Bytes& S : IccSegments(MakeWideRgbProfile("wide", "none"), 1))
        WithProfile = InsertAfterSoi(WithProfile, S);
    const Bytes Grey = SampleJpeg(W, H, 1);
    const Bytes Colour = SampleJpeg(W, H);
    const Bytes Ink = RawJpeg(W, H, 4, JCS_CMYK, true, Cmyk);
    struct Case {
        const char* Name;
        const Bytes& Data;
        bool Native;
        bool NoColorConversion;
    };
    const Case Cases[] = {
        {"grey as 24-bit", Grey, false, false},     {"grey native", Grey, true, false},
        {"colour", Colour, false, false},           {"colour through its profile", WithProfile, false, false},
        {"YCbCr samples", Colour, false, true},     {"CMYK as 24-bit", Ink, false, false},
        {"CMYK native", Ink, true, false},
    };
    const bool Saved = ColorManagement;
    ColorManagement = true;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        DecodeOptions O;
        O.NativePixelFormat = C.Native;
        O.NoColorConversion = C.NoColorConversion;
        const Decoded InMemory = Decode(C.Data, O);
        O.MinFileSize = 0;
        const Decoded InFile = Decode(C.Data, O);
        ASSERT_FALSE(InFile.Aborting);
        ASSERT_EQ(InMemory.Bitmap->GetLocation(), ieMemory);
        ASSERT_EQ(InFile.Bitmap->GetLocation(), ieFile);
        ASSERT_EQ(InFile.Bitmap->GetPixelFormat(), InMemory.Bitmap->GetPixelFormat());
        const size_t RowBytes = size_t(W) * size_t(InMemory.Bitmap->GetBitCount() / 8);
        for (int32_t Y = 0; Y < H; ++Y) {
            const Bytes Expected(InMemory.Bitmap->GetScanline(Y), InMemory.Bitmap->GetScanline(Y) + RowBytes);
            ASSERT_EQ(std::memcmp(InFile.Bitmap->GetScanline(Y), Expected.data(), RowBytes), 0) << "row " << Y;
        }
    }
    ColorManagement = Saved;
}
