#pragma once

// Clipboard formats beyond plain text: formats registered by name, and
// several formats put on the clipboard together (one ownership, as one
// copy puts them). A registered format travels as the MIME type
// "application/x-" followed by its name in lower case with every other
// character than a letter or digit turned into '-', so other programs list
// it among the clipboard's targets.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Plain text (UTF-8 here).
constexpr uint32_t CF_TEXT = 1;

// The id of a format name: the same id for the same name (letters compared
// without case), new names numbered from 0xC000 up; 0 for an empty name.
uint32_t RegisterClipboardFormat(const std::string& Name);
// The MIME type a registered format travels as (empty for unknown ids).
std::string ClipboardFormatMimeType(uint32_t Format);

struct TClipboardBlock {
    uint32_t Format = 0;
    std::string Data;  // bytes; for CF_TEXT, UTF-8 text
};

// Empties the clipboard and puts every block on it at once; false when the
// clipboard cannot be reached or a block's format is unknown.
bool SetClipboardBlocks(const std::vector<TClipboardBlock>& Blocks);
// True when the clipboard holds data of Format.
bool IsClipboardFormatAvailable(uint32_t Format);
// The clipboard's data of Format; nothing when it holds none or the
// clipboard cannot be reached.
std::optional<std::string> GetClipboardBlock(uint32_t Format);
