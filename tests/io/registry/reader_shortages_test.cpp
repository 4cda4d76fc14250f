// What the machine refuses the program is never blamed on a valid file: for
// every reader, a memory failure at any read of its format test (through
// the registry's detection, which runs the other readers' tests on the
// same file too), of its header read and of its decode ends as the
// program's failure, never as "not a picture" or a damaged file. The
// failure is injected at one read of the stream the reader is given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "io/component/vevuzizio.h"
#include "io/registry/codec_hooks.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "tests/codecs/dicom/dicom_test_support.h"
#include "tests/codecs/raw/raw_test_support.h"
#include "tests/codecs/reader_program_failures.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace readershortages {

using Bytes = std::vector<uint8_t>;
using readerfailures::TRaisingStream;

struct TFixture {
    const char* Name;
    int32_t FileType;
    Bytes File;
};

// A small colour picture saved by the library's own writer for FileType.
Bytes Saved(int32_t FileType)
{
    TVevuzIzIO Writer(nullptr);
    Writer.IEBitmap->Assign(pdftest::ColourPicture(24, 16).get());
    if (FileType == ioPXM || FileType == ioWBMP) {
        Writer.Params->BitsPerSample = 8;
        Writer.Params->SamplesPerPixel = 1;
    }
    TMemoryStream Stream;
    Writer.SaveToStreamFormat(&Stream, FileType);
    EXPECT_FALSE(Writer.Aborting) << FileType;
    Bytes File(size_t(Stream.GetSize()));
    Stream.SetPosition(0);
    Stream.ReadBuffer(File.data(), int64_t(File.size()));
    return File;
}

Bytes Dicom()
{
    dicomtest::TPicture P;
    P.Width = 24;
    P.Height = 16;
    dicomtest::FillPattern(P);
    return dicomtest::PictureFile(P);
}

std::vector<TFixture> Fixtures()
{
    std::vector<TFixture> All;
    const struct {
        const char* Name;
        int32_t FileType;
    } Written[] = {
        {"TIFF", ioTIFF}, {"GIF", ioGIF},      {"JPEG", ioJPEG},     {"PCX", ioPCX},   {"DCX", ioDCX},
        {"BMP", ioBMP},   {"ICO", ioICO},      {"PNG", ioPNG},       {"Targa", ioTGA}, {"PNM", ioPXM},
        {"WBMP", ioWBMP}, {"JPEG 2000", ioJP2}, {"J2K", ioJ2K},      {"PSD", ioPSD},   {"HD Photo", ioHDP},
    };
    for (const auto& W : Written)
        All.push_back({W.Name, W.FileType, Saved(W.FileType)});
    All.push_back({"camera raw (DNG)", ioRAW, rawtest::MakeDng({})});
    All.push_back({"DICOM", ioDICOM, Dicom()});
    All.push_back({"EMF", ioEMF, metafile_fixture::TEmf().Brush(0x0000FF).Rectangle(2, 2, 20, 12).File(24, 16)});
    All.push_back({"WMF", ioWMF,
                   metafile_fixture::TWmf().Window(0, 0, 24, 16).Brush(0xFF0000).Ellipse(1, 1, 22, 14).File(96, 24, 16)});
    return All;
}

struct TRun {
    int64_t Reads = 0;
    std::exception_ptr Raised;  // what reached the caller, or the load kept as the program's
    int32_t FileType = ioUnknown;
    bool Aborting = false;
    int32_t Width = 0;
};

using TRoad = std::function<void(TStream*, TRun&)>;

// Road on File, the stream raising Raise at its CallToFail-th read (0:
// never).
TRun RunRoad(const Bytes& File, const TRoad& Road, int64_t CallToFail, const std::function<void()>& Raise)
{
    TRaisingStream Stream;
    Stream.Write(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    Stream.CallToFail = CallToFail;
    Stream.Raise = Raise;
    TRun Run;
    try {
        Road(&Stream, Run);
    } catch (...) {
        Run.Raised = std::current_exception();
    }
    Run.Reads = Stream.Reads;
    return Run;
}

// The reads a failure is injected at: every one of a short run, else the
// first, the last and evenly spaced ones between.
std::vector<int64_t> Calls(int64_t Reads)
{
    std::vector<int64_t> Out;
    const int64_t Step = std::max<int64_t>(1, Reads / 48);
    for (int64_t Call = 1; Call <= Reads; Call += Step)
        Out.push_back(Call);
    if (Out.empty() || Out.back() != Reads)
        Out.push_back(Reads);
    return Out;
}

const TRoad Detection = [](TStream* Stream, TRun& Run) { Run.FileType = DetectStreamFormat(Stream); };

TRoad HeaderRead(int32_t FileType)
{
    return [FileType](TStream* Stream, TRun& Run) {
        TVevuzIzIO IO(nullptr);
        try {
            IO.ParamsFromStreamFormat(Stream, FileType);
        } catch (...) {
            Run.FileType = IO.Params->FileType;
            throw;
        }
        Run.FileType = IO.Params->FileType;
        Run.Aborting = IO.Aborting;
        Run.Width = IO.Params->Width;
    };
}

TRoad Decode(int32_t FileType)
{
    return [FileType](TStream* Stream, TRun& Run) {
        TVevuzIzIO IO(nullptr);
        IO.ProgramFailure = nullptr;
        // A metafile is loaded from a stream by its content alone.
        if (FileType == ioEMF || FileType == ioWMF)
            IO.LoadFromStream(Stream);
        else
            IO.LoadFromStreamFormat(Stream, FileType);
        Run.Raised = IO.ProgramFailure;
        Run.Aborting = IO.Aborting;
        Run.FileType = IO.Params->FileType;
        Run.Width = IO.IEBitmap->GetWidth();
    };
}

// Memory runs out at each read of Road's run on File: the program's
// failure reaches the caller, whichever format's test met it.
void ExpectTheProgramsFailureAtEveryRead(const Bytes& File, const TRoad& Road, int64_t Reads)
{
    for (const int64_t Call : Calls(Reads)) {
        SCOPED_TRACE(testing::Message() << "memory runs out at read " << Call << " of " << Reads);
        const TRun Run = RunRoad(File, Road, Call, [] { throw std::bad_alloc(); });
        ASSERT_TRUE(Run.Raised) << "answered as the file's: type " << Run.FileType;
        EXPECT_TRUE(IsProgramFailure(Run.Raised));
    }
}

// The format's own content test (nullptr: the registry knows it by its
// leading bytes alone).
TIEStreamTest OwnTest(int32_t FileType)
{
    const TIECodecTests& T = CodecTests();
    switch (FileType) {
    case ioTIFF:
        return T.Tiff;
    case ioJPEG:
        return T.JpegSoiNear;
    case ioDCX:
        return T.Dcx;
    case ioICO:
        return T.Ico;
    case ioPNG:
        return T.Png;
    case ioTGA:
        return T.Targa;
    case ioPXM:
        return T.Pnm;
    case ioWBMP:
        return T.Wbmp;
    case ioJP2:
        return T.Jp2;
    case ioJ2K:
        return T.J2k;
    case ioPSD:
        return T.Psd;
    case ioHDP:
        return T.HdPhoto;
    case ioRAW:
        return T.CameraRaw;
    case ioDICOM:
        return T.Dicom;
    case ioEMF:
        return T.Emf;
    case ioWMF:
        return T.Wmf;
    default:
        return nullptr;
    }
}

}  // namespace readershortages

namespace rs = readershortages;

TEST(ReaderShortages, AFormatTestNeverAnswersNotThisFormatForWantOfMemory)
{
    for (const rs::TFixture& F : rs::Fixtures()) {
        SCOPED_TRACE(F.Name);
        // The format's own test on its own file: at every read.
        if (const TIEStreamTest Own = rs::OwnTest(F.FileType)) {
            const rs::TRoad Test = [Own, Type = F.FileType](TStream* Stream, rs::TRun& Run) {
                Run.FileType = Own(Stream) ? Type : ioUnknown;
            };
            const rs::TRun Plain = rs::RunRoad(F.File, Test, 0, {});
            ASSERT_EQ(Plain.FileType, F.FileType);
            ASSERT_GE(Plain.Reads, 1);
            rs::ExpectTheProgramsFailureAtEveryRead(F.File, Test, Plain.Reads);
        }
        // The registry's detection, which runs the other formats' tests on
        // it too: never no format, never another one.
        const rs::TRun Plain = rs::RunRoad(F.File, rs::Detection, 0, {});
        ASSERT_FALSE(Plain.Raised);
        ASSERT_GE(Plain.Reads, 1);
        EXPECT_EQ(Plain.FileType, F.FileType);
        rs::ExpectTheProgramsFailureAtEveryRead(F.File, rs::Detection, Plain.Reads);
        // The stream's own error is the data's: no format, nothing raised.
        const rs::TRun Broken = rs::RunRoad(F.File, rs::Detection, 1, [] { throw EReadError(); });
        EXPECT_FALSE(Broken.Raised);
    }
}

TEST(ReaderShortages, AHeaderReadNeverGivesNoPictureForWantOfMemory)
{
    for (const rs::TFixture& F : rs::Fixtures()) {
        SCOPED_TRACE(F.Name);
        const rs::TRoad Road = rs::HeaderRead(F.FileType);
        const rs::TRun Plain = rs::RunRoad(F.File, Road, 0, {});
        ASSERT_FALSE(Plain.Raised);
        ASSERT_FALSE(Plain.Aborting);
        ASSERT_EQ(Plain.FileType, F.FileType);
        EXPECT_GT(Plain.Width, 0);
        ASSERT_GE(Plain.Reads, 1);
        rs::ExpectTheProgramsFailureAtEveryRead(F.File, Road, Plain.Reads);
    }
}

TEST(ReaderShortages, ADecodeNeverCallsAFileDamagedForWantOfMemory)
{
    for (const rs::TFixture& F : rs::Fixtures()) {
        SCOPED_TRACE(F.Name);
        const rs::TRoad Road = rs::Decode(F.FileType);
        const rs::TRun Plain = rs::RunRoad(F.File, Road, 0, {});
        ASSERT_FALSE(Plain.Raised);
        ASSERT_FALSE(Plain.Aborting);
        EXPECT_GT(Plain.Width, 0);
        ASSERT_GE(Plain.Reads, 1);
        rs::ExpectTheProgramsFailureAtEveryRead(F.File, Road, Plain.Reads);
    }
}
