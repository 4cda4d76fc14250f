/*
 * Checks how EXIF and XMP data pass between a TIOParamsVals and raw byte blocks, and how fractions
 * and TIFF headers are found. The round trip tests take their values from FillExif, turn them into
 * bytes with BuildExifBlock, read those into a fresh TIOParamsVals with LoadExifBlock and compare
 * with literals, so a value changed in FillExif must be changed in those expectations too. The
 * damage test starts from a block built the same way and then cuts or overwrites it. Directories
 * that the builder would not produce, a cyclic one and a big-endian one, are put together byte by
 * byte, and their offsets depend on the exact order of the appends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieexif.h"
#include "core/metadata/iexmp.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "platform/system/streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters only. No terminating zero is added, so a test that needs one in the block
// must append it itself.
Bytes Text(const std::string& S)
{
    return Bytes(S.begin(), S.end());
}

// Parameters carrying a bit of every kind of EXIF value.
void FillExif(TIOParamsVals& P)
{
    P.HasExifData = true;
    P.ExifImageDescription = "A description";
    P.ExifMake = "Maker";
    P.ExifModel = "Model 7";
    P.SetExifXResolution(72);
    P.SetExifYResolution(96);
    // Orientation 6 is a quarter turn, so width and height change places between the stored and
    // the upright form. The thumbnail test depends on this.
    P.SetExifOrientation(6);
    P.ExifSoftware = "quire";
    P.ExifArtist = "Ann";
    P.ExifDateTime = "2021:02:03 04:05:06";
    P.ExifCopyright = "(c) Ann";
    P.ExifRating = 4;
    // The title mixes characters of two, three and four UTF-8 bytes. The last one lies above
    // U+FFFF and needs a surrogate pair in UTF-16, the encoding of the XP tags.
    P.ExifXPTitle = "Tïtle ✓ 𝄞";
    P.ExifXPKeywords = "a;b";
    P.SetExifExposureTime(1.0 / 125);
    P.SetExifFNumber(2.8);
    // -1 EV is a real value: listed as a reader lists what the file holds,
    // though the setter takes -1 for "unset".
    P.SetExifExposureBiasValue(-1.0);
    P.AddExifTag(37380);
    P.SetExifBrightnessValue(-2.5);
    P.SetExifFlash(16);
    P.SetExifFileSource(3);
    P.SetExifSceneType(1);
    P.SetExifIsoSpeedRating(0, 200);
    P.ExifVersion = "0231";
    P.ExifDateTimeOriginal = "2020:01:02 03:04:05";
    P.ExifWhiteBalance = 1;
    P.ExifDigitalZoomRatio = 1.5;
    P.ExifUserComment = "Grüße";
    P.ExifGpsVersionID = "2.2.0.0";
    P.ExifGpsLatitudeRef = "N";
    P.ExifGpsLatitudeDegrees = 48;
    P.ExifGpsLatitudeMinutes = 51;
    P.ExifGpsLatitudeSeconds = 23.76;
    P.ExifGpsLongitudeRef = "E";
    P.ExifGpsLongitudeDegrees = 2;
    // Reference 1 means below sea level in EXIF, so the altitude itself stays a positive number.
    P.ExifGpsAltitudeRef = "1";
    P.ExifGpsAltitude = 35.5;
    P.ExifGpsMapDatum = "WGS-84";
    P.ExifGpsDateStamp = "2020:01:02";
}

// Looks for the tag number in ExifTags. The list can tell a real value from an unset one where the
// number alone cannot, as with an exposure bias of -1.
bool Listed(const TIOParamsVals& P, int32_t Tag)
{
    return std::find(P.ExifTags.begin(), P.ExifTags.end(), Tag) != P.ExifTags.end();
}

// The first byte of a pixel grows from left to right and the second from top to bottom, so
// opposite corners differ clearly and a picture turned upside down is noticed. The division is by
// W and H, so 255 is not reached: at 40 x 24 the last pixel gets 39 * 255 / 40 = 248 and 23 * 255
// / 24 = 244.
std::unique_ptr<TIEBitmap> Gradient(int32_t W, int32_t H)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            uint8_t* P = B->GetScanline(y) + 3 * x;
            P[0] = uint8_t(x * 255 / W);
            P[1] = uint8_t(y * 255 / H);
            P[2] = 128;
        }
    return B;
}

}  // namespace

TEST(FloatToRational, GivesTheNearFraction)
{
    struct Case {
        double Value;
        int32_t Num, Den;
    };
    // The sign goes to the numerator and zero is 0/1. A tiny value becomes 1/999999999 instead of
    // zero, and a huge one 999999999/1.
    const Case Cases[] = {
        {0.5, 1, 2},       {72.0, 72, 1},   {-0.75, -3, 4},        {1e-20, 1, 999999999},
        {1.0 / 3, 1, 3},   {2.8, 14, 5},    {0.008, 1, 125},       {-2.5, -5, 2},
        {1e25, 999999999, 1}, {0.0, 0, 1},
    };
    for (const Case& C : Cases) {
        // Both start at zero in each round, so a call that left the denominator unwritten would
        // fail: no expected denominator is 0.
        int32_t Num = 0, Den = 0;
        FloatToRational(Num, Den, C.Value, 5e-9);
        EXPECT_EQ(Num, C.Num) << C.Value;
        EXPECT_EQ(Den, C.Den) << C.Value;
    }
    // Values a 32-bit fraction cannot hold exactly stay near and in range.
    for (double V : {3.14159265358979, 0.1234567891234, 123456.789, 2e9 + 0.5}) {
        // For example, 2e9 + 0.5 is exactly 4000000001/2, whose numerator is above the 32-bit
        // limit of 2147483647.
        int32_t Num = 0, Den = 0;
        FloatToRational(Num, Den, V, 5e-9);
        // Must be an ASSERT, because the next check divides by Den.
        ASSERT_GT(Den, 0) << V;
        // The tolerance is relative, about 20 for 2e9 and 3e-8 for 3.14. It works only with
        // positive values in the list, since a negative V would make it negative.
        EXPECT_NEAR(double(Num) / Den, V, V * 1e-8) << V;
    }
}

TEST(ExifBlock, IsRecognisedByItsHeaderOnly)
{
    // The length is passed separately because the block contains zero bytes, at which a C string
    // would end.
    EXPECT_TRUE(IsExifBlock("Exif\0\0II", 8));
    EXPECT_FALSE(IsExifBlock("Exifx\0II", 8));
    EXPECT_FALSE(IsExifBlock("exif\0\0II", 8));
    EXPECT_FALSE(IsExifBlock("Exif", 4));  // no terminator inside the block
    TIOParamsVals P(nullptr);
    // A block refused for its header must also leave HasExifData unset.
    EXPECT_FALSE(LoadExifBlock("exif\0\0II*\0", 10, P));
    EXPECT_FALSE(P.HasExifData);
}

TEST(ExifBlock, BuildsAndLoadsEveryKindOfValue)
{
    TIOParamsVals Source(nullptr);
    FillExif(Source);
    const Bytes Block = BuildExifBlock(Source, true);
    ASSERT_GT(Block.size(), 6u);
    ASSERT_TRUE(IsExifBlock(Block.data(), int64_t(Block.size())));

    TIOParamsVals P(nullptr);
    ASSERT_TRUE(LoadExifBlock(Block.data(), int64_t(Block.size()), P));
    EXPECT_TRUE(P.HasExifData);
    EXPECT_EQ(P.ExifImageDescription, "A description");
    EXPECT_EQ(P.ExifMake, "Maker");
    EXPECT_EQ(P.ExifModel, "Model 7");
    EXPECT_EQ(P.ExifOrientation(), 6);
    EXPECT_EQ(P.TiffOrientation(), 6);
    EXPECT_DOUBLE_EQ(P.ExifXResolution(), 72);
    EXPECT_DOUBLE_EQ(P.ExifYResolution(), 96);
    EXPECT_EQ(P.ExifSoftware, "quire");
    EXPECT_EQ(P.ExifArtist, "Ann");
    EXPECT_EQ(P.ExifDateTime, "2021:02:03 04:05:06");
    EXPECT_EQ(P.ExifCopyright, "(c) Ann");
    EXPECT_EQ(P.ExifRating, 4);
    EXPECT_EQ(P.ExifXPTitle, "Tïtle ✓ 𝄞");
    EXPECT_EQ(P.ExifXPKeywords, "a;b");
    EXPECT_NEAR(P.ExifExposureTime(), 1.0 / 125, 1e-12);
    EXPECT_NEAR(P.ExifFNumber(), 2.8, 1e-9);
    EXPECT_DOUBLE_EQ(P.ExifExposureBiasValue(), -1.0);
    EXPECT_TRUE(Listed(P, 37380));
    EXPECT_DOUBLE_EQ(P.ExifBrightnessValue(), -2.5);
    // Values the block does not hold are not listed, so they are not
    // written back either.
    EXPECT_FALSE(Listed(P, 37381));
    EXPECT_FALSE(Listed(P, 37122));
    EXPECT_EQ(P.ExifFlash(), 16);
    // One UNDEFINED byte each.
    EXPECT_EQ(P.ExifFileSource(), 3);
    EXPECT_EQ(P.ExifSceneType(), 1);
    EXPECT_EQ(P.GetExifIsoSpeedRating(0), 200);
    EXPECT_EQ(P.ExifVersion, "0231");
    EXPECT_EQ(P.ExifDateTimeOriginal, "2020:01:02 03:04:05");
    EXPECT_EQ(P.ExifWhiteBalance, 1);
    EXPECT_DOUBLE_EQ(P.ExifDigitalZoomRatio, 1.5);
    EXPECT_EQ(P.ExifUserComment, "Grüße");
    // The length 8 is needed: without it the string would end before the zero, which belongs to
    // the eight-byte character code in front of an EXIF user comment.
    EXPECT_EQ(P.ExifUserCommentCode, std::string("UNICODE\0", 8));
    EXPECT_EQ(P.ExifGpsVersionID, "2.2.0.0");
    EXPECT_EQ(P.ExifGpsLatitudeRef, "N");
    EXPECT_DOUBLE_EQ(P.ExifGpsLatitudeDegrees, 48);
    EXPECT_DOUBLE_EQ(P.ExifGpsLatitudeMinutes, 51);
    EXPECT_NEAR(P.ExifGpsLatitudeSeconds, 23.76, 1e-9);
    EXPECT_EQ(P.ExifGpsLongitudeRef, "E");
    EXPECT_EQ(P.ExifGpsAltitudeRef, "1");
    EXPECT_DOUBLE_EQ(P.ExifGpsAltitude, 35.5);
    EXPECT_EQ(P.ExifGpsMapDatum, "WGS-84");
    EXPECT_EQ(P.ExifGpsDateStamp, "2020:01:02");
    // No thumbnail was given: one directory, and an empty thumbnail.
    ASSERT_TRUE(P.ExifThumbnail);
    EXPECT_TRUE(P.ExifThumbnail->IsEmpty());
}

TEST(ExifBlock, CarriesTheThumbnailStoredAsThePictureIs)
{
    TIOParamsVals Source(nullptr);
    FillExif(Source);  // orientation 6
    // The thumbnail as a loader holds it: upright, 40 x 24.
    Source.ExifThumbnail = Gradient(40, 24);
    const Bytes Block = BuildExifBlock(Source, true);
    TIOParamsVals P(nullptr);
    ASSERT_TRUE(LoadExifBlock(Block.data(), int64_t(Block.size()), P));
    ASSERT_TRUE(P.ExifThumbnail && !P.ExifThumbnail->IsEmpty());
    // Stored turned like the picture, read back upright again.
    EXPECT_EQ(P.ExifThumbnail->GetWidth(), 40);
    EXPECT_EQ(P.ExifThumbnail->GetHeight(), 24);
    // Gradient gives 0 at the first corner and 248 and 244 at the last. The bounds are loose, so
    // they check the direction of the picture and not exact values.
    const TRGB TopLeft = P.ExifThumbnail->GetPixelRGB(0, 0), BottomRight = P.ExifThumbnail->GetPixelRGB(39, 23);
    EXPECT_LT(TopLeft.b, 20);
    EXPECT_GT(BottomRight.b, 200);
    EXPECT_GT(BottomRight.g, 200);
    // Without the thumbnail the block is smaller and has none.
    const Bytes Plain = BuildExifBlock(Source, true, false);
    // The margin of 200 bytes asks for real picture data in the larger block, not just a few more
    // directory entries. It is added on the left because an unsigned subtraction could wrap
    // around.
    EXPECT_LT(Plain.size() + 200, Block.size());
    TIOParamsVals Q(nullptr);
    ASSERT_TRUE(LoadExifBlock(Plain.data(), int64_t(Plain.size()), Q));
    EXPECT_TRUE(Q.ExifThumbnail->IsEmpty());
}

TEST(ExifBlock, CopyExifFieldsTakesEveryValueButTheThumbnail)
{
    TIOParamsVals Source(nullptr), Dest(nullptr);
    FillExif(Source);
    // With both descriptions set, the copy is expected to take this one over the
    // ExifImageDescription from FillExif.
    Source.TiffImageDescription = "from the TIFF field";
    Source.ExifThumbnail = Gradient(4, 4);
    CopyExifFields(Source, Dest);
    EXPECT_FALSE(Dest.HasExifData);
    // Passes for a missing thumbnail as well as for an empty one.
    EXPECT_FALSE(Dest.ExifThumbnail && !Dest.ExifThumbnail->IsEmpty());
    EXPECT_EQ(Dest.ExifImageDescription, "from the TIFF field");
    EXPECT_EQ(Dest.ExifOrientation(), 6);
    EXPECT_EQ(Dest.TiffOrientation(), 6);
    EXPECT_EQ(Dest.ExifXPTitle, Source.ExifXPTitle);
    EXPECT_EQ(Dest.ExifGpsDateStamp, Source.ExifGpsDateStamp);
    EXPECT_DOUBLE_EQ(Dest.ExifExposureBiasValue(), -1.0);
    EXPECT_EQ(Dest.ExifTags, Source.ExifTags);
    EXPECT_EQ(Dest.DpiX(), 72);
}

TEST(XmpBlock, FindsLoadsAndBuildsThePacket)
{
    Bytes Block = Text("http://ns.adobe.com/xap/1.0/");
    Block.push_back(0);
    // The identifier has 28 characters and the zero makes 29, so a packet starts at offset 29.
    // With nothing behind the identifier there is no packet, and a single further byte is enough
    // for one.
    EXPECT_EQ(Block.size(), 29u);
    EXPECT_EQ(FindXmpPacket(Block.data(), 29), nullptr);
    Block.push_back('<');
    EXPECT_EQ(FindXmpPacket(Block.data(), 30), Block.data() + 29);
    // Another identifier, or none of its zero byte inside: no packet.
    Bytes Other = Block;
    Other[7] = 'x';
    EXPECT_EQ(FindXmpPacket(Other.data(), int64_t(Other.size())), nullptr);
    Bytes Unterminated = Text("http://ns.adobe.com/xap/1.0/<x:xmpmeta>");
    EXPECT_EQ(FindXmpPacket(Unterminated.data(), int64_t(Unterminated.size())), nullptr);

    TIOParamsVals P(nullptr);
    // With no XmpInfo set, the builder still writes the identifier and its zero.
    EXPECT_EQ(BuildXmpBlock(P).size(), 29u);
    P.XmpInfo = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>é</x:xmpmeta>";
    const Bytes Built = BuildXmpBlock(P);
    TIOParamsVals Q(nullptr);
    ASSERT_TRUE(LoadXmpBlock(Built.data(), int64_t(Built.size()), Q));
    EXPECT_EQ(Q.XmpInfo, P.XmpInfo);
    EXPECT_FALSE(LoadXmpBlock(Other.data(), int64_t(Other.size()), Q));
    // Q still holds the packet from the load before: a refused block must not clear or replace it.
    EXPECT_EQ(Q.XmpInfo, P.XmpInfo);
}

TEST(FindTiffHeader, FindsTheFirstHeaderAndKeepsThePosition)
{
    Bytes Data(16, 0);
    const uint8_t Header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    Data.insert(Data.end(), Header, Header + 8);
    Data.resize(64, 0);
    TIEMemStream S(Data.data(), int64_t(Data.size()));
    EXPECT_EQ(FindTiffHeader(&S), 16);
    EXPECT_EQ(S.GetPosition(), 0);
    S.SetPosition(3);
    // The result counts from the current position, not from the start of the stream: 16 - 3 = 13.
    EXPECT_EQ(FindTiffHeader(&S), 13);
    EXPECT_EQ(S.GetPosition(), 3);
    // Big-endian, a camera-raw version, an IFD offset past the end, too
    // short a stream.
    const uint8_t Mm[16] = {'M', 'M', 0, 42, 0, 0, 0, 8};
    TIEMemStream SMm(Mm, 16);
    EXPECT_EQ(FindTiffHeader(&SMm), 0);
    const uint8_t Orf[16] = {'I', 'I', 'R', 'O', 8, 0, 0, 0};
    TIEMemStream SOrf(Orf, 16);
    EXPECT_EQ(FindTiffHeader(&SOrf), 0);
    // The offset bytes 0, 1, 0, 0 are 256 in little-endian order, far beyond this stream of 8
    // bytes.
    const uint8_t Far[8] = {'I', 'I', 42, 0, 0, 1, 0, 0};
    TIEMemStream SFar(Far, 8);
    EXPECT_EQ(FindTiffHeader(&SFar), -1);
    // One byte less than the eight of a complete header.
    TIEMemStream SShort(Header, 7);
    EXPECT_EQ(FindTiffHeader(&SShort), -1);
}

// Damaged blocks: no crash, no endless walk, True once the header matched.
TEST(ExifBlock, SurvivesDamagedBlocks)
{
    TIOParamsVals Source(nullptr);
    FillExif(Source);
    Source.ExifThumbnail = Gradient(16, 16);
    const Bytes Good = BuildExifBlock(Source, true);

    // Uses EXPECT, so one failing block does not stop the remaining ones, and fresh parameters, so
    // nothing carries over from one block to the next.
    const auto Load = [](const Bytes& B) {
        TIOParamsVals P(nullptr);
        EXPECT_TRUE(LoadExifBlock(B.data(), int64_t(B.size()), P));
    };
    // Cut at every length.
    for (size_t Cut = 6; Cut < Good.size(); Cut += (Cut < 200 ? 1 : 37))
        Load(Bytes(Good.begin(), Good.begin() + ptrdiff_t(Cut)));
    // Every 32-bit field of the structure pointed past the end, one at a time.
    for (size_t At = 6; At + 4 <= Good.size() && At < 600; At += 2) {
        Bytes B = Good;
        // The four bytes read 0x7FFFFFF0 in little-endian order. That is still positive as a
        // signed 32-bit number, but adding 16 or more to it overflows. The first round overwrites
        // the byte order mark itself, and the load must still return true.
        B[At] = 0xF0;
        B[At + 1] = 0xFF;
        B[At + 2] = 0xFF;
        B[At + 3] = 0x7F;
        Load(B);
    }
    // A directory that is its own EXIF directory, its own GPS directory and
    // its own successor, with counts far beyond the block.
    Bytes Cyclic = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 4, 0};
    // Appends one 12-byte directory entry in little-endian order: tag, type, count, then value or
    // offset. The number of calls must match the entry count of 4 at the end of the initial bytes.
    const auto Entry = [&](uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
        const uint8_t E[12] = {uint8_t(Tag), uint8_t(Tag >> 8), uint8_t(Type), uint8_t(Type >> 8),
                               uint8_t(Count), uint8_t(Count >> 8), uint8_t(Count >> 16), uint8_t(Count >> 24),
                               uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
        Cyclic.insert(Cyclic.end(), E, E + 12);
    };
    // Text whose count would be -16 if taken as a signed 32-bit number.
    Entry(270, 2, 0xFFFFFFF0u, 8);
    Entry(34665, 4, 1, 8);
    Entry(34853, 4, 1, 8);
    Entry(40091, 1, 0x7FFFFFFF, 8);
    // The link to the next directory leads back to offset 8. The thumbnail's directory normally
    // follows here, which is why an empty thumbnail is expected below.
    const uint8_t Next[4] = {8, 0, 0, 0};
    Cyclic.insert(Cyclic.end(), Next, Next + 4);
    Load(Cyclic);
    TIOParamsVals P(nullptr);
    ASSERT_TRUE(LoadExifBlock(Cyclic.data(), int64_t(Cyclic.size()), P));
    EXPECT_TRUE(P.ExifThumbnail->IsEmpty());
    // Only the header and a few bytes.
    Load(Bytes{'E', 'x', 'i', 'f', 0});
    // The TIFF header stops after four of its eight bytes, before the offset of the first
    // directory.
    Load(Bytes{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42});
}

// A maker note read from a big-endian block keeps the meaning of its
// values when the block is written again little-endian.
TEST(ExifBlock, KeepsMakerNoteValuesAcrossByteOrders)
{
    // Offsets count from the byte order mark, which is byte 6 of the block, so the directory
    // appended next, at byte 14, has offset 8.
    Bytes B = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
    const auto Be16 = [&](uint32_t V) {
        B.push_back(uint8_t(V >> 8));
        B.push_back(uint8_t(V));
    };
    const auto Be32 = [&](uint32_t V) {
        Be16(V >> 16);
        Be16(V & 0xFFFF);
    };
    // Main directory at 8: the EXIF pointer.
    Be16(1);
    // A directory with one entry takes 2 + 12 + 4 = 18 bytes, which puts the EXIF directory at 8 +
    // 18 = 26 and the maker note at 26 + 18 = 44. Anything inserted between them shifts these
    // numbers.
    Be16(34665), Be16(4), Be32(1), Be32(26);
    Be32(0);
    // EXIF directory at 26: the maker note at 44.
    Be16(1);
    // The note's length of 30 is its entry count, two entries and the closing link: 2 + 2 * 12 +
    // 4.
    Be16(37500), Be16(7), Be32(30), Be32(44);
    Be32(0);
    // The maker note: a directory of a SHORT and a LONG.
    Be16(2);
    // A SHORT fills the first two bytes of the four-byte value field, so the padding comes after
    // it even in big-endian order.
    Be16(1), Be16(3), Be32(1), Be16(0x1234), Be16(0);
    Be16(2), Be16(4), Be32(1), Be32(0x01020304);
    Be32(0);

    // Reads the entries as little-endian whatever the order of the source block, so the comparison
    // also requires the loader to have converted them. Types other than 3 are read as four bytes,
    // which suits only the LONG used here.
    const auto Values = [](TIETagsHandler& Note) {
        std::vector<uint32_t> V;
        for (int32_t i = 0; i < Note.EntryCount(); ++i) {
            const uint8_t* E = Note.Entries() + 12 * i;
            const uint16_t Type = uint16_t(E[2] | E[3] << 8);
            V.push_back(Type == 3 ? uint32_t(E[8] | E[9] << 8)
                                  : uint32_t(E[8] | E[9] << 8 | E[10] << 16 | uint32_t(E[11]) << 24));
        }
        return V;
    };
    TIOParamsVals P(nullptr);
    ASSERT_TRUE(LoadExifBlock(B.data(), int64_t(B.size()), P));
    ASSERT_EQ(Values(P.ExifMakerNote), (std::vector<uint32_t>{0x1234, 0x01020304}));
    const Bytes Again = BuildExifBlock(P, true);
    // Confirms that the rebuilt block really has the other byte order; otherwise the second load
    // would prove nothing about the conversion.
    ASSERT_EQ(Again[6], 'I');
    TIOParamsVals Q(nullptr);
    ASSERT_TRUE(LoadExifBlock(Again.data(), int64_t(Again.size()), Q));
    EXPECT_EQ(Values(Q.ExifMakerNote), (std::vector<uint32_t>{0x1234, 0x01020304}));
}
