// Broken camera-raw files made from a good one: cut short at several
// points, sizes far beyond the data, and a sensor dump that only its size
// could identify. No crash, no hang, the abort flag, no picture out of thin
// air.

#include <gtest/gtest.h>

#include <new>

#include "codecs/raw/raw_internal.h"
#include "io/registry/format_registry.h"
#include "tests/codecs/raw/raw_test_support.h"
#include "tests/codecs/reader_program_failures.h"

namespace {

using namespace rawtest;

TEST(CameraRawMalformed, CutShortFilesAbort)
{
    const Bytes Good = MakeDng(TDngSpec{});
    // The mosaic is the first blob after the directory: where it starts.
    const size_t PixelsAt = Good.size() - size_t(96 * 64 * 2);
    const struct {
        const char* Name;
        size_t Keep;
        // The picture still comes, its missing part black (LibRaw refuses
        // outright a strip that lies well outside the file).
        bool Picture;
    } Cases[] = {
        {"empty", 0, false},
        {"header only", 8, false},
        {"inside the directory", 60, false},
        {"directory without pixels", PixelsAt, false},
        {"half the pixels", PixelsAt + 96 * 32 * 2, false},
        {"one byte short", Good.size() - 1, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TRawResult Ours;
        Decode(Bytes(Good.begin(), Good.begin() + Case.Keep), Ours);
        EXPECT_TRUE(Ours.Aborted);
        EXPECT_EQ(!Ours.Bitmap.IsEmpty(), Case.Picture);
    }
}

// Memory run out while a good file is read (also inside LibRaw, whose
// progress report raises it) is the program's failure, raised on; only bad
// data is the abort flag.
TEST(CameraRawMalformed, TheProgramsOwnFailuresAreNotTheFiles)
{
    readerfailures::ExpectTheProgramsOwnFailuresPass(
        MakeDng(TDngSpec{}), [](TStream* S, TIEBitmap* B, TIOParamsVals& P, TIEProgressRecord& R) {
            RawDecodeStream(S, B, P, R, false);
        });
}

// LibRaw reads through the reader's stream: a failure of the program's own
// that the stream raises there is not the file's either.
TEST(CameraRawMalformed, TheProgramsOwnFailuresRaisedByTheStreamUnderLibRawAreNotTheFiles)
{
    readerfailures::ExpectTheProgramsOwnFailuresFromTheStreamPass(
        MakeDng(TDngSpec{}), [](TStream* S, TIEBitmap* B, TIOParamsVals& P, TIEProgressRecord& R) {
            RawDecodeStream(S, B, P, R, false);
        });
}

// LibRaw's own word that its memory ran out, at each of its steps, is the
// program's failure: the format tests do not answer "not camera raw", the
// header read and the decode raise it; none sets the abort flag as for a
// damaged file.
TEST(CameraRawMalformed, LibRawsOwnWordThatMemoryRanOutIsTheProgramsFailure)
{
    const Bytes Good = MakeDng(TDngSpec{});
    const auto Test = [&](bool (*Is)(TStream*)) {
        TMemoryStream Stream;
        Stream.Write(Good.data(), int64_t(Good.size()));
        Stream.SetPosition(0);
        return Is(&Stream);
    };
    const struct {
        const char* Name;
        ieraw::TLibRawStep Step;
        bool HeaderFails;
    } Steps[] = {
        {"opening", ieraw::TLibRawStep::Open, true},
        {"unpacking", ieraw::TLibRawStep::Unpack, false},
        {"developing", ieraw::TLibRawStep::Process, false},
    };
    for (const auto& S : Steps) {
        SCOPED_TRACE(S.Name);
        const ieraw::TLibRawShortOfMemory Short(S.Step);
        if (S.HeaderFails) {
            EXPECT_THROW(Test(RawIsFormat), std::bad_alloc);
            EXPECT_THROW(Test(RawIdentifies), std::bad_alloc);
            TRawResult Header;
            EXPECT_THROW(Decode(Good, Header, true), std::bad_alloc);
            EXPECT_FALSE(Header.Aborted);
        } else {
            EXPECT_TRUE(Test(RawIsFormat));
            TRawResult Header;
            Decode(Good, Header, true);
            EXPECT_FALSE(Header.Aborted);
            EXPECT_EQ(Header.Params.Width, 94);
        }
        TRawResult Whole;
        EXPECT_THROW(Decode(Good, Whole), std::bad_alloc);
    }
    // Without the shortage the same file is read whole.
    EXPECT_TRUE(Test(RawIsFormat));
    TRawResult Whole;
    Decode(Good, Whole);
    EXPECT_FALSE(Whole.Aborted);
    EXPECT_FALSE(Whole.Bitmap.IsEmpty());
}

TEST(CameraRawMalformed, SizesBeyondTheDataAreRefusedBeforeDecoding)
{
    const struct {
        const char* Name;
        int32_t Width, Height;
    } Cases[] = {
        {"wide", 60000, 64},
        {"huge", 50000, 50000},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The directory claims the size; the file holds the usual small mosaic.
        TDngSpec Spec;
        Bytes File = MakeDng(Spec);
        // ImageWidth and ImageLength are the second and third entries of
        // IFD0 (sorted), their values at +8 of each.
        TTiffBuilder::Put32(File, 8 + 2 + 12 * 1 + 8, uint32_t(Case.Width));
        TTiffBuilder::Put32(File, 8 + 2 + 12 * 2 + 8, uint32_t(Case.Height));
        TRawResult Ours;
        Decode(File, Ours);
        EXPECT_TRUE(Ours.Aborted);
        EXPECT_TRUE(Ours.Bitmap.IsEmpty());
    }
}

TEST(CameraRawDetection, ContainersAreRecognisedSensorDumpsOnlyByExtension)
{
    TMemoryStream Dng;
    const Bytes Good = MakeDng(TDngSpec{});
    Dng.Write(Good.data(), int64_t(Good.size()));
    Dng.SetPosition(0);
    EXPECT_TRUE(RawIsFormat(&Dng));
    EXPECT_EQ(Dng.GetPosition(), 0);
    EXPECT_EQ(DetectStreamFormat(&Dng), ioRAW);

    // A raw DNG later in a stream: the probe and the reader count from the
    // position.
    TMemoryStream Later;
    const Bytes Lead(100, 0x77);
    Later.Write(Lead.data(), int64_t(Lead.size()));
    Later.Write(Good.data(), int64_t(Good.size()));
    Later.SetPosition(100);
    EXPECT_TRUE(RawIsFormat(&Later));
    EXPECT_EQ(Later.GetPosition(), 100);
    TIEBitmap Bitmap;
    TIOParamsVals Params(nullptr);
    bool Abort = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Abort;
    RawDecodeStream(&Later, &Bitmap, Params, Progress, false);
    EXPECT_FALSE(Abort);
    EXPECT_EQ(Bitmap.GetWidth(), 94);

    // The size of a Nikon E900's sensor dump: LibRaw would take any such
    // file for one.
    const Bytes Dump(1581060, 0x11);
    TMemoryStream Stream;
    Stream.Write(Dump.data(), int64_t(Dump.size()));
    Stream.SetPosition(0);
    EXPECT_TRUE(RawIdentifies(&Stream));
    EXPECT_FALSE(RawIsFormat(&Stream));
    EXPECT_NE(DetectStreamFormat(&Stream), ioRAW);
    ScratchDir Dir;
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "dump.raw", Dump));
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "dump.bin", Dump));
    EXPECT_EQ(DetectFileFormat(Dir / "dump.raw", false), ioRAW);
    EXPECT_NE(DetectFileFormat(Dir / "dump.bin", false), ioRAW);
}

TEST(CameraRawDetection, KnownContainersByTheirLeadingBytes)
{
    using namespace std::string_literals;
    const struct {
        std::string Head;
        bool Known;
    } Cases[] = {
        {"II*\0\x08\0\0\0"s, true},       {"MM\0*\0\0\0\x08"s, true},   {"IIRO\x08\0\0\0"s, true},
        {"MMOR\0\0\0\x08"s, true},         {"IIU\0\x08\0\0\0"s, true},   {"FUJIFILMCCD-RAW "s, true},
        {"\0MRM\0\0\0\0"s, true},         {"II\x1a\0\0\0HEAPCCDR"s, true}, {"\0\0\0\x18" "ftypcrx "s, true},
        {"MM\0+\0\0\0\x08"s, false},      {"GIF89a\x01\0\x01\0"s, false}, {std::string(16, '\0'), false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Head);
        std::string Data = Case.Head;
        Data.resize(64, '\x55');
        TIEMemStream Stream(Data.data(), int64_t(Data.size()));
        EXPECT_EQ(ieraw::RawHasContainer(&Stream), Case.Known);
        EXPECT_EQ(Stream.GetPosition(), 0);
    }
}

}  // namespace
