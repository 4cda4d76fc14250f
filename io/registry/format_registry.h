#pragma once

// The list of picture formats the library knows: a file-type id, a display
// name, the file extensions and the procedures that read, write and
// recognise the format. Loads and saves find a format here by extension or
// id, the open-picture dialog builds its filters from it, and the
// application asks it which files it can load.
//
// A format whose codec is not built into the library is still listed (its
// name and extensions are known) but has no read or write procedure, so it
// counts as neither readable nor writable and every attempt to load it
// fails openly.

#include <cstdint>
#include <string>

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIEProgressRecord;

// File-type ids; the same numbers fill TIOParamsVals::FileType.
enum : int32_t {
    ioUnknown = 0,
    ioTIFF = 1,
    ioGIF = 2,
    ioJPEG = 3,
    ioPCX = 4,
    ioBMP = 5,
    ioICO = 6,
    ioCUR = 7,
    ioPNG = 8,
    ioWMF = 9,
    ioEMF = 10,
    ioTGA = 11,
    ioPXM = 12,
    ioJP2 = 13,
    ioJ2K = 14,
    ioAVI = 15,  // recognised by content, never registered
    ioWBMP = 16,
    ioPS = 17,
    ioPDF = 18,
    ioDCX = 19,
    ioRAW = 20,
    ioBMPRAW = 21,
    ioPSD = 24,
    ioIEV = 25,
    ioLYR = 26,
    ioALL = 27,
    ioDICOM = 28,
    ioHDP = 29,
};

// Reads one picture from the stream's position into Bitmap and Params;
// with ParamsOnly only the parameters. Bad data set the progress record's
// abort flag.
using TIEReadFormatProc = void (*)(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                                   TIEProgressRecord& Progress);
// Writes Bitmap as one picture at the stream's position.
using TIEWriteFormatProc = void (*)(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params,
                                    TIEProgressRecord& Progress);
// True when the stream, from its position, holds a picture of the format
// FileType; leaves the position where it found it.
using TIETryFormatFunc = bool (*)(TStream* Stream, int32_t FileType);

// Parameters-dialog pages of a format (TIEFileFormatInfo::DialogPage).
enum : uint16_t {
    iedpNone = 0,
    iedpJPEG = 4,
    iedpTIFF = 8,
    iedpGIF = 16,
    iedpBMP = 32,
    iedpPCX = 64,
    iedpPNG = 128,
    iedpTGA = 256,
    iedpJ2000 = 512,
};

// One registry entry. The registry owns the entries it lists.
struct TIEFileFormatInfo {
    int32_t FileType = ioUnknown;
    std::string FullName;
    // Upper-case extensions without dots, separated by ";".
    std::string Extensions;
    // Built-in formats are loaded and saved by the I/O component's own
    // per-format methods; the others only through the procedures below.
    bool InternalFormat = false;
    uint16_t DialogPage = iedpNone;
    TIEReadFormatProc ReadFunction = nullptr;    // nullptr: not readable
    TIEWriteFormatProc WriteFunction = nullptr;  // nullptr: not writable
    TIETryFormatFunc TryFunction = nullptr;      // nullptr: not recognised by content
};

// ---- Lookups (the first match in registration order)
TIEFileFormatInfo* FindFileFormat(int32_t FileType);
// Ext in any case, with or without one leading "."; nullptr for an empty
// text or an unknown extension.
TIEFileFormatInfo* FindFileFormatByExtension(const std::string& Ext);
// The id of FindFileFormatByExtension, 0 when none.
int32_t FileTypeOfExtension(const std::string& Ext);
// The N-th extension (from 0) of the format's list; empty past the end, for
// an unknown id or a negative N.
std::string FileFormatExtension(int32_t FileType, int32_t N);
// The number of extensions; 0 for an empty list or an unknown id.
int32_t FileFormatExtensionCount(int32_t FileType);
// True when the entry of the name's extension can be read.
bool IsKnownFileExtension(const std::string& FileName);
// True when the file is a picture the registry reads: by its extension, or,
// whatever its name, by a content with a signature of its own (not by the
// weak tests that any binary data may pass: TGA, WBMP, camera raw). A
// content test that fails for the program's own reason raises that
// failure (IsProgramFailure), as DetectFileFormat does.
bool IsReadablePictureFile(const std::string& FileName);

// The registry in registration order, for the dialogs that list it.
int32_t FileFormatCount();
TIEFileFormatInfo* FileFormatAt(int32_t Index);

// ---- Changes
// Appends a copy of Info.
void RegisterFileFormat(const TIEFileFormatInfo& Info);
// Removes the first entry with that id; nothing when there is none.
void UnregisterFileFormat(int32_t FileType);
// The GIF entry is readable only while a GIF LZW decoder is installed and
// writable only while an encoder is (and the GIF codec exists at all).
void UpdateGifFormatEntry();

// ---- Content detection
// The id recognised from the stream's content (from its position), 0 when
// none; the position is restored. The stream's own failures are no format;
// a failure of the program's own in any format's test (memory run out,
// LibRaw's word that it ran out) is raised, never taken for "none": the
// file would then be called no picture.
int32_t DetectStreamFormat(TStream* Stream);
// The id of a file by its content and extension. With Verify, a content
// that disagrees with the extension gives 0. Raises only the program's own
// failures (a file not opened for want of descriptors included).
int32_t DetectFileFormat(const std::string& FileName, bool Verify);

// ---- Image counts of multi-image files
// By the file's extension: pages, frames or images; 1 for any other
// registered format; 0 when nothing can be counted.
int32_t ImageCountOfFile(const std::string& FileName);
// Frame count of a GIF file; 0 on any failure.
int32_t GifFrameCountOfFile(const std::string& FileName);
// These three raise when the file cannot be opened; 0 while the format's
// codec is not built.
int32_t TiffPageCountOfFile(const std::string& FileName);
int32_t DcxPageCountOfFile(const std::string& FileName);
int32_t IcoImageCountOfFile(const std::string& FileName);

// ---- Module start-up and clean-up, called by the library start-up
// Installs the LZW coders, fills the registry with the built-in formats
// (again from scratch when it already holds entries) and sets the
// library-wide switches of the I/O module; creates the plug-in list empty.
void VevuzIzIOStaticInit();
// Frees the registry, the plug-in list and the built-in CMYK profile.
void VevuzIzIOStaticCleanup();
