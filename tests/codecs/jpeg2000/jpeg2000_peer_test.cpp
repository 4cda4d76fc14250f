// The JPEG 2000 codec against OpenJPEG's own tools: pictures opj_compress
// makes (grey, RGB, RGB with alpha, 12-bit, signed,
// tiled, every progression order, precincts, SOP and EPH markers, an image
// offset, lossless and lossy)
// decode as opj_decompress decodes them; what we write opj_dump accepts
// and opj_decompress reads back (exactly, when lossless).

#include <gtest/gtest.h>

#include <cmath>

#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace j2ktest;

namespace {

// Each test takes one picture down two routes and compares samples. In the reading tests,
// synthetic planes become a raw file, opj_compress turns that into a picture file, and its bytes
// are decoded once by Reference through opj_decompress and once by Decode through our codec. In
// the writing tests, Encode makes the bytes, and Reference, Decode or both read them back. The
// fixture's helpers reuse fixed file names in one scratch directory, so a later call overwrites an
// earlier call's files; they therefore hand back contents, never paths. Compress takes the picture
// size from W and H, not from its planes.
constexpr int32_t W = 67, H = 41;

class Jpeg2000Peer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("opj_compress", "opj_decompress", "opj_dump");
        // A fatal failure in SetUp keeps googletest from running the test body, so no helper gets
        // to build paths from a missing directory.
        ASSERT_FALSE(Dir.Path().empty());
    }

    // opj_compress on the raw planes; the file's bytes.
    Bytes Compress(const std::vector<Plane>& Planes, int32_t Bits, bool Signed, const std::string& Options,
                   const std::string& Ext)
    {
        // The tool chooses its output format by file extension: .j2k gives a bare code stream and
        // .jp2 the boxed file. Ext is therefore part of what is being tested.
        const std::string Raw = Dir / "in.raw", Out = Dir / ("out" + Ext);
        EXPECT_TRUE(peer::WriteFileBytes(Raw, RawFile(Planes, Bits)));
        // One step pair per plane, joined by colons, because a raw file carries no layout of its
        // own: three full planes give 1x1:1x1:1x1.
        std::string Sampling;
        for (const Plane& P : Planes)
            Sampling += (Sampling.empty() ? "" : ":") + std::to_string(P.Dx) + "x" + std::to_string(P.Dy);
        // For three 8-bit unsigned planes this reads 67,41,3,8,u@1x1:1x1:1x1. The size is that of
        // the whole picture even when a plane is coarser; a 2x2 plane then holds 34 by 21 samples.
        const std::string Format = std::to_string(W) + "," + std::to_string(H) + "," +
                                   std::to_string(Planes.size()) + "," + std::to_string(Bits) + "," +
                                   (Signed ? "s@" : "u@") + Sampling;
        int Status = -1;
        const std::string Said =
            peer::RunTool("opj_compress -i '" + Raw + "' -o '" + Out + "' -F " + Format + " " + Options, &Status);
        // EXPECT, since googletest's ASSERT macros cannot be used in a function that returns a
        // value. Callers stop on an empty result instead.
        EXPECT_EQ(Status, 0) << Said;
        return peer::ReadFileBytes(Out);
    }

    // opj_decompress of Data to raw planes of the given sizes.
    std::vector<Plane> Reference(const Bytes& Data, const std::string& Ext, const std::vector<Plane>& Sizes,
                                 int32_t Bits, bool Signed)
    {
        const std::string In = Dir / ("ref" + Ext), Out = Dir / "ref.raw";
        EXPECT_TRUE(peer::WriteFileBytes(In, Data));
        int Status = -1;
        const std::string Said = peer::RunTool("opj_decompress -i '" + In + "' -o '" + Out + "'", &Status);
        EXPECT_EQ(Status, 0) << Said;
        // Raw output has no header, so the plane sizes, depth and signedness must come from the
        // caller and match the file that was decoded.
        return ReadRawPlanes(peer::ReadFileBytes(Out), Sizes, Bits, Signed);
    }

    // Googletest builds a new fixture object for each test, so this member is not shared between
    // tests.
    ScratchDir Dir;
};

// Smooth and busy at once, so that lossy coding has work to do.
int32_t Wave(int32_t X, int32_t Y, int32_t Seed, int32_t Bits)
{
    // T lies within -1 to 1, so the scaled value stays between 5 and 95 percent of the range. The
    // exclusive or changes only the low three bits: at 8 bits the value 242 can become 240 to 247,
    // never more than 255 and never negative.
    const double T = std::sin(X * 0.21 + Seed) * std::cos(Y * 0.17 - Seed);
    const int32_t Largest = (1 << Bits) - 1;
    return int32_t((0.5 + 0.45 * T) * Largest) ^ ((X * 3 + Y * Seed) & 7);
}

// Components and Bits serve twice: they shape the input, and they set what the decoded bitmap must
// report about itself.
struct ReadCase {
    const char* Name;
    int32_t Components;  // 1 grey, 3 RGB, 4 RGB and alpha
    int32_t Bits;
    bool Signed;
    const char* Options;
    const char* Ext;
    int32_t Lead;  // junk bytes before the picture in the stream
};

// -I selects the irreversible wavelet, so rows with -r alone drop data but keep the reversible
// one. In the tile rows, -n 5 means four halvings, which bring a 16-sample tile side down to one
// sample. With -d 7,2 and -t 20,20 the picture starts inside the first tile, leaving it only 13 by
// 18 samples, so tile edges and picture edges do not line up.
const ReadCase ReadCases[] = {
    {"grey lossless code stream", 1, 8, false, "", ".j2k", 0},
    {"grey lossy JP2", 1, 8, false, "-r 12 -I", ".jp2", 0},
    {"RGB lossless JP2", 3, 8, false, "", ".jp2", 0},
    {"RGB lossy code stream", 3, 8, false, "-r 20 -I", ".j2k", 0},
    {"RGB with alpha code stream", 4, 8, false, "", ".j2k", 0},
    {"RGB with alpha lossy JP2", 4, 8, false, "-r 8", ".jp2", 0},
    {"12-bit grey", 1, 12, false, "", ".j2k", 0},
    {"12-bit RGB lossy JP2", 3, 12, false, "-r 10 -I", ".jp2", 0},
    {"16-bit grey", 1, 16, false, "", ".j2k", 0},
    {"signed 8-bit grey", 1, 8, true, "", ".j2k", 0},
    {"signed 12-bit RGB", 3, 12, true, "", ".j2k", 0},
    {"tiles, RPCL", 3, 8, false, "-t 16,16 -n 5 -p RPCL", ".j2k", 0},
    {"tiles, PCRL, lossy", 3, 8, false, "-t 32,24 -n 5 -p PCRL -r 5", ".jp2", 0},
    {"RLCP", 3, 8, false, "-p RLCP", ".j2k", 0},
    {"CPRL, layers", 3, 8, false, "-p CPRL -r 40,10,1", ".j2k", 0},
    {"SOP and EPH markers, layers", 3, 8, false, "-SOP -EPH -r 30,8", ".j2k", 0},
    {"RPCL, precincts", 3, 8, false, "-p RPCL -c [32,32],[16,16] -r 20", ".jp2", 0},
    {"image offset on the grid", 3, 8, false, "-d 3,5", ".j2k", 0},
    {"tiles with an offset", 1, 8, false, "-d 7,2 -t 20,20 -n 3", ".jp2", 0},
    {"from inside a stream", 3, 8, false, "", ".jp2", 13},
};

}  // namespace

TEST_F(Jpeg2000Peer, DecodesAsOpenJpegDecodes)
{
    for (const ReadCase& C : ReadCases) {
        SCOPED_TRACE(C.Name);
        std::vector<Plane> Planes;
        // Every component gets its own seed, so swapped or repeated channels show up as wrong
        // pixels.
        for (int32_t I = 0; I < C.Components; ++I)
            Planes.push_back(MakePlane(W, H, C.Bits, [&](int32_t X, int32_t Y) { return Wave(X, Y, I + 1, C.Bits); }));
        const Bytes File = Compress(Planes, C.Bits, C.Signed, C.Options, C.Ext);
        ASSERT_FALSE(File.empty());
        // The yardstick is OpenJPEG's decoding, not the planes fed in: lossy rows do not return
        // their input, and RawFile is not told about signedness.
        const std::vector<Plane> Ref = Reference(File, C.Ext, Planes, C.Bits, C.Signed);
        ASSERT_EQ(Ref.size(), Planes.size());

        // In memory, and in a temporary file whose rows are reached one at
        // a time.
        for (const int64_t MinFileSize : {int64_t(-1), int64_t(0)}) {
            SCOPED_TRACE(MinFileSize < 0 ? "in memory" : "in a file");
            DecodeResult R;
            Decode(File, R, false, size_t(C.Lead), MinFileSize);
            // These checks are fatal because the loops below index rows by W and H and read three
            // bytes per pixel.
            ASSERT_FALSE(R.Aborting);
            ASSERT_EQ(R.Bitmap.GetWidth(), W);
            ASSERT_EQ(R.Bitmap.GetHeight(), H);
            ASSERT_EQ(R.Bitmap.GetPixelFormat(), ie24RGB);
            // The source depth is reported even though the bitmap itself holds 8 bits a channel.
            // Alpha is not counted as a sample, so four components report three.
            EXPECT_EQ(R.BitsPerSample, C.Bits);
            EXPECT_EQ(R.SamplesPerPixel, C.Components == 1 ? 1 : 3);
            ASSERT_EQ(R.Bitmap.HasAlphaChannel(), C.Components == 4);
            // Shows that the second pass really used a file; otherwise it would only repeat the
            // in-memory pass.
            if (MinFileSize == 0) {
                ASSERT_EQ(R.Bitmap.GetLocation(), ieFile);
            }
            // Mismatches are counted and checked once, so a broken case gives one failure instead
            // of thousands. A pixel adds at most two: one for its colour and one for its alpha.
            int64_t Wrong = 0;
            for (int32_t Y = 0; Y < H; ++Y) {
                const uint8_t* Row = R.Bitmap.GetScanline(Y);
                for (int32_t X = 0; X < W; ++X) {
                    const size_t I = size_t(Y) * W + X;
                    const uint8_t Red = As8(Ref[0].Samples[I], C.Bits, C.Signed);
                    const uint8_t Green = C.Components == 1 ? Red : As8(Ref[1].Samples[I], C.Bits, C.Signed);
                    const uint8_t Blue = C.Components == 1 ? Red : As8(Ref[2].Samples[I], C.Bits, C.Signed);
                    // Rows store blue first, while the reference planes start with red. Grey must
                    // appear equally in all three bytes.
                    Wrong += Row[X * 3] != Blue || Row[X * 3 + 1] != Green || Row[X * 3 + 2] != Red;
                    if (C.Components == 4)
                        Wrong += R.Bitmap.GetAlpha(X, Y) != As8(Ref[3].Samples[I], C.Bits, C.Signed);
                }
            }
            EXPECT_EQ(Wrong, 0);
        }
    }
}

// A component sampled every second point of the reference grid: the
// picture is the component's size, as OpenJPEG's tool gives it.
TEST_F(Jpeg2000Peer, CoarseComponentsGiveTheirOwnSize)
{
    // Rounding up gives 34 by 21 samples. The largest value is 33 * 7 + 20 = 251, so the ramp fits
    // in 8 bits without wrapping.
    const std::vector<Plane> Planes = {
        MakePlane((W + 1) / 2, (H + 1) / 2, 8, [](int32_t X, int32_t Y) { return X * 7 + Y; }, 2, 2)};
    const Bytes File = Compress(Planes, 8, false, "-n 4", ".j2k");
    ASSERT_FALSE(File.empty());
    const std::vector<Plane> Ref = Reference(File, ".j2k", Planes, 8, false);
    ASSERT_EQ(Ref.size(), 1u);
    DecodeResult R;
    Decode(File, R);
    ASSERT_FALSE(R.Aborting);
    ASSERT_EQ(R.Bitmap.GetWidth(), Planes[0].Width);
    ASSERT_EQ(R.Bitmap.GetHeight(), Planes[0].Height);
    for (int32_t Y = 0; Y < Planes[0].Height; ++Y)
        for (int32_t X = 0; X < Planes[0].Width; ++X)
            ASSERT_EQ(R.Bitmap.GetScanline(Y)[X * 3], Ref[0].Samples[size_t(Y) * Planes[0].Width + X])
                << X << "," << Y;
}

// A JP2 that ImageMagick's RGBA picture became (its alpha marked by a
// channel definition box): the alpha lands in the alpha channel.
TEST_F(Jpeg2000Peer, MarkedAlphaBecomesTheAlphaChannel)
{
    REQUIRE_PEER_TOOL("convert");
    const std::string Png = Dir / "rgba.png", Jp2 = Dir / "rgba.jp2", Raw = Dir / "rgba.raw";
    // The second gradient is used as opacity, so alpha varies down the picture and a constant
    // alpha channel would not pass.
    ASSERT_TRUE(peer::RunQuiet("convert -size 40x33 gradient:red-blue \\( -size 40x33 gradient:white-black \\) "
                               "-alpha off -compose copyopacity -composite -depth 8 '" + Png + "'"));
    ASSERT_TRUE(peer::RunQuiet("opj_compress -i '" + Png + "' -o '" + Jp2 + "'"));
    ASSERT_TRUE(peer::RunQuiet("opj_decompress -i '" + Jp2 + "' -o '" + Raw + "'"));
    const Bytes Ref = peer::ReadFileBytes(Raw);
    // The raw file is planar: four planes of 40 * 33 = 1320 bytes, red first, with alpha starting
    // at byte 3960.
    ASSERT_EQ(Ref.size(), size_t(40 * 33 * 4));
    DecodeResult R;
    Decode(peer::ReadFileBytes(Jp2), R);
    ASSERT_FALSE(R.Aborting);
    ASSERT_TRUE(R.Bitmap.HasAlphaChannel());
    for (int32_t Y = 0; Y < 33; ++Y)
        for (int32_t X = 0; X < 40; ++X) {
            const size_t I = size_t(Y) * 40 + X;
            ASSERT_EQ(R.Bitmap.GetScanline(Y)[X * 3 + 2], Ref[I]);
            ASSERT_EQ(R.Bitmap.GetAlpha(X, Y), Ref[3 * 40 * 33 + I]) << X << "," << Y;
        }
}

// ---------------------------------------------------------------------------
// Writing

namespace {

std::unique_ptr<TIEBitmap> Picture(int32_t Width, int32_t Height)
{
    auto B = std::make_unique<TIEBitmap>(Width, Height, ie24RGB);
    for (int32_t Y = 0; Y < Height; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < Width; ++X)
            for (int32_t C = 0; C < 3; ++C)
                Row[X * 3 + C] = uint8_t(Wave(X, Y, C + 2, 8));
    }
    return B;
}

// Params is not const because the encoder may adjust it; the one-bit test reads such changes back.
// Callers start their flag at true, so a false afterwards comes from the reset in here and an
// encoder that did not abort.
Bytes Encode(TIEBitmap& Bitmap, TIOParamsVals& Params, int32_t Format, bool& Aborting)
{
    TMemoryStream Stream;
    TIEProgressRecord Progress;
    Aborting = false;
    Progress.Aborting = &Aborting;
    Jpeg2000EncodeStream(&Stream, &Bitmap, Params, Progress, Format);
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    // The bytes are copied out because the stream's memory does not outlive this function.
    return Bytes(P, P + Stream.GetSize());
}

}  // namespace

// ColorSpace 0 is the grey case and expects one plane; other values expect three, or four with
// Alpha. Bits applies to the colour planes, and the alpha comparison assumes 8.
struct WriteCase {
    const char* Name;
    int32_t Format;
    int32_t ColorSpace;
    int32_t Bits;
    bool Alpha;
    int32_t Order;
    const char* DumpSays;  // a line opj_dump must print
};

TEST_F(Jpeg2000Peer, WhatWeWriteLosslessOpenJpegReadsBackExactly)
{
    const WriteCase Cases[] = {
        {"RGB JP2", Jpeg2000FormatJp2, 1, 8, false, 0, "numcomps=3"},
        {"RGB code stream, RLCP", Jpeg2000FormatJ2k, 2, 8, false, 1, "prg=0x1"},
        {"RGB and alpha", Jpeg2000FormatJp2, 1, 8, true, 0, "numcomps=4"},
        {"grey", Jpeg2000FormatJ2k, 0, 8, false, 0, "numcomps=1"},
        {"12-bit RGB", Jpeg2000FormatJ2k, 1, 12, false, 0, "prec=12"},
    };
    for (const WriteCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto B = Picture(W, H);
        if (C.ColorSpace == 0)
            for (int32_t Y = 0; Y < H; ++Y) {
                uint8_t* Row = B->GetScanline(Y);
                for (int32_t X = 0; X < W; ++X)
                    Row[X * 3] = Row[X * 3 + 1] = Row[X * 3 + 2];  // grey is then exact
            }
        if (C.Alpha)
            for (int32_t Y = 0; Y < H; ++Y)
                for (int32_t X = 0; X < W; ++X)
                    B->SetAlpha(X, Y, uint8_t(X * 255 / (W - 1)));
        // Rate 1 asks for lossless coding, which the exact comparison below depends on.
        TIOParamsVals Params(nullptr);
        Params.J2kColorSpace = uint8_t(C.ColorSpace);
        Params.BitsPerSample = C.Bits;
        Params.J2kRate = 1;
        Params.J2kProgressionOrder = uint8_t(C.Order);
        bool Aborting = true;
        const Bytes File = Encode(*B, Params, C.Format, Aborting);
        ASSERT_FALSE(Aborting);
        const std::string Ext = C.Format == Jpeg2000FormatJp2 ? ".jp2" : ".j2k";
        const std::string Name = Dir / ("ours" + Ext);
        ASSERT_TRUE(peer::WriteFileBytes(Name, File));
        int Status = -1;
        const std::string Dump = peer::RunTool("opj_dump -i '" + Name + "'", &Status);
        EXPECT_EQ(Status, 0);
        EXPECT_NE(Dump.find(C.DumpSays), std::string::npos) << Dump;
        EXPECT_NE(Dump.find("qmfbid=1"), std::string::npos) << "reversible 5/3 wavelet expected";

        const int32_t Count = C.ColorSpace == 0 ? 1 : (C.Alpha ? 4 : 3);
        // Only the dimensions of these planes matter; their zero samples are placeholders.
        const std::vector<Plane> Sizes(size_t(Count), MakePlane(W, H, 1, [](int32_t, int32_t) { return 0; }));
        const std::vector<Plane> Ref = Reference(File, Ext, Sizes, C.Bits, false);
        ASSERT_EQ(Ref.size(), size_t(Count));
        const int32_t Largest = (1 << C.Bits) - 1;
        int64_t Wrong = 0;
        for (int32_t Y = 0; Y < H; ++Y) {
            const uint8_t* Row = B->GetScanline(Y);
            for (int32_t X = 0; X < W; ++X) {
                const size_t I = size_t(Y) * W + X;
                // Plane 0 is red, found at byte 2 of the pixel, hence 2 - Ch. Samples are scaled
                // with truncating division: at 12 bits, 128 becomes 128 * 4095 / 255 = 2055. At 8
                // bits the value is unchanged. Alpha is left out here and compared unscaled.
                for (int32_t Ch = 0; Ch < std::min(Count, 3); ++Ch)
                    Wrong += Ref[Ch].Samples[I] != Row[X * 3 + 2 - Ch] * Largest / 255;
                if (C.Alpha)
                    Wrong += Ref[3].Samples[I] != B->GetAlpha(X, Y);
            }
        }
        EXPECT_EQ(Wrong, 0);
    }
}

TEST_F(Jpeg2000Peer, OneBitBitmapsBecomeOneBitGrey)
{
    TIEBitmap B(W, H, ie1g);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        // The leftmost pixel is the highest bit: X = 10 falls in byte 1 under mask 0x20. A width
        // of 67 leaves the last byte of each row only partly used.
        for (int32_t X = 0; X < W; ++X)
            if ((X / 3 + Y / 2) % 2)
                Row[X >> 3] |= uint8_t(0x80 >> (X & 7));
    }
    TIOParamsVals Params(nullptr);
    // Deliberately asks for 8-bit colour: the encoder must override both settings for a one-bit
    // bitmap and write the values it used back into Params.
    Params.BitsPerSample = 8;
    Params.J2kColorSpace = 1;
    bool Aborting = true;
    const Bytes File = Encode(B, Params, Jpeg2000FormatJ2k, Aborting);
    ASSERT_FALSE(Aborting);
    EXPECT_EQ(Params.BitsPerSample, 1);
    EXPECT_EQ(Params.J2kColorSpace, 0);
    const std::vector<Plane> Ref = Reference(File, ".j2k", {MakePlane(W, H, 1, [](int32_t, int32_t) { return 0; })}, 1,
                                             false);
    ASSERT_EQ(Ref.size(), 1u);
    DecodeResult R;
    Decode(File, R);
    ASSERT_FALSE(R.Aborting);
    ASSERT_EQ(R.Bitmap.GetPixelFormat(), ie1g);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            // A set bit must come back as sample 1, so an inverted polarity fails, both in
            // OpenJPEG's reading and in ours.
            const bool Set = (B.GetScanline(Y)[X >> 3] & (0x80 >> (X & 7))) != 0;
            ASSERT_EQ(Ref[0].Samples[size_t(Y) * W + X], Set ? 1 : 0);
            ASSERT_EQ((R.Bitmap.GetScanline(Y)[X >> 3] & (0x80 >> (X & 7))) != 0, Set);
        }
}

// A rate below 1 keeps that fraction of the raw size, through the
// irreversible wavelet; OpenJPEG still reads it, close to the picture.
TEST_F(Jpeg2000Peer, RatesBelowOneAreLossyAndSmaller)
{
    auto B = Picture(160, 120);
    for (double Rate : {0.5, 0.1, 0.02}) {
        SCOPED_TRACE(Rate);
        TIOParamsVals Params(nullptr);
        Params.J2kRate = Rate;
        bool Aborting = true;
        const Bytes File = Encode(*B, Params, Jpeg2000FormatJp2, Aborting);
        ASSERT_FALSE(Aborting);
        // The raw picture is 57600 bytes. The limit allows ten percent over the target plus 400
        // bytes for headers: 6736 bytes at rate 0.1, about 1667 at 0.02, where the fixed part
        // weighs most.
        EXPECT_LE(double(File.size()), 160 * 120 * 3 * Rate * 1.1 + 400);
        const std::string Name = Dir / "lossy.jp2";
        ASSERT_TRUE(peer::WriteFileBytes(Name, File));
        const std::string Dump = peer::RunTool("opj_dump -i '" + Name + "'");
        EXPECT_NE(Dump.find("qmfbid=0"), std::string::npos) << "irreversible 9/7 wavelet expected";
        DecodeResult R;
        Decode(File, R);
        ASSERT_FALSE(R.Aborting);
        double Error = 0;
        for (int32_t Y = 0; Y < 120; ++Y)
            for (int32_t X = 0; X < 160 * 3; ++X)
                Error += std::pow(R.Bitmap.GetScanline(Y)[X] - B->GetScanline(Y)[X], 2);
        // Peak signal-to-noise ratio from the mean squared error over all 57600 samples. 28 dB
        // allows a typical error of about 10 levels and 18 dB about 32, the looser floor being for
        // rate 0.02 alone. A perfect match gives infinity, which also passes.
        const double Psnr = 10 * std::log10(255.0 * 255.0 / (Error / (160 * 120 * 3)));
        EXPECT_GT(Psnr, Rate >= 0.1 ? 28 : 18);
    }
}
