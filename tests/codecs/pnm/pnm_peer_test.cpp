// The PNM and WBMP codecs against netpbm: every kind of file netpbm makes
// (plain and raw, bits, grey, colour, 4-bit, 10-bit and 16-bit samples,
// with comments) we read pixel-equal to netpbm's own decode, and what we
// write netpbm reads back as the picture we saved.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/codecs/pnm/pnm_test_support.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using namespace pnmtest;

// A netpbm raster: the header's numbers and the bytes after it.
struct TNetpbm {
    std::string Magic;
    int32_t Width = 0, Height = 0, MaxValue = 0;
    Bytes Data;
};

// Netpbm's own output: magic, width, height and maximum separated by one
// blank or line break each, no comments.
TNetpbm ParseNetpbm(const Bytes& File)
{
    TNetpbm P;
    size_t Pos = 0;
    auto Field = [&] {
        std::string Text;
        while (Pos < File.size() && std::isspace(File[Pos]))
            ++Pos;
        while (Pos < File.size() && !std::isspace(File[Pos]))
            Text.push_back(char(File[Pos++]));
        return Text;
    };
    P.Magic = Field();
    P.Width = std::atoi(Field().c_str());
    P.Height = std::atoi(Field().c_str());
    P.MaxValue = P.Magic == "P4" ? 1 : std::atoi(Field().c_str());
    if (Pos < File.size())
        P.Data.assign(File.begin() + std::ptrdiff_t(Pos + 1), File.end());
    return P;
}

class PnmPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("pgmramp", "pamdepth", "ppmtoppm", "pnmtoplainpnm", "pamfile", "pbmtowbmp");
        // A colour picture written by the test itself (hue across,
        // brightness down), and netpbm's grey ramp.
        auto Colour = ColourPicture(37, 23);
        ASSERT_TRUE(peer::WritePnm(*Colour, Dir / "colour.ppm"));
        ASSERT_TRUE(peer::RunQuiet("(pgmramp -diag 37 23 > '" + (Dir / "ramp.pgm") + "')"));
    }

    // Runs a netpbm pipeline on one of the pictures into File.
    void Make(const std::string& Pipeline, const std::string& File)
    {
        const std::string Command = "(cd '" + Dir.Path() + "' && " + Pipeline + " > '" + File + "')";
        ASSERT_TRUE(peer::RunQuiet(Command)) << Command;
    }

    // Netpbm's decode of a file as 8-bit RGB.
    TNetpbm PeerRgb(const std::string& File)
    {
        int Status = -1;
        const Bytes Out = peer::RunCaptureBytes("pamdepth 255 '" + File + "' 2>/dev/null | ppmtoppm", &Status);
        EXPECT_EQ(Status, 0) << File;
        return ParseNetpbm(Out);
    }

    ScratchDir Dir;
};

// A comment line after the magic and one before the maximum, as people
// and some programs write them.
Bytes WithComments(const Bytes& File)
{
    std::string Text(File.begin(), File.end());
    const size_t AfterMagic = Text.find('\n') + 1;
    Text.insert(AfterMagic, "# made by netpbm\n");
    if (Text[1] != '1' && Text[1] != '4') {
        size_t Pos = AfterMagic;
        for (int Line = 0; Line < 2; ++Line)
            Pos = Text.find('\n', Pos) + 1;
        // Before the line that holds the maximum (netpbm puts it on a line
        // of its own).
        Text.insert(Pos, "#   second one  \n");
    }
    return ToBytes(Text);
}

}  // namespace

TEST_F(PnmPeer, ReadsEveryKindNetpbmWritesAsNetpbmDoes)
{
    const struct {
        const char* Name;
        const char* Pipeline;
    } Kinds[] = {
        {"P6", "ppmtoppm < colour.ppm"},
        {"P6 of one colour", "ppmmake rgb:12/9a/fe 7 5"},
        {"P3 of one colour, 6-bit", "ppmmake -maxval 63 rgb:12/9a/fe 7 5 | pnmtoplainpnm"},
        {"P5", "pgmtopgm < ramp.pgm"},
        {"P4", "pgmtopbm -threshold ramp.pgm"},
        {"P4 dithered", "pgmtopbm ramp.pgm"},
        {"P3", "pnmtoplainpnm colour.ppm"},
        {"P2", "pnmtoplainpnm ramp.pgm"},
        {"P1", "pgmtopbm ramp.pgm | pnmtoplainpnm"},
        {"P6 of 4-bit samples", "pamdepth 15 colour.ppm"},
        {"P6 of 10-bit samples", "pnmdepth 1023 colour.ppm"},
        {"P5 of 10-bit samples", "pnmdepth 1023 ramp.pgm"},
        {"P3 of 10-bit samples", "pnmdepth 1023 colour.ppm | pnmtoplainpnm"},
        {"P2 of 12-bit samples", "pnmdepth 4095 ramp.pgm | pnmtoplainpnm"},
        {"P5 of 16-bit samples", "pamdepth 65535 ramp.pgm"},
        {"P5 of maximum 100", "pamdepth 100 ramp.pgm"},
    };
    for (const auto& K : Kinds) {
        for (bool Comments : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Comments ? " with comments" : ""));
            const std::string File = Dir / "kind.pnm";
            Make(K.Pipeline, File);
            Bytes Data = peer::ReadFileBytes(File);
            if (Comments) {
                Data = WithComments(Data);
                peer::WriteFileBytes(File, Data);
            }
            auto Ours = Decode(Data);
            ASSERT_FALSE(Ours->Aborted);
            const TNetpbm Theirs = PeerRgb(File);
            ASSERT_EQ(Ours->Bitmap.GetWidth(), Theirs.Width);
            ASSERT_EQ(Ours->Bitmap.GetHeight(), Theirs.Height);
            EXPECT_TRUE(RgbBytes(Ours->Bitmap) == Theirs.Data);
            if (Comments) {
                EXPECT_EQ(Ours->Params.PnmComments.front(), "made by netpbm");
            }
        }
    }
}

TEST_F(PnmPeer, SixteenBitPicturesKeepEverySampleNatively)
{
    for (const char* Pipeline : {"pamdepth 65535 colour.ppm", "pnmdepth 1023 colour.ppm"}) {
        SCOPED_TRACE(Pipeline);
        const std::string File = Dir / "wide.ppm";
        Make(Pipeline, File);
        auto Ours = Decode(peer::ReadFileBytes(File), TCodec::Pnm, true);
        ASSERT_FALSE(Ours->Aborted);
        ASSERT_EQ(Ours->Bitmap.GetPixelFormat(), ieRGB48);
        // Netpbm's 16-bit decode, big-endian words.
        const TNetpbm Theirs = ParseNetpbm(peer::RunCaptureBytes("pamdepth 65535 '" + File + "' | ppmtoppm"));
        ASSERT_EQ(Theirs.MaxValue, 65535);
        Bytes Words;
        for (int32_t Y = 0; Y < Ours->Bitmap.GetHeight(); ++Y) {
            const auto* Row = reinterpret_cast<const uint16_t*>(Ours->Bitmap.GetScanline(Y));
            for (int32_t i = 0; i < Ours->Bitmap.GetWidth() * 3; ++i)
                Words.insert(Words.end(), {uint8_t(Row[i] >> 8), uint8_t(Row[i])});
        }
        EXPECT_TRUE(Words == Theirs.Data);
    }
}

TEST_F(PnmPeer, WhatWeWriteNetpbmReadsBack)
{
    auto Colour = ColourPicture(37, 23);
    TIEBitmap Wide(5, 3, ieRGB48);
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t i = 0; i < 15; ++i)
            reinterpret_cast<uint16_t*>(Wide.GetScanline(Y))[i] = uint16_t(Y * 20000 + i * 3001);
    TIEBitmap Bits(37, 23, ie1g);
    for (int32_t Y = 0; Y < 23; ++Y)
        for (int32_t X = 0; X < 37; ++X)
            if ((X * Y) % 3 == 0)
                Bits.GetScanline(Y)[X / 8] |= uint8_t(0x80 >> (X % 8));
    const struct {
        const char* Name;
        TIEBitmap* Bitmap;
        int32_t Bits, Samples;
        const char* PamFile;  // what pamfile says of it
    } Cases[] = {
        {"colour", Colour.get(), 8, 3, "PPM raw, 37 by 23  maxval 255"},
        {"colour as 16-bit", Colour.get(), 16, 3, "PPM raw, 37 by 23  maxval 65535"},
        {"grey", Colour.get(), 8, 1, "PGM raw, 37 by 23  maxval 255"},
        {"48-bit", &Wide, 8, 3, "PPM raw, 5 by 3  maxval 65535"},
        {"bits", &Bits, 1, 1, "PBM raw, 37 by 23"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIOParamsVals Params(nullptr);
        Params.BitsPerSample = C.Bits;
        Params.SamplesPerPixel = C.Samples;
        Params.PnmComments = {"written by the test"};
        bool Aborted = true;
        const std::string File = Dir / "ours.pnm";
        ASSERT_TRUE(peer::WriteFileBytes(File, Encode(*C.Bitmap, Params, TCodec::Pnm, &Aborted)));
        ASSERT_FALSE(Aborted);
        int Status = -1;
        const std::string Info = peer::RunTool("pamfile '" + File + "'", &Status);
        ASSERT_EQ(Status, 0) << Info;
        EXPECT_NE(Info.find(C.PamFile), std::string::npos) << Info;
        // Netpbm's decode equals ours of the same file (and ours of what we
        // saved is the picture, by the reader's own peer test).
        auto Back = Decode(peer::ReadFileBytes(File), TCodec::Pnm, true);
        ASSERT_FALSE(Back->Aborted);
        if (C.Bitmap == &Wide) {
            EXPECT_EQ(std::memcmp(Back->Bitmap.GetScanline(2), Wide.GetScanline(2), 30), 0);
            continue;
        }
        const TNetpbm Theirs = PeerRgb(File);
        EXPECT_TRUE(RgbBytes(Back->Bitmap) == Theirs.Data);
        if (C.Bitmap != &Bits && C.Samples == 3) {
            EXPECT_TRUE(Theirs.Data == RgbBytes(*Colour));
        }
        if (C.Bitmap == &Bits) {
            EXPECT_TRUE(Theirs.Data == RgbBytes(Bits));
        }
    }
}

TEST_F(PnmPeer, WbmpBothWaysWithNetpbm)
{
    REQUIRE_PEER_TOOL("wbmptopbm");
    // Netpbm's WBMP of a dithered ramp, wider than 127 so its width takes
    // two bytes.
    ASSERT_TRUE(peer::RunQuiet("(pgmramp -diag 301 17 | pgmtopbm > '" + (Dir / "wide.pbm") + "')"));
    ASSERT_TRUE(peer::RunQuiet("(pbmtowbmp '" + (Dir / "wide.pbm") + "' > '" + (Dir / "wide.wbmp") + "')"));
    auto Ours = Decode(peer::ReadFileBytes(Dir / "wide.wbmp"), TCodec::Wbmp);
    ASSERT_FALSE(Ours->Aborted);
    ASSERT_EQ(Ours->Bitmap.GetWidth(), 301);
    const TNetpbm Theirs = PeerRgb(Dir / "wide.pbm");
    EXPECT_TRUE(RgbBytes(Ours->Bitmap) == Theirs.Data);

    // What we write, netpbm reads as the picture (the 255-pixel top-left
    // part of one that is larger).
    TIOParamsVals Params(nullptr);
    bool Cropped = false;
    const Bytes Written = Encode(Ours->Bitmap, Params, TCodec::Wbmp, nullptr, &Cropped);
    EXPECT_TRUE(Cropped);
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "ours.wbmp", Written));
    ASSERT_TRUE(peer::RunQuiet("(wbmptopbm '" + (Dir / "ours.wbmp") + "' > '" + (Dir / "back.pbm") + "')"));
    const TNetpbm Back = PeerRgb(Dir / "back.pbm");
    ASSERT_EQ(Back.Width, 255);
    ASSERT_EQ(Back.Height, 17 * 255 / 301);
    for (int32_t Y = 0; Y < Back.Height; ++Y)
        EXPECT_TRUE(Bytes(Back.Data.begin() + Y * 255 * 3, Back.Data.begin() + (Y + 1) * 255 * 3) ==
                    Bytes(Theirs.Data.begin() + Y * 301 * 3, Theirs.Data.begin() + Y * 301 * 3 + 255 * 3))
            << "row " << Y;
}
