// TVevuzIzIO: the HD Photo members (file type 29).

#include "codecs/hdphoto/iewic.h"
#include "io/component/vevuzizio.h"

namespace {

// Loads and saves HD Photo pictures through the shared frames, with one decoder call and one
// encoder call behind both the file and the stream members. A member that is to run asynchronously
// queues itself and returns, so the file is opened inside the queued call and not in the caller's.
constexpr int32_t HdpFileType = 29;

}  // namespace

void TVevuzIzIO::LoadHdpFromFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadHdpFromFile(FileName); });
        return;
    }
    // With false the file is opened before the bitmap is checked, so a file that cannot be opened
    // throws even when there is no bitmap.
    FrameLoadFile(FileName, false, TIELoadSteps{HdpFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      HdPhotoDecodeStream(Source, IEBitmap, *Params, Progress, false);
                  });
}

void TVevuzIzIO::LoadHdpFromStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadHdpFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{HdpFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        HdPhotoDecodeStream(Source, IEBitmap, *Params, Progress, false);
                    });
}

void TVevuzIzIO::SaveHdpToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveHdpToFile(FileName); });
        return;
    }
    // The frame commits the file only if Aborting is still false after the encoder returns, and
    // only then do Params take the new name and type.
    FrameSaveFile(FileName, HdpFileType, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        HdPhotoEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SaveHdpToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SaveHdpToStream(Stream); });
        return;
    }
    // Unlike the file save, this leaves the file name and type in Params as they were.
    FrameSaveStream(Stream, {}, [this](TStream* Target, TIEProgressRecord& Progress) {
        HdPhotoEncodeStream(Target, IEBitmap, *Params, Progress);
    });
}
