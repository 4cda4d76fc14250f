// The EMF and WMF probes, and detection handing metafiles to their reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "io/bmp/bmp_layout.h"
#include "io/component/vevuzizio.h"
#include "io/metafile/metafile_probes.h"
#include "io/registry/format_registry.h"
#include "platform/system/streams.h"

namespace {

// The EMF header record: type 1, size, bounds, frame, signature " EMF" at
// byte 40, version, bytes, records, handles...
std::vector<uint8_t> EmfHeader()
{
    std::vector<uint8_t> B(108, 0);
    BmpPut32(&B[0], 1);
    BmpPut32(&B[4], 108);
    BmpPut32(&B[40], 0x464D4520);
    BmpPut32(&B[44], 0x10000);
    return B;
}

// The 18-byte metafile header: type 1 (memory), 9 words, version 0x300,
// size, objects, largest record, no parameters.
std::vector<uint8_t> WmfHeader()
{
    std::vector<uint8_t> B(18, 0);
    BmpPut16(&B[0], 1);
    BmpPut16(&B[2], 9);
    BmpPut16(&B[4], 0x300);
    BmpPut32(&B[6], 100);
    BmpPut16(&B[10], 2);
    BmpPut32(&B[12], 20);
    // a record after it: 3 words, the end record
    B.insert(B.end(), {3, 0, 0, 0, 0, 0});
    return B;
}

std::vector<uint8_t> Placeable(const std::vector<uint8_t>& Wmf)
{
    std::vector<uint8_t> B(22, 0);
    BmpPut32(&B[0], 0x9AC6CDD7);
    BmpPut16(&B[10], 1000);
    BmpPut16(&B[12], 800);
    BmpPut16(&B[14], 1440);
    B.insert(B.end(), Wmf.begin(), Wmf.end());
    return B;
}

// Runs Probe on Bytes placed after Lead bytes of something else, from the
// position Lead; the position must come back.
bool Probe(bool (*Test)(TStream*), const std::vector<uint8_t>& Bytes, int64_t Lead = 0)
{
    TMemoryStream S;
    const std::vector<uint8_t> Padding(size_t(Lead), 0xEE);
    if (Lead > 0)
        S.WriteBuffer(Padding.data(), Lead);
    if (!Bytes.empty())
        S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    S.SetPosition(Lead);
    const bool Result = Test(&S);
    EXPECT_EQ(S.GetPosition(), Lead);
    return Result;
}

}  // namespace

TEST(MetafileProbes, Emf)
{
    EXPECT_TRUE(Probe(EmfIsFormat, EmfHeader()));
    EXPECT_TRUE(Probe(EmfIsFormat, EmfHeader(), 7));
    std::vector<uint8_t> B = EmfHeader();
    B[40] = 'X';
    EXPECT_FALSE(Probe(EmfIsFormat, B));
    B = EmfHeader();
    B[0] = 2;
    EXPECT_FALSE(Probe(EmfIsFormat, B));
    // Only the bytes read count: the signature must be there.
    B = EmfHeader();
    B.resize(44);
    EXPECT_TRUE(Probe(EmfIsFormat, B));
    B.resize(43);
    EXPECT_FALSE(Probe(EmfIsFormat, B));
    EXPECT_FALSE(Probe(EmfIsFormat, {}));
    EXPECT_FALSE(Probe(EmfIsFormat, WmfHeader()));
}

TEST(MetafileProbes, WmfPlainAndPlaceable)
{
    EXPECT_TRUE(Probe(WmfIsFormat, WmfHeader()));
    EXPECT_TRUE(Probe(WmfIsFormat, WmfHeader(), 5));
    EXPECT_TRUE(Probe(WmfIsFormat, Placeable(WmfHeader())));
    EXPECT_TRUE(Probe(WmfIsFormat, Placeable(WmfHeader()), 3));
    // The placeable key with no metafile header after it.
    EXPECT_FALSE(Probe(WmfIsFormat, Placeable({})));
    std::vector<uint8_t> B = WmfHeader();
    B[2] = 8;  // header size
    EXPECT_FALSE(Probe(WmfIsFormat, B));
    B = WmfHeader();
    B[0] = 2;  // disk metafile
    EXPECT_FALSE(Probe(WmfIsFormat, B));
    B = WmfHeader();
    B[16] = 1;  // parameters
    EXPECT_FALSE(Probe(WmfIsFormat, B));
    // Eighteen header bytes must have been read; zeros past the end do not
    // count as a parameter count of 0.
    B = WmfHeader();
    B.resize(17);
    EXPECT_FALSE(Probe(WmfIsFormat, B));
    B.resize(18);
    EXPECT_TRUE(Probe(WmfIsFormat, B));
    EXPECT_FALSE(Probe(WmfIsFormat, EmfHeader()));
}

TEST(MetafileProbes, DetectionNamesMetafilesAndHandsThemToTheirReader)
{
    const struct {
        std::vector<uint8_t> Bytes;
        int32_t FileType;
    } Cases[] = {{EmfHeader(), ioEMF}, {WmfHeader(), ioWMF}, {Placeable(WmfHeader()), ioWMF}};
    for (const auto& C : Cases) {
        TMemoryStream S;
        S.WriteBuffer(C.Bytes.data(), int64_t(C.Bytes.size()));
        S.SetPosition(0);
        EXPECT_EQ(DetectStreamFormat(&S), C.FileType);
        EXPECT_EQ(S.GetPosition(), 0);
        // Headers that draw nothing: a picture of the size they tell, or a
        // failure that leaves no previous picture behind.
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Allocate(5, 5, ie24RGB);
        IO.LoadFromStream(&S);
        if (IO.Aborting) {
            EXPECT_TRUE(IO.IEBitmap->IsEmpty());
        } else {
            EXPECT_EQ(IO.Params->FileType, C.FileType);
        }
    }
    // 1000 x 800 at 1440 per inch, nothing drawn: 67 x 53, all transparent.
    const std::vector<uint8_t> Empty = Placeable(WmfHeader());
    TMemoryStream S;
    S.WriteBuffer(Empty.data(), int64_t(Empty.size()));
    S.SetPosition(0);
    TVevuzIzIO IO(nullptr);
    IO.LoadFromStream(&S);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 67);
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 53);
    EXPECT_EQ(IO.IEBitmap->GetAlpha(30, 30), 0);
    // A bare WMF that draws nothing tells no size at all.
    const std::vector<uint8_t> Bare = WmfHeader();
    S.SetSize(0);
    S.WriteBuffer(Bare.data(), int64_t(Bare.size()));
    S.SetPosition(0);
    IO.LoadFromStream(&S);
    EXPECT_TRUE(IO.Aborting);
}
