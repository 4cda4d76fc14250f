#include "io/video/video_files.h"

#include <cstdint>

#include "core/util/text_helpers.h"
#include "platform/media/video_frame_source.h"

bool IsVideoFileName(const std::string& FileName)
{
    const std::string Ext = ExtractFileExtLowerW(FileName, false);
    return Ext == "avi" || Ext == "mpg" || Ext == "mpeg" || Ext == "wmv";
}

bool IsAviFileName(const std::string& FileName)
{
    return ExtractFileExtLowerW(FileName, false) == "avi";
}

int32_t VideoFrameCountOfFile(const std::string& FileName)
{
    // Only what is a video by its name: any other file is not handed to the
    // demuxers' guessing.
    if (!IsVideoFileName(FileName))
        return 0;
    TVideoFrameSource Source;
    if (!Source.Open(FileName))
        return 0;
    const int64_t Count = Source.FrameCount();
    return Count > INT32_MAX ? INT32_MAX : int32_t(Count);
}
