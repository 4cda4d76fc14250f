#pragma once

// Where the registry meets the codecs: each built-in format's read and write
// procedure, content test and image counter, as far as its codec is built
// into the library. Everything of a codec that is not built is nullptr, so
// the format is listed but neither readable, writable nor recognised.
// A new codec is connected here and nowhere else.

#include <cstdint>
#include <string>

#include "io/registry/format_registry.h"

// The codec's read or write procedure for a built-in id; nullptr while the
// codec is not built (or the format is never read or written).
TIEReadFormatProc CodecReadProc(int32_t FileType);
TIEWriteFormatProc CodecWriteProc(int32_t FileType);

// Content tests that belong to the codecs. Each leaves the stream position
// as it found it. A member is nullptr while its codec is not built, and
// detection then skips that format.
using TIEStreamTest = bool (*)(TStream* Stream);
struct TIECodecTests {
    TIEStreamTest HdPhoto = nullptr;
    TIEStreamTest Tiff = nullptr;
    // A TIFF-structured camera-raw file (it is not to be taken for a TIFF).
    TIEStreamTest TiffIsCameraRaw = nullptr;
    TIEStreamTest Png = nullptr;
    TIEStreamTest Dicom = nullptr;
    TIEStreamTest Ico = nullptr;
    TIEStreamTest Cur = nullptr;
    TIEStreamTest Targa = nullptr;
    TIEStreamTest Pnm = nullptr;
    TIEStreamTest Jp2 = nullptr;
    TIEStreamTest J2k = nullptr;
    TIEStreamTest Dcx = nullptr;
    TIEStreamTest Wmf = nullptr;
    TIEStreamTest Emf = nullptr;
    TIEStreamTest Psd = nullptr;
    TIEStreamTest VectorObjects = nullptr;
    TIEStreamTest Layers = nullptr;
    TIEStreamTest LayersAndObjects = nullptr;
    // A WBMP, which has no signature: its header and a size that matches it.
    TIEStreamTest Wbmp = nullptr;
    // A JPEG start of image within the first 150 bytes.
    TIEStreamTest JpegSoiNear = nullptr;
    // Camera raw in a container it recognises (never by its size alone).
    TIEStreamTest CameraRaw = nullptr;
    // Camera raw however it is laid out, for files whose extension already
    // says camera raw.
    TIEStreamTest CameraRawAnyLayout = nullptr;
};
const TIECodecTests& CodecTests();

// The views' own files (layers, vector objects, both) are read by the views:
// the library start-up connects them here before the I/O module starts, so
// that the registry never reaches up to the views. Empty, the formats are
// neither recognised nor read.
struct TIEViewFileHooks {
    TIEStreamTest Layers = nullptr;
    TIEStreamTest VectorObjects = nullptr;
    TIEStreamTest LayersAndObjects = nullptr;
    TIEReadFormatProc LayersRead = nullptr;
};
extern TIEViewFileHooks ViewFileHooks;

// Page and image counters of multi-image codecs on an open stream;
// nullptr while the codec is not built.
using TIEStreamCounter = int32_t (*)(TStream* Stream);
using TIEFileCounter = int32_t (*)(const std::string& FileName);
struct TIECodecCounters {
    TIEStreamCounter TiffPages = nullptr;
    TIEStreamCounter DcxPages = nullptr;
    TIEStreamCounter IcoImages = nullptr;
    TIEFileCounter GifFrames = nullptr;
    TIEFileCounter DicomFrames = nullptr;
    TIEFileCounter HdPhotoFrames = nullptr;
};
const TIECodecCounters& CodecCounters();

// True when the HD Photo codec can work on this system.
bool HdPhotoCodecAvailable();

// Installs the library's LZW coders into the procedure slots (a slot stays
// empty while its coder is not built).
void InstallLzwCoders();
// Fills the EXIF routines' slots for the TIFF reader and the JPEG writer
// (their thumbnails and TIFF structures); Uninstall empties them.
void InstallExifServices();
void UninstallExifServices();
