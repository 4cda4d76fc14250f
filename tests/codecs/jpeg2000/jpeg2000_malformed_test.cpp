// Broken JPEG 2000 data made from good files of our own writer: cut at
// many points, sizes beyond any bitmap, lying boxes and markers, refused
// settings. The reader and writer set the abort flag and never fault (the
// sanitizers watch); nothing huge is allocated.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "codecs/common/isolated_decode.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/full_stream.h"

using namespace j2ktest;

namespace {

Bytes GoodFile(int32_t Format, int32_t Width = 48, int32_t Height = 40)
{
    TIEBitmap B(Width, Height, ie24RGB);
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width * 3; ++X)
            B.GetScanline(Y)[X] = uint8_t((X * 37) ^ (Y * 11));
    TIOParamsVals Params(nullptr);
    TMemoryStream Stream;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    Jpeg2000EncodeStream(&Stream, &B, Params, Progress, Format);
    EXPECT_FALSE(Aborting);
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    return Bytes(P, P + Stream.GetSize());
}

// Offset of the code stream's SIZ marker segment (FF 51).
size_t SizAt(const Bytes& File)
{
    for (size_t I = 0; I + 1 < File.size(); ++I)
        if (File[I] == 0xFF && File[I + 1] == 0x51)
            return I;
    return 0;
}

void PutBe32(Bytes& B, size_t At, uint32_t V)
{
    B[At] = uint8_t(V >> 24);
    B[At + 1] = uint8_t(V >> 16);
    B[At + 2] = uint8_t(V >> 8);
    B[At + 3] = uint8_t(V);
}

}  // namespace

TEST(Jpeg2000Malformed, CutFilesSetTheFlag)
{
    for (int32_t Format : {Jpeg2000FormatJp2, Jpeg2000FormatJ2k}) {
        const Bytes Good = GoodFile(Format);
        DecodeResult Whole;
        Decode(Good, Whole);
        ASSERT_FALSE(Whole.Aborting);
        for (size_t Cut : {size_t(0), size_t(3), size_t(12), size_t(40), size_t(90), Good.size() / 3,
                           Good.size() / 2, Good.size() - 40, Good.size() - 3, Good.size() - 1}) {
            SCOPED_TRACE(testing::Message() << (Format == Jpeg2000FormatJp2 ? "JP2" : "J2K") << " cut at " << Cut
                                            << " of " << Good.size());
            DecodeResult R;
            Decode(Bytes(Good.begin(), Good.begin() + Cut), R);
            EXPECT_TRUE(R.Aborting);
            // What came out, if anything, is the picture's size.
            if (!R.Bitmap.IsEmpty()) {
                EXPECT_EQ(R.Bitmap.GetWidth(), 48);
                EXPECT_EQ(R.Bitmap.GetHeight(), 40);
            }
        }
    }
}

TEST(Jpeg2000Malformed, BrokenHeadersAreRefusedBeforeDecoding)
{
    const Bytes J2k = GoodFile(Jpeg2000FormatJ2k);
    const size_t Siz = SizAt(J2k);
    ASSERT_GT(Siz, 0u);
    // SIZ: marker, length, capabilities, then Xsiz, Ysiz, XOsiz, YOsiz,
    // XTsiz, YTsiz, XTOsiz, YTOsiz (32 bits each), Csiz (16 bits).
    auto WithSiz = [&](size_t Field, uint32_t Value) {
        Bytes B = J2k;
        PutBe32(B, Siz + 6 + Field * 4, Value);
        return B;
    };
    // Each is the file's damage, never refused for its size (the program's
    // reason): a size no data of the file could fill is its damage too.
    struct Case {
        const char* Name;
        Bytes Data;
    } Cases[] = {
        {"no signature", Bytes(J2k.begin() + 2, J2k.end())},
        {"huge width and height",
         [&] {
             Bytes B = WithSiz(0, 300000);
             PutBe32(B, Siz + 6 + 4, 300000);
             PutBe32(B, Siz + 6 + 16, 300000);
             PutBe32(B, Siz + 6 + 20, 300000);
             return B;
         }()},
        {"width beyond 32 bits of pixels",
         [&] {
             Bytes B = WithSiz(0, 0xFFFFFFF0u);
             PutBe32(B, Siz + 6 + 16, 0xFFFFFFF0u);
             return B;
         }()},
        {"origin past the end", WithSiz(2, 100000)},
        {"zero tile size", WithSiz(4, 0)},
        {"more tiles than the data could hold", [&] {
             Bytes B = WithSiz(4, 1);
             PutBe32(B, Siz + 6 + 20, 1);
             return B;
         }()},
        {"garbage after the markers", [&] {
             Bytes B(J2k.begin(), J2k.begin() + 4);
             for (int I = 0; I < 300; ++I)
                 B.push_back(uint8_t(I * 73));
             return B;
         }()},
    };
    // Whether the read was refused for the picture's size.
    const auto TooLargeRead = [](const Bytes& Data, DecodeResult& R, bool ParamsOnly) {
        try {
            Decode(Data, R, ParamsOnly);
        } catch (const EDecodeBeyondMemory&) {
            return true;
        }
        return false;
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        DecodeResult R;
        EXPECT_FALSE(TooLargeRead(C.Data, R, false));
        EXPECT_TRUE(R.Aborting);
        EXPECT_TRUE(R.Bitmap.IsEmpty());
        DecodeResult P;
        EXPECT_FALSE(TooLargeRead(C.Data, P, true));
        EXPECT_TRUE(P.Aborting);
    }
}

TEST(Jpeg2000Malformed, LyingBoxesOfAJp2AreRefused)
{
    const Bytes Jp2 = GoodFile(Jpeg2000FormatJp2);
    ASSERT_GT(Jp2.size(), 40u);
    // The box after the signature ("ftyp") claiming more than the file holds,
    // then claiming less than its own header.
    for (uint32_t Length : {0x7FFFFFF0u, 3u, 9u}) {
        SCOPED_TRACE(Length);
        Bytes B = Jp2;
        PutBe32(B, 12, Length);
        DecodeResult R;
        Decode(B, R);
        EXPECT_TRUE(R.Aborting);
    }
}

// The writer refuses settings that make no picture, and takes back what it
// wrote: the stream is as it was.
TEST(Jpeg2000Malformed, RefusedWritesLeaveTheStreamAsItWas)
{
    TIEBitmap B(20, 20, ie24RGB);
    struct Case {
        const char* Name;
        double Rate;
        uint8_t ColorSpace;
    } Cases[] = {{"rate 0", 0.0, 1}, {"negative rate", -2.0, 1}, {"rate not a number", std::nan(""), 1},
                 {"unknown colour space", 1.0, 7}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIOParamsVals Params(nullptr);
        Params.J2kRate = C.Rate;
        Params.J2kColorSpace = C.ColorSpace;
        TMemoryStream Stream;
        Stream.Write("keep", 4);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        Jpeg2000EncodeStream(&Stream, &B, Params, Progress, Jpeg2000FormatJp2);
        EXPECT_TRUE(Aborting);
        EXPECT_EQ(Stream.GetSize(), 4);
        EXPECT_EQ(Stream.GetPosition(), 4);
    }
    // An empty bitmap writes nothing either.
    TIEBitmap Empty;
    TIOParamsVals Params(nullptr);
    TMemoryStream Stream;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    Jpeg2000EncodeStream(&Stream, &Empty, Params, Progress, Jpeg2000FormatJ2k);
    EXPECT_TRUE(Aborting);
    EXPECT_EQ(Stream.GetSize(), 0);
}

// A 16-bit grey bitmap goes through an RGB copy; the caller's bitmap stays.
TEST(Jpeg2000Malformed, OtherPixelFormatsAreWrittenThroughACopy)
{
    TIEBitmap B(30, 20, ie16g);
    for (int32_t Y = 0; Y < 20; ++Y)
        for (int32_t X = 0; X < 30; ++X)
            reinterpret_cast<uint16_t*>(B.GetScanline(Y))[X] = uint16_t(X * 2000);
    TIOParamsVals Params(nullptr);
    TMemoryStream Stream;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    Jpeg2000EncodeStream(&Stream, &B, Params, Progress, Jpeg2000FormatJ2k);
    ASSERT_FALSE(Aborting);
    EXPECT_EQ(B.GetPixelFormat(), ie16g);
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    DecodeResult R;
    Decode(Bytes(P, P + Stream.GetSize()), R);
    ASSERT_FALSE(R.Aborting);
    EXPECT_EQ(R.Bitmap.GetScanline(5)[3 * 10], (10 * 2000) >> 8);
}

TEST(Jpeg2000Malformed, SignatureTestsLeaveThePositionAndNeedTheWholeMark)
{
    const Bytes Jp2 = GoodFile(Jpeg2000FormatJp2), J2k = GoodFile(Jpeg2000FormatJ2k);
    struct Case {
        Bytes Data;
        bool IsJp2, IsJ2k;
    } Cases[] = {{Jp2, true, false},
                 {J2k, false, true},
                 {Bytes(Jp2.begin(), Jp2.begin() + 11), false, false},
                 {Bytes(J2k.begin(), J2k.begin() + 3), false, false},
                 {{0xFF, 0x4F, 0xFF, 0x52}, false, false},
                 {{}, false, false}};
    for (const Case& C : Cases) {
        Bytes Buffer = {1, 2};
        Buffer.insert(Buffer.end(), C.Data.begin(), C.Data.end());
        TIEMemStream S(Buffer.data(), int64_t(Buffer.size()));
        S.SetPosition(2);
        EXPECT_EQ(Jp2IsFormat(&S), C.IsJp2);
        EXPECT_EQ(S.GetPosition(), 2);
        EXPECT_EQ(J2kIsFormat(&S), C.IsJ2k);
        EXPECT_EQ(S.GetPosition(), 2);
    }
}

TEST(Jpeg2000Malformed, AStreamThatStopsTakingFailsTheWrite)
{
    const Bytes Good = GoodFile(Jpeg2000FormatJp2);
    TIEBitmap B(48, 40, ie24RGB);
    for (int32_t Y = 0; Y < 40; ++Y)
        for (int32_t X = 0; X < 48 * 3; ++X)
            B.GetScanline(Y)[X] = uint8_t((X * 37) ^ (Y * 11));  // GoodFile's picture
    for (int64_t Room : {int64_t(0), int64_t(10), int64_t(Good.size() / 2), int64_t(Good.size()) - 1}) {
        SCOPED_TRACE(Room);
        TFullStream Stream(Room);
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        Jpeg2000EncodeStream(&Stream, &B, Params, Progress, Jpeg2000FormatJp2);
        EXPECT_TRUE(Aborting);
        EXPECT_EQ(Stream.GetSize(), 0);
    }
}
