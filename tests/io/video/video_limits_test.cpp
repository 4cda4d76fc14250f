// Videos that are cut or claim too much: a clip cut short keeps the frame
// the decoder could conceal, with the abort flag set, and a file whose
// frame or packet index passes the memory budget is refused with a reason.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/media/video_frame_source.h"
#include "tests/io/video/video_clips.h"
#include "tests/peer_tools.h"

using videotest::TClipFolder;

namespace {

// ffmpeg is a peer these tests cannot do without: under CI its absence is
// a failure, elsewhere a skip that names it.
#define REQUIRE_FFMPEG()                                                              \
    if (!TClipFolder::Get().Ready()) {                                                \
        const char* Ci = std::getenv("CI");                                           \
        if (Ci != nullptr && std::string(Ci) == "true")                               \
            FAIL() << "ffmpeg and ffprobe are needed to make the test clips";         \
        GTEST_SKIP() << "ffmpeg and ffprobe are needed to make the test clips";       \
    }

// A clip of Frames frames at 320 x 240 in Encoding, made in the clip folder.
std::string MakeClip(const std::string& Name, const std::string& Encoding, int32_t Frames)
{
    const std::string File = TClipFolder::Get() / Name;
    const std::string Command = "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v " +
                                std::to_string(Frames) + " " + Encoding + " '" + File + "'";
    return peer::RunQuiet(Command) ? File : std::string();
}

// The first Percent % of File's bytes as another file.
std::string CutCopy(const std::string& File, int32_t Percent)
{
    const peer::Bytes Whole = peer::ReadFileBytes(File);
    const std::string Cut = File + ".cut" + std::filesystem::path(File).extension().string();
    const peer::Bytes Head(Whole.begin(), Whole.begin() + std::ptrdiff_t(Whole.size() * size_t(Percent) / 100));
    return peer::WriteFileBytes(Cut, Head) ? Cut : std::string();
}

struct TCodedClip {
    const char* Name;
    const char* Encoding;
};

const TCodedClip CodedClips[] = {
    {"cut1.mpg", "-c:v mpeg1video -g 12 -q:v 3"},
    {"cut2.mpg", "-c:v mpeg2video -g 12 -q:v 3 -f vob"},
    {"cut.wmv", "-c:v wmv2 -g 12 -q:v 3"},
};

}  // namespace

TEST(DamagedVideos, AWholeClipReadsCleanAndItsCutCopyKeepsAConcealedFrameWithTheAbortFlag)
{
    REQUIRE_FFMPEG();
    for (const TCodedClip& Clip : CodedClips) {
        SCOPED_TRACE(Clip.Name);
        const std::string File = MakeClip(Clip.Name, Clip.Encoding, 30);
        ASSERT_FALSE(File.empty());
        {
            TVideoFrameSource Whole;
            ASSERT_TRUE(Whole.Open(File));
            for (const int64_t N : {int64_t(0), int64_t(29), int64_t(13), int64_t(1)}) {
                std::vector<uint8_t> Dib;
                bool Damaged = true;
                ASSERT_TRUE(Whole.ReadFrame(N, false, Dib, &Damaged)) << N;
                EXPECT_FALSE(Damaged) << N;
            }
            TVevuzIzIO IO(nullptr);
            IO.LoadFromFile(File);
            EXPECT_FALSE(IO.Aborting);
        }

        const std::string Cut = CutCopy(File, 3);
        ASSERT_FALSE(Cut.empty());
        TVideoFrameSource Source;
        ASSERT_TRUE(Source.Open(Cut));
        std::vector<uint8_t> Dib;
        bool Damaged = false;
        ASSERT_TRUE(Source.ReadFrame(0, false, Dib, &Damaged));
        EXPECT_TRUE(Damaged);

        // Through the component, as a conversion loads it: the page is
        // kept, the load is marked as read in part.
        TVevuzIzIO IO(nullptr);
        int Finished = 0;
        IO.OnFinishWork = [&](TObject*) { ++Finished; };
        IO.LoadFromFile(Cut);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_EQ(Finished, 1);
        EXPECT_EQ(IO.IEBitmap->GetWidth(), 320);
        EXPECT_EQ(IO.IEBitmap->GetHeight(), 240);
        EXPECT_EQ(IO.Params->FileName, Cut);
    }
}

TEST(VideoBudget, AFrameOrAnIndexBeyondTheBudgetIsRefusedWithItsReason)
{
    REQUIRE_FFMPEG();
    // 64 x 48 pixels and 20 packets: what one frame and the index need
    // is between the budgets below.
    const std::string File = TClipFolder::Get() / "clip.mpg";
    struct TCase {
        int64_t Budget;
        bool Opens;
        const char* Reason;
    };
    const TCase Cases[] = {
        {4 << 10, false, "a frame of 64 x 48 pixels needs more memory than the budget"},
        {64 * 48 * 12 + 200, false, "packets, beyond the memory budget"},
        {1 << 20, true, ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Budget);
        TVideoFrameSource Source;
        Source.SetMemoryBudget(Case.Budget);
        EXPECT_EQ(Source.Open(File), Case.Opens);
        EXPECT_NE(Source.LastError().find(Case.Reason), std::string::npos) << Source.LastError();
        if (Case.Opens) {
            EXPECT_EQ(Source.FrameCount(), 20);
            std::vector<uint8_t> Dib;
            EXPECT_TRUE(Source.ReadFrame(19, false, Dib));
            EXPECT_EQ(Source.LastError(), "");
        }
    }
}
