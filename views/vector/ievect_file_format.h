#pragma once

// The "IEV" block of the vector objects, shared by its writer and reader.
//
// Layout (little-endian): "IEV", a version character ('1' ... 'R'; 'R'
// written), int32 length of the whole block, the measure scale (double;
// int32 in version '1'), int32 count of bitmap-table entries, each an int32
// use count followed, when above 0, by a picture (BMP in versions '1' and
// '2', PNG later; versions '7' ... '<' add int32 L and L bytes of deflated
// alpha rows, bottom row first), then to the end a deflate stream holding
// int32 count of records and the records. Record fields appear by version;
// see the reader for the order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/little_endian_fields.h"
#include "platform/system/streams.h"
#include "views/vector/ievect.h"

class TIEBitmap;

namespace VectFile {

constexpr char Magic[3] = {'I', 'E', 'V'};
constexpr int32_t HeaderSize = 8;  // magic, version, length

// What a forged block can make the reader hold: the inflated records and
// the memory their objects take are bounded, and so is the nesting of the
// group records of old files and the entries of the bitmap table.
constexpr int64_t MaxInflatedBytes = int64_t(256) << 20;
constexpr int64_t MaxDecodedBytes = int64_t(512) << 20;
constexpr int32_t MaxGroupDepth = 16;
constexpr int32_t MaxBitmapEntries = 65536;
// Largest pen width and font height (either sign) an object keeps; wider
// or taller values from a block are held to these.
constexpr int32_t MaxPenWidth = 1024;
constexpr int32_t MaxFontHeight = 4096;

inline bool ValidVersion(char V) { return V >= VectBlockOldestVersion && V <= VectBlockVersion; }

// The little-endian writers (each write checked by the stream).
using LittleEndian::PutF64;
using LittleEndian::PutI32;
using LittleEndian::PutU8;
// int32 length and the Windows-1252 bytes.
void PutString(TStream& S, const std::string& Bytes);

// One record in the newest layout.
void WriteRecord(TStream& S, const TVectObject& Obj, int32_t Handle);

// A block read but not yet given to a view.
struct TReadBlock {
    double Scale = 1.0;
    // Table entries in file order; nullptr where the entry had no picture.
    std::vector<std::unique_ptr<TIEBitmap>> Bitmaps;
    std::vector<TVectObject> Records;
};

// Reads the records of version Version from S into Out (groups expanded)
// until Count records are read; the template gives rulers and angles
// without a stored font theirs. False when anything does not hold together.
struct TRecordReader {
    TStream& S;
    char Version;
    const TVectObject& Template;
    // Which table entries hold a picture (others give index -1).
    const std::vector<bool>& HasPicture;
    bool BitmapsLoaded = true;
    int64_t Budget = MaxDecodedBytes;

    bool ReadRecords(int64_t Count, std::vector<TVectObject>& Out, int32_t Depth = 0);
    bool ReadRecord(std::vector<TVectObject>& Out, int32_t Depth);
};

// The block at S's position into Out; False when it is not one or is
// malformed (S's position is then undefined). Never raises.
bool ReadBlock(TStream& S, const TVectObject& Template, TReadBlock& Out);

}  // namespace VectFile

// The view's objects replaced by a block read elsewhere.
struct TVevuzIzVect::TReadObjects {
    VectFile::TReadBlock Block;
};
