// What our TIFF writer makes, judged by libtiff's tools (tiffinfo -D and
// tiffdump without complaint, tiffcp + tiffcmp round trips), read back by
// ImageMagick over libtiff and by our own reader: every compression, pixel
// format and layout the writer produces.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/codecs/tiff/tiff_writer_test_support.h"

namespace {

using namespace tifftest;
using namespace tiffwtest;

// Encodes small generated pictures in memory and holds the resulting TIFF bytes against three
// judges: the tags of the first directory, libtiff's command line tools, and the samples that
// ImageMagick and our reader decode. One parameterised test walks the table of settings. It brings
// source, peer and own reading into one byte layout per picture kind, so that a plain byte
// comparison is enough. Lossless rows are compared with the source, lossy ones by mean error and
// by how closely the two readers agree. Two separate tests append pages to one file and read
// metadata back through exiftool.
struct TWriteCase {
    const char* Name;
    const char* Kind;  // MakePicture's kinds
    // What is asked for, which may differ from what is written: the rgba rows ask for 3 samples
    // and expect SamplesTag 4, because the alpha channel adds one.
    int32_t Bits, Samples;
    // These are the parameter's own codes, not tag values: 5 is written as 5, but 8 becomes 32773,
    // and both 9 and 10 become 32946.
    int32_t Compression;  // TIOParamsVals.TiffCompression
    int32_t Photometric;  // TIOParamsVals.TiffPhotometric
    // Matters to the rows with compression 7: there 2 and 3 expect photometric 6, 0 expects 2, and
    // 1 expects photometric 1 with a single sample.
    int32_t JpegColorSpace;
    int32_t FillOrder;
    // What the file must say.
    uint32_t CompressionTag, PhotometricTag, BitsTag, SamplesTag;
    // Largest sample difference from the source; -1: lossy, judged by the
    // mean difference and by the two readers agreeing within Agreement.
    int32_t Tolerance;
    // Read when Tolerance is negative and ignored otherwise. CieLab raises it to 6.
    int32_t Agreement = 3;
    // Old-style JPEG: libtiff warns about every such file and reads its
    // colours as it pleases; only our reader judges it.
    bool OnlyOurs = false;
};

// Rows are filled by position, so a field added to the struct anywhere but at its end shifts the
// values here. The last two fields may be left out and then take their defaults. GreyFourBits
// allows 16 because 4-bit levels lie 17 apart: cutting 15 down to level 0 loses 15, and raising
// 240 to level 15, which reads as 255, adds 15.
const TWriteCase WriteCases[] = {
    {"RgbNone", "rgb", 8, 3, 0, 2, 2, 1, 1, 2, 8, 3, 0},
    {"RgbLzwPredictor", "rgb", 8, 3, 5, 2, 2, 1, 5, 2, 8, 3, 0},
    {"RgbPackBits", "rgb", 8, 3, 8, 2, 2, 1, 32773, 2, 8, 3, 0},
    {"RgbDeflate", "rgb", 8, 3, 9, 2, 2, 1, 32946, 2, 8, 3, 0},
    {"RgbDeflateBest", "rgb", 8, 3, 10, 2, 2, 1, 32946, 2, 8, 3, 0},
    {"RgbaNone", "rgba", 8, 3, 0, 2, 2, 1, 1, 2, 8, 4, 0},
    {"RgbaLzw", "rgba", 8, 3, 5, 2, 2, 1, 5, 2, 8, 4, 0},
    {"RgbaPackBits", "rgba", 8, 3, 8, 2, 2, 1, 32773, 2, 8, 4, 0},
    {"RgbJpegYCbCr", "photo", 8, 3, 7, 2, 2, 1, 7, 6, 8, 3, -1},
    {"RgbJpegRgb", "photo", 8, 3, 7, 2, 0, 1, 7, 2, 8, 3, -1},
    {"RgbJpegGrey", "photo", 8, 3, 7, 2, 1, 1, 7, 1, 8, 1, -1},
    // CMYK as JPEG goes as YCbCr (see the writer).
    {"RgbJpegCmyk", "photo", 8, 3, 7, 2, 3, 1, 7, 6, 8, 3, -1},
    {"RgbOldJpeg", "photo", 8, 3, 6, 2, 2, 1, 6, 6, 8, 3, -1, 3, true},
    // Through CIELab and back the colours move a little; both readers
    // agree on them.
    {"CieLab", "rgb", 8, 3, 5, 7, 2, 1, 5, 8, 8, 3, -1, 6},
    {"GreyNone", "grey", 8, 1, 0, 1, 2, 1, 1, 1, 8, 1, 0},
    {"GreyLzw", "grey", 8, 1, 5, 1, 2, 1, 5, 1, 8, 1, 0},
    {"GreyFourBits", "grey", 4, 1, 0, 1, 2, 1, 1, 1, 4, 1, 16},
    {"Grey16", "grey16", 16, 1, 9, 1, 2, 1, 32946, 1, 16, 1, 0},
    {"Rgb48", "rgb48", 16, 3, 5, 2, 2, 1, 5, 2, 16, 3, 0},
    {"Cmyk", "cmyk", 8, 4, 5, 5, 2, 1, 5, 5, 8, 4, 0},
    {"Palette8", "palette", 8, 1, 0, 3, 2, 1, 1, 3, 8, 1, 0},
    {"Palette4Lzw", "palette", 4, 1, 5, 3, 2, 1, 5, 3, 4, 1, 0},
    {"Palette4PackBits", "palette", 4, 1, 8, 3, 2, 1, 32773, 3, 4, 1, 0},
    {"MonoNone", "mono", 1, 1, 0, 1, 2, 1, 1, 1, 1, 1, 0},
    {"MonoPackBits", "mono", 1, 1, 8, 1, 2, 1, 32773, 1, 1, 1, 0},
    {"MonoLzw", "mono", 1, 1, 5, 1, 2, 1, 5, 1, 1, 1, 0},
    {"MonoModifiedHuffman", "mono", 1, 1, 1, 0, 2, 1, 2, 0, 1, 1, 0},
    {"MonoG3", "mono", 1, 1, 2, 0, 2, 1, 3, 0, 1, 1, 0},
    {"MonoG3TwoD", "mono", 1, 1, 3, 0, 2, 1, 3, 0, 1, 1, 0},
    {"MonoG3LsbFirst", "mono", 1, 1, 3, 0, 2, 2, 3, 0, 1, 1, 0},
    {"MonoG4", "mono", 1, 1, 4, 0, 2, 1, 4, 0, 1, 1, 0},
    {"MonoG4LsbFirst", "mono", 1, 1, 4, 0, 2, 2, 4, 0, 1, 1, 0},
};

// Holds no state and just carries the case. Its runs are listed under Cases/TiffWriterPeers, so
// the plain TESTs below can use the same suite name with a different base class.
class TiffWriterPeers : public testing::TestWithParam<TWriteCase> {};

// The source as the peer reports it: "rgba", "cmyk" (ink), 16-bit maps
// little-endian, "rgb" otherwise.
std::string PeerMap(const TWriteCase& C)
{
    // Copied into a string so that == compares the text; on the bare pointers it would compare
    // addresses.
    const std::string Kind = C.Kind;
    if (Kind == "rgba")
        return "rgba";
    if (Kind == "cmyk")
        return "cmyk";
    // One sample per pixel. The 16-bit width comes from the -depth argument in the test, not from
    // the map name.
    if (Kind == "grey16")
        return "gray";
    if (Kind == "rgb48")
        return "rgb";
    return "rgb";
}

// The layout must match what PeerMap asks ImageMagick for: a kind added in one place needs its
// counterpart in the other, or the sizes differ and the comparison returns 256.
Bytes SourceSamples(const TWriteCase& C, TIEBitmap& B)
{
    const std::string Kind = C.Kind;
    Bytes Out;
    const int32_t W = B.GetWidth(), H = B.GetHeight();
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* Row = B.GetScanline(y);
        for (int32_t x = 0; x < W; ++x) {
            // The bitmap's CMYK bytes run opposite to ink: a stored 255 is no ink and becomes 0, a
            // stored 0 is full ink and becomes 255.
            if (Kind == "cmyk") {
                for (int32_t c = 0; c < 4; ++c)
                    Out.push_back(uint8_t(255 - Row[4 * x + c]));
            } else if (Kind == "grey16") {
                // The two bytes are copied in memory order, low byte first on a little-endian
                // machine, which is why the peer is asked for -endian LSB.
                Out.push_back(Row[2 * x]);
                Out.push_back(Row[2 * x + 1]);
            } else if (Kind == "rgb48") {
                Out.insert(Out.end(), Row + 6 * x, Row + 6 * x + 6);
            } else {
                // Going through the RGB accessor turns palette indices, grey levels and single
                // bits into three samples, so these kinds share the "rgb" map.
                const TRGB P = B.GetPixelAsRGB(x, y);
                Out.insert(Out.end(), {P.r, P.g, P.b});
                if (Kind == "rgba")
                    Out.push_back(B.GetAlphaChannel()->GetScanline(y)[x]);
            }
        }
    }
    return Out;
}

// Our reader's samples in the same layout.
Bytes OurSamples(const TWriteCase& C, TDecoded& D)
{
    const std::string Kind = C.Kind;
    // These kinds read raw rows, which holds as long as the page was decoded in its native pixel
    // format. With a page converted to 24-bit RGB, the 4 and 6 byte steps would run across pixel
    // borders.
    if (Kind == "cmyk" || Kind == "grey16" || Kind == "rgb48")
        return SourceSamples(C, *D.Bitmap);
    Bytes Out;
    for (int32_t y = 0; y < D.Bitmap->GetHeight(); ++y)
        for (int32_t x = 0; x < D.Bitmap->GetWidth(); ++x) {
            const TRGB P = D.Bitmap->GetPixelAsRGB(x, y);
            Out.insert(Out.end(), {P.r, P.g, P.b});
            // A missing mask counts as opaque, so a lost alpha channel shows up as a sample
            // difference and not as a null access.
            if (Kind == "rgba")
                Out.push_back(D.Mask ? D.Mask->GetPixel(x, y) : 255);
        }
    return Out;
}

double MeanDifference(const Bytes& A, const Bytes& B)
{
    // 256 lies above the largest possible difference of 255, so an empty or wrongly sized decode
    // fails whichever limit the caller sets.
    if (A.size() != B.size() || A.empty())
        return 256;
    double Sum = 0;
    for (size_t i = 0; i < A.size(); ++i)
        Sum += std::abs(int32_t(A[i]) - int32_t(B[i]));
    // For example {10, 20} against {12, 20} gives 2 / 2 = 1.0. One bad pixel hardly moves this
    // figure, which suits lossy coding but would hide a local fault in a lossless row.
    return Sum / double(A.size());
}

TEST_P(TiffWriterPeers, ToolsAcceptAndReadersAgree)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp", "tiffinfo", "tiffcmp");
    const TWriteCase& C = GetParam();
    ScratchDir Dir;
    // Odd sizes: partial bytes, partial chroma blocks, a last short strip.
    auto Source = MakePicture(C.Kind, 77, 53);
    TIOParamsVals Params(nullptr);
    Params.BitsPerSample = C.Bits;
    Params.SamplesPerPixel = C.Samples;
    Params.TiffCompression = uint8_t(C.Compression);
    Params.TiffPhotometric = uint8_t(C.Photometric);
    Params.TiffJpegColorSpace = uint8_t(C.JpegColorSpace);
    Params.TiffFillOrder = C.FillOrder;
    // Codes 9 and 10 share one compression tag, so the Deflate setting is what tells these two
    // rows apart.
    Params.TiffZipCompression = C.Compression == 10 ? 2 : 1;
    const TEncoded E = Encode(Source.get(), Params);
    ASSERT_FALSE(E.Aborting);
    ASSERT_EQ(E.Pages, 1);
    const std::string File = Dir / "w.tif";
    peer::WriteFileBytes(File, E.Data);

    const auto Tags = FirstIfd(E.Data);
    // A SHORT sits in the low half of the entry's little-endian four-byte value field, and the
    // mask keeps that half.
    EXPECT_EQ(Tags.at(259).Value & 0xFFFF, C.CompressionTag);
    EXPECT_EQ(Tags.at(262).Value & 0xFFFF, C.PhotometricTag);
    EXPECT_EQ(Tags.at(277).Value & 0xFFFF, C.SamplesTag);
    EXPECT_EQ(Tags.at(258).Count, C.SamplesTag);
    // The bit depth is read from Params, which the encoder updates to what it wrote. With three or
    // more samples the entry for tag 258 holds an offset, since three SHORTs need 6 bytes and the
    // field has 4.
    EXPECT_EQ(Params.BitsPerSample, int32_t(C.BitsTag));

    if (C.OnlyOurs) {
        auto Ours = Decode(E.Data);
        ASSERT_FALSE(Ours->Aborting);
        EXPECT_LE(MeanDifference(RgbOf(*Ours->Bitmap), SourceSamples(C, *Source)), 6.0);
        return;
    }
    EXPECT_EQ(LibtiffComplaints(File), "");
    int Status = 0;
    // tiffcp decodes the page and writes it uncompressed, then tiffcmp compares the two files.
    // Because of the &&, Status is zero when both steps succeed, and Copy holds what they printed
    // for the failure message.
    const std::string Copy = peer::RunTool("tiffcp -c none '" + File + "' '" + Dir / "c.tif" + "' && tiffcmp '" +
                                               File + "' '" + Dir / "c.tif" + "'",
                                           &Status);
    EXPECT_EQ(Status, 0) << Copy;

    const std::string Map = PeerMap(C);
    const bool Wide = std::string(C.Kind) == "grey16" || std::string(C.Kind) == "rgb48";
    const Bytes Peer = peer::RunCaptureBytes("convert '" + File + "' -endian LSB -depth " +
                                             std::string(Wide ? "16 " : "8 ") + Map + ":- 2>/dev/null");
    const Bytes Expected = SourceSamples(C, *Source);
    // Wide and CMYK pages stay in their native format because OurSamples reads their rows raw; the
    // other kinds go through RGB.
    auto Ours = Decode(E.Data, 0, Wide || std::string(C.Kind) == "cmyk");
    ASSERT_FALSE(Ours->Aborting);
    const Bytes Read = OurSamples(C, *Ours);
    if (C.Tolerance >= 0) {
        // If convert fails, its output is empty, the comparison returns 256 and the row fails
        // instead of passing unnoticed.
        EXPECT_LE(MaxDifference(Peer, Expected), C.Tolerance) << "ImageMagick";
        EXPECT_LE(MaxDifference(Read, Expected), C.Tolerance) << "our reader";
    } else {
        // A grey page of a colour picture is only compared between readers.
        if (C.PhotometricTag != 1) {
            EXPECT_LE(MeanDifference(Peer, Expected), 6.0) << "ImageMagick";
        }
        // This is a limit on the worst sample, not the mean: two decoders may round the same lossy
        // data differently, but not by more than Agreement.
        EXPECT_LE(MaxDifference(Read, Peer), C.Agreement) << "our reader against ImageMagick";
    }
}

// The case name becomes the last part of the test name, as in
// ToolsAcceptAndReadersAgree/RgbLzwPredictor, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, TiffWriterPeers, testing::ValuesIn(WriteCases),
                         [](const testing::TestParamInfo<TWriteCase>& I) { return std::string(I.param.Name); });

// Pages appended to one file: libtiff counts them, ImageMagick reads each.
TEST(TiffWriterPeers, AppendedPagesReadInOrder)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp", "tiffinfo");
    ScratchDir Dir;
    // The three sizes differ, so the size list from identify is enough to prove the page order.
    auto Rgb = MakePicture("rgb", 40, 30);
    auto Mono = MakePicture("mono", 64, 20);
    auto Grey = MakePicture("grey", 17, 9);
    TIOParamsVals P(nullptr);
    P.TiffCompression = 5;
    TEncoded E = Encode(Rgb.get(), P);
    TIOParamsVals P2(nullptr);
    P2.BitsPerSample = 1;
    P2.SamplesPerPixel = 1;
    P2.TiffCompression = 4;
    P2.TiffImageIndex = 1;
    // The bytes of the previous result go in as the existing file, and the longer file replaces
    // them in E.
    E = Encode(Mono.get(), P2, E.Data, true);
    ASSERT_FALSE(E.Aborting);
    EXPECT_EQ(E.Pages, 2);
    TIOParamsVals P3(nullptr);
    P3.BitsPerSample = 8;
    P3.SamplesPerPixel = 1;
    // An index past the two pages already there puts the page last, just as index 1 did when the
    // file had one page.
    P3.TiffImageIndex = 9;
    E = Encode(Grey.get(), P3, E.Data, true);
    ASSERT_FALSE(E.Aborting);
    EXPECT_EQ(E.Pages, 3);
    const std::string File = Dir / "m.tif";
    peer::WriteFileBytes(File, E.Data);
    EXPECT_EQ(LibtiffComplaints(File), "");
    EXPECT_EQ(peer::RunCapture("identify -format '%w %h\\n' '" + File + "'"), "40 30\n64 20\n17 9\n");
    for (int32_t Page = 0; Page < 3; ++Page) {
        auto D = Decode(E.Data, Page);
        EXPECT_FALSE(D->Aborting);
        EXPECT_EQ(D->PageCount, 3);
        TIEBitmap* Src = Page == 0 ? Rgb.get() : Page == 1 ? Mono.get() : Grey.get();
        EXPECT_EQ(MaxDifference(RgbOf(*D->Bitmap), RgbOf(*Src)), 0) << "page " << Page;
        // PeerSamples returns nothing when convert fails, which counts as a difference of 256.
        // Zero is required on each page since the source pixels should survive all three encodings
        // unchanged.
        EXPECT_EQ(MaxDifference(PeerSamples(File, "rgb", Page), RgbOf(*Src)), 0) << "page " << Page;
    }
}

}  // namespace

namespace {

using namespace tiffwtest;

// The EXIF and GPS directories and the Windows texts, as exiftool reads
// them back.
TEST(TiffWriterPeers, ExifAndGpsDirectoriesReadByExiftool)
{
    REQUIRE_PEER_TOOL("exiftool", "tiffinfo");
    ScratchDir Dir;
    auto B = MakePicture("rgb", 16, 8);
    TIOParamsVals P(nullptr);
    P.HasExifData = true;
    P.ExifMake = "Quire";
    P.ExifModel = "Bind 1";
    P.ExifArtist = "A. Writer";
    P.SetExifXResolution(300);
    P.SetExifYResolution(300);
    P.SetExifExposureTime(0.004);
    P.SetExifFNumber(2.8);
    P.SetExifExposureBiasValue(-0.5);
    P.SetExifIsoSpeedRating(0, 200);
    P.ExifVersion = "0230";
    P.ExifDateTimeOriginal = "2024:05:01 10:00:00";
    // The letters outside ASCII show whether the text conversion works in both directions.
    P.ExifXPTitle = "Grüße";
    P.ExifUserComment = "hello";
    P.ExifGpsVersionID = "2.2.0.0";
    P.ExifGpsLatitudeRef = "N";
    P.ExifGpsLatitudeDegrees = 48;
    P.ExifGpsLatitudeMinutes = 51;
    P.ExifGpsLatitudeSeconds = 29.5;
    const TEncoded E = Encode(B.get(), P);
    ASSERT_FALSE(E.Aborting);
    const std::string File = Dir / "exif.tif";
    peer::WriteFileBytes(File, E.Data);
    // libtiff knows nothing of the Windows XP tags (and says so); anything
    // else it says is a fault.
    std::string Complaints;
    std::istringstream Lines(LibtiffComplaints(File));
    // "rror" matches both "Error" and "error". The tag filter is a prefix, so it covers 40091, the
    // title's tag, along with the other numbers from 40090 to 40099.
    for (std::string Line; std::getline(Lines, Line);)
        if ((Line.find("Warning") != std::string::npos || Line.find("rror") != std::string::npos) &&
            Line.find("Unknown field with tag 4009") == std::string::npos)
            Complaints += Line + "\n";
    EXPECT_EQ(Complaints, "");
    // -n prints plain numbers and the triple -s leaves just the values, one a line in the order
    // asked. The expected text is therefore positional: a missing tag moves up the lines after it.
    const std::string Said = peer::RunCapture(
        "exiftool -n -s -s -s -Make -Model -Artist -XResolution -ExposureTime -FNumber -ExposureCompensation -ISO "
        "-ExifVersion -DateTimeOriginal -XPTitle -UserComment -GPSVersionID -GPSLatitudeRef -GPSLatitude '" +
        File + "'");
    // The latitude is 48 + 51/60 + 29.5/3600 = 48.8581944..., positive because the reference is N.
    EXPECT_EQ(Said,
              "Quire\nBind 1\nA. Writer\n300\n0.004\n2.8\n-0.5\n200\n0230\n2024:05:01 10:00:00\nGrüße\nhello\n"
              "2 2 0 0\nN\n48.8581944444444\n");
}

}  // namespace
