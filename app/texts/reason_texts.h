#pragma once

// Why a file could not be used, in the interface's language: the reasons
// an adding gives a picture it could not read, the words for the system's
// error numbers a user meets (a full disk, a read-only folder, a missing
// folder) and for the library's own reasons a conversion may meet, which
// LoadMessages gives the system layer.

#include <cstdint>
#include <string>

enum class TPictureReason : uint8_t {
    EmptyFile,   // the file holds no byte
    Unreadable,  // no reader could make a picture of it
    UnsupportedPixelFormat,  // a picture of a kind read, but of a pixel format or coding not read
    DrawingLimit,  // a valid picture whose drawing would pass the program's limit
};
const std::string& PictureReasonText(TPictureReason Reason);

// The words for Errno; empty for a number the table leaves out (the C
// library's text stands then).
std::string SystemReasonText(int Errno);

// The words for a library's reason (its failure's message); empty for a
// message the table leaves out (it stands as it is then).
std::string LibraryReasonText(const std::string& Message);
