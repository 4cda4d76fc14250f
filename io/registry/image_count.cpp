// How many images a multi-image file holds.

#include "core/streams/iestreams.h"
#include "core/util/text_helpers.h"
#include "io/registry/codec_hooks.h"
#include "io/registry/format_registry.h"
#include "io/video/video_files.h"

namespace {

// Opens the file for reading (raising when it cannot be opened) and runs
// the codec's counter; 0 while the codec is not built.
int32_t CountOnFile(const std::string& FileName, TIEStreamCounter Counter)
{
    TIEWideFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    return Counter != nullptr ? Counter(&File) : 0;
}

}  // namespace

int32_t TiffPageCountOfFile(const std::string& FileName)
{
    return CountOnFile(FileName, CodecCounters().TiffPages);
}

int32_t DcxPageCountOfFile(const std::string& FileName)
{
    return CountOnFile(FileName, CodecCounters().DcxPages);
}

int32_t IcoImageCountOfFile(const std::string& FileName)
{
    return CountOnFile(FileName, CodecCounters().IcoImages);
}

int32_t GifFrameCountOfFile(const std::string& FileName)
{
    const TIEFileCounter Counter = CodecCounters().GifFrames;
    if (Counter == nullptr)
        return 0;
    try {
        return Counter(FileName);
    } catch (...) {
        return 0;
    }
}

int32_t ImageCountOfFile(const std::string& FileName)
{
    const TIEFileFormatInfo* Entry = FindFileFormatByExtension(ExtractFileExtLowerW(FileName, false));
    if (Entry == nullptr) {
        // Video files are counted through the frame source; unknown
        // extensions are not guessed at.
        return VideoFrameCountOfFile(FileName);
    }
    const TIECodecCounters& Counters = CodecCounters();
    switch (Entry->FileType) {
    case ioTIFF:
        return TiffPageCountOfFile(FileName);
    case ioGIF:
        return GifFrameCountOfFile(FileName);
    case ioICO:
        return IcoImageCountOfFile(FileName);
    case ioDCX:
        return DcxPageCountOfFile(FileName);
    case ioDICOM:
        return Counters.DicomFrames != nullptr ? Counters.DicomFrames(FileName) : 0;
    case ioHDP:
        return Counters.HdPhotoFrames != nullptr ? Counters.HdPhotoFrames(FileName) : 0;
    default:
        return 1;
    }
}
