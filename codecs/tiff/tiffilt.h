#pragma once

// The TIFF reader and writer. The reader: one page of a TIFF file (strips or tiles; uncompressed,
// CCITT, LZW, PackBits, Deflate and JPEG data) into a TIEBitmap, the page's
// facts into the image parameters, and the count of pages in the file.
//
// Every number taken from the file is checked against what the stream holds
// before anything is allocated or read. Failures are reported only through
// the progress record's abort flag; the rows decoded before a failure stay,
// and a page of which no row could be decoded leaves the bitmap empty.
// Bad data include fax codes that are no codes and rows of the wrong
// length, and strip or tile tables too short for the page.

#include <cstdint>
#include <memory>
#include <string>

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TIEProgressRecord;

// Reads page Params->TiffImageIndex (Params->TiffSubIndex >= 0: that sub-IFD
// of the page; Params->TiffTileIndex >= 0: that tile alone) into Bitmap.
// PageCount receives the number of IFDs in the main chain. Params nullptr
// only counts pages (and then sets the abort flag: no page is asked for).
// ParamsOnly: the parameters without pixels. A page with alpha gets it in
// Bitmap's alpha channel, written as the rows come (alpha_rows.h), so that
// a huge page's alpha is held where its pixels are; AlphaMask is always
// left nullptr.
// PositionIsBase: offsets count from the stream position at the call.
// IgnoreAlpha: alpha samples are skipped. ExifThumbnail: a small embedded
// preview (refused above 400 pixels a side).
void TiffDecodeStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* Params,
                      TIEProgressRecord& Progress, bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask,
                      bool PositionIsBase, bool IgnoreAlpha, bool ExifThumbnail);

// Writes one little-endian page of Bitmap (nullptr: the descriptive and
// EXIF tags only) at the stream's position: a new file, or, with Append, a
// page linked into the TIFF that starts there, in the place of page
// Params.TiffImageIndex (at the end when that is past the last page or
// negative). Params is corrected to what was written (bits, samples,
// photometric interpretation, compression). Returns the file's page count
// after the write, 0 when an append is refused (no little-endian TIFF, or a
// chain of directories that loops or leaves the stream). Every write is
// checked: a failure sets the abort flag, and the page's directory is then
// not linked in.
int32_t TiffEncodeStream(TStream* Stream, bool Append, TIEBitmap* Bitmap, TIOParamsVals& Params,
                         TIEProgressRecord& Progress);

// Number of IFDs in the main chain from the stream's position (0 for a
// stream that is no TIFF). The position is restored.
int32_t TiffPageCount(TStream* Stream);

// True for a TIFF file: a byte order mark, a first IFD inside the stream
// that holds ImageWidth and ImageLength. The position is restored.
bool TiffIsFormat(TStream* Stream);

// True for a TIFF-structured camera-raw file (DNG, colour filter array or
// linear raw data, or a TIFF/EP file with a small preview in the main IFD).
// The position is restored.
bool TiffIsCameraRaw(TStream* Stream);

// True for an HD Photo file: "II", a first IFD inside the stream holding the
// HD Photo image size, pixel format, image offset and byte count. The
// position is restored.
bool HdPhotoIsFormat(TStream* Stream);

// Copies the descriptive and EXIF tags of Params (make, model, date,
// orientation, resolution, software, artist, colorimetry, copyright,
// rating, the Windows XP texts, the EXIF and GPS directories) into page
// DestPage of a TIFF-structured file already written: read from
// SourceStream (when given) or the file SourceFileName, written whole to
// DestStream (back at the position it was read from when it is the same
// stream) or the file DestFileName. A big-endian target is written back
// unchanged. Stream and file errors propagate as exceptions.
bool TiffCopyMetadataTags(TStream* SourceStream, TStream* DestStream, const std::string& SourceFileName,
                          const std::string& DestFileName, int32_t DestPage, const TIOParamsVals& Params);
