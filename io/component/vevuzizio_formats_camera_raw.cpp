// TVevuzIzIO: the camera-raw members (file type 20).

#include <memory>

#include "codecs/raw/ieraw.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"

namespace {

// Loads camera-raw pictures after looking up which format owns the extension RAW. A different
// owner gets the input through LoadFromStreamFormat; otherwise the picture is decoded inside the
// shared load frame, through the IO thread if ShouldRunAsync says so. The decoder is given no mask
// to fill, so the frame has no transparency to copy.
constexpr int32_t CameraRawFileType = 20;

// The format that owns the extension "RAW" (camera raw unless a format
// registered from outside took it); another owner reads what these members
// are given.
int32_t RawExtensionOwner()
{
    const TIEFileFormatInfo* Entry = FindFileFormatByExtension("RAW");
    // An extension without an entry counts as camera raw. An entry with file type 1000, say,
    // returns 1000, which differs from 20 and sends the load to that format.
    return Entry != nullptr ? Entry->FileType : CameraRawFileType;
}

}  // namespace

void TVevuzIzIO::LoadRawFromStream(TStream* Stream)
{
    const int32_t Owner = RawExtensionOwner();
    if (Owner != CameraRawFileType) {
        LoadFromStreamFormat(Stream, Owner);
        return;
    }
    // The owner is tested before this, so only camera-raw loads are queued here; the queued call
    // starts from the top and looks the owner up again.
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { LoadRawFromStream(Stream); });
        return;
    }
    FrameLoadStream(Stream, TIELoadSteps{CameraRawFileType},
                    [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                        RawDecodeStream(Source, IEBitmap, *Params, Progress, false);
                    });
}

void TVevuzIzIO::LoadRawFromFile(const std::string& FileName)
{
    const int32_t Owner = RawExtensionOwner();
    if (Owner != CameraRawFileType) {
        TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        LoadFromStreamFormat(&File, Owner);
        return;
    }
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { LoadRawFromFile(FileName); });
        return;
    }
    FrameLoadFile(FileName, false, TIELoadSteps{CameraRawFileType},
                  [this](TStream* Source, TIEProgressRecord& Progress, std::unique_ptr<TIEMask>&) {
                      RawDecodeStream(Source, IEBitmap, *Params, Progress, false);
                  });
}
