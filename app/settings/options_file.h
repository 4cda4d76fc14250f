#pragma once

// The settings file Options.ini: the options the main window keeps between
// runs. Read once when the window is made, written once when it closes.
//
//   [OPTION]   CurPath, Cop, Size, Scale, Width, Height
//   [LANGUAGE] Default (written only)

#include <cstdint>
#include <string>

// Compression items of the main window: 0 "RLE", 1 "G3Fax", 2 "G4Fax",
// 3 "Jpeg".
constexpr int32_t CompressionItemCount = 4;
// Paper-size items 0..13 (4 is A4, 12 the first picture's size, 13 custom).
constexpr int32_t PaperSizeItemCount = 14;
// What the main window's edits take: the scale in percent, the custom page
// sides in points.
constexpr int32_t ScaleMin = 1;
constexpr int32_t ScaleMax = 10000;
constexpr int32_t PageSideMin = 1;
constexpr int32_t PageSideMax = 1000000;

struct TAppOptions {
    std::string CurPath;  // last folder pictures were added from
    int32_t Cop = 3;      // Jpeg
    int32_t Size = 4;     // A4
    int32_t Scale = 100;  // percent of the first picture's size
    int32_t Width = 800;  // custom page size in points
    int32_t Height = 600;
};

// $XDG_CONFIG_HOME/quirebind/Options.ini (see ConfigDir).
std::string OptionsFileName();

// Reads the file; never fails. A missing file, section or key, or a value
// that is not a number (decimal, "$" or "0x" hexadecimal) gives the
// default. A value outside what its control takes (a Cop or Size outside
// its items, a Scale, Width or Height outside the ranges above) also gives
// the default, so the window always starts with a usable compression and
// page: a hand-edited negative width never becomes a 1-point page.
TAppOptions LoadOptionsFile(const std::string& FileName);

// Writes every key, changed or not, and LANGUAGE/Default := LanguageMode,
// creating the file and its folder when missing. Raises EIniFileException
// ("Unable to write to <file>") when the file cannot be written; an older
// file is then left as it was.
void SaveOptionsFile(const std::string& FileName, const TAppOptions& Options, uint8_t LanguageMode);
