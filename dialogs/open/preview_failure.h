#pragma once

// Why the open dialog's preview shows no picture, and the words the panel
// shows for it in the dialog's language (the word table's languages read
// English but for Chinese, simplified and traditional).

#include <cstdint>
#include <string>

#include "core/util/word_table.h"

enum class TPreviewFailure : uint8_t {
    None,
    UnknownFormat,  // no reader knows the file
    NoSize,         // its header gives no width or height
    TooLarge,       // decoded it would pass the preview's pixel cap
    Unreadable,     // its reader failed
    Unsupported,    // a picture of its kind whose pixel format is not read
};

// The failure's text in Language (msSystem: the process's locale); Size
// ("W x H") fills in the size of a picture too large.
std::string PreviewFailureText(TPreviewFailure Failure, const std::string& Size, TMsgLanguage Language);
