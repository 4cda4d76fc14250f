#pragma once

// Writing TIFF directories (little-endian): the entry list of one directory
// with its entry makers, and the EXIF set of a picture's parameters, which
// goes partly into the page's own directory and partly into the EXIF and
// GPS sub-directories written here. The TIFF writer and the EXIF block
// builder both write their directories through this.
//
// Values longer than 4 bytes are written to the stream when their entry is
// made, at an even position; every offset is a position in the stream. A
// position that does not fit the 32-bit offsets of TIFF, or a short write,
// sets the abort flag and the directory is not written.

#include <cstdint>
#include <string>
#include <vector>

class TStream;
class TIOParamsVals;

// A fraction Num/Den close to Value (continued fraction, stopped once within
// Tolerance or when the next step would leave 32 bits). Whole numbers give
// Den 1; magnitudes below 1e-19 give sign/999999999, above 1e19
// sign*999999999/1.
void FloatToRational(int32_t& Num, int32_t& Den, double Value, double Tolerance);

// One directory entry as it will be written; Value holds the inline bytes
// (little-endian) or the offset of the data.
struct TIETiffWriteEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint32_t Value = 0;
};

class TIETiffTagList {
public:
    // Abort: the caller's flag, set on a short write or an offset past 4 GB.
    TIETiffTagList(TStream* Stream, bool& Abort) : FStream(Stream), FAbort(Abort) {}

    std::vector<TIETiffWriteEntry> Entries;

    TStream* Stream() const { return FStream; }
    bool Aborted() const { return FAbort; }
    // Sets the abort flag.
    void Fail() { FAbort = true; }

    void AddLong(uint16_t Tag, uint32_t Value);
    void AddShort(uint16_t Tag, uint16_t Value);
    void AddByte(uint16_t Tag, uint8_t Value);
    void AddUndefined1(uint16_t Tag, uint8_t Value);
    // ASCII with its terminating 0: up to 3 characters inline.
    void AddShortText(uint16_t Tag, const std::string& Text);
    // Count bytes of type Type (BYTE or UNDEFINED): inline up to 4, else out
    // of line.
    void AddBytes(uint16_t Tag, uint16_t Type, const void* Data, uint32_t Count);
    // Nothing for an empty text; else ASCII with a terminating 0.
    void AddString(uint16_t Tag, const std::string& Text);
    // Windows XP text: nothing for an empty text; else UTF-16LE from the
    // UTF-8 text with a 0 character, as BYTE.
    void AddWideString(uint16_t Tag, const std::string& Utf8);
    // RATIONAL (unsigned; a negative or non-finite value is left out) and
    // SRATIONAL (signed), count 1 or N.
    void AddRational(uint16_t Tag, double Value);
    void AddSRational(uint16_t Tag, double Value);
    void AddRationals(uint16_t Tag, const double* Values, uint32_t Count);
    void AddShorts(uint16_t Tag, const uint16_t* Values, uint32_t Count);
    void AddLongs(uint16_t Tag, const uint32_t* Values, uint32_t Count);
    // An entry for data the caller has already written at Offset.
    void AddPlaced(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Offset);

    bool Has(uint16_t Tag) const;
    // Entries ascending by tag; a tag made twice keeps its last entry.
    void Sort();
    // Writes the directory at the next even position: count, sorted entries,
    // next-directory offset. Returns its position, or -1 (abort flag set).
    int64_t WriteIfd(uint32_t NextOffset);

    // Makes the stream position even, writing one 0 byte when needed; the
    // position, or -1 when it does not fit an offset.
    int64_t AlignedPosition();
    // Writes Count bytes at the position (abort flag on a short write).
    bool WriteData(const void* Data, int64_t Count);

private:
    void Add(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value);
    // Writes the data out of line and adds the entry with its offset.
    void AddOutOfLine(uint16_t Tag, uint16_t Type, uint32_t Count, const void* Data, int64_t Bytes);

    TStream* FStream;
    bool& FAbort;
};

// The descriptive tags of a page's own directory, which a TIFF page read
// without an EXIF directory carries too: Software, Artist, Make, Model,
// DateTime, Copyright, the rating, the Windows XP texts, the white point
// and the primaries. Each only when set. (The YCbCr coefficients, their
// positioning and the reference black and white tell how the stored
// samples were coded, which a page written anew codes its own way; they
// stay with the EXIF set.)
void TiffWriteDescriptiveTags(TIETiffTagList& Page, const TIOParamsVals& Params);

// The EXIF set of Params (written when Params.HasExifData): the descriptive
// tags of the main directory into Page, then the EXIF directory and, when
// Params.ExifGpsVersionID is not empty, the GPS directory written to the
// page's stream, their pointers (34665, 34853) added to Page. JpegBlock:
// the block goes into a JPEG file, whose EXIF directory names the order of
// its colour components (Y, Cb, Cr).
void TiffWriteExif(TIETiffTagList& Page, const TIOParamsVals& Params, bool JpegBlock = false);
