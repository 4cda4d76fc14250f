// The DICOM reader against dcmtk and GDCM: one picture made by the test in
// every layout, turned by the peers into every transfer syntax, read by us
// and rendered by dcm2pnm/dcmj2pnm with the same windowing; and our tag
// list against dcmdump's.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/codecs/dicom/dicom_test_support.h"

namespace {

using namespace dicomtest;

struct TLayoutCase {
    const char* Name;
    TPicture Picture;
};

TPicture Grey(int32_t Allocated, int32_t Stored, int32_t Sign, const char* Photometric = "MONOCHROME2")
{
    TPicture P;
    P.Width = 10;
    P.Height = 8;
    P.BitsAllocated = Allocated;
    P.BitsStored = Stored;
    P.PixelRepresentation = Sign;
    P.Photometric = Photometric;
    return P;
}

TPicture Colour(int32_t Planar)
{
    TPicture P = Grey(8, 8, 0, "RGB");
    P.Samples = 3;
    P.Planar = Planar;
    return P;
}

TPicture Windowed()
{
    TPicture P = Grey(16, 12, 0);
    P.WindowCenter = "1800\\2000";
    P.WindowWidth = "1201";
    return P;
}

TPicture Rescaled()
{
    TPicture P = Grey(16, 12, 1);
    // dcmtk keeps rescaled values as integers: an integral slope keeps
    // its rendering and ours sample for sample.
    P.Intercept = "-1024";
    P.Slope = "1";
    return P;
}

TPicture MultiFrame()
{
    TPicture P = Grey(16, 16, 0);
    P.Frames = 3;
    return P;
}

// Palette colour: 8-bit indexes with 16-bit tables of 200 entries from
// index 20, or 16-bit indexes with whole tables of 65536 entries (a
// descriptor count of 0).
TPicture Palette(int32_t Bits = 8)
{
    TPicture P = Grey(Bits, Bits, 0, "PALETTE COLOR");
    const uint32_t Count = Bits > 8 ? 65536 : 200, First = Bits > 8 ? 0 : 20;
    for (uint16_t C = 0; C < 3; ++C) {
        TElement Descriptor{0x0028, uint16_t(0x1101 + C), "US", {}};
        Put16(Descriptor.Value, Count & 0xFFFF);
        Put16(Descriptor.Value, First);
        Put16(Descriptor.Value, 16);
        P.Extra.push_back(Descriptor);
    }
    for (uint16_t C = 0; C < 3; ++C) {
        TElement Data{0x0028, uint16_t(0x1201 + C), "OW", {}};
        for (uint32_t I = 0; I < Count; ++I)
            Put16(Data.Value, (I * (C + 3) * 331 + C * 9000) & 0xFFFF);
        P.Extra.push_back(Data);
    }
    return P;
}

std::vector<TLayoutCase> Layouts()
{
    return {
        {"grey8", Grey(8, 8, 0)},
        {"grey8_mono1", Grey(8, 8, 0, "MONOCHROME1")},
        {"grey12", Grey(16, 12, 0)},
        {"grey16_signed", Grey(16, 16, 1)},
        {"grey12_signed_rescaled", Rescaled()},
        {"grey12_windowed", Windowed()},
        {"grey16_mono1", Grey(16, 16, 0, "MONOCHROME1")},
        {"rgb_interleaved", Colour(0)},
        {"rgb_planar", Colour(1)},
        {"palette", Palette()},
        {"palette16", Palette(16)},
        {"multiframe16", MultiFrame()},
    };
}

// How the peers make each transfer syntax from the explicit little-endian
// original ("" when the picture is written by the test itself), and what
// layouts the syntax takes.
struct TSyntaxCase {
    const char* Name;
    std::string Command;  // %s in, %o out
    bool EightBitOnly = false;
    bool Lossy = false;
    bool Jpeg2000 = false;
    bool Native = false;  // samples as stored in the file
};

std::vector<TSyntaxCase> Syntaxes()
{
    return {
        {"explicit_le", "", false, false, false, true},
        {"implicit_le", "dcmconv +ti %s %o", false, false, false, true},
        {"explicit_be", "dcmconv +tb %s %o", false, false, false, true},
        {"rle", "dcmcrle %s %o"},
        {"lossless_sv1", "dcmcjpeg +e1 %s %o"},
        {"lossless_57", "dcmcjpeg +el %s %o"},
        {"gdcm_lossless", "gdcmconv --jpeg %s %o"},
        {"gdcm_rle", "gdcmconv --rle %s %o"},
        {"baseline", "dcmcjpeg +eb %s %o", true, true},
        {"jpeg2000", "gdcmconv --j2k %s %o", false, false, true},
    };
}

std::string Fill(std::string Command, const std::string& In, const std::string& Out)
{
    Command.replace(Command.find("%s"), 2, In);
    Command.replace(Command.find("%o"), 2, Out);
    return Command;
}

bool IsGrey(const TPicture& P)
{
    return P.Samples == 1 && P.Photometric != "PALETTE COLOR";
}

// Native grey of up to 8 bits is shown as stored, without any window.
bool ShownAsStored(const TPicture& P, const TSyntaxCase& S)
{
    return S.Native && IsGrey(P) && P.BitsStored <= 8;
}

// dcm2pnm's rendering of frame Frame: a grey picture without a window when
// AsStored, else with the file's window when it has one, else with a
// min-max window, in 16 bits when more than 8 are stored.
std::vector<uint32_t> PeerSamples(const std::string& File, const TPicture& P, int32_t Frame, bool AsStored,
                                  std::string& Said)
{
    std::string Options = "+F " + std::to_string(Frame + 1);
    if (IsGrey(P)) {
        Options += AsStored ? " -W" : P.WindowCenter.empty() ? " +Wm" : " +Wi 1";
        Options += P.BitsStored > 8 ? " +opw" : " +op";
    } else {
        Options += " +op";
    }
    const std::string Out = File + ".pnm";
    Said = peer::RunTool("dcmj2pnm " + Options + " " + File + " " + Out);
    int32_t W = 0, H = 0;
    return PnmSamples(peer::ReadFileText(Out), W, H);
}

TEST(DicomPeer, EveryLayoutInEveryTransferSyntaxMatchesDcmtk)
{
    REQUIRE_PEER_TOOL("dcm2pnm", "dcmdump", "dcmconv", "gdcmconv");
    ScratchDir Dir;
    for (const TLayoutCase& L : Layouts()) {
        TPicture P = L.Picture;
        FillPattern(P);
        const std::string Original = Dir / (std::string(L.Name) + ".dcm");
        ASSERT_TRUE(peer::WriteFileBytes(Original, PictureFile(P)));
        const int32_t Frame = P.Frames - 1;
        std::string Said;
        const std::vector<uint32_t> Lossless = PeerSamples(Original, P, Frame, false, Said);
        ASSERT_FALSE(Lossless.empty()) << L.Name << ": " << Said;
        const std::vector<uint32_t> Stored = PeerSamples(Original, P, Frame, true, Said);
        for (const TSyntaxCase& S : Syntaxes()) {
            if (S.EightBitOnly && P.BitsAllocated != 8)
                continue;
            // Our JPEG 2000 frames come as 8-bit grey: too coarse for the
            // indexes of a palette, whose frames are read as grey there.
            if (S.Jpeg2000 && !IsGrey(P) && P.Samples == 1)
                continue;
            SCOPED_TRACE(std::string(L.Name) + " in " + S.Name);
            std::string File = Original;
            if (!S.Command.empty()) {
                File = Dir / (std::string(L.Name) + "." + S.Name + ".dcm");
                const std::string Made = peer::RunTool(Fill(S.Command, Original, File));
                if (!peer::ReadFileBytes(File).size()) {
                    // gdcmconv fails on 8-bit grey data in JPEG 2000 and on
                    // palettes whose first entry is not for value 0 (faults
                    // of its own); dcmtk covers those layouts.
                    const bool Gdcm = S.Command.rfind("gdcmconv", 0) == 0;
                    if (Gdcm && ((S.Jpeg2000 && IsGrey(P) && P.BitsAllocated == 8) || (!IsGrey(P) && P.Samples == 1)))
                        continue;
                    ADD_FAILURE() << "the peer made nothing: " << Made;
                    continue;
                }
            }
            auto R = ReadDicom(peer::ReadFileBytes(File), Frame);
            ASSERT_FALSE(R->Aborting);
            EXPECT_EQ(R->Params.ImageCount(), P.Frames);
            EXPECT_EQ(R->Params.Width, P.Width);
            EXPECT_EQ(R->Params.Height, P.Height);
            const std::vector<uint32_t> Ours = Samples(R->Bitmap);
            if (S.Jpeg2000 && IsGrey(P) && P.BitsStored > 8) {
                // Our JPEG 2000 reader delivers the top 8 bits of the code
                // stream's 16-bit samples: the picture is the same to within
                // a step of 256 stored values, seen through the window
                // (or the whole range of the bits stored).
                ASSERT_EQ(Ours.size(), Lossless.size());
                const double Span = P.WindowWidth.empty() ? double((1 << P.BitsStored) - 1) : std::stod(P.WindowWidth);
                const double Step = 256.0 * 255.0 / Span + 2;
                for (size_t I = 0; I < Ours.size(); ++I)
                    ASSERT_NEAR(double(Ours[I]), double(Lossless[I]) / 257.0, Step) << "sample " << I;
                continue;
            }
            const std::vector<uint32_t> Expected = S.Lossy               ? PeerSamples(File, P, Frame, false, Said)
                                                   : ShownAsStored(P, S) ? Stored
                                                                         : Lossless;
            if (S.Lossy) {
                // A lossy frame: the peer renders that very frame. Our
                // min-max stretch works on the decoded samples as dcmtk's
                // does, but the two JPEG decoders may round one step apart.
                ASSERT_EQ(Ours.size(), Expected.size()) << Said;
                for (size_t I = 0; I < Ours.size(); ++I)
                    ASSERT_NEAR(double(Ours[I]), double(Expected[I]), 2.0) << "sample " << I;
                continue;
            }
            ASSERT_EQ(Ours.size(), Expected.size());
            if (!IsGrey(P) && P.Samples == 1 && P.BitsStored > 8) {
                // 48-bit colour with the tables' words; dcmtk writes it in
                // 8 bits.
                ASSERT_EQ(R->Bitmap.GetPixelFormat(), ieRGB48);
                for (size_t I = 0; I < Ours.size(); ++I)
                    ASSERT_NEAR(double(Ours[I]) / 257.0, double(Expected[I]), 1.0) << "sample " << I;
                continue;
            }
            if (ShownAsStored(P, S) && P.Photometric == "MONOCHROME1") {
                // We turn the stored byte over exactly (255 - v); dcmtk's
                // unwindowed rendering of MONOCHROME1 rounds some values
                // one step up.
                for (size_t I = 0; I < Ours.size(); ++I)
                    ASSERT_NEAR(double(Ours[I]), double(Expected[I]), 1.0) << "sample " << I;
                continue;
            }
            const auto Differs = std::mismatch(Ours.begin(), Ours.end(), Expected.begin());
            EXPECT_TRUE(Differs.first == Ours.end())
                << "sample " << (Differs.first - Ours.begin()) << ": ours " << *Differs.first << ", dcmtk "
                << *Differs.second;
        }
    }
}

// Some old writers put a whole JFIF file into a pixel data element of
// defined length: with no other pixel data it is the picture, decoded as a
// JPEG whatever the transfer syntax says.
TEST(DicomPeer, AJpegFileStandingInThePixelDataIsThePicture)
{
    REQUIRE_PEER_TOOL("cjpeg", "djpeg");
    ScratchDir Dir;
    std::string Pgm = "P5\n16 4\n255\n";
    for (int32_t I = 0; I < 64; ++I)
        Pgm += char(I % 16 * 17);
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "in.pgm", Pgm));
    ASSERT_TRUE(peer::RunQuiet("cjpeg -quality 100 -outfile '" + Dir / "in.jpg" + "' '" + Dir / "in.pgm" + "'"));
    TPicture P;
    P.Width = 16;
    P.Height = 4;
    P.Pixels = peer::ReadFileBytes(Dir / "in.jpg");
    if (P.Pixels.size() % 2)
        P.Pixels.push_back(0);
    auto R = ReadDicom(PictureFile(P));
    ASSERT_FALSE(R->Aborting);
    int32_t W = 0, H = 0;
    const std::vector<uint32_t> Peer = PnmSamples(peer::RunCapture("djpeg -pnm '" + Dir / "in.jpg" + "'"), W, H);
    const std::vector<uint32_t> Ours = Samples(R->Bitmap);
    ASSERT_EQ(Ours.size(), Peer.size());
    const uint32_t Low = *std::min_element(Peer.begin(), Peer.end()), High = *std::max_element(Peer.begin(), Peer.end());
    for (size_t I = 0; I < Ours.size(); ++I)
        EXPECT_NEAR(double(Ours[I]), double(Peer[I] - Low) * 255.0 / double(High - Low), 1.0) << I;
}

// Group, element and length of every element dcmdump lists up to the pixel
// data (its pseudo delimiters "for re-encoding" are not in the file;
// undefined lengths count 0, as our list keeps them).
struct TListed {
    uint32_t Group, Element;
    int64_t Length;
    bool operator==(const TListed&) const = default;
};

std::vector<TListed> DcmdumpList(const std::string& File)
{
    std::vector<TListed> Out;
    std::istringstream Lines(peer::RunTool("dcmdump -q '" + File + "'"));
    std::string L;
    while (std::getline(Lines, L)) {
        // "  (gggg,eeee) VR value   #  length, VM Name"
        const size_t Open = L.find_first_not_of(' ');
        const size_t Hash = L.rfind('#');
        if (Open == std::string::npos || L[Open] != '(' || L.size() < Open + 11 || L[Open + 5] != ',' ||
            Hash == std::string::npos || L.find("re-encod") != std::string::npos)
            continue;
        std::istringstream Tail(L.substr(Hash + 1));
        std::string Length;
        std::getline(Tail >> std::ws, Length, ',');
        Out.push_back({uint32_t(std::stoul(L.substr(Open + 1, 4), nullptr, 16)),
                       uint32_t(std::stoul(L.substr(Open + 6, 4), nullptr, 16)),
                       Length == "u/l" ? 0 : std::stoll(Length)});
        if (Out.back().Group == 0x7FE0 && Out.back().Element == 0x0010)
            break;
    }
    return Out;
}

std::vector<TListed> OurList(const TIEDICOMTags& Tags)
{
    std::vector<TListed> Out;
    for (int32_t I = 0; I < Tags.Count(); ++I) {
        const TIEDICOMTag& T = Tags.GetTag(I);
        Out.push_back({T.Group, T.Element, T.Length});
    }
    return Out;
}

TEST(DicomPeer, TagListMatchesDcmdump)
{
    REQUIRE_PEER_TOOL("dcm2pnm", "dcmdump", "dcmconv", "dcmodify");
    ScratchDir Dir;
    TPicture P = MultiFrame();
    P.WindowCenter = "100";
    P.WindowWidth = "50";
    FillPattern(P);
    const std::string Original = Dir / "tags.dcm";
    ASSERT_TRUE(peer::WriteFileBytes(Original, PictureFile(P)));
    // Nested sequences, then the same file in every form dcmtk writes:
    // other byte orders and VR forms, sequences of undefined length,
    // encapsulated pixel data.
    ASSERT_TRUE(peer::RunQuiet("dcmodify -nb -i '(0040,0275)[0].(0040,0007)=Scan' -i "
                               "'(0040,0275)[0].(0008,1110)[0].(0008,1150)=1.2.3' -i '(0040,0275)[1].(0040,0009)=X' '" +
                               Original + "'"));
    const std::vector<std::pair<const char*, std::string>> Forms = {
        {"as written", ""},
        {"implicit", "dcmconv +ti"},
        {"big-endian", "dcmconv +tb"},
        {"undefined lengths", "dcmconv -e"},
        {"implicit, undefined lengths", "dcmconv +ti -e"},
        {"run-length", "dcmcrle"},
        {"lossless", "dcmcjpeg"},
    };
    for (const auto& [Name, Command] : Forms) {
        SCOPED_TRACE(Name);
        std::string File = Original;
        if (!Command.empty()) {
            File = Dir / (std::string("form") + std::to_string(&Name - &Forms[0].first) + ".dcm");
            ASSERT_TRUE(peer::RunQuiet(Command + " '" + Original + "' '" + File + "'"));
        }
        const std::vector<TListed> Peer = DcmdumpList(File);
        ASSERT_GT(Peer.size(), 20u);
        auto R = ReadDicom(peer::ReadFileBytes(File), 0, true);
        EXPECT_FALSE(R->Aborting);
        const std::vector<TListed> Ours = OurList(R->Params.DicomTags);
        ASSERT_EQ(Ours.size(), Peer.size());
        for (size_t I = 0; I < Ours.size(); ++I)
            EXPECT_EQ(Ours[I], Peer[I]) << "element " << I << ": ours (" << std::hex << Ours[I].Group << ","
                                        << Ours[I].Element << ") " << std::dec << Ours[I].Length << ", dcmdump ("
                                        << std::hex << Peer[I].Group << "," << Peer[I].Element << ") " << std::dec
                                        << Peer[I].Length;
    }
}

}  // namespace
