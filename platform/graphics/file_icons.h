#pragma once

// The desktop's icon for a file's type (the shell's file icon), as the
// icon theme draws it.

#include <cstdint>
#include <string>
#include <vector>

// The icon of FileName's type at Size x Size pixels: rows top to bottom,
// 4 bytes a pixel (blue, green, red, alpha, not premultiplied). False when
// the desktop's icon theme has no icon for it (or no GUI application runs);
// the caller then draws its own. GUI thread only.
bool FileTypeIcon(const std::string& FileName, int32_t Size, std::vector<uint8_t>& Pixels, int32_t& Width,
                  int32_t& Height);
