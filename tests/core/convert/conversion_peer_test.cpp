// ImageMagick as a sanity check of colour reduction and ordered dither: its
// formulas differ from ours, so only colour counts and looks are compared.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/quantizer.h"
#include "tests/core/metadata/icc_test_support.h"
#include "tests/peer_tools.h"

namespace {

using peer::RunTool;
using peer::WritePnm;

// The grey bytes of a binary PGM written by ImageMagick.
std::vector<uint8_t> ReadPgm(const std::string& File, int32_t& W, int32_t& H)
{
    std::ifstream In(File, std::ios::binary);
    std::string Magic;
    int MaxVal = 0;
    In >> Magic >> W >> H >> MaxVal;
    // Reading MaxVal stops before the single whitespace byte that ends the header. Without this
    // call that byte would count as the first pixel and shift the whole picture by one.
    In.get();
    std::vector<uint8_t> Pixels(size_t(W) * size_t(H));
    In.read(reinterpret_cast<char*>(Pixels.data()), std::streamsize(Pixels.size()));
    return Pixels;
}

// Normalised root-mean-square error between two pictures.
double Rmse(const std::string& A, const std::string& B)
{
    const std::string Out = RunTool("compare -metric RMSE '" + A + "' '" + B + "' null:");
    // compare prints the absolute error and then the normalised one in brackets, as in "1028
    // (0.0157)". atof stops at the closing bracket; an output without brackets counts as the
    // largest error, 1.0.
    const size_t Open = Out.find('(');
    return Open == std::string::npos ? 1.0 : std::atof(Out.c_str() + Open + 1);
}

// Smooth gradients and waves, like a photograph: many colours.
std::unique_ptr<TIEBitmap> PhotoLike()
{
    auto B = std::make_unique<TIEBitmap>(256, 192, ie24RGB);
    for (int32_t Y = 0; Y < 192; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < 256; ++X) {
            Row[X * 3 + 2] = uint8_t(X);
            // The wave stays between 7 and 247, so the cast to a byte cannot wrap and put hard
            // edges into the smooth picture.
            Row[X * 3 + 1] = uint8_t(127 + 120 * std::sin(X / 23.0 + Y / 31.0));
            Row[X * 3] = uint8_t(Y * 255 / 191);
        }
    }
    return B;
}

TEST(QuantizerLooks, CloseToImageMagicksColourReduction)
{
    REQUIRE_PEER_TOOL("convert", "identify", "compare");
    TempFolder Folder;
    auto Source = PhotoLike();
    const std::string Original = Folder.Path() + "/original.ppm";
    WritePnm(*Source, Original);
    const int32_t SavedMethod = QuantizerMethod;
    struct {
        int32_t Method, Colours;
    } const Cases[] = {{0, 256}, {1, 64}, {-1, 16}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE("method " + std::to_string(Case.Method) + ", " + std::to_string(Case.Colours) + " colours");
        QuantizerMethod = Case.Method;
        TIEBitmap Palette(256, 192, ie8p);
        // Must be set before the conversion, as it limits how many palette entries the quantizer
        // may fill.
        Palette.PaletteUsed = Case.Colours;
        ConvertPixelFormat(&Palette, Source.get());
        // The palette picture is expanded to 24 bits again so that it can be written and compared
        // as RGB, like the original.
        TIEBitmap Back(256, 192, ie24RGB);
        ConvertPixelFormat(&Back, &Palette);
        const std::string Ours = Folder.Path() + "/ours.ppm", Theirs = Folder.Path() + "/theirs.ppm";
        WritePnm(Back, Ours);
        // +dither switches ImageMagick's dithering off, leaving its choice of colours and the
        // mapping onto them.
        RunTool("convert '" + Original + "' +dither -colors " + std::to_string(Case.Colours) + " '" + Theirs + "'");
        const int Count = std::atoi(RunTool("identify -format %k '" + Ours + "'").c_str());
        EXPECT_LE(Count, Case.Colours);
        // The lower bound catches a palette that collapsed to a few colours: of 64 allowed, at
        // least 32 must appear.
        EXPECT_GE(Count, Case.Colours / 2);
        const double OurError = Rmse(Original, Ours), TheirError = Rmse(Original, Theirs);
        // Up to twice ImageMagick's error is accepted. The extra 0.01 keeps the limit usable when
        // that error is close to zero, as with 256 colours.
        EXPECT_LT(OurError, 2 * TheirError + 0.01) << "ours " << OurError << ", ImageMagick " << TheirError;
    }
    QuantizerMethod = SavedMethod;
}

TEST(OrderedDitherLooks, CloseToImageMagicksO8x8)
{
    REQUIRE_PEER_TOOL("convert", "identify", "compare");
    TempFolder Folder;
    TIEBitmap Ramp(256, 32, ie8g);
    for (int32_t Y = 0; Y < 32; ++Y)
        for (int32_t X = 0; X < 256; ++X)
            Ramp.GetScanline(Y)[X] = uint8_t(X);
    const std::string RampFile = Folder.Path() + "/ramp.pgm", Theirs = Folder.Path() + "/theirs.pgm",
                      Ours = Folder.Path() + "/ours.pgm";
    WritePnm(Ramp, RampFile);
    // Depth 8 matters because ReadPgm takes one byte for each pixel.
    RunTool("convert '" + RampFile + "' -ordered-dither o8x8 -depth 8 pgm:'" + Theirs + "'");
    int32_t W = 0, H = 0;
    const std::vector<uint8_t> Peer = ReadPgm(Theirs, W, H);
    ASSERT_EQ(W, 256);
    ASSERT_EQ(H, 32);

    TIEBitmap Bilevel(256, 32, ie1g);
    // Mode 0 selects the ordered dither instead of a threshold.
    Bilevel.BilevelMode = 0;
    ConvertPixelFormat(&Bilevel, &Ramp);
    TIEBitmap Grey(256, 32, ie8g);
    ConvertPixelFormat(&Grey, &Bilevel);
    WritePnm(Grey, Ours);
    EXPECT_EQ(std::atoi(RunTool("identify -format %k '" + Ours + "'").c_str()), 2);
    // The share of white in each band of 16 columns.
    for (int32_t Band = 0; Band < 16; ++Band) {
        int OurWhite = 0, TheirWhite = 0;
        for (int32_t Y = 0; Y < 32; ++Y)
            for (int32_t X = Band * 16; X < Band * 16 + 16; ++X) {
                OurWhite += Grey.GetScanline(Y)[X] != 0;
                TheirWhite += Peer[size_t(Y) * 256 + size_t(X)] > 127;
            }
        // A band has 16 * 32 = 512 pixels and holds whole 8 by 8 tiles of the matrix, so its share
        // of white follows the grey, not the tile position. 0.06 allows about 30 pixels of
        // difference.
        EXPECT_NEAR(OurWhite / 512.0, TheirWhite / 512.0, 0.06) << "band " << Band;
    }
}

}  // namespace
