#pragma once

// EXIF metadata: the EXIF APP1 block of JPEG files ("Exif", two zero bytes
// and a small TIFF structure: the main directory with the EXIF and GPS
// sub-directories, and a second directory holding the thumbnail), EXIF read
// from TIFF-structured files, and turning a bitmap upright by its EXIF
// orientation.
//
// The TIFF structure is read by the TIFF reader and its thumbnail encoded
// by the JPEG writer; the turns and mirrors come from the processing
// routines. The core reaches them through the slots below, which the I/O
// and processing modules fill at start-up; while a slot is empty the
// service counts as absent (no block is read or built, nothing is turned).

#include <cstdint>

#include "core/metadata/ieexif_ifd_writer.h"

class TIEBitmap;
class TIOParamsVals;
class TStream;
struct TIEProgressRecord;

// ---------------------------------------------------------------------------
// Slots

// The TIFF reader on Stream, with offsets from the stream's position, alpha
// ignored: page Params->TiffImageIndex into Bitmap (nullptr: parameters
// only, as with ParamsOnly), an embedded preview when ExifThumbnail.
using TIEExifTiffReadProc = void (*)(TIEBitmap* Bitmap, TStream* Stream, TIOParamsVals* Params,
                                     TIEProgressRecord& Progress, bool ParamsOnly, bool ExifThumbnail);
// The JPEG writer.
using TIEExifJpegWriteProc = void (*)(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params,
                                      TIEProgressRecord& Progress);
// Quarter turns counter-clockwise (the alpha channel not touched) and
// mirrors (the alpha channel mirrored too), in place, any pixel format.
using TIEExifTurnProc = bool (*)(TIEBitmap* Bitmap, int32_t Turns);
using TIEExifMirrorProc = bool (*)(TIEBitmap* Bitmap, bool Horizontal);

extern TIEExifTiffReadProc IEExifTiffRead;
extern TIEExifJpegWriteProc IEExifJpegWrite;
extern TIEExifTurnProc IEExifTurn;
extern TIEExifMirrorProc IEExifMirror;

// ---------------------------------------------------------------------------
// EXIF blocks

// Largest payload of one JPEG APP1 segment (its 16-bit length counts itself).
constexpr int32_t IEMaxApp1Payload = 65533;

// True when Data starts with "Exif" and a zero byte (Length at least 5).
bool IsExifBlock(const void* Data, int64_t Length);

// Parses an EXIF APP1 payload into Params (HasExifData set) and decodes its
// thumbnail, turned upright, into Params.ExifThumbnail (empty when there is
// none or it is bad). False, Params untouched, when it is no EXIF block.
bool LoadExifBlock(const void* Data, int64_t Length, TIOParamsVals& Params);

// The EXIF data of Params as a TIFF structure (the main directory with the
// EXIF and GPS directories, and the thumbnail of Params.ExifThumbnail as a
// second, JPEG-compressed directory when WithThumbnail and there is one),
// after the 6-byte "Exif" header when WithHeader. Empty when it could not be
// built.
std::vector<uint8_t> BuildExifBlock(const TIOParamsVals& Params, bool WithHeader, bool WithThumbnail = true);

// Copies the EXIF and GPS values (not HasExifData, not the thumbnail).
void CopyExifFields(const TIOParamsVals& Source, TIOParamsVals& Dest);

// Offset from the stream's position of the first TIFF header in the next
// 128 KB, or -1. The position is restored.
int64_t FindTiffHeader(TStream* Stream);

// The EXIF values of a TIFF-structured stream into Params, and the smaller
// of its first two pages (when not blank) into Params.ExifThumbnail. Always
// true; the position is restored.
bool LoadExifFromTiff(TStream* Stream, TIOParamsVals& Params);
// The TIFF parameters, EXIF values included, of a TIFF-structured stream
// straight into Params, without pixels. Always true; position restored.
bool LoadTiffExifParams(TStream* Stream, TIOParamsVals& Params);

// ---------------------------------------------------------------------------
// Orientation

// Turns Bitmap upright from the stored EXIF orientation 1-8 (other values:
// nothing), the alpha channel with it. False when a turn could not get its
// memory (the bitmap is then as it was before that step).
bool ApplyExifOrientation(TIEBitmap* Bitmap, uint32_t Orientation);
