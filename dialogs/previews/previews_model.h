#pragma once

// What the parameters preview dialog edits, apart from its controls: the
// pages and the formats they serve, the working copy of the parameters the
// pages edit, the colour and compression lists with their values, the trial
// save a page runs, and what OK writes back. The form (previews_form.h)
// only shows this and feeds the user's choices into it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/hyiedefs.h"
#include "core/params/lzw_slots.h"

class TIEBitmap;
class TIOParamsVals;
class TStream;
class TVevuzIzIO;

// The pages, in the order of the page control.
enum TPreviewsPage : int32_t {
    ppJPEG1,  // JPEG, full
    ppJPEG2,  // JPEG, quality only
    ppTIFF1,
    ppTIFF2,  // TIFF, compression and colours only
    ppGIF1,
    ppGIF2,  // GIF, colours only
    ppBMP,
    ppPCX,
    ppPNG,
    ppTGA,
    ppJ2K,
    PreviewsPageCount
};

// Page bits of a page request: 1 every page, 2 the page of the parameters'
// file type, then one bit per format.
constexpr uint16_t PreviewsAll = 1, PreviewsAuto = 2, PreviewsJPEG = 4, PreviewsTIFF = 8, PreviewsGIF = 16,
                   PreviewsBMP = 32, PreviewsPCX = 64, PreviewsPNG = 128, PreviewsTGA = 256, PreviewsJ2K = 512;

// Pages with the automatic bit resolved by FileType. False in Any when no
// page is left to show (the request was {2} for a type without a page).
uint16_t SelectPreviewsPages(uint16_t Pages, int32_t FileType, bool& Any);
// The format bit of a page.
uint16_t PreviewsPageBit(TPreviewsPage Page);
// Whether the page shows under Pages and the simplified switch.
bool PreviewsPageShown(TPreviewsPage Page, uint16_t Pages, bool Simplified);
// The page to open with: among the shown pages, the one of FileType's
// format (the last match in the order JPEG, TIFF, GIF, BMP, PCX, PNG, TGA,
// JPEG 2000), else the first shown.
TPreviewsPage PreviewsStartPage(uint16_t Pages, bool Simplified, int32_t FileType);
// The file type OK writes for a page.
int32_t PreviewsPageFileType(TPreviewsPage Page);

// The values the pages edit.
struct TPreviewsCopy {
    // JPEG
    int32_t JpegQuality = 80;
    uint8_t JpegColorSpace = 2, JpegDctMethod = 0;
    int32_t JpegSmooth = 0;
    bool JpegOptimalHuffman = false, JpegProgressive = false;
    // TIFF
    uint8_t TiffCompression = 0, TiffPhotometric = 2;
    int32_t TiffImageIndex = 0, TiffXPos = 0, TiffYPos = 0, TiffPageNumber = -1, TiffPageCount = -1;
    std::string TiffDocumentName, TiffImageDescription, TiffPageName;
    int32_t TiffSamples = 3, TiffBits = 8;
    TTiffLzwCompressProc TiffLzwCompress = nullptr;
    // GIF
    int32_t GifImageIndex = 0, GifXPos = 0, GifYPos = 0, GifDelayTime = 0, GifBits = 8;
    bool GifFlagTranspColor = false, GifInterlaced = false;
    TRGB GifTranspColor{0, 0, 0}, GifBackground{0, 0, 0};
    TGifLzwCompressProc GifLzwCompress = nullptr;
    // BMP, PCX, PNG, TGA: (samples, bits) of the colour choice
    uint8_t BmpCompression = 0, PcxCompression = 1;
    int32_t Samples = 3, Bits = 8;
    bool PngInterlaced = false;
    uint8_t PngFilter = 0;
    int32_t PngCompression = 5;
    TRGB PngBackground{0, 0, 0}, TgaKeyColor{0, 0, 0};
    bool TgaCompressed = true;
    std::string TgaJobName, TgaImageId;
    // JPEG 2000
    double J2kRate = 1.0;
    uint8_t J2kColorSpace = 1;
};

// The working copy of Params (samples and bits of the page's format: the
// parameters' own for TIFF, GIF and the others).
TPreviewsCopy LoadPreviewsCopy(const TIOParamsVals& Params);

// ---- Lists and their values

// The TIFF compression list: "LZW" is listed when an LZW compressor is
// installed, and also when the stored value is LZW (so that it shows as
// itself and goes back unchanged).
std::vector<std::string> TiffCompressionItems(bool LzwListed);
bool TiffLzwListed(const TPreviewsCopy& Copy);
// Index of a TIFF compression value in the list (0 for values without an
// entry), and the value of an index.
int32_t TiffCompressionIndex(uint8_t Value, bool LzwListed);
uint8_t TiffCompressionValue(int32_t Index, bool LzwListed);

// The colour list of a page, with the (samples, bits) of each entry.
std::vector<std::string> PreviewsColorItems(TPreviewsPage Page);
std::pair<int32_t, int32_t> PreviewsColorValue(TPreviewsPage Page, int32_t Index);
// The entry that shows (Samples, Bits) on a page.
int32_t PreviewsColorIndex(TPreviewsPage Page, int32_t Samples, int32_t Bits);

// ---- Text fields of the edits

// The number in Text, or Fallback when it is not one.
int32_t PreviewsNumber(const std::string& Text, int32_t Fallback);

// ---- Trial and write-back

// Puts the page's values into IO's parameters and saves IO's bitmap as the
// page's format into Stream (the trial; the same bytes as a real save with
// these parameters, texts and positions included). Raises what the writer
// raises.
void SavePreviewsTrial(TPreviewsPage Page, const TPreviewsCopy& Copy, TVevuzIzIO& IO, TStream& Stream);
// What OK (and Apply) write into Params for the page.
void WritePreviewsCopy(TPreviewsPage Page, const TPreviewsCopy& Copy, TIOParamsVals& Params);
