// Every pixel format JxrEncApp writes is read: a picture the test makes,
// written as a TIFF of the format's kind of samples and coded by JxrEncApp,
// comes back as that picture (lossless) and as JxrDecApp decodes the same
// file, alpha included. Samples of linear light (fixed point, half, float)
// are 16-bit sRGB in the bitmap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/codecs/hdphoto/hdphoto_tiff_samples.h"
#include "tests/platform/system/scratch_dir.h"

using namespace hdptest;

namespace hdp_formats {

// Not whole macroblocks; rows of whole 32-bit words, which JxrDecApp's
// PNM of a packed format needs.
constexpr int32_t W = 44, H = 37;

// The picture: smooth colours (lossy coding keeps them close) and an alpha
// that runs from clear to opaque across and varies down.
int32_t Colour(int32_t X, int32_t Y, int32_t C)
{
    return int32_t(std::lround(128 + 110 * std::sin(X * 0.21 + C * 1.3) * std::cos(Y * 0.17 - C)));
}

int32_t Opacity(int32_t X, int32_t Y)
{
    return std::clamp(X * 255 / (W - 1) - (Y % 7) * 3 + 9, 0, 255);
}

double SrgbToLinear(double S)
{
    return S <= 0.04045 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double L)
{
    L = std::clamp(std::isnan(L) ? 0.0 : L, 0.0, 1.0);
    return L <= 0.0031308 ? 12.92 * L : 1.055 * std::pow(L, 1 / 2.4) - 0.055;
}

// The source's samples: colours (1 grey, 3 RGB, 4 inks), alpha, and their
// kind: 8 or 16-bit integers, or 32-bit floats of linear light.
struct Source {
    int32_t Colours;
    bool Alpha;
    int32_t Bits;
    TiffSampleKind Kind;
};

constexpr Source Grey8{1, false, 8, TiffSampleKind::Unsigned}, Grey16{1, false, 16, TiffSampleKind::Unsigned},
    GreyFloat{1, false, 32, TiffSampleKind::Float}, Rgb8{3, false, 8, TiffSampleKind::Unsigned},
    Rgb16{3, false, 16, TiffSampleKind::Unsigned}, RgbFloat{3, false, 32, TiffSampleKind::Float},
    Rgba8{3, true, 8, TiffSampleKind::Unsigned}, Rgba16{3, true, 16, TiffSampleKind::Unsigned},
    RgbaFloat{3, true, 32, TiffSampleKind::Float}, InksAlpha8{4, true, 8, TiffSampleKind::Unsigned};

peer::Bytes SourceTiff(const Source& S)
{
    TiffPicture P;
    P.Width = W;
    P.Height = H;
    P.Samples = S.Colours + (S.Alpha ? 1 : 0);
    P.Bits = S.Bits;
    P.Kind = S.Kind;
    P.Photometric = S.Colours == 1 ? 1 : S.Colours == 3 ? 2 : 5;
    P.Alpha = S.Alpha;
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            for (int32_t C = 0; C < P.Samples; ++C) {
                const bool IsAlpha = C == S.Colours;
                const int32_t V = IsAlpha ? Opacity(X, Y) : Colour(X, Y, C);
                if (S.Kind == TiffSampleKind::Float) {
                    const float F = float(IsAlpha ? V / 255.0 : SrgbToLinear(V / 255.0));
                    uint32_t U;
                    std::memcpy(&U, &F, 4);
                    TiffPutLe(P.Data, U, 4);
                } else {
                    TiffPutLe(P.Data, S.Bits == 16 ? uint32_t(V) * 257 : uint32_t(V), S.Bits / 8);
                }
            }
    return WriteTiff(P);
}

struct FormatCase {
    const char* Name;
    int Code;  // JxrEncApp's -c
    Source From;
    const char* Options;
    TIEPixelFormat Expected;
    // Largest difference, in 8-bit steps, from the picture made (-1: lossy,
    // not compared) and, in the bitmap's steps, from JxrDecApp's decode.
    int32_t FromPicture, FromPeer;
    // JxrDecApp's decode to compare with: its own format as a TIFF, or
    // (packed formats no TIFF sample holds) this -c as PNM.
    const char* PeerAs = nullptr;
};

const FormatCase Cases[] = {
    {"24bppBGR", 0, Rgb8, "", ie24RGB, 0, 0},
    {"8bppGray", 2, Grey8, "", ie8g, 0, 0},
    {"16bppGray", 3, Grey16, "", ie16g, 0, 0},
    {"16bppGrayFixedPoint", 4, GreyFloat, "", ie16g, 1, 24},
    {"16bppGrayHalf", 5, GreyFloat, "", ie16g, 1, 24},
    {"32bppGrayFixedPoint", 7, GreyFloat, "", ie16g, 1, 24},
    {"32bppGrayFloat", 8, GreyFloat, "", ie16g, 1, 24},
    {"24bppRGB", 9, Rgb8, "", ie24RGB, 0, 0},
    {"48bppRGB", 10, Rgb16, "", ieRGB48, 0, 0},
    {"48bppRGBFixedPoint", 11, RgbFloat, "", ieRGB48, 1, 24},
    {"48bppRGBHalf", 12, RgbFloat, "", ieRGB48, 1, 24},
    {"96bppRGBFixedPoint", 14, RgbFloat, "", ieRGB48, 1, 24},
    // JxrEncApp takes only three samples a pixel for this format and the
    // 32bppBGR below, and reads them as four: the file holds another
    // picture than the one made.
    {"128bppRGBFloat", 15, RgbFloat, "", ieRGB48, -1, 24},
    {"32bppRGBE", 16, RgbFloat, "", ieRGB48, 3, 24},
    {"32bppBGRA", 22, Rgba8, "-a 2", ie24RGB, 0, 0},
    {"32bppBGRA, alpha interleaved", 22, Rgba8, "-a 3", ie24RGB, 0, 0},
    {"32bppBGRA lossy", 22, Rgba8, "-a 2 -q 0.7", ie24RGB, -1, 0},
    {"32bppBGRA lossy, 4:2:0", 22, Rgba8, "-a 2 -q 0.3 -d 1", ie24RGB, -1, 0},
    {"64bppRGBA", 23, Rgba16, "-a 2", ieRGB48, 0, 0},
    {"64bppRGBAFixedPoint", 24, RgbaFloat, "-a 2", ieRGB48, 1, 24},
    {"64bppRGBAHalf", 25, RgbaFloat, "-a 2", ieRGB48, 1, 24},
    {"64bppRGBAHalf lossy", 25, RgbaFloat, "-a 2 -q 0.8", ieRGB48, -1, 24},
    {"128bppRGBAFixedPoint", 27, RgbaFloat, "-a 2", ieRGB48, 1, 24},
    {"128bppRGBAFloat", 28, RgbaFloat, "-a 2", ieRGB48, 1, 24},
    {"16bppBGR555", 29, Rgb8, "", ie24RGB, 8, 8, "-c 9"},
    {"16bppBGR565", 30, Rgb8, "", ie24RGB, 8, 8, "-c 9"},
    {"32bppBGR101010", 31, Rgb16, "", ieRGB48, 1, 64, "-c 10"},
    {"40bppCMYKA", 32, InksAlpha8, "-a 2", ieCMYK, 0, 0},
    {"32bppBGR", 34, Rgb8, "", ie24RGB, -1, 0},
};

// Sample C of the bitmap's pixel (X, Y): red, green, blue; grey; inks as
// the bitmap keeps them.
int32_t BitmapSample(TIEBitmap& B, int32_t X, int32_t Y, int32_t C)
{
    const uint8_t* Row = B.GetScanline(Y);
    switch (B.GetPixelFormat()) {
    case ie8g:
        return Row[X];
    case ie16g:
        return reinterpret_cast<const uint16_t*>(Row)[X];
    case ieRGB48:
        return reinterpret_cast<const uint16_t*>(Row)[X * 3 + C];
    case ieCMYK:
        return Row[X * 4 + C];
    default:
        return Row[X * 3 + 2 - C];
    }
}

bool Wide(TIEPixelFormat F)
{
    return F == ie16g || F == ieRGB48;
}

// The bitmap's sample for JxrDecApp's decoded sample C of pixel (X, Y).
int32_t FromPeer(const TiffPicture& P, int32_t X, int32_t Y, int32_t C, TIEPixelFormat Format, bool Rgbe)
{
    const double V = P.Sample(X, Y, C);
    if (Rgbe) {
        const double E = P.Sample(X, Y, 3);
        return int32_t(std::lround(LinearToSrgb(E == 0 ? 0 : std::ldexp(V, int(E) - 136)) * 65535));
    }
    if (Format == ieCMYK)
        return 255 - (P.Bits == 16 ? int32_t(V) >> 8 : int32_t(V));
    switch (P.Kind) {
    case TiffSampleKind::Unsigned:
        return int32_t(V);
    case TiffSampleKind::Signed:
        return int32_t(std::lround(LinearToSrgb(V / (P.Bits == 16 ? 8192.0 : 16777216.0)) * 65535));
    case TiffSampleKind::Float:
        break;
    }
    return int32_t(std::lround(LinearToSrgb(V) * 65535));
}

int32_t AlphaFromPeer(const TiffPicture& P, int32_t X, int32_t Y)
{
    const double V = P.Sample(X, Y, P.Samples - 1);
    switch (P.Kind) {
    case TiffSampleKind::Unsigned:
        return P.Bits == 16 ? int32_t((int64_t(V) * 255 + 32767) / 65535) : int32_t(V);
    case TiffSampleKind::Signed:
        return int32_t(std::lround(std::clamp(V / (P.Bits == 16 ? 8192.0 : 16777216.0), 0.0, 1.0) * 255));
    case TiffSampleKind::Float:
        break;
    }
    return int32_t(std::lround(std::clamp(V, 0.0, 1.0) * 255));
}

class HdPhotoFormats : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("JxrEncApp", "JxrDecApp");
        ASSERT_FALSE(Dir.Path().empty());
    }

    ScratchDir Dir;
};

TEST_F(HdPhotoFormats, EveryFormatJxrEncAppWritesReadsAsMadeAndAsJxrDecAppDecodesIt)
{
    for (const FormatCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string In = Dir / "in.tif", Out = Dir / "in.jxr";
        ASSERT_TRUE(peer::WriteFileBytes(In, SourceTiff(C.From)));
        int Status = -1;
        std::string Said = peer::RunTool(
            "JxrEncApp -i '" + In + "' -o '" + Out + "' -c " + std::to_string(C.Code) + " " + C.Options, &Status);
        ASSERT_EQ(Status, 0) << Said;
        const Bytes File = peer::ReadFileBytes(Out);

        DecodeResult R;
        Decode(File, R, true);
        ASSERT_FALSE(R.Aborting);
        ASSERT_EQ(R.Bitmap.GetPixelFormat(), C.Expected);
        ASSERT_EQ(R.Bitmap.GetWidth(), W);
        ASSERT_EQ(R.Bitmap.GetHeight(), H);
        ASSERT_EQ(R.Bitmap.HasAlphaChannel(), C.From.Alpha);
        const int32_t Colours = R.Bitmap.GetChannelCount();
        ASSERT_EQ(Colours, C.From.Colours);
        const bool Deep = Wide(C.Expected);

        // The picture made, back within the format's precision.
        int32_t Worst = 0, WorstAlpha = 0;
        if (C.FromPicture >= 0)
            for (int32_t Y = 0; Y < H; ++Y)
                for (int32_t X = 0; X < W; ++X) {
                    for (int32_t Ch = 0; Ch < Colours; ++Ch) {
                        int32_t Got = BitmapSample(R.Bitmap, X, Y, Ch);
                        Got = Deep ? (Got + 128) / 257 : C.Expected == ieCMYK ? 255 - Got : Got;
                        Worst = std::max(Worst, std::abs(Got - Colour(X, Y, Ch)));
                    }
                    if (C.From.Alpha)
                        WorstAlpha = std::max(WorstAlpha, std::abs(R.Bitmap.GetAlpha(X, Y) - Opacity(X, Y)));
                }
        if (C.FromPicture >= 0) {
            EXPECT_LE(Worst, C.FromPicture);
        }
        EXPECT_EQ(WorstAlpha, 0);

        // JxrDecApp's decode of the same file.
        const std::string Ref = Dir / (C.PeerAs ? "ref.pnm" : "ref.tif");
        Said = peer::RunTool("JxrDecApp -i '" + Out + "' -o '" + Ref + "' " + (C.PeerAs ? C.PeerAs : ""), &Status);
        ASSERT_EQ(Status, 0) << Said;
        int32_t WorstPeer = 0, WorstPeerAlpha = 0;
        if (C.PeerAs) {
            const Pnm P = ParsePnm(peer::ReadFileBytes(Ref));
            ASSERT_EQ(P.Width, W);
            for (int32_t Y = 0; Y < H; ++Y)
                for (int32_t X = 0; X < W; ++X)
                    for (int32_t Ch = 0; Ch < 3; ++Ch)
                        WorstPeer = std::max(WorstPeer, std::abs(BitmapSample(R.Bitmap, X, Y, Ch) - P.Sample(X, Y, Ch)));
        } else {
            TiffPicture P;
            ASSERT_TRUE(ReadTiff(peer::ReadFileBytes(Ref), P));
            ASSERT_EQ(P.Width, W);
            ASSERT_EQ(P.Height, H);
            ASSERT_EQ(P.Samples, Colours + (C.From.Alpha ? 1 : 0) + (C.Code == 16 ? 1 : 0));
            for (int32_t Y = 0; Y < H; ++Y)
                for (int32_t X = 0; X < W; ++X) {
                    for (int32_t Ch = 0; Ch < Colours; ++Ch)
                        WorstPeer = std::max(WorstPeer, std::abs(BitmapSample(R.Bitmap, X, Y, Ch) -
                                                                 FromPeer(P, X, Y, Ch, C.Expected, C.Code == 16)));
                    if (C.From.Alpha)
                        WorstPeerAlpha = std::max(WorstPeerAlpha, std::abs(R.Bitmap.GetAlpha(X, Y) - AlphaFromPeer(P, X, Y)));
                }
        }
        EXPECT_LE(WorstPeer, C.FromPeer);
        EXPECT_EQ(WorstPeerAlpha, 0);
    }
}

TEST(HdPhotoUnsupportedFormat, AFrameNoBitmapIsMadeOfIsNamedSoNotTakenForDamage)
{
    TIEBitmap Source(40, 24, ie24RGB);
    Source.Fill(0x80);
    TIOParamsVals WriteParams(nullptr);
    bool Failed = false;
    const Bytes Good = Encode(Source, WriteParams, Failed);
    ASSERT_FALSE(Failed);
    for (bool Supported : {true, false}) {
        SCOPED_TRACE(Supported);
        const Bytes File = Supported ? Good : WithPixelFormat(Good, 0x20);
        for (bool ParamsOnly : {false, true}) {
            TIEMemStream Stream(File.data(), int64_t(File.size()));
            TIOParamsVals Params(nullptr);
            TIEBitmap Bitmap;
            bool Aborting = false;
            TIEProgressRecord Progress;
            Progress.Aborting = &Aborting;
            HdPhotoDecodeStream(&Stream, &Bitmap, Params, Progress, ParamsOnly);
            EXPECT_EQ(Aborting, !Supported);
            EXPECT_EQ(Params.PixelFormatUnsupported, !Supported);
            EXPECT_EQ(Bitmap.GetWidth(), Supported && !ParamsOnly ? 40 : 0);
        }
    }
}

}  // namespace hdp_formats
