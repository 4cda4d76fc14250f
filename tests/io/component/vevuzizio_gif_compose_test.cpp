// GIF composition through the I/O component: every disposal judged against
// ImageMagick's coalesced frames, frames asked in order giving the same
// bytes as a composition from the start, and disposals of frames that lie
// partly off the screen.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/codecs/codec_test_pixels.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/peer_tools.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pdftest::ScratchDir;

Bytes Rgba(TIEBitmap& B) { return codectest::RgbaBytesZeroedTransparent(B); }

// Every byte of the picture: pixels as stored and the alpha channel.
Bytes RawBytes(TIEBitmap& B)
{
    Bytes Out;
    Out.push_back(uint8_t(B.GetPixelFormat()));
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        const uint8_t* Row = B.GetScanline(y);
        Out.insert(Out.end(), Row, Row + B.GetRowLen());
        if (B.HasAlphaChannel()) {
            const uint8_t* A = B.GetAlphaChannel()->GetScanline(y);
            Out.insert(Out.end(), A, A + B.GetWidth());
        }
    }
    return Out;
}

// A GIF written byte by byte: a four-colour global table and frames with
// a graphic control extension each. The pixel codes are sent with a clear
// code before each, so the code width stays 3 bits and no table is needed.
struct TFrame {
    int32_t X, Y, W, H, Disposal, Transparent;
    Bytes Pixels;  // W x H indices 0..3
};

Bytes HandGif(int32_t ScreenW, int32_t ScreenH, const std::vector<TFrame>& Frames)
{
    Bytes F = {'G', 'I', 'F', '8', '9', 'a', uint8_t(ScreenW), uint8_t(ScreenW >> 8), uint8_t(ScreenH),
               uint8_t(ScreenH >> 8), 0x81, 0, 0};
    // black, red, green, blue
    F.insert(F.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    for (const TFrame& Fr : Frames) {
        const uint8_t Flags = uint8_t((Fr.Disposal & 7) << 2 | (Fr.Transparent >= 0 ? 1 : 0));
        F.insert(F.end(), {0x21, 0xF9, 4, Flags, 5, 0, uint8_t(Fr.Transparent >= 0 ? Fr.Transparent : 0), 0});
        F.insert(F.end(), {0x2C, uint8_t(Fr.X), uint8_t(Fr.X >> 8), uint8_t(Fr.Y), uint8_t(Fr.Y >> 8),
                           uint8_t(Fr.W), uint8_t(Fr.W >> 8), uint8_t(Fr.H), uint8_t(Fr.H >> 8), 0});
        Bytes Codes;
        for (uint8_t P : Fr.Pixels) {
            Codes.push_back(4);
            Codes.push_back(P);
        }
        Codes.push_back(5);
        Bytes Packed;
        uint32_t Acc = 0;
        int32_t Bits = 0;
        for (uint8_t C : Codes) {
            Acc |= uint32_t(C) << Bits;
            Bits += 3;
            while (Bits >= 8) {
                Packed.push_back(uint8_t(Acc));
                Acc >>= 8;
                Bits -= 8;
            }
        }
        if (Bits > 0)
            Packed.push_back(uint8_t(Acc));
        F.push_back(2);
        for (size_t i = 0; i < Packed.size(); i += 255) {
            const size_t N = std::min<size_t>(255, Packed.size() - i);
            F.push_back(uint8_t(N));
            F.insert(F.end(), Packed.begin() + int64_t(i), Packed.begin() + int64_t(i + N));
        }
        F.push_back(0);
    }
    F.push_back(0x3B);
    return F;
}

Bytes Filled(int32_t W, int32_t H, uint8_t Index)
{
    return Bytes(size_t(W * H), Index);
}

// One frame of Data composed by a new component.
Bytes ColdFrame(const Bytes& Data, int32_t Frame, TIOParamsVals* ParamsOut = nullptr)
{
    TMemoryStream Stream;
    Stream.WriteBuffer(Data.data(), int64_t(Data.size()));
    Stream.SetPosition(0);
    TVevuzIzIO IO(nullptr);
    IO.Params->GifImageIndex = Frame;
    IO.LoadGifFromStream(&Stream);
    EXPECT_FALSE(IO.Aborting);
    if (ParamsOut != nullptr)
        ParamsOut->Assign(IO.Params);
    return RawBytes(*IO.IEBitmap);
}

// The read calls this process has made so far.
int64_t ReadCalls()
{
    std::ifstream In("/proc/self/io");
    std::string Key;
    int64_t Value = 0;
    while (In >> Key >> Value)
        if (Key == "syscr:")
            return Value;
    return -1;
}

class VevuzIzIOGifCompose : public ::testing::Test {
protected:
    ScratchDir Dir;
};

TEST_F(VevuzIzIOGifCompose, EveryDisposalAsMagickCoalesces)
{
    REQUIRE_PEER_TOOL("convert");
    // Frame 1 (a disc with transparent corners) is restored to what lay
    // under it, frame 2 is cleared to the background, frames 0 and 3 stay.
    ASSERT_TRUE(peer::RunQuiet(
        "cd '" + Dir.Path() +
        "' && convert -size 30x20 gradient:orange-purple -colors 32 f0.png && convert -size 11x9 xc:none -fill teal "
        "-draw 'circle 5,4 5,0' f1.png && convert -size 12x5 xc:maroon f2.png && convert -size 6x6 xc:yellow f3.png "
        "&& convert -dispose none -delay 7 f0.png -dispose previous -page +4+3 f1.png -dispose background "
        "-page +2+12 f2.png -dispose none -page +20+2 f3.png -dispose previous -page +8+8 f1.png anim.gif"));
    const std::string File = Dir / "anim.gif";
    ASSERT_TRUE(peer::RunQuiet("convert '" + File + "' -coalesce '" + (Dir / "c-%d.pam") + "'"));
    // Cold, each frame by a new component; then all in order by one.
    TVevuzIzIO InOrder(nullptr);
    for (int32_t Frame = 0; Frame < 5; ++Frame) {
        const Bytes Expected = peer::RunCaptureBytes("convert '" + (Dir / ("c-" + std::to_string(Frame) + ".pam")) +
                                                     "' -depth 8 rgba:-");
        TVevuzIzIO Cold(nullptr);
        Cold.Params->GifImageIndex = Frame;
        EXPECT_EQ(Cold.LoadGifFromFile(File), 5);
        EXPECT_FALSE(Cold.Aborting);
        ASSERT_EQ(Cold.IEBitmap->GetWidth(), 30);
        Bytes Peer = Expected;
        for (size_t i = 0; i + 3 < Peer.size(); i += 4)
            if (Peer[i + 3] == 0)
                Peer[i] = Peer[i + 1] = Peer[i + 2] = 0;
        EXPECT_EQ(Rgba(*Cold.IEBitmap), Peer) << "frame " << Frame;

        InOrder.Params->GifImageIndex = Frame;
        EXPECT_EQ(InOrder.LoadGifFromFile(File), 5);
        EXPECT_EQ(RawBytes(*InOrder.IEBitmap), RawBytes(*Cold.IEBitmap)) << "frame " << Frame;
    }
}

TEST_F(VevuzIzIOGifCompose, FramesInOrderGiveTheBytesOfAColdComposition)
{
    // Disposals 1, 3, 2, 0 and a transparent frame, on a 8 x 6 screen.
    std::vector<TFrame> Frames = {
        {0, 0, 8, 6, 1, -1, Filled(8, 6, 1)},
        {2, 1, 3, 3, 3, 0, {0, 2, 0, 2, 2, 2, 0, 2, 0}},
        {1, 2, 4, 2, 2, -1, Filled(4, 2, 3)},
        {5, 3, 3, 3, 0, -1, Filled(3, 3, 2)},
        {0, 0, 2, 2, 3, 1, {1, 3, 3, 1}},
        {6, 0, 2, 2, 1, -1, Filled(2, 2, 0)},
    };
    const Bytes Data = HandGif(8, 6, Frames);
    TMemoryStream Stream;
    Stream.WriteBuffer(Data.data(), int64_t(Data.size()));

    TVevuzIzIO IO(nullptr);
    std::vector<Bytes> Cold;
    for (int32_t Frame = 0; Frame < int32_t(Frames.size()); ++Frame) {
        TIOParamsVals ColdParams(nullptr);
        Cold.push_back(ColdFrame(Data, Frame, &ColdParams));
        Stream.SetPosition(0);
        IO.Params->GifImageIndex = Frame;
        EXPECT_EQ(IO.LoadGifFromStream(&Stream), int32_t(Frames.size()));
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(RawBytes(*IO.IEBitmap), Cold.back()) << "frame " << Frame;
        EXPECT_EQ(Stream.GetPosition(), int64_t(Data.size()));
        EXPECT_EQ(IO.Params->GifWinWidth, ColdParams.GifWinWidth);
        EXPECT_EQ(IO.Params->GifAction, ColdParams.GifAction);
        EXPECT_EQ(IO.Params->GifImageIndex, Frame);
        EXPECT_EQ(IO.Params->Width, ColdParams.Width);
    }
    // Back to an earlier frame, a frame skipped ahead, and another
    // animation of the same size at the same place: each as composed cold.
    for (int32_t Frame : {2, 4, 1, 5}) {
        Stream.SetPosition(0);
        IO.Params->GifImageIndex = Frame;
        IO.LoadGifFromStream(&Stream);
        EXPECT_EQ(RawBytes(*IO.IEBitmap), Cold[size_t(Frame)]) << "frame " << Frame;
    }
    std::vector<TFrame> Other = Frames;
    Other[3].Pixels = Filled(3, 3, 0);
    const Bytes OtherData = HandGif(8, 6, Other);
    ASSERT_EQ(OtherData.size(), Data.size());
    Stream.SetPosition(0);
    Stream.WriteBuffer(OtherData.data(), int64_t(OtherData.size()));
    Stream.SetPosition(0);
    IO.Params->GifImageIndex = 2;
    IO.LoadGifFromStream(&Stream);
    Stream.SetPosition(0);
    IO.Params->GifImageIndex = 3;
    IO.LoadGifFromStream(&Stream);
    EXPECT_EQ(RawBytes(*IO.IEBitmap), ColdFrame(OtherData, 3));
    EXPECT_NE(RawBytes(*IO.IEBitmap), Cold[3]);
}

TEST_F(VevuzIzIOGifCompose, DisposalsOfFramesOffTheScreenStayOnTheCanvas)
{
    // A frame reaching past the screen's right and bottom edges, cleared to
    // the background; then one restored to what lay under it.
    const std::vector<TFrame> Frames = {
        {0, 0, 4, 4, 1, -1, Filled(4, 4, 1)},
        {2, 2, 4, 4, 2, -1, Filled(4, 4, 2)},
        {3, 0, 3, 3, 3, -1, Filled(3, 3, 3)},
        {0, 0, 1, 1, 1, -1, Filled(1, 1, 0)},
    };
    const Bytes Data = HandGif(4, 4, Frames);
    TMemoryStream Stream;
    Stream.WriteBuffer(Data.data(), int64_t(Data.size()));
    Stream.SetPosition(0);
    TVevuzIzIO IO(nullptr);
    IO.Params->GifImageIndex = 3;
    EXPECT_EQ(IO.LoadGifFromStream(&Stream), 4);
    EXPECT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    ASSERT_GE(B.GetWidth(), 4);
    ASSERT_GE(B.GetHeight(), 4);
    EXPECT_EQ(B.GetPixelAsRGB(0, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(B.GetPixelAsRGB(1, 1), (TRGB{0, 0, 255}));
    EXPECT_EQ(B.GetAlpha(3, 3), 0);      // cleared by frame 1's disposal
    EXPECT_EQ(B.GetAlpha(3, 0), 255);    // frame 2 restored: frame 0's red
    EXPECT_EQ(B.GetPixelAsRGB(3, 0), (TRGB{0, 0, 255}));
    EXPECT_EQ(B.GetAlpha(1, 3), 255);
}

}  // namespace

// Frames and canvas kept in temporary files (as a huge animation's are) are
// composed a row at a time: the same bytes as in memory, each row read a
// few times rather than once for every pixel.
TEST_F(VevuzIzIOGifCompose, FramesInTemporaryFilesAreComposedARowAtATime)
{
    constexpr int32_t W = 400, H = 300;
    Bytes Pattern(size_t(300 * 200));
    for (size_t i = 0; i < Pattern.size(); ++i)
        Pattern[i] = uint8_t((i % 300 + i / 300) % 3);
    const Bytes File = HandGif(W, H,
                               {{0, 0, W, H, 1, -1, Filled(W, H, 1)},
                                {50, 40, 300, 200, 3, 0, Pattern},
                                {10, 10, 100, 100, 2, -1, Filled(100, 100, 3)},
                                {200, 150, 200, 150, 0, 2, Pattern}});
    const Bytes InMemory = ColdFrame(File, 3);
    const TMinFileSizeOverrideScope EveryBitmapInAFile(0);
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    TVevuzIzIO IO(nullptr);
    IO.Params->GifImageIndex = 3;
    const int64_t Before = ReadCalls();
    ASSERT_GE(Before, 0);
    EXPECT_EQ(IO.LoadGifFromStream(&Stream), 4);
    const int64_t Reads = ReadCalls() - Before;
    EXPECT_FALSE(IO.Aborting);
    ASSERT_EQ(IO.IEBitmap->GetLocation(), ieFile);
    EXPECT_EQ(RawBytes(*IO.IEBitmap), InMemory);
    RecordProperty("read_calls", std::to_string(Reads));
    EXPECT_LT(Reads, 4 * 16 * H);
}
