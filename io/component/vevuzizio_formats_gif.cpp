// TVevuzIzIO: the GIF savers (file type 2). The loaders, which compose the
// frames of an animation, are in vevuzizio_gif_compose.cpp.

#include "codecs/gif/giffilter.h"
#include "io/component/vevuzizio.h"

namespace {

constexpr int32_t GifFileType = 2;

}  // namespace

void TVevuzIzIO::SaveGifToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveGifToStream(Stream); });
        return;
    }
    FrameSaveStream(Stream, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        GifEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SaveGifToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveGifToFile(FileName); });
        return;
    }
    FrameSaveFile(FileName, GifFileType, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        GifEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}
