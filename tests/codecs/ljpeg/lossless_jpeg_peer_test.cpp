// The lossless JPEG decoder against dcmtk and GDCM: a picture goes into a
// DICOM file (dump2dcm), a peer compresses it to lossless JPEG inside DICOM
// (dcmcjpeg with every selection value, gdcmconv), the frame is taken out of
// the encapsulated pixel data, and our decode must equal the peer's own
// decompression (dcmdjpeg, gdcmconv --raw) sample for sample.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs/ljpeg/lossless_jpeg.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int W = 37, H = 23;  // odd, so that rows and data have odd sizes

// A picture that exercises every kind of difference: smooth ramps, noise,
// the extremes of the range side by side, and (at 16 bits) steps of
// exactly 32768.
std::vector<uint16_t> Picture(int Bits, int Components)
{
    const uint32_t Max = (1u << Bits) - 1;
    std::vector<uint16_t> P;
    uint32_t Seed = 12345;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            for (int C = 0; C < Components; ++C) {
                Seed = Seed * 1103515245u + 12345u;
                uint32_t V;
                if (Y < 6)
                    V = uint32_t((X * 7 + Y * 3 + C * 11) * (Max + 1) / (W * 7 + 18 + 22));
                else if (Y < 12)
                    V = (Seed >> 8) & Max;
                else if (Y < 18)
                    V = (X + C) % 2 ? Max : 0;
                else
                    V = (X % 2 ? (Max + 1) / 2 : 0) + ((Seed >> 16) & 3);
                P.push_back(uint16_t(V & Max));
            }
    return P;
}

// The pixel data of a DICOM file in explicit VR little endian: the bytes of
// the value, or for encapsulated data the fragments after the offset table,
// one after the other.
Bytes PixelData(const Bytes& File)
{
    for (size_t I = 132; I + 12 <= File.size(); ++I) {
        if (std::memcmp(&File[I], "\xE0\x7F\x10\x00", 4) != 0 ||
            (std::memcmp(&File[I + 4], "OB\0\0", 4) != 0 && std::memcmp(&File[I + 4], "OW\0\0", 4) != 0))
            continue;
        auto Le32 = [&](size_t At) {
            return uint32_t(File[At]) | uint32_t(File[At + 1]) << 8 | uint32_t(File[At + 2]) << 16 |
                   uint32_t(File[At + 3]) << 24;
        };
        const uint32_t Length = Le32(I + 8);
        size_t Pos = I + 12;
        if (Length != 0xFFFFFFFFu)
            return Pos + Length <= File.size() ? Bytes(File.begin() + long(Pos), File.begin() + long(Pos + Length))
                                               : Bytes{};
        Bytes Out;
        bool OffsetTable = true;
        while (Pos + 8 <= File.size() && std::memcmp(&File[Pos], "\xFE\xFF\x00\xE0", 4) == 0) {
            const uint32_t ItemLength = Le32(Pos + 4);
            Pos += 8;
            if (Pos + ItemLength > File.size())
                return {};
            if (!OffsetTable)
                Out.insert(Out.end(), File.begin() + long(Pos), File.begin() + long(Pos + ItemLength));
            OffsetTable = false;
            Pos += ItemLength;
        }
        return Out;
    }
    return {};
}

struct PeerCase {
    std::string Name;
    int Bits;
    int Components;
    // The compression: {in} and {out} are put in.
    std::string Compress;
    // The peer's own decompression of {out} into {dec}.
    std::string Decompress;
    int Predictor;  // what the frame must say, 0: whatever the peer chose
};

std::vector<PeerCase> Cases()
{
    const std::string Dcmdjpeg = "dcmdjpeg +te {out} {dec}";
    std::vector<PeerCase> C;
    for (const auto& [Bits, Components] : std::vector<std::pair<int, int>>{{8, 1}, {8, 3}, {12, 1}, {16, 1}, {16, 3}})
        for (int Sv = 1; Sv <= 7; ++Sv)
            C.push_back({"dcmtk sv" + std::to_string(Sv), Bits, Components,
                         "dcmcjpeg +el +sv " + std::to_string(Sv) + " {in} {out}", Dcmdjpeg, Sv});
    // Point transforms: the low bits dropped and restored as zeros.
    C.push_back({"dcmtk pt 3", 12, 1, "dcmcjpeg +el +sv 4 +pt 3 {in} {out}", Dcmdjpeg, 4});
    C.push_back({"dcmtk pt 2", 8, 3, "dcmcjpeg +el +sv 7 +pt 2 {in} {out}", Dcmdjpeg, 7});
    C.push_back({"dcmtk pt 5", 16, 1, "dcmcjpeg +el +sv 6 +pt 5 {in} {out}", Dcmdjpeg, 6});
    // The first-order predictor transfer syntax.
    C.push_back({"dcmtk sv1 syntax", 16, 3, "dcmcjpeg +e1 {in} {out}", Dcmdjpeg, 1});
    for (const auto& [Bits, Components] : std::vector<std::pair<int, int>>{{8, 1}, {8, 3}, {12, 1}, {16, 1}, {16, 3}})
        C.push_back({"gdcm", Bits, Components, "gdcmconv --jpeg {in} {out}", "gdcmconv --raw {out} {dec}", 0});
    return C;
}

class LosslessJpegPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("dump2dcm", "dcmcjpeg", "dcmdjpeg", "gdcmconv");
    }

    // An uncompressed DICOM file of the picture.
    std::string WriteDicom(const std::vector<uint16_t>& Samples, int Bits, int Components, const std::string& Name)
    {
        const bool Bytes8 = Bits == 8;
        Bytes Raw;
        for (uint16_t S : Samples) {
            Raw.push_back(uint8_t(S));
            if (!Bytes8)
                Raw.push_back(uint8_t(S >> 8));
        }
        const std::string RawName = Dir / (Name + ".raw"), DumpName = Dir / (Name + ".dump");
        EXPECT_TRUE(peer::WriteFileBytes(RawName, Raw));
        std::string Dump = "(0002,0002) UI =SecondaryCaptureImageStorage\n"
                           "(0002,0003) UI [1.2.826.0.1.3680043.2.1143.1]\n"
                           "(0002,0010) UI =LittleEndianExplicit\n"
                           "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                           "(0008,0018) UI [1.2.826.0.1.3680043.2.1143.1]\n"
                           "(0008,0060) CS [OT]\n"
                           "(0020,000d) UI [1.2.826.0.1.3680043.2.1143.2]\n"
                           "(0020,000e) UI [1.2.826.0.1.3680043.2.1143.3]\n";
        Dump += "(0028,0002) US " + std::to_string(Components) + "\n";
        Dump += std::string("(0028,0004) CS [") + (Components == 3 ? "RGB" : "MONOCHROME2") + "]\n";
        if (Components == 3)
            Dump += "(0028,0006) US 0\n";
        Dump += "(0028,0010) US " + std::to_string(H) + "\n(0028,0011) US " + std::to_string(W) + "\n";
        Dump += "(0028,0100) US " + std::to_string(Bytes8 ? 8 : 16) + "\n";
        Dump += "(0028,0101) US " + std::to_string(Bits) + "\n(0028,0102) US " + std::to_string(Bits - 1) + "\n";
        Dump += "(0028,0103) US 0\n";
        Dump += std::string("(7fe0,0010) ") + (Bytes8 ? "OB" : "OW") + " =" + RawName + "\n";
        EXPECT_TRUE(peer::WriteFileBytes(DumpName, Dump));
        const std::string Out = Dir / (Name + ".dcm");
        EXPECT_TRUE(peer::RunQuiet("dump2dcm +te '" + DumpName + "' '" + Out + "'"));
        return Out;
    }

    std::string Fill(std::string Command, const std::string& In, const std::string& Out, const std::string& Dec)
    {
        for (const auto& [Key, Value] :
             {std::pair<std::string, std::string>{"{in}", In}, {"{out}", Out}, {"{dec}", Dec}}) {
            const size_t At = Command.find(Key);
            if (At != std::string::npos)
                Command.replace(At, Key.size(), "'" + Value + "'");
        }
        return Command;
    }

    ScratchDir Dir;
};

TEST_F(LosslessJpegPeer, DecodesWhatThePeersWriteAsTheyDo)
{
    int Index = 0;
    for (const PeerCase& C : Cases()) {
        SCOPED_TRACE(C.Name + ", " + std::to_string(C.Bits) + " bits, " + std::to_string(C.Components) +
                     " components");
        const std::vector<uint16_t> Samples = Picture(C.Bits, C.Components);
        const std::string Name = "p" + std::to_string(Index++);
        const std::string In = WriteDicom(Samples, C.Bits, C.Components, Name);
        const std::string Out = Dir / (Name + "-c.dcm"), Dec = Dir / (Name + "-d.dcm");
        ASSERT_TRUE(peer::RunQuiet(Fill(C.Compress, In, Out, Dec))) << Fill(C.Compress, In, Out, Dec);
        ASSERT_TRUE(peer::RunQuiet(Fill(C.Decompress, In, Out, Dec))) << Fill(C.Decompress, In, Out, Dec);

        const Bytes Frame = PixelData(peer::ReadFileBytes(Out));
        const Bytes Expected = PixelData(peer::ReadFileBytes(Dec));
        ASSERT_GT(Frame.size(), 32u);
        TLosslessJpegFrameInfo Info;
        ASSERT_TRUE(LosslessJpegFrameInfoFromMemory(Frame.data(), Frame.size(), Info));
        EXPECT_EQ(Info.Width, W);
        EXPECT_EQ(Info.Height, H);
        EXPECT_EQ(Info.Components, C.Components);
        if (C.Predictor != 0) {
            EXPECT_EQ(Info.Predictor, C.Predictor);
        }

        const size_t Count = Samples.size();
        std::vector<uint16_t> Ours(Count), Theirs(Count);
        if (Info.Precision <= 8) {
            ASSERT_GE(Expected.size(), Count);
            std::vector<uint8_t> Out8(Count);
            ASSERT_TRUE(LosslessJpegDecodeMemory(Frame.data(), Frame.size(), nullptr, Out8.data(), {}, nullptr, Count));
            Ours.assign(Out8.begin(), Out8.end());
            Theirs.assign(Expected.begin(), Expected.begin() + long(Count));
        } else {
            ASSERT_GE(Expected.size(), 2 * Count);
            ASSERT_TRUE(LosslessJpegDecodeMemory(Frame.data(), Frame.size(), Ours.data(), nullptr, {}, nullptr, Count));
            for (size_t I = 0; I < Count; ++I)
                Theirs[I] = uint16_t(Expected[2 * I] | Expected[2 * I + 1] << 8);
        }
        size_t Differ = 0;
        for (size_t I = 0; I < Count; ++I)
            Differ += Ours[I] != Theirs[I];
        EXPECT_EQ(Differ, 0u) << "first sample " << Ours[0] << " / " << Theirs[0];
        // Without a point transform it is the picture itself.
        if (C.Compress.find("+pt") == std::string::npos) {
            EXPECT_EQ(Ours, Samples);
        }
    }
}

}  // namespace
