// The TIFF members of the I/O component and the registry's view of TIFF:
// stream headers, content detection, page counts, alpha as the alpha
// channel.

#include <gtest/gtest.h>

#include <cstring>

#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/codecs/tiff/tiff_test_support.h"

namespace {

using namespace tifftest;

// A small RGBA TIFF made by ImageMagick (unassociated alpha).
Bytes RgbaTiff(const ScratchDir& Dir)
{
    // Colour and alpha start as two pictures of the same 12 x 7 size; the grey one becomes the
    // alpha of the other.
    WritePattern(Dir / "p.ppm", 12, 7, 3);
    WritePattern(Dir / "a.pgm", 12, 7, 1, 9);
    EXPECT_TRUE(peer::RunQuiet("convert '" + Dir / "p.ppm" + "' \\( '" + Dir / "a.pgm" +
                               "' \\) -alpha off -compose copy_opacity -composite -compress lzw '" + Dir / "t.tif" +
                               "'"));
    // t.tif stays in Dir, where the alpha test reads it again for the peer's samples.
    return peer::ReadFileBytes(Dir / "t.tif");
}

TEST(TiffComponent, StreamHeaderFramesThePictureAndWrongTagsAreRefused)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    const Bytes Tiff = RgbaTiff(Dir);
    for (const char* Tag : {"TIFF", "JFIF"}) {
        SCOPED_TRACE(Tag);
        TMemoryStream Stream;
        // Four bytes before the header show that loading starts at the stream's position and not
        // at its beginning.
        Stream.Write("junk", 4);
        Bytes Header(12, 0);
        // The tag fills bytes 0 to 3, bytes 4 to 7 stay zero, and the picture's length follows
        // from byte 8, lowest byte first: 0x1234 is stored as 34 12 00 00.
        std::memcpy(Header.data(), Tag, 4);
        const uint32_t Length = uint32_t(Tiff.size());
        for (int b = 0; b < 4; ++b)
            Header[8 + size_t(b)] = uint8_t(Length >> (8 * b));
        Stream.Write(Header.data(), 12);
        Stream.Write(Tiff.data(), int64_t(Tiff.size()));
        // Bytes after the picture, which the load must leave unread.
        Stream.Write("next", 4);
        Stream.SetPosition(4);
        TVevuzIzIO IO(nullptr);
        IO.StreamHeaders = true;
        const int32_t Pages = IO.LoadTiffFromStream(&Stream);
        if (std::string(Tag) == "TIFF") {
            EXPECT_FALSE(IO.Aborting);
            EXPECT_EQ(Pages, 1);
            EXPECT_EQ(IO.IEBitmap->GetWidth(), 12);
            // The stream stands exactly at "next", so whatever follows the framed picture can be
            // read on from there.
            EXPECT_EQ(Stream.GetPosition(), int64_t(4 + 12 + Tiff.size()));
        } else {
            // The same valid TIFF follows the header, so the tag alone causes the refusal.
            EXPECT_TRUE(IO.Aborting);
            EXPECT_EQ(Pages, 0);
        }
    }
}

TEST(TiffComponent, ContentDetectionCountAndAlphaChannel)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    const Bytes Tiff = RgbaTiff(Dir);
    // A TIFF under a name that says nothing is found by its content.
    peer::WriteFileBytes(Dir / "picture.dat", Tiff);
    EXPECT_EQ(DetectFileFormat(Dir / "picture.dat", false), 1);
    EXPECT_EQ(TiffPageCountOfFile(Dir / "picture.dat"), 1);
    TMemoryStream NotTiff;
    // A proper TIFF signature whose directory, at offset 8, has zero entries: the signature alone
    // must not be enough for detection.
    NotTiff.Write("II*\0\x08\0\0\0\0\0\0\0", 12);
    NotTiff.SetPosition(0);
    EXPECT_NE(DetectStreamFormat(&NotTiff), 1);

    TVevuzIzIO IO(nullptr);
    IO.LoadFromFileAuto(Dir / "picture.dat");
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, 1);
    ASSERT_TRUE(IO.IEBitmap->HasAlphaChannel());
    const Bytes Peer = PeerSamples(Dir / "t.tif", "rgba");
    Bytes Alpha, PeerAlpha;
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            Alpha.push_back(IO.IEBitmap->GetAlphaChannel()->GetScanline(y)[x]);
            // Four samples a pixel with alpha last: column 2 of row 1 is pixel 14, and its alpha
            // is sample 14 * 4 + 3 = 59.
            PeerAlpha.push_back(Peer[size_t(y * 12 + x) * 4 + 3]);
        }
    EXPECT_EQ(Alpha, PeerAlpha);
}

}  // namespace
