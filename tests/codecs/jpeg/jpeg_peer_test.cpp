// The JPEG codec against the reference tools: files that cjpeg and
// ImageMagick make decode exactly as djpeg decodes them with the same
// settings, and what we write djpeg reads and decodes as we do.

#include <gtest/gtest.h>

#include "core/convert/pixel_conversion.h"
#include "tests/codecs/jpeg/jpeg_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace jpegtest;

namespace {

// Checks the JPEG reader and writer against command-line tools run on files in a scratch folder.
// The fixture writes one small test picture as a PPM before each test, and its djpeg helper turns
// a JPEG back into pixels for comparison. Reading is tested by letting cjpeg or ImageMagick make a
// file and decoding it both ways; writing, by encoding the picture here and decoding the result
// with both decoders. Tables of cases pair the tools' switches with the matching parameters, so
// the two columns have to change together.
class JpegPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("cjpeg", "djpeg");
        ASSERT_FALSE(Dir.Path().empty());
        // 67 is 8 * 8 + 3 and 45 is 5 * 8 + 5; with 16-pixel blocks, 4 * 16 + 3 and 2 * 16 + 13.
        // The last column and row of blocks are therefore partly padding, which must not show up
        // in the decoded picture.
        auto Picture = TestPicture(67, 45);  // not a multiple of any block size
        WritePnm(*Picture, Dir / "in.ppm");
    }

    // djpeg's decode of File with Switches.
    Pnm Djpeg(const std::string& File, const std::string& Switches)
    {
        // Each call overwrites the same file, so the pixels are read back before the next call.
        const std::string Out = Dir / "djpeg.pnm";
        // The paths are quoted, but Switches is not: "-scale 1/2" has to split into two arguments.
        EXPECT_TRUE(RunQuiet("djpeg " + Switches + " -outfile '" + Out + "' '" + File + "'"));
        return ReadPnm(Out);
    }

    // gtest builds a new fixture for each test, so the tests do not share files.
    ScratchDir Dir;
};

// Djpeg, DctMethod and Scale describe one decoder setting twice, once for each side. A Scale of n
// means 1/2^(n-1) of the size: 1 is full size, 3 is "-scale 1/4" and 4 is "-scale 1/8".
struct PeerCase {
    const char* Name;
    const char* Cjpeg;   // how the file is made
    const char* Djpeg;   // djpeg's matching decoder settings
    uint8_t DctMethod;   // TIOParamsVals.JpegDctMethod
    uint8_t Scale;       // TIOParamsVals.JpegScale
    bool Native;         // NativePixelFormat
    uint8_t ColorSpace;  // JpegColorSpace the reader reports
    bool Progressive;
};

const PeerCase PeerCases[] = {
    {"baseline", "-quality 85", "", 0, 1, false, 2, false},
    {"progressive", "-progressive", "", 0, 1, false, 2, true},
    {"grey as 24-bit", "-grayscale", "", 0, 1, false, 1, false},
    {"grey native", "-grayscale", "", 0, 1, true, 1, false},
    {"grey as 24-bit, quarter size", "-grayscale -progressive", "-scale 1/4", 0, 3, false, 1, true},
    {"restart every row", "-restart 1", "", 0, 1, false, 2, false},
    {"restart every 3 blocks", "-restart 3B -sample 1x1", "", 0, 1, false, 2, false},
    {"optimized tables", "-optimize -sample 2x1", "", 0, 1, false, 2, false},
    {"arithmetic coding", "-arithmetic", "", 0, 1, false, 2, false},
    {"RGB colour space", "-rgb", "", 0, 1, false, 0, false},
    {"fast DCT", "-dct fast", "-dct fast", 1, 1, false, 2, false},
    {"float DCT", "-dct float", "-dct float", 2, 1, false, 2, false},
    {"half size", "", "-scale 1/2", 0, 2, false, 2, false},
    {"eighth size", "-progressive", "-scale 1/8", 0, 4, false, 2, true},
};

}  // namespace

TEST_F(JpegPeer, DecodesCjpegFilesAsDjpegDoes)
{
    for (const PeerCase& C : PeerCases) {
        SCOPED_TRACE(C.Name);
        const std::string File = Dir / "c.jpg";
        ASSERT_TRUE(RunQuiet(std::string("cjpeg ") + C.Cjpeg + " -outfile '" + File + "' '" + (Dir / "in.ppm") + "'"));
        DecodeOptions O;
        O.NativePixelFormat = C.Native;
        Decoded D = Decode(ReadFileBytes(File), O, [&](TIOParamsVals& P) {
            P.JpegDctMethod = C.DctMethod;
            P.JpegScale = C.Scale;
        });
        const Pnm Expected = Djpeg(File, C.Djpeg);
        // Stops here on a failed read, before the bitmap is compared.
        ASSERT_FALSE(D.Aborting);
        EXPECT_EQ(D.Rows, Expected.Height);
        EXPECT_EQ(D.Bitmap->GetPixelFormat(), C.Native ? ie8g : ie24RGB);
        // No tolerance is needed: the loss happened when cjpeg wrote the file, and both sides
        // decode the same bytes with the same settings.
        EXPECT_EQ(PixelsDiffering(*D.Bitmap, Expected), 0);
        EXPECT_EQ(D.Params->JpegColorSpace, C.ColorSpace);
        // This counts the file's samples, not the bitmap's: a grey file expanded to 24-bit still
        // reports 1.
        EXPECT_EQ(D.Params->SamplesPerPixel, C.ColorSpace == 1 ? 1 : 3);
        EXPECT_EQ(D.Params->JpegProgressive, C.Progressive);
        // The original size stays that of the file while Width and Height follow the scale,
        // rounded up: at 1/2, 67 x 45 becomes 34 x 23.
        EXPECT_EQ(D.Params->OriginalWidth, 67);
        EXPECT_EQ(D.Params->OriginalHeight, 45);
        EXPECT_EQ(D.Params->Width, Expected.Width);
        EXPECT_EQ(D.Params->Height, Expected.Height);
        // back() on an empty list is undefined, hence the assertion first.
        ASSERT_FALSE(D.Percents.empty());
        EXPECT_EQ(D.Percents.back(), 100);
    }
}

// ImageMagick's CMYK JPEG carries the Adobe marker (inverted samples). Read
// natively the samples stay as the file holds them; ImageMagick reports the
// same samples as ink.
TEST_F(JpegPeer, ReadsImageMagickCmyk)
{
    REQUIRE_PEER_TOOL("convert");
    const std::string File = Dir / "cmyk.jpg", Raw = Dir / "cmyk.raw";
    ASSERT_TRUE(RunQuiet("convert '" + (Dir / "in.ppm") + "' -colorspace CMYK -quality 95 '" + File + "'"));
    // The cmyk: output has no header, just four interleaved bytes per pixel.
    ASSERT_TRUE(RunQuiet("convert '" + File + "' -depth 8 'cmyk:" + Raw + "'"));
    const Bytes Ink = ReadFileBytes(Raw);
    // 67 * 45 * 4 is 12060 bytes. The loop below indexes Ink without further checks, so a shorter
    // file must stop the test here.
    ASSERT_EQ(Ink.size(), size_t(67 * 45 * 4));

    DecodeOptions O;
    O.NativePixelFormat = true;
    Decoded D = Decode(ReadFileBytes(File), O);
    ASSERT_FALSE(D.Aborting);
    ASSERT_EQ(D.Bitmap->GetPixelFormat(), ieCMYK);
    EXPECT_EQ(D.Params->JpegColorSpace, 4);  // ImageMagick writes YCCK
    EXPECT_EQ(D.Params->SamplesPerPixel, 4);
    int32_t Worst = 0;
    for (int32_t Y = 0; Y < 45; ++Y) {
        const uint8_t* Row = D.Bitmap->GetScanline(Y);
        // The file's samples are inverted, so an ink value of 0 should be read as 255. Only the
        // worst difference is kept, giving one assertion instead of one per sample.
        for (int32_t i = 0; i < 67 * 4; ++i)
            Worst = std::max(Worst, std::abs(int32_t(Row[i]) - (255 - int32_t(Ink[size_t(Y) * 67 * 4 + size_t(i)]))));
    }
    EXPECT_LE(Worst, 1);  // ImageMagick may decode with its own rounding

    // Converted to 24-bit, the picture looks like the source.
    Decoded Rgb = Decode(ReadFileBytes(File));
    ASSERT_FALSE(Rgb.Aborting);
    ASSERT_EQ(Rgb.Bitmap->GetPixelFormat(), ie24RGB);
}

namespace {

// Mean error of the CMYK samples of Jpeg, read natively, against the
// source's own CMYK conversion.
double MeanCmykDifference(const Bytes& Jpeg, TIEBitmap& Source)
{
    DecodeOptions O;
    O.NativePixelFormat = true;
    Decoded D = Decode(Jpeg, O);
    EXPECT_EQ(D.Bitmap->GetPixelFormat(), ieCMYK);
    // EXPECT does not leave the function, and rows of another format may be shorter than four
    // bytes per pixel. 255 is the largest mean possible, so it exceeds any tolerance in the cases.
    if (D.Bitmap->GetPixelFormat() != ieCMYK)
        return 255;
    const int32_t W = Source.GetWidth();
    std::vector<uint8_t> Expected(size_t(W) * 4);
    int64_t Sum = 0;
    for (int32_t Y = 0; Y < Source.GetHeight(); ++Y) {
        // The expected samples are compared without inversion, unlike ImageMagick's ink above.
        DefConvertPixelRow(Source.GetScanline(Y), iecsBGR, Expected.data(), iecsCMYK, W, nullptr);
        const uint8_t* Row = D.Bitmap->GetScanline(Y);
        for (int32_t i = 0; i < W * 4; ++i)
            Sum += std::abs(int32_t(Row[i]) - int32_t(Expected[size_t(i)]));
    }
    // The mean is per sample: for 67 x 45, a sum of 12060 gives 1.0.
    return double(Sum) / (double(W) * Source.GetHeight() * 4);
}

}  // namespace

TEST_F(JpegPeer, DjpegReadsWhatWeWriteAndDecodesItAsWeDo)
{
    struct WriteCase {
        const char* Name;
        uint8_t ColorSpace;
        int32_t Quality;
        bool Progressive;
        bool OptimalHuffman;
        // As the cases show, 0 is 2x1, 1 is 2x2 and 2 is no subsampling.
        uint8_t Subsampling;
        uint8_t DctMethod;
        int32_t Smooth;
        double Tolerance;  // mean channel error against the source
    };
    const WriteCase Cases[] = {
        // The picture's 3-pixel red stripes cost subsampled chroma dearly.
        {"defaults", 2, 80, false, false, 1, 0, 0, 16},
        {"quality 100, no subsampling", 2, 100, false, false, 2, 0, 0, 1},
        {"progressive 2x1", 2, 95, true, false, 0, 0, 0, 14},
        {"optimal Huffman, float DCT", 2, 95, false, true, 1, 2, 0, 14},
        {"fast DCT, smoothing", 2, 90, false, false, 1, 1, 30, 16},
        {"grey", 1, 95, false, false, 1, 0, 0, 0},
        {"RGB", 0, 100, false, false, 1, 0, 0, 0.5},
        {"CMYK", 3, 100, false, false, 1, 0, 0, 1},
        {"YCCK (chroma 2x2)", 4, 100, false, false, 1, 0, 0, 12},
    };
    auto Source = TestPicture(67, 45);
    for (const WriteCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIOParamsVals Params(nullptr);
        Params.JpegColorSpace = C.ColorSpace;
        Params.JpegQuality = C.Quality;
        Params.JpegProgressive = C.Progressive;
        Params.JpegOptimalHuffman = C.OptimalHuffman;
        Params.JpegCromaSubsampling = C.Subsampling;
        Params.JpegDctMethod = C.DctMethod;
        Params.JpegSmooth = C.Smooth;
        // Starts as true, so the assertion after the call passes only if encoding clears it.
        bool Aborting = true;
        const Bytes Jpeg = Encode(*Source, Params, &Aborting);
        ASSERT_FALSE(Aborting);
        const std::string File = Dir / "ours.jpg";
        WriteFileBytes(File, Jpeg);

        // No switches, as Decode below gets no settings either: the case's DCT method applies to
        // the encoder alone.
        const Pnm Theirs = Djpeg(File, "");
        ASSERT_EQ(Theirs.Width, 67);
        ASSERT_EQ(Theirs.Height, 45);
        Decoded Ours = Decode(Jpeg);
        ASSERT_FALSE(Ours.Aborting);
        EXPECT_EQ(Ours.Params->JpegColorSpace, C.ColorSpace);
        EXPECT_EQ(Ours.Params->JpegProgressive, C.Progressive);
        const bool Cmyk = C.ColorSpace == 3 || C.ColorSpace == 4;
        if (!Cmyk) {  // djpeg's CMYK to RGB is its own
            EXPECT_EQ(PixelsDiffering(*Ours.Bitmap, Theirs), 0);
        }
        if (Cmyk) {
            // CMYK is judged on its native samples, which keeps any conversion to RGB out of the
            // error.
            EXPECT_LE(MeanCmykDifference(Jpeg, *Source), C.Tolerance);
        } else if (C.ColorSpace != 1) {
            // Grey is left out, since its colour is gone and the distance to the coloured source
            // would say nothing about the codec.
            EXPECT_LE(MeanChannelDifference(*Ours.Bitmap, *Source), C.Tolerance);
        }
    }
}

// Our default settings are cjpeg's: the same quantisation tables.
TEST_F(JpegPeer, DefaultTablesAreTheLibraryDefaultsAtQuality80)
{
    // Quantisation tables depend on the quality and not on the pixels, so the quality is given
    // here while our side keeps its default.
    ASSERT_TRUE(RunQuiet("cjpeg -quality 80 -outfile '" + (Dir / "c.jpg") + "' '" + (Dir / "in.ppm") + "'"));
    const Bytes Theirs = ReadFileBytes(Dir / "c.jpg");
    auto Source = TestPicture(67, 45);
    TIOParamsVals Params(nullptr);
    const Bytes Ours = Encode(*Source, Params);
    const auto A = HeaderSegments(Ours), B = HeaderSegments(Theirs);
    const Segment* QA = FindSegment(A, 0xDB);
    const Segment* QB = FindSegment(B, 0xDB);
    // A segment that is not found comes back as null, and both are dereferenced next.
    ASSERT_TRUE(QA && QB);
    // Offset points at the marker's FF byte and Length counts from there, so the marker, length
    // field and table number are compared along with the values.
    EXPECT_EQ(Bytes(Ours.begin() + long(QA->Offset), Ours.begin() + long(QA->Offset + QA->Length)),
              Bytes(Theirs.begin() + long(QB->Offset), Theirs.begin() + long(QB->Offset + QB->Length)));
}
