#pragma once

// The layers block "VEVUZIZLAYERS": every layer of a view with its
// properties and pixels in one stream (the "Layers" file, extension LYR,
// and the undo entries of whole layer stacks).
//
// Layout (little-endian): the 13 magic characters, version (int32, 6 when
// written), codec (int32: -1 raw bitmap record deflated, -2 raw bitmap
// record as is, else the file type whose codec stores the pixels), layer
// count (int32); then per layer its record followed by the 8-byte absolute
// offset of its bitmap block; then the bitmap blocks (for -1 and -2 an
// int32 length before the data).
//
// Every block is read as untrusted input: counts, names, extra data and
// bitmap blocks are held against what the stream still holds, offsets
// against its size, and a block is read into a list of its own, so a
// malformed block never touches the layers of a view.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/system/streams.h"

class TIEBitmap;
class TIELayer;
class TIOParamsVals;
struct TIEProgressRecord;

constexpr int32_t LayersBlockVersion = 6;
constexpr int32_t LayersBlockHeaderSize = 25;
constexpr int32_t LayersCodecDeflatedRaw = -1;
constexpr int32_t LayersCodecRaw = -2;
// No real stack holds more layers; a count above it is a forged file.
constexpr int32_t LayersBlockMaxCount = 65536;

// True when the 25 bytes at the position carry the magic and a version
// above 0; the position is restored. Never raises.
bool IsLayersBlock(TStream* Stream);

// True when Codec can store every layer of Layers without losing anything
// the codec is asked to keep (an alpha channel needs PNG). A codec of 1 is
// taken as 8, as the writer does.
bool LayersCodecWritable(int32_t Codec, const std::vector<TIELayer*>& Layers);

// Writes the block of Layers at the stream's position. False, with nothing
// written, for a codec that cannot store them; a write that fails raises
// EWriteError (as the stream does).
bool WriteLayersList(TStream& Stream, int32_t Codec, const std::vector<TIELayer*>& Layers);

// Reads a block into Out (new layers without owner). False, Out empty, for
// a wrong magic, a version outside 1 ... 6, or anything malformed. Raises
// only the program's own failures (memory run out: IsProgramFailure),
// which are no fault of the block.
bool ReadLayersList(TStream& Stream, std::vector<std::unique_ptr<TIELayer>>& Out);

// The block flattened into one ie24RGB picture in Bitmap, as a new view
// would show it at 100% (no widget is made: safe on any thread), Params
// taking its size; with ParamsOnly the bitmap is left alone. A block that
// cannot be read sets the abort flag.
void LayersDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                        TIEProgressRecord& Progress);
