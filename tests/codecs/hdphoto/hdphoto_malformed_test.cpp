// Broken HD Photo files made from a good one of our writer: cut at many
// points, container entries that point outside the file, sizes beyond any
// bitmap, a frame index past the frames. No fault, the abort flag, nothing
// huge allocated.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/full_stream.h"

using namespace hdptest;

namespace {

Bytes GoodFile()
{
    TIEBitmap B(50, 34, ie24RGB);
    for (int32_t Y = 0; Y < 34; ++Y)
        for (int32_t X = 0; X < 150; ++X)
            B.GetScanline(Y)[X] = uint8_t((X * 29) ^ (Y * 7));
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    Bytes File = Encode(B, Params, Aborting);
    EXPECT_FALSE(Aborting);
    return File;
}

uint32_t Le32(const Bytes& B, size_t At)
{
    return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24;
}

void PutLe32(Bytes& B, size_t At, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B[At + I] = uint8_t(V >> (8 * I));
}

// Offset of the value field of Tag's entry in the first directory.
size_t ValueField(const Bytes& File, uint16_t Tag)
{
    const size_t Directory = Le32(File, 4);
    const size_t Count = File[Directory] | File[Directory + 1] << 8;
    for (size_t I = 0; I < Count; ++I) {
        const size_t E = Directory + 2 + I * 12;
        if ((File[E] | File[E + 1] << 8) == Tag)
            return E + 8;
    }
    return 0;
}

}  // namespace

TEST(HdPhotoMalformed, GoodFileReads)
{
    DecodeResult R;
    Decode(GoodFile(), R);
    EXPECT_FALSE(R.Aborting);
    EXPECT_EQ(R.Bitmap.GetWidth(), 50);
}

TEST(HdPhotoMalformed, CutFilesSetTheFlag)
{
    const Bytes Good = GoodFile();
    for (size_t Cut : {size_t(0), size_t(4), size_t(8), size_t(30), size_t(100), Good.size() / 2,
                       Good.size() - 20, Good.size() - 1}) {
        SCOPED_TRACE(testing::Message() << "cut at " << Cut << " of " << Good.size());
        DecodeResult R;
        Decode(Bytes(Good.begin(), Good.begin() + Cut), R);
        EXPECT_TRUE(R.Aborting);
    }
}

TEST(HdPhotoMalformed, EntriesOutsideTheFileAndHugeSizesAreRefused)
{
    const Bytes Good = GoodFile();
    auto With = [&](uint16_t Tag, uint32_t Value) {
        Bytes B = Good;
        const size_t At = ValueField(B, Tag);
        EXPECT_GT(At, 0u) << Tag;
        if (At)
            PutLe32(B, At, Value);
        return B;
    };
    const struct {
        const char* Name;
        Bytes Data;
    } Cases[] = {
        {"image offset past the end", With(0xBCC0, uint32_t(Good.size()) + 10)},
        {"image byte count past the end", With(0xBCC1, 0x7FFFFFFF)},
        {"huge width", With(0xBC80, 0x7FFFFFFF)},
        {"huge width and height", [&] {
             Bytes B = With(0xBC80, 400000);
             PutLe32(B, ValueField(B, 0xBC81), 400000);
             return B;
         }()},
        {"directory past the end", [&] {
             Bytes B = Good;
             PutLe32(B, 4, uint32_t(Good.size()));
             return B;
         }()},
        {"not a container", Bytes(Good.begin() + 1, Good.end())},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        DecodeResult R;
        Decode(C.Data, R);
        EXPECT_TRUE(R.Aborting);
        EXPECT_TRUE(R.Bitmap.IsEmpty());
    }
}

// The code stream declares its own size, which the library decodes by
// whatever the container says: four bytes of it set to ff ff ff ff had the
// library allocate gigabytes. A size that is not the container's is
// refused before the library sees it.
TEST(HdPhotoMalformed, ACodeStreamSizeNotTheContainersIsRefused)
{
    const Bytes Good = GoodFile();
    const std::string Signature = "WMPHOTO";
    const auto Found = std::search(Good.begin(), Good.end(), Signature.begin(), Signature.end());
    ASSERT_NE(Found, Good.end());
    const size_t Size = size_t(Found - Good.begin()) + 12;
    const struct {
        const char* Name;
        uint8_t Bytes[4];
    } Cases[] = {
        {"ff ff ff ff", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"one pixel", {0, 0, 0, 0}},
        {"one column more", {0, 50, 0, 33}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Bytes B = Good;
        std::copy(C.Bytes, C.Bytes + 4, B.begin() + Size);
        DecodeResult R;
        Decode(B, R);
        EXPECT_TRUE(R.Aborting);
        EXPECT_TRUE(R.Bitmap.IsEmpty());
    }
    // The same bytes as the file has them read as before.
    DecodeResult R;
    Decode(Good, R);
    EXPECT_FALSE(R.Aborting);
    EXPECT_EQ(R.Bitmap.GetHeight(), 34);
}

TEST(HdPhotoMalformed, FrameIndexBeyondTheFramesIsRefused)
{
    const Bytes Good = GoodFile();
    for (int32_t Index : {1, -1, 1000}) {
        DecodeResult R;
        Decode(Good, R, false, Index);
        EXPECT_TRUE(R.Aborting) << Index;
        EXPECT_TRUE(R.Bitmap.IsEmpty());
    }
}

// The reader and writer know only HD Photo; other containers are absent.
TEST(HdPhotoMalformed, OtherContainersAreAbsent)
{
    const Bytes Good = GoodFile();
    TIEMemStream Stream(Good.data(), int64_t(Good.size()));
    TIEWICReader Reader;
    for (int32_t Type : {1, 2, 3, 5, 6, 8})
        EXPECT_FALSE(Reader.Open(&Stream, Type)) << Type;
    EXPECT_EQ(Reader.FrameCount(), 0);
    ASSERT_TRUE(Reader.Open(&Stream, 29));
    EXPECT_EQ(Reader.FrameCount(), 1);
    TMemoryStream Out;
    TIEWICWriter Writer;
    for (int32_t Type : {1, 3, 6, 8})
        EXPECT_FALSE(Writer.Open(&Out, Type)) << Type;
    EXPECT_EQ(Out.GetSize(), 0);
    EXPECT_TRUE(WicAvailable());
}

TEST(HdPhotoMalformed, FailedWritesLeaveTheStreamAsItWas)
{
    TIEBitmap Empty;
    TIOParamsVals Params(nullptr);
    TMemoryStream Stream;
    Stream.Write("keep", 4);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    HdPhotoEncodeStream(&Stream, &Empty, Params, Progress);
    EXPECT_TRUE(Aborting);
    EXPECT_EQ(Stream.GetSize(), 4);
}

TEST(HdPhotoMalformed, AStreamThatStopsTakingFailsTheWrite)
{
    const Bytes Good = GoodFile();
    TIEBitmap B(50, 34, ie24RGB);
    for (int32_t Y = 0; Y < 34; ++Y)
        for (int32_t X = 0; X < 150; ++X)
            B.GetScanline(Y)[X] = uint8_t((X * 29) ^ (Y * 7));  // GoodFile's picture
    for (int64_t Room : {int64_t(0), int64_t(10), int64_t(Good.size() / 2), int64_t(Good.size()) - 1}) {
        SCOPED_TRACE(Room);
        TFullStream Stream(Room);
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        HdPhotoEncodeStream(&Stream, &B, Params, Progress);
        EXPECT_TRUE(Aborting);
        EXPECT_EQ(Stream.GetSize(), 0);
    }
}

// A transformation (orientation) code past the eight there are would stop
// the library on an assertion: it is refused before the library sees it.
TEST(HdPhotoMalformed, UnknownTransformationsAreRefused)
{
    Bytes Good = GoodFile();
    // The library writes a transformation entry (0xBC02); it is made a LONG
    // of each value in turn.
    const size_t Field = ValueField(Good, 0xBC02);
    ASSERT_GT(Field, 0u);
    const size_t Second = Field - 8;
    for (uint32_t Value : {3u, 8u, 0x200000u}) {
        SCOPED_TRACE(Value);
        Bytes B = Good;
        B[Second + 2] = 4;
        B[Second + 3] = 0;
        PutLe32(B, Second + 4, 1);
        PutLe32(B, Second + 8, Value);
        DecodeResult R;
        Decode(B, R);
        EXPECT_EQ(R.Aborting, Value >= 8);
        EXPECT_EQ(R.Bitmap.IsEmpty(), Value >= 8);
    }
}
