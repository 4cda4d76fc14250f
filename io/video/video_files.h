#pragma once

// Which files are videos: the extensions the open dialog offers as video
// ("mpg", "mpeg", "wmv", "avi"), whose frames load through the frame
// source, AVI files through the AVI members and the others as media files.

#include <string>

// True for a name whose extension (any case) is one of the video
// extensions.
bool IsVideoFileName(const std::string& FileName);
// True for a name ending in ".avi" (any case).
bool IsAviFileName(const std::string& FileName);

// Frames of a video file (by its name): its frame count through the frame
// source, 0 when it cannot be read or is not named as a video.
int32_t VideoFrameCountOfFile(const std::string& FileName);
