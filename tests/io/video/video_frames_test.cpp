// Frames of video files: the platform's frame source held against ffprobe's
// counts and rates and ffmpeg's pictures, the component's AVI and media-file
// members, the load dispatch's video road, the capture object's absent
// services, and malformed AVI files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/dib/dib_conversion.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "io/video/ieds.h"
#include "platform/media/video_frame_source.h"
#include "tests/io/video/video_clips.h"
#include "tests/peer_tools.h"

using videotest::Clips;
using videotest::TClip;
using videotest::TClipFolder;

namespace {

#define REQUIRE_CLIPS()                  \
    REQUIRE_PEER_TOOL("ffmpeg", "ffprobe"); \
    ASSERT_TRUE(TClipFolder::Get().Ready()) << "ffmpeg could not make the test clips"

// Largest difference between a bitmap and ffmpeg's bgr24 frame; -1 when
// their sizes differ.
int MaxDifference(TIEBitmap& Bitmap, const peer::Bytes& Expected)
{
    const int32_t W = Bitmap.GetWidth(), H = Bitmap.GetHeight();
    if (Bitmap.GetPixelFormat() != ie24RGB || Expected.size() != size_t(W) * size_t(H) * 3)
        return -1;
    int Worst = 0;
    for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* Row = Bitmap.GetScanline(Y);
        for (int32_t I = 0; I < 3 * W; ++I)
            Worst = std::max(Worst, std::abs(int(Row[I]) - int(Expected[size_t(Y) * 3 * W + I])));
    }
    return Worst;
}

int Tolerance(const TClip& Clip)
{
    return Clip.Exact ? 0 : 2;
}

}  // namespace

TEST(VideoFrameSource, CountsAndRatesAreFfprobes)
{
    REQUIRE_CLIPS();
    for (const TClip& Clip : Clips()) {
        const std::string File = TClipFolder::Get() / Clip.Name;
        const videotest::TProbe Expected = videotest::Probe(File);
        TVideoFrameSource Source;
        ASSERT_TRUE(Source.Open(File)) << Clip.Name;
        EXPECT_EQ(Source.FrameCount(), Expected.Frames) << Clip.Name;
        EXPECT_EQ(Source.Rate() * Expected.RateDen, Source.Scale() * Expected.RateNum) << Clip.Name;
        EXPECT_GT(Source.Rate(), 0) << Clip.Name;
    }
}

TEST(VideoFrameSource, EveryFrameAsked_InAnyOrder_IsFfmpegsFrame)
{
    REQUIRE_CLIPS();
    for (const TClip& Clip : Clips()) {
        const std::string File = TClipFolder::Get() / Clip.Name;
        TVideoFrameSource Source;
        ASSERT_TRUE(Source.Open(File)) << Clip.Name;
        const int64_t Last = Clip.Frames - 1;
        // Forward, a jump to the end, back to a frame just after a key
        // frame, back to the start, then on from there.
        for (const int64_t N : {int64_t(0), int64_t(1), Last, Last / 2 + 1, int64_t(3), int64_t(4), Last - 1}) {
            std::vector<uint8_t> Dib;
            ASSERT_TRUE(Source.ReadFrame(N, true, Dib)) << Clip.Name << " frame " << N;
            TIEBitmap Picture;
            ASSERT_NE(VideoDIBToBitmap(Dib.data(), int64_t(Dib.size()), &Picture), 0);
            EXPECT_LE(MaxDifference(Picture, videotest::FfmpegFrame(File, N)), Tolerance(Clip))
                << Clip.Name << " frame " << N;
        }
    }
}

TEST(VideoFrameSource, PalettedFramesComeWithTheirColourTableUnlessRefused)
{
    REQUIRE_CLIPS();
    TVideoFrameSource Source;
    ASSERT_TRUE(Source.Open(TClipFolder::Get() / "pal8.avi"));
    EXPECT_EQ(Source.SourceBitCount(), 8);
    std::vector<uint8_t> Dib;
    ASSERT_TRUE(Source.ReadFrame(5, true, Dib));
    EXPECT_EQ(Dib[14], 8);
    ASSERT_TRUE(Source.ReadFrame(5, false, Dib));
    EXPECT_EQ(Dib[14], 24);
}

TEST(VideoFrameSource, RefusesWhatItCannotDeliver)
{
    REQUIRE_CLIPS();
    TVideoFrameSource Source;
    std::vector<uint8_t> Dib{1, 2, 3};
    EXPECT_FALSE(Source.ReadFrame(0, true, Dib));  // nothing open
    EXPECT_TRUE(Dib.empty());
    ASSERT_TRUE(Source.Open(TClipFolder::Get() / "bgr24.avi"));
    EXPECT_FALSE(Source.ReadFrame(-1, true, Dib));
    EXPECT_FALSE(Source.ReadFrame(12, true, Dib));
    EXPECT_TRUE(Source.ReadFrame(11, true, Dib));
    // An MPEG is not an AVI; a text file is no video; no name reaches the
    // network.
    EXPECT_FALSE(Source.Open(TClipFolder::Get() / "clip.mpg", TVideoFrameSource::TContainer::Avi));
    EXPECT_FALSE(Source.IsOpen());
    const std::string Text = TClipFolder::Get() / "notes.avi";
    ASSERT_TRUE(peer::WriteFileBytes(Text, std::string("just some words, nothing of a video\n")));
    EXPECT_FALSE(Source.Open(Text));
    EXPECT_FALSE(Source.Open("http://127.0.0.1:9/clip.avi"));
    EXPECT_FALSE(Source.Open(TClipFolder::Get() / "missing.avi"));
}

TEST(VideoFrameSource, OpensUtf8Names)
{
    REQUIRE_CLIPS();
    const std::string Name = TClipFolder::Get() / "vidéo 视频.avi";
    std::filesystem::copy_file(TClipFolder::Get() / "bgr24.avi", Name,
                               std::filesystem::copy_options::overwrite_existing);
    TVideoFrameSource Source;
    ASSERT_TRUE(Source.Open(Name));
    EXPECT_EQ(Source.FrameCount(), 12);
}

// ---- The component's AVI members

TEST(AviFrames, OpenTellsCountAndDelay_LoadGivesFrameAndDepth)
{
    REQUIRE_CLIPS();
    struct TCase {
        const char* Name;
        int32_t Count, Delay, Bits, Samples;
    };
    for (const TCase& Case : {TCase{"bgr24.avi", 12, 40, 8, 3}, TCase{"pal8.avi", 12, 40, 8, 1},
                              TCase{"rgb555.avi", 12, 40, 8, 3}, TCase{"ntsc.avi", 30, 33, 8, 3}}) {
        const std::string File = TClipFolder::Get() / Case.Name;
        TVevuzIzIO IO(nullptr);
        EXPECT_EQ(IO.OpenAviFile(File), Case.Count) << Case.Name;
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.Params->AviFrameCount, Case.Count);
        EXPECT_EQ(IO.Params->AviFrameDelay, Case.Delay) << Case.Name;
        IO.LoadAviFrame(Case.Count - 2);
        EXPECT_FALSE(IO.Aborting) << Case.Name;
        EXPECT_EQ(IO.Params->BitsPerSample, Case.Bits) << Case.Name;
        EXPECT_EQ(IO.Params->SamplesPerPixel, Case.Samples) << Case.Name;
        EXPECT_EQ(IO.Params->OriginalWidth, IO.IEBitmap->GetWidth());
        const int Tolerance = std::string(Case.Name) == "ntsc.avi" ? 2 : 0;
        EXPECT_LE(MaxDifference(*IO.IEBitmap, videotest::FfmpegFrame(File, Case.Count - 2)), Tolerance)
            << Case.Name;
        IO.CloseAviFile();
    }
}

TEST(AviFrames, IndexOutsideTheFramesOrNoFileIsRefusedAndLeavesThePicture)
{
    REQUIRE_CLIPS();
    TVevuzIzIO IO(nullptr);
    int Finished = 0;
    IO.OnFinishWork = [&](TObject*) { ++Finished; };
    IO.LoadAviFrame(0);  // nothing open
    EXPECT_TRUE(IO.Aborting);
    ASSERT_EQ(IO.OpenAviFile(TClipFolder::Get() / "bgr24.avi"), 12);
    IO.LoadAviFrame(3);
    EXPECT_FALSE(IO.Aborting);
    for (const int32_t Index : {12, -1}) {
        IO.LoadAviFrame(Index);
        EXPECT_TRUE(IO.Aborting) << Index;
        EXPECT_EQ(MaxDifference(*IO.IEBitmap, videotest::FfmpegFrame(TClipFolder::Get() / "bgr24.avi", 3)), 0);
    }
    EXPECT_EQ(Finished, 4);  // one notification per load
}

TEST(AviFrames, OpeningAnotherFileClosesTheFirst_AFailedOpenLeavesNothingOpen)
{
    REQUIRE_CLIPS();
    TVevuzIzIO IO(nullptr);
    ASSERT_EQ(IO.OpenAviFile(TClipFolder::Get() / "ntsc.avi"), 30);
    ASSERT_EQ(IO.OpenAviFile(TClipFolder::Get() / "bgr24.avi"), 12);
    IO.LoadAviFrame(20);  // a frame of the first file only
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(IO.OpenAviFile(TClipFolder::Get() / "clip.mpg"), 0);
    EXPECT_TRUE(IO.Aborting);
    IO.LoadAviFrame(0);
    EXPECT_TRUE(IO.Aborting);
}

TEST(AviFrames, AnAsynchronousLoadKeepsTheFileOpenUntilItEnds)
{
    REQUIRE_CLIPS();
    TIEBitmap Target;
    auto IO = TVevuzIzIO::CreateForBitmap(&Target);
    IO->AsyncMode = true;
    ASSERT_EQ(IO->OpenAviFile(TClipFolder::Get() / "mjpeg.avi"), 12);
    IO->LoadAviFrame(7);
    IO->CloseAviFile();  // while the thread may still read
    IO->WaitIOThreads(false);
    EXPECT_FALSE(IO->Aborting);
    EXPECT_LE(MaxDifference(Target, videotest::FfmpegFrame(TClipFolder::Get() / "mjpeg.avi", 7)), 2);
}

// ---- Media files and the capture object

TEST(MediaFiles, OpenCountsFrames_SeekDeliversTheFrameAndItsDelay)
{
    REQUIRE_CLIPS();
    for (const char* Name : {"clip.mpg", "clip.wmv", "ntsc.avi"}) {
        const std::string File = TClipFolder::Get() / Name;
        TVevuzIzIO IO(nullptr);
        const int32_t Count = IO.OpenMediaFile(File);
        EXPECT_EQ(Count, videotest::Probe(File).Frames) << Name;
        EXPECT_TRUE(IO.IsMediaFileOpen());
        EXPECT_EQ(IO.Params->MediaFileFrameCount, Count);
        EXPECT_GT(IO.Params->OriginalWidth, 0);
        for (const int32_t N : {Count - 1, 6, 0}) {
            IO.SeekMediaFrame(N);
            EXPECT_FALSE(IO.Aborting) << Name << " " << N;
            EXPECT_EQ(IO.Params->MediaFileFrameDelay, std::string(Name) == "ntsc.avi" ? 33 : 40);
            EXPECT_LE(MaxDifference(*IO.IEBitmap, videotest::FfmpegFrame(File, N)), 2) << Name << " " << N;
        }
        IO.SeekMediaFrame(Count);
        EXPECT_TRUE(IO.Aborting);
        IO.CloseMediaFile();
        EXPECT_FALSE(IO.IsMediaFileOpen());
    }
}

TEST(MediaFiles, AFileThatCannotBePlayedGivesZeroAndAborting)
{
    REQUIRE_CLIPS();
    const std::string Text = TClipFolder::Get() / "words.wmv";
    ASSERT_TRUE(peer::WriteFileBytes(Text, std::string(200, 'x')));
    TVevuzIzIO IO(nullptr);
    EXPECT_EQ(IO.OpenMediaFile(Text), 0);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(IO.OpenMediaFile(TClipFolder::Get() / "missing.mpg"), 0);
    EXPECT_TRUE(IO.Aborting);
}

TEST(DirectShowFront, MediaFileRoadInBothTimeFormats)
{
    REQUIRE_CLIPS();
    TIEDirectShow Graph;
    Graph.SourceFileName = TClipFolder::Get() / "clip.mpg";
    Graph.GrabFrames = true;
    Graph.Connect();
    ASSERT_TRUE(Graph.Connected());
    Graph.Pause();
    EXPECT_EQ(Graph.GetGraphState(), 1);
    EXPECT_EQ(Graph.GetTimeFormat(), tfMediaTime);
    EXPECT_EQ(Graph.GetDuration(), 20 * 400000);
    EXPECT_EQ(Graph.GetAvgFrameTime(), 400000);  // 25 frames per second
    Graph.SetPosition(7 * 400000 + 1000);
    Graph.SetTimeFormat(tfByte);  // refused
    EXPECT_EQ(Graph.GetTimeFormat(), tfMediaTime);
    Graph.SetTimeFormat(tfFrame);
    EXPECT_EQ(Graph.GetPosition(), 7);
    EXPECT_EQ(Graph.GetDuration(), 20);
    TIEBitmap Frame;
    ASSERT_TRUE(Graph.GetFrame(&Frame, true));
    EXPECT_LE(MaxDifference(Frame, videotest::FfmpegFrame(Graph.SourceFileName, 7)), 2);
    int32_t W = -1, H = -1;
    std::string Format;
    ASSERT_TRUE(Graph.GetVideoFormat(W, H, Format));
    EXPECT_EQ(W, 64);
    EXPECT_EQ(H, 48);
    Graph.Disconnect();
    EXPECT_FALSE(Graph.Connected());
    EXPECT_EQ(Graph.GetGraphState(), 0);
    EXPECT_FALSE(Graph.GetFrame(&Frame, true));
}

TEST(DirectShowFront, ServicesThisPlatformLacksAnswerAbsent)
{
    TIEDirectShow Dvd;
    Dvd.DVDPath = "default";
    Dvd.Connect();
    EXPECT_TRUE(Dvd.Connected());  // the graph exists, without a navigator
    Dvd.Run();
    EXPECT_EQ(Dvd.GetGraphState(), 0);
    EXPECT_EQ(Dvd.GetDuration(), 0);

    TIEDirectShow Capture;
    Capture.RenderToWindow = true;
    Capture.GrabFrames = true;
    Capture.Connect();
    EXPECT_TRUE(Capture.VideoFormats().empty());
    EXPECT_TRUE(Capture.CrossbarInputs().empty());
    int32_t W = 5, H = 5;
    Capture.GetNativeVideoSize(W, H);
    EXPECT_EQ(W, 0);
    EXPECT_EQ(H, 0);
    EXPECT_EQ(Capture.GetAvgFrameTime(), 0);
    TIEBitmap Frame;
    EXPECT_FALSE(Capture.GetFrame(&Frame, false));
    EXPECT_TRUE(Frame.IsEmpty());
}

TEST(DirectShowFront, TheComponentsCaptureObjectIsMadeOnce)
{
    TVevuzIzIO IO(nullptr);
    TIEDirectShow* First = IO.GetDirectShow();
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(IO.GetDirectShow(), First);
    EXPECT_EQ(First->NotifyWindow(), nullptr);  // no view attached
}

// ---- The load dispatch, counts and the PDF

TEST(VideoDispatch, LoadsTheAskedFrameOfEveryVideoKind)
{
    REQUIRE_CLIPS();
    struct TCase {
        const char* Name;
        int32_t FileType;
    };
    for (const TCase& Case : {TCase{"bgr24.avi", 15}, TCase{"clip.mpg", 0}, TCase{"clip.wmv", 0}}) {
        const std::string File = TClipFolder::Get() / Case.Name;
        TVevuzIzIO IO(nullptr);
        int Finished = 0;
        IO.OnFinishWork = [&](TObject*) { ++Finished; };
        IO.Params->SetImageIndex(4);
        IO.LoadFromFile(File);
        EXPECT_FALSE(IO.Aborting) << Case.Name;
        EXPECT_EQ(Finished, 1) << Case.Name;
        EXPECT_EQ(IO.Params->FileType, Case.FileType);
        EXPECT_EQ(IO.Params->FileName, File);
        EXPECT_LE(MaxDifference(*IO.IEBitmap, videotest::FfmpegFrame(File, 4)), 2) << Case.Name;
        EXPECT_FALSE(IO.IsMediaFileOpen());
    }
}

TEST(VideoDispatch, AviContentUnderAnotherNameLoadsByContent)
{
    REQUIRE_CLIPS();
    const std::string Renamed = TClipFolder::Get() / "frames.bin";
    std::filesystem::copy_file(TClipFolder::Get() / "pal8.avi", Renamed,
                               std::filesystem::copy_options::overwrite_existing);
    TVevuzIzIO IO(nullptr);
    IO.LoadFromFileAuto(Renamed);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, 15);
    EXPECT_EQ(MaxDifference(*IO.IEBitmap, videotest::FfmpegFrame(Renamed, 0)), 0);
}

TEST(VideoDispatch, VideosAreKnownAndCounted)
{
    REQUIRE_CLIPS();
    for (const char* Name : {"a.avi", "b.MPG", "c.mpeg", "d.Wmv"})
        EXPECT_TRUE(IsKnownFileExtension(Name)) << Name;
    EXPECT_FALSE(IsKnownFileExtension("e.mov"));
    EXPECT_EQ(ImageCountOfFile(TClipFolder::Get() / "ntsc.avi"), 30);
    EXPECT_EQ(ImageCountOfFile(TClipFolder::Get() / "clip.wmv"), 20);
    EXPECT_EQ(ImageCountOfFile(TClipFolder::Get() / "missing.mpg"), 0);
}

TEST(VideoDispatch, ParametersOnlyTellSizeAndFramesWithoutDecoding)
{
    REQUIRE_CLIPS();
    struct TCase {
        const char* Name;
        int32_t FileType, Width, Frames;
    };
    for (const TCase& Case : {TCase{"ntsc.avi", 15, 63, 30}, TCase{"clip.wmv", 0, 64, 20}}) {
        TVevuzIzIO IO(nullptr);
        IO.ParamsFromFile(TClipFolder::Get() / Case.Name);
        EXPECT_FALSE(IO.Aborting) << Case.Name;
        EXPECT_EQ(IO.Params->FileType, Case.FileType) << Case.Name;
        EXPECT_EQ(IO.Params->Width, Case.Width) << Case.Name;
        EXPECT_EQ(Case.FileType == 15 ? IO.Params->AviFrameCount : IO.Params->MediaFileFrameCount, Case.Frames);
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    }
    TVevuzIzIO IO(nullptr);
    IO.ParamsFromFile(TClipFolder::Get() / "missing.avi");
    EXPECT_EQ(IO.Params->FileType, 0);
}

TEST(VideoDispatch, AVideoMakesOnePdfPageOfItsFirstFrame)
{
    REQUIRE_CLIPS();
    REQUIRE_PEER_TOOL("pdfinfo");
    const std::string Pdf = TClipFolder::Get() / "video.pdf";
    TVevuzIzIO IO(nullptr);
    IO.CreatePdfFile(Pdf);
    for (const char* Name : {"mjpeg.avi", "clip.wmv"}) {
        IO.LoadFromFile(TClipFolder::Get() / Name);
        ASSERT_FALSE(IO.Aborting) << Name;
        IO.AddPdfPage();
    }
    IO.ClosePdfFile();
    const std::string Info = peer::RunCapture("pdfinfo '" + Pdf + "'");
    const size_t At = Info.find("Pages:");
    ASSERT_NE(At, std::string::npos) << Info;
    EXPECT_EQ(std::atoi(Info.c_str() + At + 6), 2) << Info;
}

// ---- Malformed AVI files

TEST(MalformedAvi, TruncatedOrMisindexedFilesFailCleanly)
{
    REQUIRE_CLIPS();
    const peer::Bytes Good = peer::ReadFileBytes(TClipFolder::Get() / "bgr24.avi");
    ASSERT_GT(Good.size(), 2000u);
    struct TCase {
        std::string Label;
        peer::Bytes Bytes;
        bool LastFrameFails;
    };
    std::vector<TCase> Cases;
    for (const size_t Keep : {size_t(12), size_t(100), size_t(1000), Good.size() / 2, Good.size() - 300})
        Cases.push_back({"cut at " + std::to_string(Keep), peer::Bytes(Good.begin(), Good.begin() + Keep), true});
    // The index's chunk offsets moved far beyond the file: the frames may
    // still be found without it, or not, but nothing else may happen.
    peer::Bytes Misindexed = Good;
    const char* IdxTag = "idx1";
    const auto Idx = std::search(Misindexed.begin(), Misindexed.end(), IdxTag, IdxTag + 4);
    ASSERT_NE(Idx, Misindexed.end());
    for (auto At = Idx + 8; At + 16 <= Misindexed.end(); At += 16)
        At[8 + 3] = 0x70;  // dwChunkOffset's top byte
    Cases.push_back({"wrong index", Misindexed, false});
    // A header that claims a huge frame width.
    peer::Bytes Huge = Good;
    const char* StrfTag = "strf";
    const auto Strf = std::search(Huge.begin(), Huge.end(), StrfTag, StrfTag + 4);
    ASSERT_NE(Strf, Huge.end());
    Strf[8 + 4 + 3] = 0x7F;  // biWidth
    Cases.push_back({"huge width", Huge, true});

    for (const TCase& Case : Cases) {
        const std::string File = TClipFolder::Get() / "broken.avi";
        ASSERT_TRUE(peer::WriteFileBytes(File, Case.Bytes));
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Allocate(5, 5, ie24RGB);
        for (int32_t Index : {0, 11}) {
            IO.Params->SetImageIndex(Index);
            IO.LoadFromFile(File);
            if (IO.Aborting)
                EXPECT_TRUE(IO.IEBitmap->IsEmpty()) << Case.Label << " frame " << Index;
            else
                EXPECT_EQ(IO.IEBitmap->GetWidth(), 64) << Case.Label << " frame " << Index;
        }
        if (Case.LastFrameFails) {
            EXPECT_TRUE(IO.Aborting) << Case.Label;
        }
    }
}
