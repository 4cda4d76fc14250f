// The EXIF and GPS directories of TIFF files, planted by exiftool, kept
// through a load and a save, and the page turned upright by its
// orientation as ImageMagick turns it.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

#include "codecs/tiff/tiffilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/metadata/ieexif.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "tests/codecs/jpeg/jpeg_test_support.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using peer::Bytes;

// What one load gives: picture, parameters and abort flag. Save takes it whole, so a page can be
// written back with the parameters it was read with.
struct Read {
    std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
    std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
    bool Aborting = false;
};

// Decodes Data from memory. The progress record points at R's own abort flag, so the caller finds
// the outcome in the result. Page count and separate mask are dropped.
Read ReadTiff(const Bytes& Data, bool ApplyOrientation)
{
    Read R;
    // Has to be set before the decode, which is where the page is turned.
    R.Params->TiffApplyExifOrientation = ApplyOrientation;
    TIEMemStream In(Data.data(), int64_t(Data.size()));
    TIEProgressRecord Progress;
    Progress.Aborting = &R.Aborting;
    int32_t Pages = 0;
    std::unique_ptr<TIEMask> Alpha;
    TiffDecodeStream(R.Bitmap.get(), &In, Pages, R.Params.get(), Progress, false, Alpha, false, false, false);
    return R;
}

// Fixture that plants tags with exiftool and looks at them again with exiftool. Made builds a
// tagged page, ReadTiff and Save take it through our codec, and Shown lists the tags of either
// side as text lines that can be compared.
class TiffExif : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("exiftool", "convert");
        ASSERT_FALSE(Dir.Path().empty());
    }

    // An uncompressed RGB TIFF of W x H made by ImageMagick, with Tags.
    Bytes Made(const std::string& Tags, const std::string& Endian = "LSB")
    {
        // Each call overwrites page.tif; the orientation test relies on this name to hand the page
        // just made to ImageMagick.
        const std::string File = Dir / "page.tif";
        // The gradient alone is the same from left to right. The lime rectangle near one corner
        // and the unequal sides make each of the eight orientations give a different picture.
        EXPECT_TRUE(peer::RunQuiet("convert -size 29x17 gradient:red-blue -fill lime -draw 'rectangle 2,2 8,5' "
                                   "-endian " + Endian + " -compress none -depth 8 -type TrueColor '" + File + "'"));
        // Tags go to the shell as they are, so callers quote values that hold spaces. Overwriting
        // in place leaves no backup copy in Dir.
        EXPECT_TRUE(peer::RunQuiet("exiftool -q -overwrite_original " + Tags + " '" + File + "'"));
        return peer::ReadFileBytes(File);
    }

    // exiftool's lines for Data, one tag a line "[group] name: value": the
    // main directory's descriptive tags and the EXIF and GPS directories
    // but ComponentsConfiguration, which tells the order of compressed
    // components (written with the EXIF blocks of JPEG files only).
    std::set<std::string> Shown(const Bytes& Data, const std::string& Name)
    {
        const std::string File = Dir / Name;
        peer::WriteFileBytes(File, Data);
        // Raw numbers (-n) are asked for instead of exiftool's wording, so the comparison rests on
        // the stored values.
        const std::string Out = peer::RunCapture(
            "exiftool -a -G1 -s -n -IFD0:Make -IFD0:Model -IFD0:Artist -IFD0:Copyright -IFD0:Software "
            "-IFD0:ModifyDate -IFD0:ImageDescription -IFD0:Orientation -IFD0:Rating -IFD0:XPTitle -IFD0:XPComment "
            "-IFD0:XPAuthor -IFD0:XPKeywords -IFD0:XPSubject -ExifIFD:all -GPS:all --ExifIFD:ComponentsConfiguration '" +
            File + "'");
        // A set, because a saved file may list its tags in another order without having lost any.
        std::set<std::string> Lines;
        std::istringstream In(Out);
        for (std::string Line; std::getline(In, Line);)
            Lines.insert(Line);
        return Lines;
    }

    ScratchDir Dir;
};

// Encodes the picture with the parameters it was read with and returns the file's bytes. It keeps
// its own abort flag, so R still tells how the load went.
Bytes Save(Read& R)
{
    TMemoryStream Out;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    TiffEncodeStream(&Out, false, R.Bitmap.get(), *R.Params, Progress);
    EXPECT_FALSE(Aborting);
    const uint8_t* P = static_cast<const uint8_t*>(Out.Memory());
    // Copied out while Out is alive, since P points into the stream's memory.
    return Bytes(P, P + Out.GetSize());
}

}  // namespace

TEST_F(TiffExif, ReadsTheExifAndGpsDirectories)
{
    for (const char* Endian : {"LSB", "MSB"}) {
        SCOPED_TRACE(Endian);
        const Bytes Data = Made("-Make=Maker -ExposureTime=1/60 -FNumber=4 -ISO=400 -ExposureCompensation=-0.7 "
                                "-DateTimeOriginal='2019:05:06 07:08:09' -UserComment=Hi -ExifVersion=0230 "
                                "-FocalLengthIn35mmFormat=50 -FileSource#=3 -SceneType#=1 "
                                "-GPSLatitude=10.5 -GPSLatitudeRef=S "
                                "-GPSLongitude=20.25 -GPSLongitudeRef=W -GPSAltitude=12.5 -GPSAltitudeRef#=1 "
                                "'-XPTitle=Tïtle'",
                                Endian);
        Read R = ReadTiff(Data, false);
        ASSERT_FALSE(R.Aborting);
        const TIOParamsVals& P = *R.Params;
        EXPECT_TRUE(P.HasExifData);
        EXPECT_EQ(P.ExifMake, "Maker");
        // 1/60 has no exact binary form, hence a tolerance; the f-number 4 below has one and is
        // compared as a plain double.
        EXPECT_NEAR(P.ExifExposureTime(), 1.0 / 60, 1e-12);
        EXPECT_DOUBLE_EQ(P.ExifFNumber(), 4);
        EXPECT_EQ(P.GetExifIsoSpeedRating(0), 400);
        EXPECT_NEAR(P.ExifExposureBiasValue(), -0.7, 1e-9);
        EXPECT_EQ(P.ExifDateTimeOriginal, "2019:05:06 07:08:09");
        EXPECT_EQ(P.ExifUserComment, "Hi");
        EXPECT_EQ(P.ExifVersion, "0230");
        EXPECT_EQ(P.ExifFocalLengthIn35mmFilm, 50);
        EXPECT_EQ(P.ExifFileSource(), 3);
        EXPECT_EQ(P.ExifSceneType(), 1);
        EXPECT_EQ(P.ExifXPTitle, "Tïtle");
        // The hemisphere is held apart from the angle: south is "S" with a positive 10.5, not
        // -10.5.
        EXPECT_EQ(P.ExifGpsLatitudeRef, "S");
        // Adds the three parts up, so the test does not depend on how they are split: 10 degrees
        // and 30 minutes give 10 + 30 / 60 = 10.5.
        EXPECT_DOUBLE_EQ(P.ExifGpsLatitudeDegrees + P.ExifGpsLatitudeMinutes / 60 + P.ExifGpsLatitudeSeconds / 3600,
                         10.5);
        EXPECT_EQ(P.ExifGpsLongitudeRef, "W");
        EXPECT_NEAR(P.ExifGpsLongitudeDegrees + P.ExifGpsLongitudeMinutes / 60 + P.ExifGpsLongitudeSeconds / 3600,
                    20.25, 1e-9);
        EXPECT_DOUBLE_EQ(P.ExifGpsAltitude, 12.5);
        // The reference was planted as the number 1 but is held as text.
        EXPECT_EQ(P.ExifGpsAltitudeRef, "1");
        // No version was among the tags given above; exiftool adds one when it creates a GPS
        // directory.
        EXPECT_FALSE(P.ExifGpsVersionID.empty());
    }
    // Without EXIF directory: no EXIF data, every GPS field at its default.
    Read Plain = ReadTiff(Made("-Make=Maker"), false);
    // Make lies in the main directory, and that alone does not count as EXIF data.
    EXPECT_FALSE(Plain.Params->HasExifData);
    EXPECT_EQ(Plain.Params->ExifGpsLatitudeRef, "");
    EXPECT_EQ(Plain.Params->ExifGpsAltitude, 0.0);
}

TEST_F(TiffExif, TurnsThePageUprightAsImageMagickDoes)
{
    for (int O = 1; O <= 8; ++O) {
        SCOPED_TRACE(O);
        const Bytes Data = Made("-Orientation#=" + std::to_string(O));
        ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "page.tif" + "' -auto-orient '" + Dir / "upright.ppm" + "'"));
        // Without the option the orientation is only reported: the page keeps its stored width of
        // 29, even for 5 to 8, where turning upright swaps the sides.
        Read Kept = ReadTiff(Data, false);
        EXPECT_EQ(Kept.Params->ExifOrientation(), O);
        EXPECT_EQ(Kept.Bitmap->GetWidth(), 29);
        Read R = ReadTiff(Data, true);
        ASSERT_FALSE(R.Aborting);
        // Once the pixels are turned both orientation values must read 1, or whoever applies them
        // later would turn the page a second time.
        EXPECT_EQ(R.Params->ExifOrientation(), 1);
        EXPECT_EQ(R.Params->TiffOrientation(), 1);
        const jpegtest::Pnm Expected = jpegtest::ReadPnm(Dir / "upright.ppm");
        // Sizes are checked first and fatally, as a pixel comparison means nothing between
        // pictures of different shape.
        ASSERT_EQ(R.Bitmap->GetWidth(), Expected.Width);
        ASSERT_EQ(R.Bitmap->GetHeight(), Expected.Height);
        EXPECT_EQ(jpegtest::PixelsDiffering(*R.Bitmap, Expected), 0);
    }
}

// A TIFF-structured file (as camera raw files are) gives its EXIF values
// and the smaller of its first two pages as the preview.
TEST_F(TiffExif, LoadExifFromTiffTakesTheSmallerPageAsPreview)
{
    const std::string File = Dir / "two.tif";
    // Two pages in one file, the larger first, so that picking the first page as preview would
    // fail the test.
    ASSERT_TRUE(peer::RunQuiet("convert -size 64x48 gradient:red-blue -size 16x12 gradient:lime-blue -compress none '" +
                               File + "'"));
    ASSERT_TRUE(peer::RunQuiet("exiftool -q -overwrite_original -Make=Maker -ExposureTime=1/30 '" + File + "'"));
    Bytes Data(16, 0);  // the structure need not start the stream
    const Bytes Tiff = peer::ReadFileBytes(File);
    Data.insert(Data.end(), Tiff.begin(), Tiff.end());
    TIEMemStream In(Data.data(), int64_t(Data.size()));
    const int64_t At = FindTiffHeader(&In);
    ASSERT_EQ(At, 16);
    // Both loaders start at the stream's current position, so it has to stand on the header that
    // was found.
    In.SetPosition(At);
    TIOParamsVals P(nullptr);
    EXPECT_TRUE(LoadExifFromTiff(&In, P));
    // The position is back where it was, and the second loader below depends on that.
    EXPECT_EQ(In.GetPosition(), 16);
    EXPECT_TRUE(P.HasExifData);
    EXPECT_EQ(P.ExifMake, "Maker");
    EXPECT_NEAR(P.ExifExposureTime(), 1.0 / 30, 1e-12);
    ASSERT_TRUE(P.ExifThumbnail);
    EXPECT_EQ(P.ExifThumbnail->GetWidth(), 16);
    EXPECT_EQ(P.ExifThumbnail->GetHeight(), 12);

    TIOParamsVals Q(nullptr);
    EXPECT_TRUE(LoadTiffExifParams(&In, Q));
    EXPECT_EQ(In.GetPosition(), 16);
    EXPECT_EQ(Q.ExifMake, "Maker");
    // Width describes the first page, 64 wide, not the smaller one taken as preview.
    EXPECT_EQ(Q.Width, 64);
}

// What a page was read with it is saved with: the main directory's
// descriptive tags whether or not the file has an EXIF directory, and the
// EXIF and GPS directories when it has them (FileSource and SceneType, one
// UNDEFINED byte each, among them).
TEST_F(TiffExif, LoadAndSaveKeepWhatExiftoolShows)
{
    const std::string Descriptive =
        "-Make=Maker -Model='Model 7' -Artist=Ann -Copyright='(c) Ann' -Software=quire "
        "-ModifyDate='2021:02:03 04:05:06' -ImageDescription='A picture' '-XPTitle=Tïtle ✓' -XPComment=Comment "
        "-XPAuthor=Ann -XPKeywords='a;b' -XPSubject=Subject -IFD0:Rating=3 -Orientation#=6";
    // The leading space matters: this text is appended straight to Descriptive to form one command
    // line.
    const std::string Exif = " -ExposureTime=1/125 -FNumber=2.8 -ISO=200 -FileSource#=3 -SceneType#=1 "
                             "-DateTimeOriginal='2020:01:02 03:04:05' -GPSVersionID=2.2.0.0 -GPSLatitude=48.8566 "
                             "-GPSLatitudeRef=N";
    for (const std::string& Tags : {Descriptive, Descriptive + Exif}) {
        for (const char* Endian : {"LSB", "MSB"}) {
            SCOPED_TRACE(Tags.size() == Descriptive.size() ? "without EXIF directory" : "with EXIF directory");
            SCOPED_TRACE(Endian);
            const Bytes Before = Made(Tags, Endian);
            // The page is read unturned, so its orientation of 6 must come through the save
            // unchanged.
            Read R = ReadTiff(Before, false);
            ASSERT_FALSE(R.Aborting);
            EXPECT_EQ(R.Params->HasExifData, Tags.size() != Descriptive.size());
            const Bytes After = Save(R);
            const std::set<std::string> A = Shown(Before, "before.tif"), B = Shown(After, "after.tif");
            // Collects differences both ways, so a failure names the tags. A changed value shows
            // up twice: a rating going from 3 to 4 is one line lost and one gained.
            std::string Report;
            for (const std::string& L : A)
                if (!B.count(L))
                    Report += "lost:   " + L + "\n";
            for (const std::string& L : B)
                if (!A.count(L))
                    Report += "gained: " + L + "\n";
            EXPECT_EQ(Report, "");
            // Two empty sets would also match; this makes sure exiftool really listed the
            // descriptive tags, of which fourteen were planted.
            EXPECT_GE(A.size(), 13u);
        }
    }
}
