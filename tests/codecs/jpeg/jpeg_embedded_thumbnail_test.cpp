// A JPEG whose EXIF block carries a thumbnail (planted by exiftool), read
// with the embedded thumbnail asked for: the thumbnail comes back, decoded
// as the thumbnail file alone decodes, and the picture is not decoded.

#include <gtest/gtest.h>

#include <tuple>

#include "tests/codecs/jpeg/jpeg_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace jpegtest;

TEST(JpegEmbeddedThumbnail, ExifThumbnailIsReturnedInsteadOfThePicture)
{
    REQUIRE_PEER_TOOL("exiftool");
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    TIOParamsVals Defaults(nullptr);
    const Bytes Thumb = Encode(*TestPicture(16, 12), Defaults);
    const std::string PhotoFile = Dir / "photo.jpg", ThumbFile = Dir / "thumb.jpg";
    ASSERT_TRUE(WriteFileBytes(PhotoFile, Encode(*TestPicture(64, 48), Defaults)));
    ASSERT_TRUE(WriteFileBytes(ThumbFile, Thumb));
    ASSERT_TRUE(RunQuiet("exiftool -q -overwrite_original '-ThumbnailImage<=" + ThumbFile + "' '" + PhotoFile + "'"));
    const Bytes Photo = ReadFileBytes(PhotoFile);

    Decoded D = Decode(Photo, DecodeOptions(), [](TIOParamsVals& P) { P.JpegUseEmbeddedThumbnail = true; });
    EXPECT_FALSE(D.Aborting);
    EXPECT_EQ(D.Rows, 0);  // no row of the picture was decoded
    EXPECT_TRUE(D.Params->JpegUseEmbeddedThumbnail);
    ASSERT_EQ(D.Bitmap->GetWidth(), 16);
    ASSERT_EQ(D.Bitmap->GetHeight(), 12);
    Decoded Alone = Decode(Thumb);
    ASSERT_EQ(D.Bitmap->GetPixelFormat(), Alone.Bitmap->GetPixelFormat());
    for (int32_t Y = 0; Y < 12; ++Y)
        for (int32_t X = 0; X < 16; ++X)
            ASSERT_TRUE(D.Bitmap->GetPixelRGB(X, Y) == Alone.Bitmap->GetPixelRGB(X, Y)) << X << "," << Y;

    // Without the option the same file gives the picture.
    Decoded Whole = Decode(Photo);
    EXPECT_FALSE(Whole.Aborting);
    EXPECT_EQ(Whole.Rows, 48);
    EXPECT_EQ(Whole.Bitmap->GetWidth(), 64);
}

// Without a thumbnail the picture is read, also when its tables come apart
// from it (a JPEG-compressed TIFF): looking for the thumbnail must leave the
// tables for the picture's own read.
TEST(JpegEmbeddedThumbnail, WithoutOneThePictureIsReadAlsoFromSharedTables)
{
    TIOParamsVals Defaults(nullptr);
    const Bytes Full = Encode(*TestPicture(64, 48), Defaults);
    Bytes Tables = {0xFF, 0xD8}, Image = {0xFF, 0xD8};
    for (const Segment& S : HeaderSegments(Full)) {
        if (S.Code == 0xD8)
            continue;
        if (S.Code == 0xDA) {
            Image.insert(Image.end(), Full.begin() + long(S.Offset), Full.end());
            break;
        }
        Bytes& To = (S.Code == 0xDB || S.Code == 0xC4) ? Tables : Image;
        To.insert(To.end(), Full.begin() + long(S.Offset), Full.begin() + long(S.Offset + S.Length));
    }
    Tables.insert(Tables.end(), {0xFF, 0xD9});
    for (const auto& [Name, Data, WithTables] :
         {std::tuple{"whole file", Full, false}, std::tuple{"tables apart", Image, true}}) {
        SCOPED_TRACE(Name);
        DecodeOptions O;
        O.Tables = WithTables ? &Tables : nullptr;
        const Decoded D = Decode(Data, O, [](TIOParamsVals& P) { P.JpegUseEmbeddedThumbnail = true; });
        EXPECT_FALSE(D.Aborting);
        EXPECT_EQ(D.Rows, 48);
        EXPECT_EQ(D.Bitmap->GetWidth(), 64);
        EXPECT_EQ(D.Bitmap->GetHeight(), 48);
    }
}
