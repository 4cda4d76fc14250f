#pragma once

// What the DICOM reader's files share: the image description read from the
// data set, the layout of a frame's samples in memory, and the steps that
// turn samples into bitmap rows.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/params/progress_record.h"

namespace dicom {

constexpr uint16_t ItemGroup = 0xFFFE;
constexpr uint16_t ItemElement = 0xE000;
constexpr uint16_t ItemDelimiter = 0xE00D;
constexpr uint16_t SequenceDelimiter = 0xE0DD;
constexpr uint32_t UndefinedLength = 0xFFFFFFFFu;

// How the transfer syntax codes the pixel data.
enum class TCoding {
    Native,       // samples as they are
    JpegBaseline, // JPEG processes 1, 2 and 4
    Jpeg2000,
    Lossless,     // lossless JPEG, process 14
    Rle,
    Unsupported,
};

// The transfer syntax UID as it stands in the file (trailing blanks and
// zero bytes already cut): how it codes pixels, and its data set's VR and
// byte order. An empty UID (a file without meta header) is native.
struct TSyntax {
    TCoding Coding = TCoding::Native;
    bool Known = false;          // the UID is one of ours
    bool ExplicitVR = true;
    bool LittleEndian = true;
};
TSyntax SyntaxOf(const std::string& Uid);

// A palette colour lookup table as its descriptor and data give it.
struct TLut {
    bool HasDescriptor = false;
    int32_t Count = 0;   // entries (a descriptor's 0 means 65536)
    int32_t First = 0;   // stored value of the first entry
    int32_t Bits = 16;   // bits per entry
    std::vector<uint16_t> Entries;
};

// The image pixel module and what the reader takes from around it.
struct TImage {
    int32_t SamplesPerPixel = 1;
    std::string Photometric;  // blanks trimmed, upper case
    int32_t Planar = 0;
    int32_t Frames = 1;
    int32_t PixelRepresentation = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t BitsAllocated = 0;
    int32_t BitsStored = 0;
    int32_t HighBit = -1;
    bool HasWindowCenter = false, HasWindowWidth = false;
    double WindowCenter = 0, WindowWidth = 0;
    double Intercept = 0, Slope = 1;
    TLut Lut[3];

    bool Signed() const { return PixelRepresentation == 1; }
    bool Monochrome1() const { return Photometric == "MONOCHROME1"; }
    bool Palette() const { return Photometric == "PALETTE COLOR"; }
    // Bits stored, held to 1..32 and to the bits allocated.
    int32_t StoredBits() const;
};

// How a frame's samples lie in a block of memory.
struct TSampleLayout {
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t Samples = 1;
    int32_t BitsAllocated = 8;  // 8, 12 (two samples in three bytes), 16 or 32
    bool LittleEndian = true;
    int32_t Planar = 0;
};

// Bytes of one frame in that layout (64-bit; -1 for a layout we cannot read).
int64_t FrameBytes(const TSampleLayout& Layout);

// Where a frame's samples come from: the file's native pixel data, or a
// decoder (run-length, lossless JPEG).
enum class TSampleSource { Native, Decoded };

// Turns one frame of samples into the bitmap, as the image's photometric
// interpretation asks: native grey of up to 8 bits as stored (MONOCHROME1
// inverted), other grey through rescale, window or stretch; palette colour
// of up to 8 bits into ie24RGB, of more into ieRGB48. False (abort flag
// set) for layouts we cannot show or when the bitmap cannot be had.
bool SamplesToBitmap(const uint8_t* Data, int64_t Size, const TSampleLayout& Layout, const TImage& Image,
                     TSampleSource Source, TIEBitmap* Bitmap, TIEProgressRecord& Progress);

// One row of stored values (Columns of them) of a grey picture.
using TGreyRowSource = std::function<void(int32_t Row, int64_t* Values)>;

// Grey rows through rescale, window or stretch and MONOCHROME1 into an
// ie8g (Out16 false) or ie16g bitmap of Columns x Rows. StoredBits and
// Signed give the range a constant picture is placed in.
bool GreyToBitmap(const TGreyRowSource& Source, int32_t Columns, int32_t Rows, const TImage& Image, bool Out16,
                  TIEBitmap* Bitmap, TIEProgressRecord& Progress);

// A stored sample as the image gives it: the bits stored taken from below
// the high bit, sign-extended when the pixel representation is signed.
int64_t StoredValue(uint32_t Raw, const TImage& Image);

// DICOM run-length frame (header of 16 segment words, then the segments)
// back into native samples, little-endian and interleaved; false when the
// header does not fit the image.
bool RleToNative(const uint8_t* Data, int64_t Size, const TImage& Image, std::vector<uint8_t>& Native,
                 TSampleLayout& Layout, bool& Short);

}  // namespace dicom

class TStream;
class TIOParamsVals;

namespace dicom {

// Where the pixel data element's value lies; Length -1 when undefined
// (encapsulated frames).
struct TPixelData {
    int64_t Start = 0;
    int64_t Length = -1;
};

// The frames the pixel data can hold at most, to bound a frame count that
// a file claims.
int32_t FramesThatFit(TStream* Stream, const TPixelData& Pixels, const TSyntax& Syntax, const TImage& Image,
                      bool LittleEndian);

// Decodes frame Frame of the pixel data into Bitmap as the transfer syntax
// codes it. Failures set the abort flag.
void DecodeFrame(TStream* Stream, const TPixelData& Pixels, const TSyntax& Syntax, bool LittleEndian,
                 const TImage& Image, int32_t Frame, TIOParamsVals& Params, TIEBitmap* Bitmap,
                 TIEProgressRecord& Progress);

// The data of encapsulated frame Frame (of Frames): its fragments one
// after the other. The basic offset table is used when it holds the frame
// (offsets counted from the end of the whole table); otherwise the frame
// items are counted, one per frame (all of them for a single frame).
bool GatherFragments(TStream* Stream, int64_t Start, int32_t Frames, int32_t Frame, std::vector<uint8_t>& Out);

}  // namespace dicom
