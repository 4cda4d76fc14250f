// Broken PNG files made from good ones: cut at many points, header fields
// out of range, chunk lengths and CRCs that lie, pictures the data cannot
// hold. The reader must set the abort flag, keep what it read and never
// fault (the sanitizers watch for leaks and stray accesses).

#include <gtest/gtest.h>

#include <random>

#include "tests/codecs/png/png_test_support.h"

using namespace pngtest;

namespace {

Bytes GoodFile(bool Interlaced, int ColorType = PNG_COLOR_TYPE_RGB_ALPHA)
{
    PngSpec S;
    S.Width = 64;
    S.Height = 48;
    S.ColorType = ColorType;
    S.Depth = 8;
    S.Interlaced = Interlaced;
    const int Channels = ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    // Noise, so that the image data spread over many bytes.
    std::mt19937 Random(7);
    S.Rows = PackRows(64, 48, 8, Channels, [&](uint32_t, uint32_t, int) { return Random() & 0xFF; });
    S.Texts = {{"Title", "broken"}};
    return MakePng(S);
}

// A copy of P with the IHDR field at Offset (from the data's start) set to
// Value, CRC fixed.
Bytes WithIhdrField(Bytes P, size_t Offset, uint32_t Value, size_t Size)
{
    const auto C = Chunks(P);
    const Chunk& I = *FindChunk(C, "IHDR");
    if (Size == 4)
        PutBe32(&P[I.Offset + 8 + Offset], Value);
    else
        P[I.Offset + 8 + Offset] = uint8_t(Value);
    FixCrc(P, I);
    return P;
}

int64_t RowsWithData(TIEBitmap& B)
{
    int64_t Rows = 0;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        Rows += std::any_of(Row, Row + B.GetWidth() * 3, [](uint8_t V) { return V != 0; }) ? 1 : 0;
    }
    return Rows;
}

}  // namespace

// Cut anywhere: the flag is set; inside the image data the rows read so far
// stay and the rest is blank; before any row nothing is left.
TEST(PngMalformed, TruncatedFilesKeepTheRowsReadSoFar)
{
    for (bool Interlaced : {false, true}) {
        const Bytes Good = GoodFile(Interlaced);
        const auto C = Chunks(Good);
        const Chunk& Idat = *FindChunk(C, "IDAT");
        const size_t IdatData = Idat.Offset + 8;
        const size_t Cuts[] = {0,
                               4,
                               8,
                               20,
                               33,  // inside IHDR's CRC
                               Idat.Offset,
                               IdatData + 10,
                               IdatData + Idat.Length / 2,
                               IdatData + Idat.Length - 1,
                               Good.size() - 12,  // no IEND
                               Good.size() - 1};
        for (size_t Cut : Cuts) {
            SCOPED_TRACE(testing::Message() << (Interlaced ? "Adam7 " : "") << "cut at " << Cut << " of "
                                            << Good.size());
            const Decoded D = Decode(Bytes(Good.begin(), Good.begin() + long(Cut)));
            EXPECT_TRUE(D.Aborting);
            if (Cut <= IdatData + 10) {
                EXPECT_TRUE(D.Bitmap->IsEmpty());
            } else if (Cut < Good.size() - 12 && !Interlaced) {
                ASSERT_EQ(D.Bitmap->GetHeight(), 48);
                const int64_t Rows = RowsWithData(*D.Bitmap);
                EXPECT_GT(Rows, 0);
                EXPECT_LT(Rows, 48);
            } else {
                EXPECT_EQ(D.Bitmap->GetHeight(), 48);
            }
        }
    }
}

TEST(PngMalformed, BrokenHeadersAndChunksAreRefused)
{
    const Bytes Good = GoodFile(false);
    const auto C = Chunks(Good);
    const Chunk& Ihdr = *FindChunk(C, "IHDR");
    const Chunk& Idat = *FindChunk(C, "IDAT");
    const Chunk& Text = *FindChunk(C, "tEXt");

    struct Case {
        const char* Name;
        Bytes Data;
        bool Allocates;  // the picture gets a bitmap before the damage shows
    };
    std::vector<Case> Cases;
    Cases.push_back({"width 0", WithIhdrField(Good, 0, 0, 4), false});
    Cases.push_back({"height 0", WithIhdrField(Good, 4, 0, 4), false});
    Cases.push_back({"width 2^31", WithIhdrField(Good, 0, 0x80000000u, 4), false});
    Cases.push_back({"width past the limit", WithIhdrField(Good, 0, (1u << 24) + 1, 4), false});
    Cases.push_back({"huge picture, little data", WithIhdrField(WithIhdrField(Good, 0, 60000, 4), 4, 60000, 4), false});
    Cases.push_back({"depth 3", WithIhdrField(Good, 8, 3, 1), false});
    Cases.push_back({"colour type 5", WithIhdrField(Good, 9, 5, 1), false});
    Cases.push_back({"16-bit palette", WithIhdrField(WithIhdrField(Good, 9, 3, 1), 8, 16, 1), false});
    Cases.push_back({"palette without PLTE", WithIhdrField(Good, 9, 3, 1), false});
    Cases.push_back({"interlace method 2", WithIhdrField(Good, 12, 2, 1), false});
    {
        Bytes P = Good;
        P[Ihdr.Offset + 8] ^= 0x01;  // CRC no longer matches
        Cases.push_back({"IHDR CRC", P, false});
    }
    {
        Bytes P = Good;
        P[Idat.Offset + 8 + Idat.Length / 2] ^= 0x55;
        Cases.push_back({"IDAT CRC", P, true});
    }
    {
        Bytes P = Good;
        P[Idat.Offset + 8 + Idat.Length / 2] ^= 0x55;
        FixCrc(P, Idat);
        Cases.push_back({"IDAT data damaged, CRC fixed", P, true});
    }
    {
        Bytes P = Good;
        PutBe32(&P[Idat.Offset], 0x7FFFFFF0u);
        Cases.push_back({"IDAT length past the end", P, true});
    }
    {
        Bytes P = Good;
        PutBe32(&P[Idat.Offset], 0x90000000u);
        Cases.push_back({"IDAT length above 2^31", P, true});
    }
    {
        Bytes P = Good;
        PutBe32(&P[Text.Offset], 0x7FFFFFF0u);
        Cases.push_back({"text length past the end", P, false});
    }
    {
        Bytes P = Good;
        PutBe32(&P[Ihdr.Offset], 12);
        Cases.push_back({"IHDR length 12", P, false});
    }
    {
        // The image data's zlib stream ends after a few rows.
        PngSpec S;
        S.Width = 64;
        S.Height = 48;
        S.ColorType = PNG_COLOR_TYPE_RGB;
        S.Depth = 8;
        S.Rows = PackRows(64, 48, 8, 3, [](uint32_t X, uint32_t Y, int C) { return X + Y + uint32_t(C); });
        PngSpec Short = S;
        Short.Height = 3;
        Short.Rows.resize(3);
        Bytes P = MakePng(Short);
        P = WithIhdrField(P, 4, 48, 4);
        Cases.push_back({"too little image data", P, true});
    }
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.Name);
        const Decoded D = Decode(Each.Data);
        EXPECT_TRUE(D.Aborting);
        if (!Each.Allocates) {
            EXPECT_TRUE(D.Bitmap->IsEmpty());
        }
        const Decoded Native = Decode(Each.Data, true);
        EXPECT_TRUE(Native.Aborting);
    }
}

// A header that claims far more pixels than the data could inflate to is
// refused before anything is allocated, also by a parameters-only read
// that accepts it.
TEST(PngMalformed, APictureTheDataCannotHoldIsRefusedBeforeAllocating)
{
    const Bytes Claim = WithIhdrField(WithIhdrField(GoodFile(false), 0, 1u << 20, 4), 4, 1u << 20, 4);
    const Decoded D = Decode(Claim);
    EXPECT_TRUE(D.Aborting);
    EXPECT_TRUE(D.Bitmap->IsEmpty());
    const Decoded Facts = Decode(Claim, true, [](TIOParamsVals&) {});
    EXPECT_FALSE(Facts.Aborting);
    EXPECT_EQ(Facts.Params->Width, 1 << 20);
}

// Bytes flipped at random positions of several layouts: whatever happens,
// no fault.
TEST(PngMalformed, RandomDamageNeverFaults)
{
    std::mt19937 Random(2024);
    const Bytes Goods[] = {GoodFile(false), GoodFile(true), GoodFile(false, PNG_COLOR_TYPE_RGB)};
    for (const Bytes& Good : Goods)
        for (int Round = 0; Round < 150; ++Round) {
            Bytes P = Good;
            const int Flips = 1 + int(Random() % 4);
            for (int i = 0; i < Flips; ++i)
                P[8 + Random() % (P.size() - 8)] ^= uint8_t(1 + Random() % 255);
            const Decoded D = Decode(P, (Round & 1) != 0);
            if (!D.Aborting) {
                EXPECT_FALSE(D.Bitmap->IsEmpty());
            }
        }
}
