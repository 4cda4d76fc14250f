#pragma once

// What the TIFF writer's units share: the output stream every byte of a
// page goes through (buffered, every write checked), the page's tag list
// with its entry makers, and the settings the strip encoding works from.
//
// Offsets in a written file count from the start of its TIFF header, so
// that a TIFF written into the middle of a stream (behind a stream header,
// say) reads back through a reader that takes the header as its base.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/tiff_layout.h"
#include "core/params/lzw_slots.h"
#include "platform/system/streams.h"

class TIEBitmap;
class TIEQuantizer;
class TIOParamsVals;
struct TIEProgressRecord;

// A write-only view of the target stream that gathers small writes into
// large ones and remembers any write the target refused. Reads and moves
// elsewhere first hand the gathered bytes on. Nothing raises: a failed
// write sets the failure flag and later writes are dropped.
class TTiffOutStream : public TStream {
public:
    explicit TTiffOutStream(TStream* Target);
    ~TTiffOutStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    int64_t GetSize() override;

    // Hands the gathered bytes to the target; false when a write failed
    // (now or before).
    bool Flush();
    bool Failed() const { return FFailed; }
    void Fail() { FFailed = true; }
    // Position in the target, gathered bytes included.
    int64_t Position() const { return FTargetPos + int64_t(FBuffer.size()); }

private:
    TStream* FTarget;
    int64_t FTargetPos = 0;
    std::vector<uint8_t> FBuffer;
    bool FFailed = false;
};

// The output of one page: the stream and the position of the TIFF header
// that every offset counts from.
struct TTiffSink {
    TTiffOutStream* Out = nullptr;
    int64_t Base = 0;

    bool Failed() const { return Out->Failed(); }
    void Write(const void* Data, int64_t Count) { Out->Write(Data, Count); }
    void WriteU16(uint16_t V);
    void WriteU32(uint32_t V);
    // One 0 byte when the position is odd.
    void AlignEven();
    // The current position as a file offset; a position beyond what 32 bits
    // hold fails the write (a classic TIFF cannot point there).
    uint32_t Offset();
};

using TTiffTagList = std::vector<TTiffEntry>;

// Entry makers. Values that do not fit the 4-byte field are written at the
// next even position first and the entry points there. Every entry holds
// its value field in little-endian order.
void TiffAddLong(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, uint32_t Value);
void TiffAddShort(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, uint16_t Value);
// Nothing for an empty text; else ASCII with its 0 byte, inline up to 3
// characters.
void TiffAddString(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const std::string& Text);
// RATIONAL values (unsigned: negative values become 0).
void TiffAddRational(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, double Value);
void TiffAddRationals(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const double* Values, int32_t Count);
void TiffAddShorts(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const uint16_t* Values, int32_t Count);
void TiffAddLongs(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, const uint32_t* Values, int32_t Count);
// Count bytes of Type (BYTE, UNDEFINED or, padded to whole values, LONG).
void TiffAddBlock(TTiffSink& Sink, TTiffTagList& Tags, uint16_t Tag, uint16_t Type, const void* Data,
                  int64_t Count);

// Value as a fraction within 5e-9 where 32-bit terms allow (continued
// fractions); Signed keeps the sign in the numerator.
void TiffFloatToRational(double Value, bool Signed, int64_t& Numerator, int64_t& Denominator);

// Sorts the entries by tag (a tag met twice keeps its last entry) and
// writes the directory at the next even position: count, entries, Next.
// Returns the directory's offset.
uint32_t TiffWriteIfd(TTiffSink& Sink, TTiffTagList& Tags, uint32_t Next);

// Photometric selectors of the strip encoding.
enum : int32_t {
    tiffSelWhiteIsZero = 0,
    tiffSelBlackIsZero = 1,
    tiffSelRGB = 2,
    tiffSelPalette = 3,
    tiffSelCMYK = 5,
    tiffSelYCbCr = 6,
    tiffSelCIELab = 7,
};

struct TTiffWriteInfo {
    TTiffLzwCompressProc LzwCompress = nullptr;
    int32_t Compression = 1;  // the tag value
    bool TwoDimensional = false;
    int32_t FillOrder = 1;
    int32_t Photometric = tiffSelRGB;  // selector
    int32_t Predictor = 1;
    TIEQuantizer* Quantizer = nullptr;
    int32_t BitsPerSample = 8;
    int32_t JpegQuality = 80;
    uint8_t JpegColorSpace = 2;
    TIOParamsVals* Params = nullptr;
    bool Alpha = false;  // alpha samples are written
    // Samples per pixel of the rows (the alpha sample included).
    int32_t Samples = 3;
    // The alpha channel to write (Alpha set).
    TIEBitmap* AlphaChannel = nullptr;
    // Bilevel rows are written inverted (1 = black, for the fax coders).
    bool InvertBilevel = false;
    // The chroma subsampling the JPEG writer uses for YCbCr.
    int32_t JpegChromaSubsampling = 1;
};

// The rows of Bitmap as strips; adds 278, 273 and 279.
void TiffWriteStrips(TTiffSink& Sink, TIEBitmap* Bitmap, TTiffTagList& Tags, TIEProgressRecord& Progress,
                     TTiffWriteInfo& Info);
// An old-style JPEG page; adds 513, 514, 278, 279, 273, 512 and 530.
void TiffWriteOldJpeg(TTiffSink& Sink, TIEBitmap* Bitmap, TTiffTagList& Tags, TIEProgressRecord& Progress,
                      TTiffWriteInfo& Info);
// PackBits coding of Size bytes at Row into Stream.
void TiffPackBitsRow(const uint8_t* Row, int32_t Size, TStream* Stream);
// The (horizontal, vertical) chroma subsampling of the JPEG writer for its
// JpegCromaSubsampling code.
void TiffJpegSubsampling(int32_t Code, uint16_t& Horizontal, uint16_t& Vertical);
