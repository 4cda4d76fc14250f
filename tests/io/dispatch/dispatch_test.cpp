#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/io/registry/fake_format.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// A 24-bit BMP file, rows bottom first, pixel (x, y) = blue x*40, green
// y*50, red 200.
std::vector<uint8_t> MakeBmp24(int32_t Width, int32_t Height)
{
    const int32_t RowBytes = (Width * 3 + 3) / 4 * 4;
    const int32_t DataSize = RowBytes * Height;
    std::vector<uint8_t> File(54 + size_t(DataSize), 0);
    auto Put16 = [&](size_t At, uint32_t V) {
        File[At] = uint8_t(V);
        File[At + 1] = uint8_t(V >> 8);
    };
    auto Put32 = [&](size_t At, uint32_t V) {
        Put16(At, V & 0xFFFF);
        Put16(At + 2, V >> 16);
    };
    File[0] = 'B';
    File[1] = 'M';
    Put32(2, uint32_t(File.size()));
    Put32(10, 54);
    Put32(14, 40);
    Put32(18, uint32_t(Width));
    Put32(22, uint32_t(Height));
    Put16(26, 1);
    Put16(28, 24);
    Put32(34, uint32_t(DataSize));
    Put32(38, 2835);  // 72 dpi
    Put32(42, 2835);
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X) {
            uint8_t* P = &File[54 + size_t(Height - 1 - Y) * size_t(RowBytes) + size_t(X) * 3];
            P[0] = uint8_t(X * 40);
            P[1] = uint8_t(Y * 50);
            P[2] = 200;
        }
    return File;
}

void ExpectBmpPixels(TIEBitmap& Bitmap, int32_t Width, int32_t Height)
{
    ASSERT_EQ(Bitmap.GetWidth(), Width);
    ASSERT_EQ(Bitmap.GetHeight(), Height);
    ASSERT_EQ(Bitmap.GetPixelFormat(), ie24RGB);
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X) {
            const uint8_t* P = Bitmap.GetScanline(Y) + X * 3;
            EXPECT_EQ(P[0], uint8_t(X * 40));
            EXPECT_EQ(P[1], uint8_t(Y * 50));
            EXPECT_EQ(P[2], 200);
        }
}

using peer::ReadFileText;
using peer::WriteFileBytes;

std::vector<uint8_t> StreamBytes(TMemoryStream& Stream)
{
    const auto* Data = static_cast<const uint8_t*>(Stream.Memory());
    return std::vector<uint8_t>(Data, Data + Stream.GetSize());
}

// A component with a finish counter, over a registry in its start-up state
// plus the fake format.
class Dispatch : public testing::Test {
protected:
    void SetUp() override
    {
        VevuzIzIOStaticInit();
        RegisterFileFormat(fake_format::Info());
        IO.OnFinishWork = [this](TObject*) { ++Finished; };
    }
    void TearDown() override { VevuzIzIOStaticInit(); }

    // Aborting and the number of finish notifications since the last call.
    void ExpectOutcome(bool Aborting, int32_t Notifications)
    {
        EXPECT_EQ(IO.Aborting, Aborting);
        EXPECT_EQ(Finished, Notifications);
        Finished = 0;
    }

    ScratchDir Dir;
    TVevuzIzIO IO{nullptr};
    int32_t Finished = 0;
};

}  // namespace

TEST_F(Dispatch, LoadsABmpFileByItsExtension)
{
    WriteFileBytes(Dir / "pic.BMP", MakeBmp24(5, 3));
    IO.LoadFromFile(Dir / "pic.BMP");
    ExpectOutcome(false, 1);
    ExpectBmpPixels(*IO.IEBitmap, 5, 3);
    EXPECT_EQ(IO.Params->FileType, ioBMP);
    EXPECT_EQ(IO.Params->FileName, Dir / "pic.BMP");
    EXPECT_EQ(IO.Params->Width, 5);
}

TEST_F(Dispatch, LoadFromFileFailsOpenlyForWhatItCannotRead)
{
    const std::vector<uint8_t> Bmp = MakeBmp24(2, 2);
    for (const char* Name : {"doc.pdf", "page.ps", "x.unknownext", "noext", "clip.avi", "pic.png", "pic.tif"})
        WriteFileBytes(Dir / Name, Bmp);
    const std::string Cases[] = {
        "",                              // no name
        Dir / "doc.pdf",                 // PDF is written, never read
        Dir / "page.ps",                 //
        Dir / "x.unknownext",            // no format has this extension
        Dir / "noext",                   //
        Dir / "clip.avi",                // no video inside
        "http://user@example.com/a.bmp", // an address refused before any connection
        Dir / "pic.png",                 // listed formats whose codec is not built
        Dir / "pic.tif",                 //
    };
    for (const std::string& Name : Cases) {
        SCOPED_TRACE(Name);
        IO.Aborting = false;
        IO.LoadFromFile(Name);
        ExpectOutcome(true, 1);
    }
}

TEST_F(Dispatch, AComponentWithoutBitmapIgnoresLoads)
{
    WriteFileBytes(Dir / "pic.bmp", MakeBmp24(2, 2));
    IO.SetAttachedBitmap(nullptr);
    ASSERT_EQ(IO.IEBitmap, nullptr);
    IO.Aborting = false;
    IO.LoadFromFile(Dir / "pic.bmp");
    IO.LoadFromFile("");
    ExpectOutcome(false, 0);
}

TEST_F(Dispatch, RegisteredFormatsAreReadThroughTheirOwnProcedure)
{
    const std::vector<uint8_t> Fake = fake_format::Encode(3, 2, 10);
    WriteFileBytes(Dir / "pic.fake", Fake);
    IO.LoadFromFile(Dir / "pic.fake");
    ExpectOutcome(false, 1);
    EXPECT_EQ(IO.Params->FileType, fake_format::FileType);
    EXPECT_EQ(IO.Params->FileName, Dir / "pic.fake");
    ASSERT_EQ(IO.IEBitmap->GetWidth(), 3);
    ASSERT_EQ(IO.IEBitmap->GetHeight(), 2);
    EXPECT_EQ(IO.IEBitmap->GetScanline(1)[8], uint8_t(10 + 17));

    // Truncated data and a raising reader both end as Aborting with one
    // notification; the exception does not escape. Neither leaves the
    // previous picture (or its rows, in storage of the same size) behind as
    // if it were the file's: the truncated picture keeps what it read, the
    // rest blank.
    std::vector<uint8_t> Truncated = Fake;
    Truncated.resize(Truncated.size() - 1);
    WriteFileBytes(Dir / "short.fak", Truncated);
    IO.LoadFromFile(Dir / "short.fak");
    ExpectOutcome(true, 1);
    ASSERT_EQ(IO.IEBitmap->GetHeight(), 2);
    EXPECT_EQ(IO.IEBitmap->GetScanline(1)[7], Fake[6 + 9 + 7]);
    EXPECT_EQ(IO.IEBitmap->GetScanline(1)[8], 0);
    IO.LoadFromFile(Dir / "pic.fake");
    ExpectOutcome(false, 1);
    WriteFileBytes(Dir / "raising.fak", fake_format::Encode(fake_format::RaiseMarker, 1, 0));
    IO.LoadFromFile(Dir / "raising.fak");
    ExpectOutcome(true, 1);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    // Read in part into new storage, a picture keeps the rows it got.
    const std::vector<uint8_t> Wider = fake_format::Encode(4, 2, 50);
    WriteFileBytes(Dir / "wider.fak", std::vector<uint8_t>(Wider.begin(), Wider.begin() + 6 + 12 + 1));
    IO.LoadFromFile(Dir / "wider.fak");
    ExpectOutcome(true, 1);
    ASSERT_EQ(IO.IEBitmap->GetWidth(), 4);
    EXPECT_EQ(IO.IEBitmap->GetScanline(0)[11], uint8_t(50 + 11));

    // Content decides for LoadFromFileAuto, whatever the name says.
    WriteFileBytes(Dir / "pic.data", Fake);
    IO.LoadFromFileAuto(Dir / "pic.data");
    ExpectOutcome(false, 1);
    EXPECT_EQ(IO.Params->FileType, fake_format::FileType);
    // A registered format's extension wins over the content.
    WriteFileBytes(Dir / "real.fak", MakeBmp24(4, 1));
    IO.LoadFromFileAuto(Dir / "real.fak");
    ExpectOutcome(true, 1);
    EXPECT_EQ(IO.Params->FileType, fake_format::FileType);

    // A format without a read function fails, one that is unknown is ignored.
    TIEFileFormatInfo WriteOnly = fake_format::Info();
    WriteOnly.FileType = 1001;
    WriteOnly.Extensions = "WOF";
    WriteOnly.ReadFunction = nullptr;
    RegisterFileFormat(WriteOnly);
    WriteFileBytes(Dir / "x.wof", Fake);
    IO.LoadFromFile(Dir / "x.wof");
    ExpectOutcome(true, 1);
    IO.LoadFromFileFormat(Dir / "x.wof", 1001);
    ExpectOutcome(true, 1);
    // An unknown type cannot start: the flag says so, without a
    // notification.
    IO.Aborting = false;
    IO.LoadFromFileFormat(Dir / "x.wof", 4242);
    ExpectOutcome(true, 0);
}

TEST_F(Dispatch, LoadFromFileFormatUsesTheGivenTypeNotTheExtension)
{
    WriteFileBytes(Dir / "pic.jpg", MakeBmp24(3, 3));
    IO.LoadFromFileFormat(Dir / "pic.jpg", ioBMP);
    ExpectOutcome(false, 1);
    ExpectBmpPixels(*IO.IEBitmap, 3, 3);
    // A built-in id without a file member falls back to the extension.
    IO.LoadFromFileFormat(Dir / "pic.jpg", ioPDF);
    ExpectOutcome(true, 1);  // the JPEG reader meets BMP data
}

TEST_F(Dispatch, LoadsStreamsAndMemoryByContent)
{
    std::vector<uint8_t> Content = {'j', 'u', 'n', 'k'};
    const std::vector<uint8_t> Bmp = MakeBmp24(4, 2);
    Content.insert(Content.end(), Bmp.begin(), Bmp.end());
    TIEMemStream Stream(Content.data(), int64_t(Content.size()));
    Stream.SetPosition(4);
    IO.LoadFromStream(&Stream);
    ExpectOutcome(false, 1);
    ExpectBmpPixels(*IO.IEBitmap, 4, 2);
    EXPECT_EQ(IO.Params->FileType, ioBMP);
    EXPECT_EQ(IO.Params->FileName, "");

    const std::vector<uint8_t> Fake = fake_format::Encode(2, 2, 0);
    IO.LoadFromBuffer(Fake.data(), int64_t(Fake.size()), 0);
    ExpectOutcome(false, 1);
    EXPECT_EQ(IO.Params->FileType, fake_format::FileType);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 2);

    IO.LoadFromBuffer(Bmp.data(), int64_t(Bmp.size()), ioBMP);
    ExpectOutcome(false, 1);
    ExpectBmpPixels(*IO.IEBitmap, 4, 2);

    // Content nobody recognises: the load fails without a notification,
    // and the picture before is gone.
    const std::vector<uint8_t> Text(40, 'x');
    IO.LoadFromBuffer(Text.data(), int64_t(Text.size()), 0);
    ExpectOutcome(true, 0);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    // No buffer: Aborting without a notification.
    IO.LoadFromBuffer(nullptr, 10, 0);
    ExpectOutcome(true, 0);
    IO.Aborting = false;
    IO.LoadFromBuffer(Bmp.data(), 0, 0);
    ExpectOutcome(true, 0);
}

TEST_F(Dispatch, LoadFromStreamFormatKeepsToTheFormatsThatLoadFromStreams)
{
    const std::vector<uint8_t> Bmp = MakeBmp24(2, 2);
    TIEMemStream Stream(Bmp.data(), int64_t(Bmp.size()));
    const struct {
        int32_t FileType;
        bool Aborting;
        int32_t Notifications;
    } Cases[] = {
        {ioBMP, false, 1},
        {0, false, 1},        // by content
        {ioWBMP, true, 1},    // a stream member whose codec is not built
        {ioWMF, true, 0},     // metafiles do not load from a typed stream
        {ioPDF, true, 0},
        {4242, true, 0},      // unknown id
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.FileType);
        IO.Aborting = false;
        Stream.SetPosition(0);
        IO.LoadFromStreamFormat(&Stream, Case.FileType);
        ExpectOutcome(Case.Aborting, Case.Notifications);
    }
}

TEST_F(Dispatch, AnAsynchronousComponentLoadsFilesOnItsThreadsAndBuffersInPlace)
{
    TIEBitmap Target;
    std::atomic<int32_t> Notifications{0};
    TVevuzIzIO Async(nullptr);
    Async.SetAttachedBitmap(&Target);
    Async.AsyncMode = true;
    Async.OnFinishWork = [&](TObject*) { ++Notifications; };

    WriteFileBytes(Dir / "pic.fak", fake_format::Encode(3, 3, 0));
    Async.LoadFromFile(Dir / "pic.fak");
    Async.WaitIOThreads(false);
    EXPECT_FALSE(Async.Aborting);
    EXPECT_EQ(Notifications, 1);
    EXPECT_EQ(Target.GetWidth(), 3);

    // The memory stream over the buffer lives only during the call: the
    // load is done when the call returns.
    const std::vector<uint8_t> Bmp = MakeBmp24(4, 2);
    {
        std::vector<uint8_t> Buffer = Bmp;
        Async.LoadFromBuffer(Buffer.data(), int64_t(Buffer.size()), 0);
    }
    EXPECT_EQ(Notifications, 2);
    EXPECT_FALSE(Async.Aborting);
    ExpectBmpPixels(Target, 4, 2);
    Async.WaitIOThreads(false);
}

TEST_F(Dispatch, ALoadResetsOnlyThePerImageParameters)
{
    WriteFileBytes(Dir / "pic.bmp", MakeBmp24(3, 2));
    WriteFileBytes(Dir / "pic.fak", fake_format::Encode(2, 2, 0));
    for (const std::string& Name : {Dir / "pic.bmp", Dir / "pic.fak"}) {
        SCOPED_TRACE(Name);
        IO.Params->PdfPaperWidth = 612;
        IO.Params->PdfPaperHeight = 1008;
        IO.Params->PdfCompression = 1;
        IO.Params->PdfTitle = "Sheaf";
        IO.Params->PdfAuthor = "Ann";
        IO.Params->PdfSubject = "Scans";
        IO.Params->XmpInfo = "<x:xmpmeta/>";
        IO.LoadFromFile(Name);
        ExpectOutcome(false, 1);
        EXPECT_EQ(IO.Params->PdfPaperWidth, 612);
        EXPECT_EQ(IO.Params->PdfPaperHeight, 1008);
        EXPECT_EQ(IO.Params->PdfCompression, 1);
        EXPECT_EQ(IO.Params->PdfTitle, "Sheaf");
        EXPECT_EQ(IO.Params->PdfAuthor, "Ann");
        EXPECT_EQ(IO.Params->PdfSubject, "Scans");
        EXPECT_EQ(IO.Params->XmpInfo, "");
    }
}

TEST_F(Dispatch, SavesByExtensionAndType)
{
    IO.IEBitmap->Allocate(4, 2, ie24RGB);
    for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 4; ++X) {
            uint8_t* P = IO.IEBitmap->GetScanline(Y) + X * 3;
            P[0] = uint8_t(X * 40);
            P[1] = uint8_t(Y * 50);
            P[2] = 200;
        }

    IO.SaveToFile(Dir / "out.bmp");
    ExpectOutcome(false, 1);
    EXPECT_EQ(IO.Params->FileType, ioBMP);
    TVevuzIzIO Reader(nullptr);
    Reader.LoadFromFile(Dir / "out.bmp");
    EXPECT_FALSE(Reader.Aborting);
    ExpectBmpPixels(*Reader.IEBitmap, 4, 2);

    // XIF is a TIFF extension that only the format table knows: its entry
    // leads to the TIFF saver, and the picture comes back whole.
    IO.SaveToFile(Dir / "out.xif");
    ExpectOutcome(false, 1);
    EXPECT_EQ(IO.Params->FileType, ioTIFF);
    EXPECT_EQ(ReadFileText(Dir / "out.xif").substr(0, 4), std::string("II*\0", 4));
    TVevuzIzIO TiffReader(nullptr);
    TiffReader.LoadFromFile(Dir / "out.xif");
    EXPECT_FALSE(TiffReader.Aborting);
    EXPECT_EQ(TiffReader.Params->FileType, ioTIFF);
    ExpectBmpPixels(*TiffReader.IEBitmap, 4, 2);

    // A registered format gets the bitmap as RGB.
    IO.IEBitmap->SetPixelFormat(ie8g);
    IO.SaveToFile(Dir / "out.fak");
    ExpectOutcome(false, 1);
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie24RGB);
    EXPECT_EQ(IO.Params->FileType, fake_format::FileType);
    EXPECT_EQ(IO.Params->FileName, Dir / "out.fak");
    const std::string Written = ReadFileText(Dir / "out.fak");
    ASSERT_EQ(Written.size(), 6u + 4 * 2 * 3);
    EXPECT_EQ(Written.substr(0, 6), std::string("QFAK\x04\x02", 6));

    TMemoryStream Stream;
    IO.SaveToStreamFormat(&Stream, fake_format::FileType);
    ExpectOutcome(false, 1);
    EXPECT_EQ(StreamBytes(Stream), std::vector<uint8_t>(Written.begin(), Written.end()));
    TMemoryStream BmpStream;
    IO.SaveToStreamFormat(&BmpStream, ioBMP);
    ExpectOutcome(false, 1);
    EXPECT_EQ(StreamBytes(BmpStream).at(0), 'B');

    // What cannot be written: Aborting, and a notification only where a
    // saver was reached.
    const struct {
        std::string Name;
        bool Notified;
    } Failures[] = {
        {Dir / "out.xyz", false},   // no format
        {Dir / "out.cur", false},   // cursors are never written
    };
    for (const auto& Failure : Failures) {
        SCOPED_TRACE(Failure.Name);
        IO.Aborting = false;
        IO.SaveToFile(Failure.Name);
        ExpectOutcome(true, Failure.Notified ? 1 : 0);
        EXPECT_FALSE(std::filesystem::exists(Failure.Name));
    }
    // A saver that is reached but refuses the picture (PSD has no mode for
    // floating-point samples): notified, and no file.
    {
        TIEBitmap Kept;
        Kept.Assign(IO.IEBitmap);
        IO.IEBitmap->Allocate(3, 3, ie32f);
        IO.Aborting = false;
        IO.SaveToFile(Dir / "out.psd");
        ExpectOutcome(true, 1);
        EXPECT_FALSE(std::filesystem::exists(Dir / "out.psd"));
        IO.IEBitmap->Assign(&Kept);
    }
    // Targa by the savers' own extension (.tga) and by the registry's (.pix).
    for (const char* Name : {"out.tga", "out.pix"}) {
        SCOPED_TRACE(Name);
        IO.Aborting = true;
        IO.SaveToFile(Dir / Name);
        EXPECT_FALSE(IO.Aborting);
        EXPECT_TRUE(std::filesystem::exists(Dir / Name));
        Finished = 0;
    }
    IO.Aborting = false;
    IO.SaveToStreamFormat(&Stream, 4242);
    ExpectOutcome(true, 0);
    IO.Aborting = false;
    IO.SaveToFile("");
    ExpectOutcome(false, 0);
}

TEST_F(Dispatch, JpegPicturesTravelByExtensionAndByContent)
{
    IO.IEBitmap->Allocate(16, 8, ie24RGB);
    for (int32_t Y = 0; Y < 8; ++Y)
        std::fill_n(IO.IEBitmap->GetScanline(Y), 16 * 3, uint8_t(Y * 30));
    IO.SaveToFile(Dir / "pic.jpeg");
    ExpectOutcome(false, 1);
    EXPECT_EQ(IO.Params->FileType, ioJPEG);

    TMemoryStream Stream;
    Stream.LoadFromFile(Dir / "pic.jpeg");
    TVevuzIzIO Reader(nullptr);
    Reader.LoadFromStream(&Stream);
    EXPECT_FALSE(Reader.Aborting);
    EXPECT_EQ(Reader.Params->FileType, ioJPEG);
    EXPECT_EQ(Reader.IEBitmap->GetWidth(), 16);
    EXPECT_EQ(Reader.IEBitmap->GetHeight(), 8);
    EXPECT_NEAR(Reader.IEBitmap->GetScanline(7)[0], 7 * 30, 8);

    Reader.ParamsFromFile(Dir / "pic.jpeg");
    EXPECT_EQ(Reader.Params->FileType, ioJPEG);
    EXPECT_EQ(Reader.Params->Width, 16);
}

TEST_F(Dispatch, AFailedSaveLeavesThePreviousFileAndNothingBesideIt)
{
    TIEFileFormatInfo Failing = fake_format::Info();
    Failing.FileType = 1002;
    Failing.Extensions = "BAD";
    Failing.WriteFunction = [](TStream* Stream, TIEBitmap*, TIOParamsVals&, TIEProgressRecord&) {
        Stream->WriteBuffer("partial", 7);
        throw std::runtime_error("disk trouble");
    };
    RegisterFileFormat(Failing);
    IO.IEBitmap->Allocate(2, 2, ie24RGB);
    WriteFileBytes(Dir / "keep.bad", std::string("old"));

    EXPECT_THROW(IO.SaveToFile(Dir / "keep.bad"), std::runtime_error);
    ExpectOutcome(true, 1);
    EXPECT_EQ(ReadFileText(Dir / "keep.bad"), "old");
    int32_t Files = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir.Path()))
        ++Files;
    EXPECT_EQ(Files, 1);
}

TEST_F(Dispatch, ReadsParametersOnlyAndChecksContentAgainstTheExtension)
{
    WriteFileBytes(Dir / "pic.bmp", MakeBmp24(7, 5));
    WriteFileBytes(Dir / "bmp.jpg", MakeBmp24(7, 5));
    WriteFileBytes(Dir / "pic.fak", fake_format::Encode(9, 4, 0));
    WriteFileBytes(Dir / "text.bmp", std::vector<uint8_t>(40, 'x'));
    IO.Params->PdfTitle = "kept";
    IO.Params->PdfCompression = 3;

    const struct {
        std::string Name;
        int32_t FileType;
        int32_t Width;
    } Cases[] = {
        {Dir / "pic.bmp", ioBMP, 7},
        {Dir / "pic.fak", fake_format::FileType, 9},
        {Dir / "bmp.jpg", ioUnknown, -1},   // content and extension disagree
        {Dir / "text.bmp", ioUnknown, -1},  // nothing recognised
        {Dir / "missing.bmp", ioUnknown, -1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        IO.Params->Width = -1;
        IO.ParamsFromFile(Case.Name);
        EXPECT_EQ(Finished, 1);
        Finished = 0;
        EXPECT_EQ(IO.Params->FileType, Case.FileType);
        EXPECT_EQ(IO.Params->Width, Case.Width);
        EXPECT_EQ(IO.Params->FileName, Case.Name);
        EXPECT_EQ(IO.Params->PdfTitle, "kept");
        EXPECT_EQ(IO.Params->PdfCompression, 3);
    }
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 0);  // no pixels were read

    // A listed format whose codec is not built cannot tell its parameters.
    IO.ParamsFromFileFormat(Dir / "pic.bmp", ioPNG);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, ioUnknown);
}

TEST_F(Dispatch, ReadsParametersFromStreamsAndMemory)
{
    const std::vector<uint8_t> Bmp = MakeBmp24(6, 3);
    TIEMemStream Stream(Bmp.data(), int64_t(Bmp.size()));
    IO.ParamsFromStream(&Stream);
    EXPECT_EQ(IO.Params->FileType, ioBMP);
    EXPECT_EQ(IO.Params->Height, 3);

    const std::vector<uint8_t> Fake = fake_format::Encode(5, 8, 0);
    IO.ParamsFromBuffer(Fake.data(), int64_t(Fake.size()), 0);
    EXPECT_EQ(IO.Params->FileType, fake_format::FileType);
    EXPECT_EQ(IO.Params->Height, 8);
    IO.ParamsFromBuffer(Fake.data(), int64_t(Fake.size()), ioBMP);  // the BMP reader refuses it
    EXPECT_EQ(IO.Params->FileType, ioUnknown);
    ExpectOutcome(true, 3);

    IO.Aborting = false;
    IO.ParamsFromBuffer(nullptr, 5, 0);
    ExpectOutcome(true, 0);
}

TEST_F(Dispatch, WritesThePictureAsText)
{
    ASSERT_EQ(Dir.Path().find('.'), std::string::npos);
    // 24 bytes of the fake format: "QFAK", 2, 3, then 0 .. 17.
    IO.IEBitmap->Allocate(2, 3, ie24RGB);
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 6; ++X)
            IO.IEBitmap->GetScanline(Y)[X] = uint8_t(Y * 6 + X);

    IO.SaveToText(Dir / "my.pic.inc", fake_format::FileType, 0);
    const std::string Name = Dir / "my_pic.inc";
    EXPECT_EQ(ReadFileText(Dir / "my.pic.inc"),
              "const\n"
              "  " + Name + "_Size = 24;\n"
              "  " + Name + " : array [0.." + Name + "_Size-1] of byte = (\n"
              "    $51,$46,$41,$4B,$02,$03,$00,$01,$02,$03,$04,$05,$06,$07,$08,$09,$0A,$0B,\n"
              "    $0C,$0D,$0E,$0F,$10,$11);\n");

    IO.SaveToText(Dir / "hex.txt", fake_format::FileType, 1);
    EXPECT_EQ(ReadFileText(Dir / "hex.txt"),
              "\\\\ Size=24\n"
              "0x51,0x46,0x41,0x4B,0x02,0x03,0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,\n"
              "0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,0x10,0x11\n");

    IO.IEBitmap->Allocate(1, 1, ie24RGB);
    IO.IEBitmap->GetScanline(0)[0] = 7;
    IO.IEBitmap->GetScanline(0)[1] = 8;
    IO.IEBitmap->GetScanline(0)[2] = 9;
    IO.SaveToText(Dir / "b64.txt", fake_format::FileType, 2);
    EXPECT_EQ(ReadFileText(Dir / "b64.txt"), "UUZBSwEBBwgJ\n");

    // Black, mid grey and white pixels, dark to light; white takes the
    // lightest character.
    IO.IEBitmap->Allocate(3, 1, ie24RGB);
    uint8_t* Row = IO.IEBitmap->GetScanline(0);
    const uint8_t Pixels[9] = {0, 0, 0, 128, 128, 128, 255, 255, 255};
    std::copy(Pixels, Pixels + 9, Row);
    IO.SaveToText(Dir / "art.txt", 0, 3);
    EXPECT_EQ(ReadFileText(Dir / "art.txt"), "W+ \n");
    IO.IEBitmap->SetPixelFormat(ie8g);
    IO.SaveToText(Dir / "art8.txt", 0, 3);
    EXPECT_EQ(ReadFileText(Dir / "art8.txt"), "");
    IO.SaveToText(Dir / "other.txt", 0, 9);
    EXPECT_TRUE(std::filesystem::exists(Dir / "other.txt"));
    EXPECT_EQ(ReadFileText(Dir / "other.txt"), "");

    // A save that fails writes no text and leaves the previous file.
    IO.SaveToText(Dir / "art.txt", 4242, 1);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(ReadFileText(Dir / "art.txt"), "W+ \n");
}
