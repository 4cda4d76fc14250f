// The program's road for TIFF files: every page of a multi-page fax TIFF
// and an LZW colour TIFF loaded through the I/O component one page at a
// time and added to one PDF, which the PDF peers accept and whose images
// are the pages' pixels.

#include <gtest/gtest.h>

#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/codecs/tiff/tiff_test_support.h"

namespace {

using namespace tifftest;

TEST(TiffPdfRoad, MultiPageFaxAndColourTiffsBecomePages)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp", "qpdf", "pdfimages");
    ScratchDir Dir;
    WritePattern(Dir / "a.pgm", 200, 120, 1, 3);
    WritePattern(Dir / "b.pgm", 96, 150, 1, 77);
    WritePattern(Dir / "c.ppm", 61, 43, 3, 5);
    const std::string Fax = Dir / "fax.tif", Colour = Dir / "colour.tif";
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "a.pgm" + "' '" + Dir / "b.pgm" +
                               "' -threshold 50% -depth 1 -type bilevel -compress none '" + Dir / "mono.tif" + "'"));
    ASSERT_TRUE(peer::RunQuiet("tiffcp -c g4 '" + Dir / "mono.tif" + "' '" + Fax + "'"));
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "c.ppm" + "' -compress lzw '" + Colour + "'"));
    EXPECT_EQ(ImageCountOfFile(Fax), 2);
    EXPECT_EQ(ImageCountOfFile(Colour), 1);

    const std::string Target = Dir / "book.pdf";
    {
        TVevuzIzIO IO(nullptr);
        IO.CreatePdfFile(Target);
        for (const std::string& File : {Fax, Colour}) {
            const int32_t Pages = ImageCountOfFile(File);
            for (int32_t Page = 0; Page < Pages; ++Page) {
                IO.Params->SetImageIndex(Page);
                IO.LoadFromFile(File);
                ASSERT_FALSE(IO.Aborting) << File << " page " << Page;
                IO.AddPdfPage();
                ASSERT_FALSE(IO.Aborting);
            }
        }
        IO.ClosePdfFile();
    }
    EXPECT_TRUE(peer::RunQuiet("qpdf --check '" + Target + "'"));
    ASSERT_TRUE(peer::RunQuiet("pdfimages -png '" + Target + "' '" + Dir / "img" + "'"));
    const struct {
        std::string Image, Tiff;
        int32_t Page;
    } Expected[] = {{"img-000.png", Fax, 0}, {"img-001.png", Fax, 1}, {"img-002.png", Colour, 0}};
    for (const auto& E : Expected) {
        SCOPED_TRACE(E.Image);
        const Bytes Peer = PeerSamples(E.Tiff, "rgb", E.Page);
        ASSERT_FALSE(Peer.empty());
        EXPECT_EQ(MaxDifference(PeerSamples(Dir / E.Image, "rgb"), Peer), 0);
    }
}

}  // namespace
