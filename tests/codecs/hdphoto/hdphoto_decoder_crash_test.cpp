// Files on which libjxr itself crashes, in its decoder or in its container
// parsing (found by fuzzing; no check of ours before the call catches
// them): the load fails with the abort flag, the header of a file whose
// parsing stands is still read, and the process goes on decoding.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace hdptest;

namespace {

// A 24 x 16 RGB file the decoder's band clearing runs wild on.
const uint8_t WildClearing[] = {
    0x49, 0x49, 0xBC, 0x01, 0x20, 0x00, 0x00, 0x00, 0x24, 0xC3, 0xDD, 0x6F, 0x03, 0x4E, 0xFE, 0x4B,
    0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x08, 0x00, 0x00, 0x60, 0x80, 0x00, 0x05, 0x60, 0xFB,
    0x08, 0x00, 0x01, 0xBC, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x5E, 0x32,
    0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBC, 0x04, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x81, 0xBC, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00,
    0x00, 0x00, 0x82, 0xBC, 0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0xC0, 0x42, 0x83, 0xBC,
    0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0xC0, 0xC0, 0xBC, 0x04, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x86, 0x00, 0x00, 0x00, 0xC1, 0xBC, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0B, 0x00,
    0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x57, 0x4D, 0x50, 0x48, 0x4F, 0x54, 0x4F, 0x00, 0x11, 0x00,
    0x84, 0xBF, 0x58, 0x01, 0x00, 0x00, 0xB8,
};

// A 24 x 16 tiled RGB file of JxrEncApp with one byte of its high-pass
// coefficients changed, on which the decoder's run decoding reads wild.
// The picture is the one the fuzzing seeds start from; an encoder that
// writes it differently gives no such file (empty).
Bytes WildRunFile(const ScratchDir& Dir)
{
    const std::string In = Dir / "src.ppm", Out = Dir / "tiled.jxr";
    if (!peer::RunQuiet("convert -size 24x16 gradient:red-blue -fill white -draw 'circle 8,8 12,8' '" + In + "'") ||
        !peer::RunQuiet("JxrEncApp -i '" + In + "' -o '" + Out + "' -c 9 -U 2 2"))
        return {};
    Bytes File = peer::ReadFileBytes(Out);
    constexpr size_t At = 574;
    if (File.size() != 1622 || File[At] != 0x44)
        return {};
    File[At] = 0xBE;
    return File;
}

// Offset of Tag's entry in the first directory (0: none).
size_t EntryOf(const Bytes& File, uint16_t Tag)
{
    const size_t Directory = File[4] | File[5] << 8 | File[6] << 16 | size_t(File[7]) << 24;
    const size_t Count = File[Directory] | File[Directory + 1] << 8;
    for (size_t I = 0; I < Count; ++I) {
        const size_t E = Directory + 2 + I * 12;
        if ((File[E] | File[E + 1] << 8) == Tag)
            return E;
    }
    return 0;
}

Bytes GoodFile()
{
    TIEBitmap B(50, 34, ie24RGB);
    for (int32_t Y = 0; Y < 34; ++Y)
        for (int32_t X = 0; X < 150; ++X)
            B.GetScanline(Y)[X] = uint8_t((X * 29) ^ (Y * 7));
    TIOParamsVals Params(nullptr);
    Params.HdpLossless = true;
    bool Aborting = false;
    Bytes File = Encode(B, Params, Aborting);
    EXPECT_FALSE(Aborting);
    return File;
}

}  // namespace

// The library's container parsing stops the process on a text tag of
// another type than text (here the image description made a float, the
// resolution entry renamed): the file fails to open, the process lives.
TEST(HdPhotoDecoderCrash, HeaderParsingThatStopsTheProcessFailsTheOpen)
{
    Bytes File = GoodFile();
    const size_t Entry = EntryOf(File, 0xBC82);
    ASSERT_GT(Entry, 0u);
    ASSERT_EQ(File[Entry + 2], 11);  // a float
    File[Entry] = 0x0E;
    File[Entry + 1] = 0x01;
    for (bool ParamsOnly : {false, true}) {
        TIEMemStream Stream(File.data(), int64_t(File.size()));
        TIOParamsVals Params(nullptr);
        TIEBitmap Bitmap;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        HdPhotoDecodeStream(&Stream, &Bitmap, Params, Progress, ParamsOnly);
        EXPECT_TRUE(Aborting) << ParamsOnly;
        EXPECT_TRUE(Bitmap.IsEmpty()) << ParamsOnly;
    }
    DecodeResult After;
    Decode(GoodFile(), After);
    EXPECT_FALSE(After.Aborting);
}

TEST(HdPhotoDecoderCrash, CrashingFilesFailAndTheProcessLives)
{
    REQUIRE_PEER_TOOL("JxrEncApp", "convert");
    ScratchDir Dir;
    struct Case {
        const char* Name;
        Bytes Data;
        int32_t Width, Height;  // as its own header says; 0: refused at the open
    };
    // The code stream of the first says 22530 x 1 in a 24 x 16 container.
    const Bytes Made = WildRunFile(Dir);
    ASSERT_FALSE(Made.empty()) << "JxrEncApp did not write the tiled file whose byte 574 is changed";
    const std::vector<Case> Cases = {
        {"wild band clearing", Bytes(std::begin(WildClearing), std::end(WildClearing)), 0, 0},
        {"wild run decoding", Made, 24, 16}};
    const Bytes Good = GoodFile();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (bool Native : {false, true}) {
            DecodeResult R;
            Decode(C.Data, R, Native);
            EXPECT_TRUE(R.Aborting) << Native;
            EXPECT_TRUE(R.Bitmap.IsEmpty()) << Native;
        }
        // The header is read without the decoder and stands.
        TIEMemStream Stream(C.Data.data(), int64_t(C.Data.size()));
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        HdPhotoDecodeStream(&Stream, nullptr, Params, Progress, true);
        EXPECT_EQ(Aborting, C.Width == 0);
        if (C.Width > 0) {
            EXPECT_EQ(Params.Width, C.Width);
            EXPECT_EQ(Params.Height, C.Height);
        }
        // And the next file decodes as ever.
        DecodeResult After;
        Decode(Good, After);
        EXPECT_FALSE(After.Aborting);
        EXPECT_EQ(After.Bitmap.GetHeight(), 34);
    }
}
