// EXIF and XMP of JPEG files against exiftool and ImageMagick: what exiftool
// plants we read as it shows it, a load and save keeps it, what we write
// passes exiftool's validation, and the eight orientations turn the picture
// as ImageMagick's -auto-orient does.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "core/metadata/ieexif.h"
#include "core/metadata/iexmp.h"
#include "io/component/jpeg_save_markers.h"
#include "tests/codecs/jpeg/jpeg_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace jpegtest;

namespace {

// Single quotes make the shell pass a path as one word and leave its characters alone. The text
// must hold no single quote itself, since that would end the quoting early.
std::string Quote(const std::string& S)
{
    return "'" + S + "'";
}

// Runs our codec and exiftool against each other through files in a scratch directory: Planted
// makes a tagged JPEG, LoadSave takes it through our reader and writer, and Shown and Warnings
// give what exiftool says of the result as sets of lines, so that two files can be compared
// whatever the order of their tags.
class JpegExif : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("exiftool");
        // A fatal failure here keeps the test's body from running, so no test writes its files
        // outside a scratch directory.
        ASSERT_FALSE(Dir.Path().empty());
    }

    // A small JPEG of ours with Tags planted by exiftool.
    Bytes Planted(const std::string& Tags, int32_t W = 40, int32_t H = 24)
    {
        // Tags goes into the command line as it stands, so callers quote for the shell whatever
        // needs it. Each call overwrites planted.jpg; work on the returned bytes, not on the file.
        auto Picture = TestPicture(W, H);
        TIOParamsVals P(nullptr);
        P.JpegQuality = 95;
        const std::string File = Dir / "planted.jpg";
        WriteFileBytes(File, Encode(*Picture, P));
        const std::string Out = peer::RunTool("exiftool -q -q -overwrite_original " + Tags + " " + Quote(File));
        // With -q twice exiftool is silent on success, so any output is a tag it did not take as
        // given. EXPECT rather than ASSERT, because a function that returns a value cannot use
        // ASSERT.
        EXPECT_EQ(Out, "") << Tags;
        return ReadFileBytes(File);
    }

    // Loads Data with its metadata and saves it again the way the I/O
    // component's JPEG save does.
    Bytes LoadSave(const Bytes& Data)
    {
        Decoded D = Decode(Data);
        EXPECT_FALSE(D.Aborting);
        // The parameters' EXIF and XMP fields become markers in the parameters' marker list here,
        // so this has to come between the load and Encode.
        PrepareJpegSaveMarkers(*D.Params);
        return Encode(*D.Bitmap, *D.Params);
    }

    // exiftool's lines for File, one tag a line "[group] name: value",
    // without the groups that describe the file rather than its metadata
    // and without the thumbnail's position and bytes (a thumbnail saved
    // again is coded again).
    std::set<std::string> Shown(const Bytes& Data, const std::string& Name)
    {
        const std::string File = Dir / Name;
        WriteFileBytes(File, Data);
        // -a and -G1 keep tags of the same name in different groups apart, and -n prints plain
        // values instead of exiftool's worded ones, so a changed number cannot hide behind the
        // same wording.
        const std::string Out = peer::RunTool(
            "exiftool -a -G1 -s -n --System:all --File:all --Composite:all --ExifTool:all "
            "-x IFD1:ThumbnailOffset -x IFD1:ThumbnailLength -x IFD1:ThumbnailImage " +
            Quote(File));
        std::set<std::string> Lines;
        std::istringstream In(Out);
        for (std::string Line; std::getline(In, Line);)
            Lines.insert(Line);
        return Lines;
    }

    // Keeps just the lines of exiftool's validation that contain one of four words; the rest of
    // its output is dropped. An empty set means that no such line was found.
    std::set<std::string> Warnings(const Bytes& Data, const std::string& Name)
    {
        const std::string File = Dir / Name;
        WriteFileBytes(File, Data);
        std::istringstream In(peer::RunTool("exiftool -validate -warning -a -s -s -s " + Quote(File)));
        std::set<std::string> Lines;
        for (std::string Line; std::getline(In, Line);)
            if (Line.find("Warning") != std::string::npos || Line.find("Missing") != std::string::npos ||
                Line.find("Incorrect") != std::string::npos || Line.find("Non-standard") != std::string::npos)
                Lines.insert(Line);
        return Lines;
    }

    // gtest makes a new fixture for each test, so files are shared between the steps of one test
    // but not between tests.
    ScratchDir Dir;
};

// Already quoted for the shell. A # after a tag's name gives exiftool the raw number instead of
// its wording. Callers append further options after a space, such as the byte order, the
// orientation or the thumbnail.
const char* const PlantedTags = "-IFD0:XResolution=300 -IFD0:YResolution=300 -IFD0:ResolutionUnit=inches "
                            "-Make=Maker -Model='Model 7' -Artist=Ann -Copyright='(c) Ann' "
                            "-ImageDescription='A picture' -Software=quire -ModifyDate='2021:02:03 04:05:06' "
                            "'-XPTitle=Tïtle ✓' -XPComment=Comment -XPAuthor=Ann -XPKeywords='a;b' "
                            "-XPSubject=Subject -ExposureTime=1/125 -FNumber=2.8 -ISO=200 "
                            "-ExposureCompensation=-1 -ExifIFD:Flash#=16 -FocalLength=35 -WhiteBalance#=1 "
                            "-FileSource#=3 -SceneType#=1 "
                            "-DateTimeOriginal='2020:01:02 03:04:05' -UserComment='hello' "
                            "-GPSVersionID=2.2.0.0 -GPSLatitude=48.8566 -GPSLatitudeRef=N "
                            "-GPSLongitude=2.3522 -GPSLongitudeRef=E -GPSAltitude=35 -GPSAltitudeRef=0 "
                            "-GPSMapDatum=WGS-84 -GPSDateStamp=2020:01:02";

}  // namespace

// Both byte orders exiftool writes.
TEST_F(JpegExif, ReadsWhatExiftoolPlanted)
{
    auto Thumb = TestPicture(16, 12);
    TIOParamsVals TP(nullptr);
    WriteFileBytes(Dir / "thumb.jpg", Encode(*Thumb, TP));
    for (const char* Order : {"Big-endian", "Little-endian"}) {
        SCOPED_TRACE(Order);
        // With <= exiftool takes the tag's value from the named file. The quotes around the whole
        // option keep the shell from reading < as a redirection.
        const Bytes Data = Planted(std::string(PlantedTags) + " -ExifByteOrder=" + Order +
                                   " '-ThumbnailImage<=" + Dir / "thumb.jpg" + "'");
        Decoded D = Decode(Data);
        ASSERT_FALSE(D.Aborting);
        const TIOParamsVals& P = *D.Params;
        EXPECT_TRUE(P.HasExifData);
        EXPECT_EQ(P.DpiX(), 300);
        EXPECT_EQ(P.ExifMake, "Maker");
        EXPECT_EQ(P.ExifModel, "Model 7");
        EXPECT_EQ(P.ExifArtist, "Ann");
        EXPECT_EQ(P.ExifCopyright, "(c) Ann");
        EXPECT_EQ(P.ExifImageDescription, "A picture");
        EXPECT_EQ(P.ExifSoftware, "quire");
        EXPECT_EQ(P.ExifDateTime, "2021:02:03 04:05:06");
        // The XP tags are stored as UTF-16; the accents and the check mark show that they come
        // back as the UTF-8 text that was planted.
        EXPECT_EQ(P.ExifXPTitle, "Tïtle ✓");
        EXPECT_EQ(P.ExifXPComment, "Comment");
        EXPECT_EQ(P.ExifXPAuthor, "Ann");
        EXPECT_EQ(P.ExifXPKeywords, "a;b");
        EXPECT_EQ(P.ExifXPSubject, "Subject");
        // EXIF keeps this as a fraction, and 1/125 is 0.008.
        EXPECT_NEAR(P.ExifExposureTime(), 0.008, 1e-12);
        EXPECT_NEAR(P.ExifFNumber(), 2.8, 1e-9);
        EXPECT_EQ(P.GetExifIsoSpeedRating(0), 200);
        EXPECT_DOUBLE_EQ(P.ExifExposureBiasValue(), -1);
        EXPECT_EQ(P.ExifFlash(), 16);
        EXPECT_DOUBLE_EQ(P.ExifFocalLength(), 35);
        EXPECT_EQ(P.ExifWhiteBalance, 1);
        // One UNDEFINED byte each.
        EXPECT_EQ(P.ExifFileSource(), 3);
        EXPECT_EQ(P.ExifSceneType(), 1);
        EXPECT_EQ(P.ExifDateTimeOriginal, "2020:01:02 03:04:05");
        EXPECT_EQ(P.ExifUserComment, "hello");
        EXPECT_EQ(P.ExifGpsVersionID, "2.2.0.0");
        EXPECT_EQ(P.ExifGpsLatitudeRef, "N");
        // The planted 48.8566 degrees split up: 0.8566 x 60 = 51.396 gives 51 minutes, and 0.396 x
        // 60 = 23.76 gives the seconds.
        EXPECT_DOUBLE_EQ(P.ExifGpsLatitudeDegrees, 48);
        EXPECT_DOUBLE_EQ(P.ExifGpsLatitudeMinutes, 51);
        EXPECT_NEAR(P.ExifGpsLatitudeSeconds, 23.76, 1e-6);
        EXPECT_EQ(P.ExifGpsLongitudeRef, "E");
        EXPECT_DOUBLE_EQ(P.ExifGpsLongitudeDegrees, 2);
        EXPECT_EQ(P.ExifGpsAltitudeRef, "0");
        EXPECT_DOUBLE_EQ(P.ExifGpsAltitude, 35);
        EXPECT_EQ(P.ExifGpsMapDatum, "WGS-84");
        EXPECT_EQ(P.ExifGpsDateStamp, "2020:01:02");
        ASSERT_TRUE(P.ExifThumbnail);
        EXPECT_EQ(P.ExifThumbnail->GetWidth(), 16);
        EXPECT_EQ(P.ExifThumbnail->GetHeight(), 12);
    }
}

// The picture itself is not turned here, so the orientation is reported as planted, while the
// thumbnail comes back already upright.
TEST_F(JpegExif, ReadsEveryOrientationAndTurnsTheThumbnail)
{
    auto Thumb = TestPicture(16, 12);
    TIOParamsVals TP(nullptr);
    WriteFileBytes(Dir / "thumb.jpg", Encode(*Thumb, TP));
    for (int O = 1; O <= 8; ++O) {
        const Bytes Data =
            Planted("-Orientation#=" + std::to_string(O) + " '-ThumbnailImage<=" + Dir / "thumb.jpg" + "'");
        Decoded D = Decode(Data);
        EXPECT_EQ(D.Params->ExifOrientation(), O);
        // Orientations 5 to 8 swap the sides, so the 16 x 12 thumbnail becomes 12 wide; 1 to 4
        // mirror or half-turn it and leave it 16 wide.
        EXPECT_EQ(D.Params->ExifThumbnail->GetWidth(), O >= 5 ? 12 : 16) << O;
    }
}

// A JFIF marker with a unit gives the resolution; without one (unit 0 is
// only an aspect ratio, as is no JFIF marker) the EXIF resolution does, or
// the default.
TEST_F(JpegExif, TakesTheResolutionFromJfifThenExif)
{
    auto Picture = TestPicture(16, 16);
    TIOParamsVals P(nullptr);
    P.SetDpiX(150);
    P.SetDpiY(150);
    const Bytes Jfif150 = Encode(*Picture, P);
    // The JFIF unit byte: SOI, APP0 marker and length, "JFIF\0", version.
    ASSERT_EQ(Jfif150[2], 0xFF);
    ASSERT_EQ(Jfif150[3], 0xE0);
    Bytes Unit0 = Jfif150;
    // The offset is 13. Only the unit changes: the density fields still say 150, so a reader that
    // ignored the unit would give 150 in the last two cases below.
    Unit0[2 + 2 + 2 + 5 + 2] = 0;
    TIOParamsVals E(nullptr);
    E.HasExifData = true;
    E.SetExifXResolution(72);
    E.SetExifYResolution(72);
    // InsertAfterSoi puts this segment ahead of the JFIF marker, so in the first case JFIF wins by
    // rank and not by coming first in the file.
    const Bytes ExifSegment = MarkerSegment(0xE1, BuildExifBlock(E, true));
    struct Case {
        const char* Name;
        Bytes Data;
        int32_t Dpi;
    } Cases[] = {
        {"JFIF 150 dpi, EXIF 72", InsertAfterSoi(Jfif150, ExifSegment), 150},
        {"JFIF unit 0, EXIF 72", InsertAfterSoi(Unit0, ExifSegment), 72},
        {"JFIF unit 0, no EXIF", Unit0, 300},
    };
    for (const Case& C : Cases) {
        Decoded D = Decode(C.Data);
        EXPECT_EQ(D.Params->DpiX(), C.Dpi) << C.Name;
        EXPECT_EQ(D.Params->DpiY(), C.Dpi) << C.Name;
    }
}

// Compares exiftool's listing before and after a load and save in both directions, so a tag that
// is dropped, added or changed fails; a changed value shows up once as lost and once as gained.
TEST_F(JpegExif, LoadAndSaveKeepWhatExiftoolShows)
{
    auto Thumb = TestPicture(16, 12);
    TIOParamsVals TP(nullptr);
    WriteFileBytes(Dir / "thumb.jpg", Encode(*Thumb, TP));
    for (const char* Order : {"Big-endian", "Little-endian"}) {
        SCOPED_TRACE(Order);
        const Bytes Before = Planted(std::string(PlantedTags) + " -Orientation#=6 -ExifByteOrder=" + Order +
                                     " -XMP-dc:Title=XmpTitle '-ThumbnailImage<=" + Dir / "thumb.jpg" + "'");
        const Bytes After = LoadSave(Before);
        std::set<std::string> Lost, Gained;
        const std::set<std::string> A = Shown(Before, "before.jpg"), B = Shown(After, "after.jpg");
        std::set_difference(A.begin(), A.end(), B.begin(), B.end(), std::inserter(Lost, Lost.end()));
        std::set_difference(B.begin(), B.end(), A.begin(), A.end(), std::inserter(Gained, Gained.end()));
        std::string Report;
        for (const std::string& L : Lost)
            Report += "lost:   " + L + "\n";
        for (const std::string& L : Gained)
            Report += "gained: " + L + "\n";
        EXPECT_TRUE(Lost.empty() && Gained.empty()) << Report;
        // Two empty listings would also be equal; this makes sure that the planted tags were
        // really listed.
        EXPECT_GT(A.size(), 40u);
        // The thumbnail stays, coded again at the same size.
        Decoded D = Decode(After);
        // Orientation 6 turns the 16 x 12 thumbnail to 12 wide at load. Had the save stored it
        // turned while keeping the orientation, this second load would turn it again, back to 16
        // wide.
        EXPECT_EQ(D.Params->ExifThumbnail->GetWidth(), 12);
        EXPECT_EQ(D.Params->XmpInfo.find("XmpTitle") != std::string::npos, true);
    }
}

TEST_F(JpegExif, WhatWeWritePassesValidation)
{
    const Bytes Before = Planted(std::string(PlantedTags) + " -Orientation#=3");
    const Bytes After = LoadSave(Before);
    // The planted file may draw warnings of its own, so only those that the load and save added
    // count as failures.
    const std::set<std::string> Was = Warnings(Before, "before.jpg"), Now = Warnings(After, "after.jpg");
    for (const std::string& W : Now)
        EXPECT_TRUE(Was.count(W)) << "new warning: " << W;

    // EXIF made from parameters alone, with a thumbnail.
    auto Picture = TestPicture(32, 24);
    // Nothing here comes from a file, so there are no earlier warnings to excuse and the set must
    // be empty. The pixel dimensions match the 32 x 24 picture, the negative bias needs a signed
    // fraction, and the comment has a letter outside ASCII.
    TIOParamsVals P(nullptr);
    P.HasExifData = true;
    P.ExifMake = "Maker";
    P.SetExifOrientation(1);
    P.SetExifXResolution(300);
    P.SetExifYResolution(300);
    P.ExifYCbCrPositioning = 1;
    P.ExifFlashPixVersion = "0100";
    P.SetExifColorSpace(1);
    P.SetExifPixelXDimension(32);
    P.SetExifPixelYDimension(24);
    P.SetExifExposureBiasValue(-0.5);
    P.ExifXPComment = "über";
    P.ExifThumbnail = TestPicture(16, 12);
    PrepareJpegSaveMarkers(P);
    const Bytes Made = Encode(*Picture, P);
    const std::set<std::string> Found = Warnings(Made, "made.jpg");
    std::string All;
    for (const std::string& W : Found)
        All += W + "\n";
    EXPECT_TRUE(Found.empty()) << All;
}

// The eight orientations applied equal ImageMagick's -auto-orient of the
// same stored pixels, pixel for pixel.
TEST_F(JpegExif, OrientationsMatchImageMagick)
{
    REQUIRE_PEER_TOOL("convert");
    // Indexed by the EXIF orientation number; the empty first name stands for the unused 0.
    const char* const Names[] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                 "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
    for (int O = 1; O <= 8; ++O) {
        SCOPED_TRACE(O);
        // Unequal sides show a missing swap at once, and sides that are no multiple of 8 bring in
        // the partly filled blocks at the edges.
        const Bytes Data = Planted("-Orientation#=" + std::to_string(O), 29, 17);
        // ImageMagick gets our own decoded pixels rather than the JPEG, so a difference between
        // the two JPEG decoders cannot count as a wrong turn.
        Decoded Stored = Decode(Data);
        ASSERT_TRUE(WritePnm(*Stored.Bitmap, Dir / "stored.ppm"));
        // A PPM carries no orientation, so -orient has to set it before -auto-orient can act on
        // it.
        ASSERT_TRUE(RunQuiet("convert " + Quote(Dir / "stored.ppm") + " -orient " + Names[O] +
                             " -auto-orient " + Quote(Dir / "upright.ppm")));
        const Pnm Expected = ReadPnm(Dir / "upright.ppm");
        Decoded D = Decode(Data, DecodeOptions(), [](TIOParamsVals& P) { P.JpegApplyExifOrientation = true; });
        ASSERT_EQ(D.Bitmap->GetWidth(), Expected.Width);
        ASSERT_EQ(D.Bitmap->GetHeight(), Expected.Height);
        EXPECT_EQ(PixelsDiffering(*D.Bitmap, Expected), 0);
        // Once the pixels are upright the orientation must read 1, or a viewer of a saved copy
        // would turn the picture a second time.
        EXPECT_EQ(D.Params->ExifOrientation(), 1);
    }
}

// An EXIF block that one APP1 segment cannot hold loses its thumbnail
// first, and is left out when even that is not enough; nothing is cut.
TEST_F(JpegExif, BlocksLargerThanOneSegmentAreRefused)
{
    auto Picture = TestPicture(16, 16);
    TIOParamsVals P(nullptr);
    P.HasExifData = true;
    P.ExifMake = "Maker";
    // A noisy thumbnail that codes to far more than 64 KB.
    P.ExifThumbnail = std::make_unique<TIEBitmap>(400, 400, ie24RGB);
    // A fixed seed gives the same noise on each run, and noise hardly compresses. The shift takes
    // the generator's higher bits, since its lowest ones repeat after a few steps.
    uint32_t Seed = 1;
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t i = 0; i < 1200; ++i)
            P.ExifThumbnail->GetScanline(y)[i] = uint8_t((Seed = Seed * 1103515245 + 12345) >> 16);
    TJpegSaveMarkersResult R = PrepareJpegSaveMarkers(P);
    EXPECT_TRUE(R.ExifThumbnailDropped);
    EXPECT_FALSE(R.ExifRefused);
    Decoded D = Decode(Encode(*Picture, P));
    EXPECT_EQ(D.Params->ExifMake, "Maker");
    // Only the thumbnail went: the maker is still read, and the thumbnail object is there but
    // empty.
    EXPECT_TRUE(D.Params->ExifThumbnail->IsEmpty());

    TIOParamsVals Q(nullptr);
    Q.HasExifData = true;
    Q.ExifXPComment = std::string(40000, 'x');  // 80 KB as UTF-16
    // A segment's 16-bit length counts its own two bytes, which leaves at most 65533 for data.
    // Neither the comment's 80000 bytes nor this packet fits, and there is no thumbnail to give
    // up.
    Q.XmpInfo = std::string(70000, ' ');
    R = PrepareJpegSaveMarkers(Q);
    EXPECT_TRUE(R.ExifRefused);
    EXPECT_TRUE(R.XmpRefused);
    // EXIF and XMP both travel in APP1, so one check covers both.
    for (int32_t i = 0; i < Q.JpegMarkerList.Count(); ++i)
        EXPECT_NE(Q.JpegMarkerList.GetMarkerType(i), 0xE1);
    Decoded E = Decode(Encode(*Picture, Q));
    EXPECT_FALSE(E.Aborting);
    EXPECT_FALSE(E.Params->HasExifData);
}

// Damaged EXIF blocks in a JPEG: the picture loads, nothing crashes.
TEST_F(JpegExif, DamagedExifBlocksDoNotStopTheLoad)
{
    auto Thumb = TestPicture(16, 12);
    TIOParamsVals TP(nullptr);
    WriteFileBytes(Dir / "thumb.jpg", Encode(*Thumb, TP));
    const Bytes Good = Planted(std::string(PlantedTags) + " '-ThumbnailImage<=" + Dir / "thumb.jpg" + "'");
    const std::vector<Segment> S = HeaderSegments(Good);
    const Segment* App1 = FindSegment(S, 0xE1);
    ASSERT_NE(App1, nullptr);
    // A fixed seed makes each round's damage the same on every run, so a failing round can be
    // repeated.
    uint32_t Seed = 7;
    for (int Round = 0; Round < 200; ++Round) {
        Bytes B = Good;
        // Damage a few bytes of the TIFF structure (past "Exif\0\0").
        for (int k = 0; k < 4; ++k) {
            Seed = Seed * 1103515245 + 12345;
            // The 10 bytes skipped are the marker, the length and the six of the identifier.
            // Length counts from the marker, so the remainder keeps the position inside the
            // segment and the picture's own data stay whole.
            const size_t At = App1->Offset + 10 + (Seed >> 8) % (App1->Length - 10);
            B[At] = uint8_t(Seed >> 3);
        }
        Decoded D = Decode(B);
        // Planted's default width. Applying the orientation is not asked for, so even a damaged
        // orientation cannot swap the sides.
        EXPECT_EQ(D.Bitmap->GetWidth(), 40);
    }
}
