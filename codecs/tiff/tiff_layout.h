#pragma once

// The on-disk layout of TIFF shared by the reader's units: directory
// entries, the directory reader with its tag accessors, and the page
// description the strip and tile decoding works from.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/hyiedefs.h"
#include "core/params/lzw_slots.h"

class TStream;
class TIEBitmap;
class TIEAlphaRows;
class TIOParamsVals;
struct TIEProgressRecord;

// Field types of a directory entry.
enum : uint16_t {
    tiffByte = 1,
    tiffAscii = 2,
    tiffShort = 3,
    tiffLong = 4,
    tiffRational = 5,
    tiffSByte = 6,
    tiffUndefined = 7,
    tiffSShort = 8,
    tiffSLong = 9,
    tiffSRational = 10,
    tiffFloat = 11,
    tiffDouble = 12,
    tiffIfd = 13,
};

// Bytes of one value of a field type (1 for unknown types).
int32_t TiffTypeSize(uint16_t Type);

// One 12-byte entry; Raw is the value field as it stands in the file.
struct TTiffEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::array<uint8_t, 4> Raw{};
};

// Longest chain of directories followed; real files have a few hundred pages.
constexpr int32_t TiffMaxIfds = 65536;

// A directory read from the stream, and the accessors every tag read goes
// through. Offsets are from Base.
class TTiffIfd {
public:
    TStream* Stream = nullptr;
    int64_t Base = 0;
    int64_t StreamSize = 0;
    bool LittleEndian = true;
    std::vector<TTiffEntry> Entries;
    // The loaded directory lost entries to the stream's end.
    bool Cut = false;

    uint16_t U16(const uint8_t* P) const;
    uint32_t U32(const uint8_t* P) const;

    const TTiffEntry* Find(uint16_t Tag) const;
    // Reads Count bytes at Offset (from Base); false when they are not all
    // inside the stream.
    bool ReadAt(int64_t Offset, void* Buffer, int64_t Count) const;

    // One value of an integer type (BYTE, UNDEFINED, SHORT, LONG, their
    // signed kin, IFD) at P, by the type's size, signed types sign-extended.
    int64_t IntegerValue(uint16_t Type, const uint8_t* P) const;
    // The first value by the type; a field of any other type is taken as
    // the 32-bit value field.
    int64_t GetInteger(uint16_t Tag, int64_t Default) const;
    // Value Index of a tag of an integer type; Default for other types.
    int64_t GetIntegerAt(uint16_t Tag, uint32_t Index, int64_t Default) const;
    // RATIONAL unsigned, SRATIONAL signed; a zero denominator counts as 1.
    double GetRationalAt(uint16_t Tag, uint32_t Index, double Default) const;
    double GetRational(uint16_t Tag, double Default) const { return GetRationalAt(Tag, 0, Default); }
    // Bytes of the tag (count x type size), read only when the stream holds
    // them; empty otherwise.
    std::vector<uint8_t> GetBytes(uint16_t Tag) const;
    // ASCII text cut at its first 0 byte (counts above 0xFFFFF: empty).
    std::string GetString(uint16_t Tag) const;
    // Every value of a SHORT or LONG table, read only when the stream holds
    // the whole table.
    bool ReadIntArray(uint16_t Tag, std::vector<uint32_t>& Values) const;
};

// Walks the chain of directories from the header at Base and loads page
// PageIndex (-1: none) into Ifd. Returns the number of directories whose
// next-offset field was read; Found tells whether the page was loaded.
// A revisited directory, or one past the depth limit, ends the chain.
int32_t TiffReadIfdChain(TTiffIfd& Ifd, int64_t FirstOffset, int32_t PageIndex, bool& Found);
// Loads the single directory at Offset (from Base) into Ifd.
bool TiffReadIfdAt(TTiffIfd& Ifd, int64_t Offset);
// Reads the 8-byte header at Ifd.Base: byte order into Ifd, first offset.
bool TiffReadHeader(TTiffIfd& Ifd, int64_t& FirstOffset);

// The EXIF (34665) and GPS (34853) directories the page points to, into the
// EXIF and GPS fields of Params (their defaults when a directory is
// missing); HasExifData is set when the page has an EXIF directory.
void TiffReadExifIfds(const TTiffIfd& Page, TIOParamsVals& Params);

// The page description.
struct TTIFFVars {
    int32_t ImageWidth = 0;
    int32_t ImageLength = 0;
    int32_t SamplesPerPixel = 1;
    int32_t BitsPerSample = 1;
    int32_t RowsPerStrip = 0;
    int32_t TileWidth = -1;
    int32_t TileLength = -1;
    int32_t Photometric = 2;
    int32_t PlanarConfiguration = 1;
    int32_t Orientation = 1;
    int32_t Compression = 1;
    std::vector<uint32_t> StripOffsets;
    std::vector<uint32_t> StripByteCounts;
    std::vector<uint32_t> TileOffsets;
    std::vector<uint32_t> TileByteCounts;
    std::vector<TRGB> ColorMap;
    // TransferFunction: 2^BitsPerSample entries of three words (red, green,
    // blue curves); empty when the page has none or it is malformed.
    std::vector<uint16_t> TransferFunction;
    int32_t Predictor = 1;
    std::vector<uint8_t> JPEGTables;
    int32_t T4Options = 0;
    int32_t T6Options = 0;
    int32_t FillOrder = 1;
    std::string Software;
    std::array<int32_t, 2> YCbCrSubsampling{2, 2};
    int32_t JPEGProc = 0;
    int64_t JPEGInterchangeFormat = 0;
    int64_t JPEGInterchangeFormatLength = 0;
    TTiffLzwDecompressProc LzwDecompress = nullptr;
    bool LittleEndian = true;
    // The bitmap's alpha channel, written as the rows come; nullptr when
    // the page's alpha is not read.
    TIEAlphaRows* Alpha = nullptr;
    bool IgnoreAlpha = false;
    int32_t ExtraSample = 0;  // first ExtraSamples value
    std::vector<int32_t> ExtraSamples;  // at most 10
    TIOParamsVals* Params = nullptr;
    // Rows written from data by the decoding; a page that ends with none
    // leaves no picture.
    int64_t RowsDecoded = 0;
};

// Strip and tile decoding into a bitmap already allocated at the page's
// size (or one tile's size for a single tile).
void TiffReadStrips(const TTiffIfd& Ifd, TTIFFVars& Page, TIEBitmap* Bitmap, TIEProgressRecord& Progress);
void TiffReadTiles(const TTiffIfd& Ifd, TTIFFVars& Page, TIEBitmap* Bitmap, TIEProgressRecord& Progress);
// JPEG as written before TIFF 6.0's technical note 2 (compression 6, or an
// interchange-format block): decoded strip by strip when the page has strip
// byte counts, else as one JPEG stream. Allocates Bitmap itself.
void TiffReadOldJpeg(const TTiffIfd& Ifd, TTIFFVars& Page, TIEBitmap* Bitmap, TIEProgressRecord& Progress);
