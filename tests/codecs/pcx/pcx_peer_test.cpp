// The PCX and DCX codecs against netpbm and ImageMagick: every kind of
// file they write we read pixel-equal to their own decode, and what we
// write they read back as the picture we saved.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/registry/format_registry.h"
#include "tests/codecs/pcx/pcx_test_support.h"

namespace {

using namespace pcxtest;

// Sends pictures both ways: the peers write files that LoadPcx and LoadDcx read, and SavePcx and
// InsertDcxPage write files that the peers read, with RGB bytes compared at the end. The fixture
// leaves PPM sources in its scratch directory, and PeerWrite turns them into a peer's file there.
// Which peer may judge a file depends on its kind, since neither reads them all. peer.pcx and
// ours.pcx are overwritten from case to case, so a case has to finish its decodes before the next
// one starts.
constexpr int32_t W = 37, H = 23;  // odd: every depth pads its lines

// Black and white only.
std::unique_ptr<TIEBitmap> BlackAndWhite(int32_t Width, int32_t Height)
{
    auto B = std::make_unique<TIEBitmap>(Width, Height, ie24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            // Blocks 3 wide and 2 high, one in three white, with a white diagonal across them: x =
            // 3, y = 4 gives 1 + 2 = 3 and is white; x = 4, y = 2 gives 2 and is black.
            const uint8_t V = ((x / 3 + y / 2) % 3 == 0 || x == y) ? 255 : 0;
            uint8_t* P = B->GetScanline(y) + 3 * x;
            P[0] = P[1] = P[2] = V;
        }
    return B;
}

// gtest builds a new fixture for each test, so each has its own directory and sources. A failed
// ASSERT in SetUp keeps the test body from running.
class PcxPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("convert", "identify", "pcxtoppm", "ppmtopcx");
        // The number of colours steers the depth: without options ppmtopcx is expected to give c2
        // one plane, c4 two and c16 four.
        ASSERT_TRUE(WritePpm(*Picture(W, H), Dir / "many.ppm"));
        ASSERT_TRUE(WritePpm(*Picture(W, H, 200), Dir / "c200.ppm"));
        ASSERT_TRUE(WritePpm(*Picture(W, H, 16), Dir / "c16.ppm"));
        ASSERT_TRUE(WritePpm(*Picture(W, H, 4), Dir / "c4.ppm"));
        ASSERT_TRUE(WritePpm(*Picture(W, H, 2), Dir / "c2.ppm"));
        ASSERT_TRUE(WritePpm(*BlackAndWhite(W, H), Dir / "bw.ppm"));
    }

    // Runs a peer's command with {in} and {out} put in; the file it made.
    Bytes PeerWrite(std::string Command, const std::string& In, const std::string& Out)
    {
        // Command must hold both keys: for a missing one find returns npos and replace throws.
        // Only the first place of each key is filled in, and the quotes keep the path one word for
        // the shell.
        for (const auto& [Key, Value] : {std::pair<std::string, std::string>{"{in}", Dir / In}, {"{out}", Dir / Out}})
            Command.replace(Command.find(Key), Key.size(), "'" + Value + "'");
        // A fatal ASSERT needs a void function, so a failed command is only recorded here and the
        // callers check the bytes they get.
        EXPECT_TRUE(peer::RunQuiet("(" + Command + ")")) << Command;
        return peer::ReadFileBytes(Dir / Out);
    }

    ScratchDir Dir;
};

TEST_F(PcxPeer, ReadsEveryKindThePeersWrite)
{
    const struct {
        const char* Name;
        const char* Command;
        const char* Source;
        uint8_t Bits, Planes;
        // ImageMagick reads a 1-bit picture without its palette (bit 0
        // white), so only netpbm judges those; netpbm reads no fourth
        // 8-bit plane.
        bool MagickToo, NetpbmToo = true;
    } Cases[] = {
        {"ImageMagick 24 bits", "convert {in} {out}", "many.ppm", 8, 3, true},
        {"ImageMagick 8 bits", "convert {in} -type palette {out}", "c200.ppm", 8, 1, true},
        {"ImageMagick 8 bits, 16 colours", "convert {in} -type palette {out}", "c16.ppm", 8, 1, true},
        {"ImageMagick 32 bits", "convert {in} -alpha set -channel A -fx i/w +channel {out}", "many.ppm", 8, 4, true, false},
        {"netpbm 1 bit, black and white", "ppmtopcx {in} > {out}", "bw.ppm", 1, 1, false},
        {"netpbm 1 bit, two colours", "ppmtopcx {in} > {out}", "c2.ppm", 1, 1, false},
        {"netpbm 1 bit in 2 planes", "ppmtopcx {in} > {out}", "c4.ppm", 1, 2, true},
        {"netpbm 2 bits", "ppmtopcx -packed {in} > {out}", "c4.ppm", 2, 1, true},
        {"netpbm 1 bit in 4 planes", "ppmtopcx {in} > {out}", "c16.ppm", 1, 4, true},
        {"netpbm 4 bits", "ppmtopcx -packed {in} > {out}", "c16.ppm", 4, 1, true},
        {"netpbm 8 bits", "ppmtopcx -8bit {in} > {out}", "c200.ppm", 8, 1, true},
        {"netpbm 24 bits", "ppmtopcx -24bit {in} > {out}", "many.ppm", 8, 3, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Bytes File = PeerWrite(C.Command, C.Source, "peer.pcx");
        // PcxParseHeader gets a bare pointer and no size, so the bytes of the header must be known
        // to exist.
        ASSERT_GE(File.size(), size_t(PcxHeaderSize));
        // The peer wrote the kind of file the case is about.
        TPcxHeader Hd;
        PcxParseHeader(File.data(), Hd);
        // A tool that picked another depth would otherwise pass while its case tests the wrong
        // layout.
        ASSERT_EQ(Hd.BitsPerPixel, C.Bits);
        ASSERT_EQ(Hd.Planes, C.Planes);

        auto L = LoadPcx(File);
        EXPECT_FALSE(L->Aborted);
        ASSERT_EQ(L->Bitmap.GetWidth(), W);
        ASSERT_EQ(L->Bitmap.GetHeight(), H);
        const Bytes Ours = RgbBytes(L->Bitmap);
        if (C.NetpbmToo) {
            EXPECT_EQ(Ours, NetpbmDecode(Dir / "peer.pcx")) << "netpbm";
        }
        if (C.MagickToo) {
            EXPECT_EQ(Ours, MagickDecode(Dir / "peer.pcx")) << "ImageMagick";
        }
        if (C.Planes == 4 && C.Bits == 8) {
            ASSERT_TRUE(L->Bitmap.HasAlphaChannel());
            // The command made alpha grow from left to right as x / 37, so a shifted column shows.
            // gray:- gives bare samples, one byte a pixel with no header: 37 * 23 = 851.
            const Bytes Alpha = peer::RunCaptureBytes("convert '" + Dir / "peer.pcx" + "' -alpha extract -depth 8 gray:-");
            ASSERT_EQ(Alpha.size(), size_t(W * H));
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    ASSERT_EQ(L->Bitmap.GetAlpha(x, y), Alpha[size_t(y * W + x)]) << x << "," << y;
        }
    }
}

TEST_F(PcxPeer, PeersReadWhatWeWrite)
{
    const struct {
        const char* Name;
        std::unique_ptr<TIEBitmap> Source;
        int32_t BitsPerSample, SamplesPerPixel;
        bool Exact;  // the depth holds every colour of the picture
    } Cases[] = {
        {"1 bit, black and white", BlackAndWhite(W, H), 1, 1, true},
        {"1 bit, two colours", Picture(W, H, 2), 1, 1, true},
        {"4 bits", Picture(W, H, 16), 4, 1, true},
        {"8 bits", Picture(W, H, 200), 8, 1, true},
        {"8 bits, quantized", Picture(W, H), 8, 1, false},
        {"24 bits", Picture(W, H), 8, 3, true},
    };
    for (const auto& C : Cases) {
        for (uint8_t Compression : {1, 0}) {
            SCOPED_TRACE(std::string(C.Name) + (Compression ? ", coded" : ", plain"));
            TIEBitmap* Source = C.Source.get();
            TIEBitmap Bilevel(W, H, ie1g);
            // The word "black" in the name picks the case that is saved from a real 1-bit bitmap,
            // so renaming that row would change what is tested. The other rows go to the saver as
            // they were made.
            if (C.BitsPerSample == 1 && C.Exact && std::string(C.Name).find("black") != std::string::npos) {
                Bilevel.ConvertPixelFormat(Source);
                Source = &Bilevel;
            }
            TIOParamsVals Params(nullptr);
            Params.BitsPerSample = C.BitsPerSample;
            Params.SamplesPerPixel = C.SamplesPerPixel;
            Params.PcxCompression = Compression;
            bool Aborted = false;
            const Bytes File = SavePcx(*Source, Params, &Aborted);
            ASSERT_FALSE(Aborted);
            ASSERT_TRUE(peer::WriteFileBytes(Dir / "ours.pcx", File));
            // Quantizing loses colours, so for that row our own decode of the file is the
            // yardstick: the peers then confirm that they read the file as we do, not that it
            // matches the source.
            const Bytes Expected = C.Exact ? RgbBytes(*Source) : RgbBytes(LoadPcx(File)->Bitmap);
            // netpbm reads run-length coded files only; ImageMagick reads
            // no 1-bit palette: plain 1-bit files are left to identify.
            if (Compression) {
                EXPECT_EQ(NetpbmDecode(Dir / "ours.pcx"), Expected) << "netpbm";
            }
            if (C.BitsPerSample != 1) {
                EXPECT_EQ(MagickDecode(Dir / "ours.pcx"), Expected) << "ImageMagick";
            }
            // The text is W and H written out, so it has to follow those constants.
            EXPECT_EQ(peer::RunCapture("identify -format '%w %h' '" + Dir / "ours.pcx" + "'"), "37 23");
        }
    }
}

TEST_F(PcxPeer, ReadsEveryPageOfAnImageMagickDcx)
{
    // Three pages: colour, a palette, a smaller one.
    const Bytes File = PeerWrite("convert {in} \\( '" + Dir / "c200.ppm" + "' -type palette \\) \\( '" +
                                     Dir / "c16.ppm" + "' -resize 50% \\) {out}",
                                 "many.ppm", "peer.dcx");
    ASSERT_FALSE(File.empty());
    const std::string Pages = peer::RunCapture("identify -format '%p ' '" + Dir / "peer.dcx" + "'");
    ASSERT_EQ(Pages, "0 1 2 ");
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    EXPECT_TRUE(DcxIsFormat(&Stream));
    // No rewind stands between the two calls, so the count has to work from wherever the format
    // check left the stream.
    EXPECT_EQ(DcxPageCount(&Stream), 3);
    EXPECT_EQ(ImageCountOfFile(Dir / "peer.dcx"), 3);
    for (int32_t Page = 0; Page < 3; ++Page) {
        SCOPED_TRACE(Page);
        auto L = LoadDcx(File, Page);
        EXPECT_FALSE(L->Aborted);
        // The count is that of the container, whichever page was loaded.
        EXPECT_EQ(L->Params.ImageCount(), 3);
        EXPECT_EQ(RgbBytes(L->Bitmap), MagickDecode(Dir / "peer.dcx[" + std::to_string(Page) + "]"));
    }
}

TEST_F(PcxPeer, ImageMagickReadsTheDcxPagesWeInsert)
{
    auto A = Picture(W, H), B = Picture(20, 9, 200), C = Picture(5, 31);
    // A first, B appended past the end, C between them.
    bool Aborted = false;
    Bytes File = InsertDcxPage({}, *A, 0, &Aborted);
    // Index 5 is beyond the one page there is, so B becomes page 1; the insert at 1 then pushes it
    // to 2.
    File = InsertDcxPage(File, *B, 5, &Aborted);
    File = InsertDcxPage(File, *C, 1, &Aborted);
    ASSERT_FALSE(Aborted);
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "ours.dcx", File));
    EXPECT_EQ(peer::RunCapture("identify -format '%p:%wx%h ' '" + Dir / "ours.dcx" + "'"),
              "0:37x23 1:5x31 2:20x9 ");
    TIEBitmap* Order[] = {A.get(), C.get(), B.get()};
    for (int32_t Page = 0; Page < 3; ++Page) {
        SCOPED_TRACE(Page);
        EXPECT_EQ(MagickDecode(Dir / "ours.dcx[" + std::to_string(Page) + "]"), RgbBytes(*Order[Page]));
    }
}

}  // namespace
