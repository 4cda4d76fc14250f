#pragma once

// What the desktop tells about a file for its properties: the type's name,
// the size and the three times, and times as the user's locale writes them.

#include <cstdint>
#include <string>

// The desktop's name of FileName's type, taken from its extension only
// (the file need not exist), in the user's language; "" when unknown.
std::string FileTypeName(const std::string& FileName);

// Size and times of a file, the times in seconds since 1970 (UTC).
// Created is the file's birth time where the file system keeps one, else
// its last status change. False when the file cannot be opened for
// reading; HaveTimes false when only the size could be read.
struct TFileTimes {
    int64_t Size = 0;
    bool HaveTimes = false;
    int64_t Created = 0;
    int64_t LastAccess = 0;
    int64_t LastWrite = 0;
};
bool GetFileTimes(const std::string& Path, TFileTimes& Times);

// A moment as the user's locale writes a short date and a long time
// ("2026-12-12 18:30:05" or "12/12/26 6:30:05 PM"), in local time.
std::string LocalDateTimeText(int64_t UnixSeconds);
