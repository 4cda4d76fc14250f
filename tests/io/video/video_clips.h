#pragma once

// Small test clips made once per test program with the ffmpeg tool (its
// "testsrc" pattern), and what ffprobe and ffmpeg say about them: the peers
// that the frame counts, rates and pictures are held against.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/peer_tools.h"

namespace videotest {

struct TClip {
    std::string Name;      // file name in the clip folder
    std::string Encoding;  // ffmpeg output options
    std::string Source;    // testsrc options
    int32_t Frames;
    bool Exact;  // raw pixels: our picture equals ffmpeg's byte for byte
};

// The clips every test may use.
inline const std::vector<TClip>& Clips()
{
    static const std::vector<TClip> List = {
        {"bgr24.avi", "-c:v rawvideo -pix_fmt bgr24", "size=64x48:rate=25", 12, true},
        {"pal8.avi", "-c:v rawvideo -pix_fmt pal8", "size=64x48:rate=25", 12, true},
        {"rgb555.avi", "-c:v rawvideo -pix_fmt rgb555le", "size=64x48:rate=25", 12, true},
        {"mjpeg.avi", "-c:v mjpeg -pix_fmt yuvj420p -q:v 3", "size=64x48:rate=25", 12, false},
        // odd size, NTSC rate, a key frame every 8 frames
        {"ntsc.avi", "-c:v mpeg4 -g 8 -q:v 4", "size=63x47:rate=30000/1001", 30, false},
        {"clip.mpg", "-c:v mpeg1video -g 5 -q:v 4", "size=64x48:rate=25", 20, false},
        {"clip.wmv", "-c:v wmv2 -g 6 -q:v 4", "size=64x48:rate=25", 20, false},
    };
    return List;
}

// The folder with every clip made, removed when the program ends; empty
// when ffmpeg is not there or failed.
class TClipFolder {
public:
    static TClipFolder& Get()
    {
        static TClipFolder Folder;
        return Folder;
    }
    bool Ready() const { return FReady; }
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }
    const std::string& Path() const { return FPath; }

    ~TClipFolder()
    {
        std::error_code Ignored;
        if (!FPath.empty())
            std::filesystem::remove_all(FPath, Ignored);
    }

private:
    TClipFolder()
    {
        char Template[] = "/tmp/quire-video-XXXXXX";
        if (!mkdtemp(Template))
            return;
        FPath = Template;
        for (const TClip& Clip : Clips()) {
            const std::string Command = "ffmpeg -v error -y -f lavfi -i testsrc=" + Clip.Source + " -frames:v " +
                                        std::to_string(Clip.Frames) + " " + Clip.Encoding + " " + FPath + "/" +
                                        Clip.Name;
            if (!peer::RunQuiet(Command))
                return;
        }
        FReady = true;
    }
    std::string FPath;
    bool FReady = false;
};

// ffprobe's decoded frame count and average frame rate ("num/den").
struct TProbe {
    int64_t Frames = -1;
    int64_t RateNum = 0;
    int64_t RateDen = 0;
};

inline TProbe Probe(const std::string& File)
{
    TProbe Result;
    const std::string Out = peer::RunCapture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                             "stream=nb_read_frames,avg_frame_rate -of csv=p=0 '" +
                                             File + "'");
    long long Num = 0, Den = 0, Frames = -1;
    if (std::sscanf(Out.c_str(), "%lld/%lld,%lld", &Num, &Den, &Frames) == 3) {
        Result.RateNum = Num;
        Result.RateDen = Den;
        Result.Frames = Frames;
    }
    return Result;
}

// Frame N as ffmpeg decodes it, in blue, green, red rows, first row first.
inline peer::Bytes FfmpegFrame(const std::string& File, int64_t N)
{
    return peer::RunCaptureBytes("ffmpeg -v error -i '" + File + "' -vf 'select=eq(n\\," + std::to_string(N) +
                                 ")' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt bgr24 -");
}

}  // namespace videotest
