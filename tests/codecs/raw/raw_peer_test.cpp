// The camera-raw reader beside LibRaw's own tools: the same linear picture
// as dcraw_emu makes of a DNG, through our output stage; the facts
// raw-identify reports; the embedded preview as exiftool extracts it.

#include <gtest/gtest.h>

#include <cmath>

#include "codecs/raw/raw_internal.h"
#include "tests/codecs/raw/raw_test_support.h"

namespace {

using namespace rawtest;

// The text after Label in Report up to the end of its line (empty when
// Label is missing).
std::string After(const std::string& Report, const std::string& Label)
{
    const size_t At = Report.find(Label);
    if (At == std::string::npos)
        return {};
    const size_t From = At + Label.size();
    // When Label stands on the last line and no newline follows, find gives npos; the count is
    // then far too large and substr stops at the end of Report.
    return Report.substr(From, Report.find('\n', From) - From);
}

// dcraw_emu's linear picture (-4: 16 bits, no curve, no automatic
// brightness; -q 0: bilinear) of File, read back; Extra adds switches.
TPpm DcrawLinear(const std::string& File, const std::string& Extra = "")
{
    // A failed run gives a TPpm with Width 0, the same result as a picture that does not parse, so
    // callers need only the one check on Width before they compare.
    if (!peer::RunQuiet("dcraw_emu -4 -q 0 " + Extra + " '" + File + "'"))
        return {};
    // The tool's picture is looked for beside its input under the full name plus .ppm: shot.dng
    // gives shot.dng.ppm. A later run on the same File therefore replaces it.
    return ReadPpm(peer::ReadFileBytes(File + ".ppm"));
}

// The peer's linear picture through our output stage, as our reader would
// have handed its own to it.
void OutputOfPeer(const TPpm& Peer, const ieraw::TOutputSettings& Settings, TIEBitmap& Out)
{
    std::vector<uint16_t> Quads;
    // A PPM holds three samples a pixel, while the output stage takes four; the fourth is filled
    // with 0.
    for (size_t I = 0; I < Peer.Samples.size(); I += 3)
        Quads.insert(Quads.end(), {Peer.Samples[I], Peer.Samples[I + 1], Peer.Samples[I + 2], 0});
    ieraw::TLinearImage Image;
    // Image only points into Quads, so Quads must stay alive and must not grow until the stage has
    // run.
    Image.Pixels = reinterpret_cast<uint16_t(*)[4]>(Quads.data());
    Image.Width = Peer.Width;
    Image.Height = Peer.Height;
    TIOParamsVals Params(nullptr);
    bool Abort = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Abort;
    // A fatal assertion needs a function returning void, hence the result through Out. It leaves
    // only this helper; the calling test carries on with whatever Out holds.
    ASSERT_TRUE(ieraw::RawOutputStage(Image, Settings, &Out, Params, Progress));
}

// The largest absolute difference over all channel samples, in the units of the format (0 to 255
// or 0 to 65535). Bitmaps that differ in size or pixel format give -1, which is distinct from the
// 0 of identical pictures.
int64_t MaxDifference(TIEBitmap& A, TIEBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return -1;
    // Anything but ieRGB48 is read as three bytes a pixel, so the callers must pass ie24RGB or
    // ieRGB48.
    const bool Wide = A.GetPixelFormat() == ieRGB48;
    int64_t Worst = 0;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y) {
        const uint8_t* Ra = A.GetScanline(Y);
        // A's row is copied before B's is asked for, so the comparison does not rest on Ra staying
        // valid across the second GetScanline.
        std::vector<uint8_t> Copy(Ra, Ra + A.GetWidth() * (Wide ? 6 : 3));
        const uint8_t* Rb = B.GetScanline(Y);
        for (int32_t I = 0; I < A.GetWidth() * 3; ++I) {
            int64_t Va, Vb;
            if (Wide) {
                uint16_t Wa, Wb;
                std::memcpy(&Wa, Copy.data() + 2 * I, 2);
                std::memcpy(&Wb, Rb + 2 * I, 2);
                Va = Wa, Vb = Wb;
            } else {
                Va = Copy[size_t(I)], Vb = Rb[I];
            }
            Worst = std::max<int64_t>(Worst, std::llabs(Va - Vb));
        }
    }
    return Worst;
}

// The same DNG goes two ways: through dcraw_emu and then RawOutputStage, and through the whole
// reader. Both ways end in the same output stage, so a difference points to the decoding before it
// or to settings the reader derives differently.
TEST(CameraRawPeers, DecodesAsDcrawEmuThroughTheOutputStage)
{
    REQUIRE_PEER_TOOL("dcraw_emu", "raw-identify");
    ScratchDir Dir;
    const struct {
        const char* Name;
        bool Half, Native;
        double Gamma, Brightness;
        std::string Make;
    } Cases[] = {
        {"full 8-bit", false, false, 0.6, 1.0, "Quirecam"},
        {"full 16-bit", false, true, 0.45, 1.3, "Quirecam"},
        {"half 8-bit", true, false, 0.6, 1.0, "Quirecam"},
        {"half 16-bit, Fuji percentile", true, true, 0.6, 0.8, "FUJIFILM"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TDngSpec Spec;
        Spec.Make = Case.Make;
        const std::string File = Dir / "shot.dng";
        ASSERT_TRUE(peer::WriteFileBytes(File, MakeDng(Spec)));
        const TPpm Peer = DcrawLinear(File, Case.Half ? "-h" : "");
        ASSERT_GT(Peer.Width, 0);

        TRawResult Ours;
        // Decode runs this before it reads the stream, so the settings are in place when decoding
        // starts. They have to agree with the Settings built for the peer below.
        Decode(peer::ReadFileBytes(File), Ours, false, [&](TIOParamsVals& P) {
            P.RawHalfSize = Case.Half;
            P.NativePixelFormat = Case.Native;
            P.RawGamma = Case.Gamma;
            P.RawBrightness = Case.Brightness;
        });
        ASSERT_FALSE(Ours.Aborted);
        EXPECT_EQ(Ours.Bitmap.GetPixelFormat(), Case.Native ? ieRGB48 : ie24RGB);
        EXPECT_EQ(Ours.Params.BitsPerSample, Case.Native ? 16 : 8);
        EXPECT_EQ(Ours.Params.SamplesPerPixel, 3);

        ieraw::TOutputSettings Settings;
        Settings.Gamma = float(Case.Gamma);
        Settings.Brightness = Case.Brightness;
        Settings.Fujifilm = Case.Make == "FUJIFILM";
        // A full-size decode loses one pixel on each side, a half-size one loses none: 96 x 64
        // becomes 94 x 62 in full and 48 x 32 in half.
        Settings.Border = Case.Half ? 0 : 1;
        Settings.Native = Case.Native;
        TIEBitmap Expected;
        OutputOfPeer(Peer, Settings, Expected);
        // Both pictures come from the same integer samples through the same tables, so no
        // tolerance is given.
        EXPECT_EQ(MaxDifference(Ours.Bitmap, Expected), 0);

        // The bitmap's size after decoding; the sensor's less the border
        // as the original.
        EXPECT_EQ(Ours.Params.Width, Ours.Bitmap.GetWidth());
        EXPECT_EQ(Ours.Params.Height, Ours.Bitmap.GetHeight());
        EXPECT_EQ(Ours.Params.OriginalWidth, Spec.Width - 2);
        EXPECT_EQ(Ours.Params.OriginalHeight, Spec.Height - 2);
        // The original size above stays 94 x 62 in the half-size cases too; only the bitmap and
        // Params.Width and Height follow the halving.
        EXPECT_EQ(Ours.Bitmap.GetWidth(), Case.Half ? Spec.Width / 2 : Spec.Width - 2);
        EXPECT_EQ(Ours.Bitmap.GetHeight(), Case.Half ? Spec.Height / 2 : Spec.Height - 2);
    }
}

TEST(CameraRawPeers, ParametersOnlyReportWhatRawIdentifySeesAndLeaveTheBitmap)
{
    REQUIRE_PEER_TOOL("dcraw_emu", "raw-identify");
    ScratchDir Dir;
    TDngSpec Spec;
    Spec.Width = 120;
    Spec.Height = 80;
    Spec.Make = "Quirecam";
    Spec.Model = "Q7 Mark II";
    const std::string File = Dir / "facts.dng";
    ASSERT_TRUE(peer::WriteFileBytes(File, MakeDng(Spec)));
    const std::string Report = peer::RunTool("raw-identify -v '" + File + "'");
    int32_t W = 0, H = 0;
    ASSERT_EQ(std::sscanf(After(Report, "Image size:").c_str(), "%d x %d", &W, &H), 2) << Report;
    std::string Camera = After(Report, "Camera: ");
    // The report goes on with an ID after the camera's name. If that mark is absent, find gives
    // npos and the whole line is kept.
    Camera = Camera.substr(0, Camera.find(" ID:"));
    ASSERT_FALSE(Camera.empty()) << Report;

    TRawResult Ours;
    // A small grey bitmap stands in the result beforehand; its size and format must still be there
    // after the parameters-only read.
    Ours.Bitmap.Allocate(5, 4, ie8g);
    Decode(peer::ReadFileBytes(File), Ours, true);
    EXPECT_FALSE(Ours.Aborted);
    // The tool reports the full image, 120 x 80 here, and the reader reports it less the one-pixel
    // border, 118 x 78.
    EXPECT_EQ(Ours.Params.Width, W - 2);
    EXPECT_EQ(Ours.Params.Height, H - 2);
    EXPECT_EQ(Ours.Params.OriginalWidth, W - 2);
    // rfind from position 0 can match only at the start, so this is a prefix test. The added space
    // makes the model name end there, so a longer name beginning the same way does not pass.
    EXPECT_EQ(Ours.Params.RawCameraInfo.rfind(Camera + " ", 0), 0u) << Ours.Params.RawCameraInfo;
    EXPECT_EQ(Ours.Params.ExifMake, "Quirecam");
    EXPECT_EQ(Ours.Bitmap.GetWidth(), 5);
    EXPECT_EQ(Ours.Bitmap.GetPixelFormat(), ie8g);
}

// Mean of channel C (0 blue, 1 green, 2 red) of an ie24RGB bitmap.
double Mean(TIEBitmap& B, int32_t C)
{
    // B must be ie24RGB and hold pixels: an empty bitmap would give 0 / 0, a NaN, with which every
    // ordered comparison is false.
    double Sum = 0;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        for (int32_t X = 0; X < B.GetWidth(); ++X)
            Sum += B.GetScanline(Y)[3 * X + C];
    return Sum / (double(B.GetWidth()) * B.GetHeight());
}

TEST(CameraRawPeers, RedAndBlueScalesActAsDcrawEmusUserMultipliers)
{
    REQUIRE_PEER_TOOL("dcraw_emu", "raw-identify");
    ScratchDir Dir;
    const std::string File = Dir / "wb.dng";
    ASSERT_TRUE(peer::WriteFileBytes(File, MakeDng(TDngSpec{})));
    // The multipliers LibRaw uses without a white-balance switch.
    const std::string Report = peer::RunTool("raw-identify -v '" + File + "'");
    double R = 0, G = 0, B = 0;
    ASSERT_EQ(std::sscanf(After(Report, "Derived D65 multipliers:").c_str(), "%lf %lf %lf", &R, &G, &B), 3)
        << Report;
    const double RedScale = 1.6, BlueScale = 0.7;
    char Switch[128];
    // The switch takes four multipliers in the order red, green, blue, second green, so G is given
    // twice. Only red and blue are scaled: a derived red of 2.0 would be passed as 3.2.
    std::snprintf(Switch, sizeof Switch, "-r %.6f %.6f %.6f %.6f", R * RedScale, G, B * BlueScale, G);
    const TPpm Peer = DcrawLinear(File, Switch);
    ASSERT_GT(Peer.Width, 0);

    TRawResult Ours;
    Decode(peer::ReadFileBytes(File), Ours, false, [&](TIOParamsVals& P) {
        P.RawRedScale = RedScale;
        P.RawBlueScale = BlueScale;
    });
    ASSERT_FALSE(Ours.Aborted);
    ieraw::TOutputSettings Settings;
    // The border matches a full-size decode; gamma, brightness and the rest stay at their
    // defaults, as they do in the reader's parameters.
    Settings.Border = 1;
    TIEBitmap Expected;
    OutputOfPeer(Peer, Settings, Expected);
    // The multipliers pass through text with six decimals on the peer's side.
    EXPECT_LE(MaxDifference(Ours.Bitmap, Expected), 1);

    // Red and blue are compared as ratios to green, because a shift of the white point can
    // brighten or darken all channels together. Scaling by 1.6 must raise red's ratio and by 0.7
    // must lower blue's.
    TRawResult Plain;
    Decode(peer::ReadFileBytes(File), Plain);
    EXPECT_GT(Mean(Ours.Bitmap, 2) / Mean(Ours.Bitmap, 1), Mean(Plain.Bitmap, 2) / Mean(Plain.Bitmap, 1));
    EXPECT_LT(Mean(Ours.Bitmap, 0) / Mean(Ours.Bitmap, 1), Mean(Plain.Bitmap, 0) / Mean(Plain.Bitmap, 1));
}

// djpeg's decode of a JPEG as an ie24RGB bitmap.
bool DecodeWithDjpeg(const Bytes& Jpeg, const ScratchDir& Dir, TIEBitmap& Out)
{
    const std::string In = Dir / "peer.jpg";
    if (!peer::WriteFileBytes(In, Jpeg))
        return false;
    const TPpm P = ReadPpm(peer::RunCaptureBytes("djpeg -ppm '" + In + "'"));
    // Width 0 also covers a djpeg that failed or wrote nothing, since ReadPpm then finds no
    // header.
    if (P.Width == 0 || !Out.Allocate(P.Width, P.Height, ie24RGB))
        return false;
    // PPM samples run red, green, blue and the bitmap stores blue first, so sample C goes to byte
    // 2 - C of its pixel.
    for (int32_t Y = 0; Y < P.Height; ++Y)
        for (int32_t X = 0; X < P.Width; ++X)
            for (int32_t C = 0; C < 3; ++C)
                Out.GetScanline(Y)[3 * X + 2 - C] = uint8_t(P.Samples[size_t(Y * P.Width + X) * 3 + C]);
    return true;
}

TEST(CameraRawPeers, EmbeddedPreviewIsTheOneExiftoolExtracts)
{
    REQUIRE_PEER_TOOL("dcraw_emu", "raw-identify", "exiftool", "djpeg", "convert");
    ScratchDir Dir;
    TDngSpec Spec;
    Spec.PreviewJpeg = PeerJpeg(48, 32);
    Spec.PreviewWidth = 48;
    Spec.PreviewHeight = 32;
    ASSERT_FALSE(Spec.PreviewJpeg.empty());
    const std::string File = Dir / "preview.dng";
    ASSERT_TRUE(peer::WriteFileBytes(File, MakeDng(Spec)));
    // TIFF-structured raws keep it where exiftool calls it the thumbnail.
    const Bytes Extracted = peer::RunCaptureBytes("exiftool -b -ThumbnailImage '" + File + "'");
    // The peer must first give back the very bytes put into the DNG; only then does its preview
    // serve as the reference for ours.
    ASSERT_EQ(Extracted, Spec.PreviewJpeg);
    TIEBitmap Peer;
    ASSERT_TRUE(DecodeWithDjpeg(Extracted, Dir, Peer));

    TRawResult Ours;
    Decode(peer::ReadFileBytes(File), Ours, false, [](TIOParamsVals& P) { P.SetRawUseEmbeddedPreview(true); });
    EXPECT_FALSE(Ours.Aborted);
    EXPECT_TRUE(Ours.Params.RawUseEmbeddedPreview);
    EXPECT_EQ(MaxDifference(Ours.Bitmap, Peer), 0);
    // The parameters describe the preview that was loaded, 48 x 32, not the 94 x 62 picture of the
    // mosaic.
    EXPECT_EQ(Ours.Params.Width, 48);

    // Decoded with the preview's colours: each channel's spread follows
    // the preview's rather than the raw data's.
    TRawResult Matched, Plain;
    // Here the mosaic itself is decoded and only its colours are drawn towards the preview, so the
    // bitmap keeps the raw width of 94.
    Decode(peer::ReadFileBytes(File), Matched, false, [](TIOParamsVals& P) { P.RawMatchPreviewHistogram = true; });
    Decode(peer::ReadFileBytes(File), Plain);
    ASSERT_FALSE(Matched.Aborted);
    EXPECT_EQ(Matched.Bitmap.GetWidth(), Spec.Width - 2);
    for (int32_t C = 0; C < 3; ++C) {
        SCOPED_TRACE(C);
        EXPECT_LT(std::fabs(Mean(Matched.Bitmap, C) - Mean(Peer, C)), std::fabs(Mean(Plain.Bitmap, C) - Mean(Peer, C)));
        // The match moves whole levels and the two pictures differ in size and content, so the
        // means come close without being equal; 12 levels of 255 are allowed.
        EXPECT_NEAR(Mean(Matched.Bitmap, C), Mean(Peer, C), 12.0);
    }
}

}  // namespace
