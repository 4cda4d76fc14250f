#pragma once

// The metafile conversion in the decoding program (app/decode/): what the
// reader asks of it, the job it runs (metafile_convert.cpp) and the layout
// of its answer. The answer's file is as long as what the job wrote in it,
// and the SVG it may write is bounded by the size of the file converted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/metafile/metafile_reader.h"

class TDecodeOutput;

// What the job writes after the result file's head; the SVG text follows
// (none from a job that only measures).
struct TConvertResult {
    uint64_t Length;
    double ViewX, ViewY, ViewW, ViewH;
    // What the job's process grew by: its peak resident memory over what
    // it held as the job began. The result file is written through its
    // descriptor, never mapped, so that its pages (the SVG, which the
    // reader then holds and counts) are not among it. -1 when it could
    // not tell.
    int64_t JobBytes;
};
constexpr size_t ResultBytes = sizeof(TConvertResult);
// The largest SVG taken: text grows with the records, and images become
// base64.
constexpr size_t MaxSvgRoom = size_t(512) << 20;

// The SVG a file of InputBytes bytes may become: a few dozen bytes of text
// for each byte of the records, far more than a record's shape takes, and
// never more than MaxSvgRoom. A file that would give more is refused, so
// that a small file cannot make a huge document.
size_t MetafileSvgRoom(size_t InputBytes);

// The job's arguments (the header the reader read; SizeOnly: the job only
// measures what the records draw, writing no SVG; DrawW x DrawH: the size
// the picture will be drawn at, 0 when not known), and back.
std::vector<std::string> MetafileJobArgs(const TIEMetafileHeader& Header, bool SizeOnly = false, int32_t DrawW = 0,
                                         int32_t DrawH = 0);
bool MetafileJobHeader(int Count, char** Args, TIEMetafileHeader& Header, bool& SizeOnly, int32_t& DrawW,
                       int32_t& DrawH);

// An EMF's bounds (its header's rectangle, both ends included); 0 x 0 for
// a WMF or an EMF too short to tell.
void MetafileEmfBounds(const TIEMetafileHeader& Header, const std::vector<uint8_t>& Data, int64_t& Width,
                       int64_t& Height);

// Runs in the decoding program as the job begins, before it copies its
// input: what the process holds then is where the growth the job tells
// (TConvertResult::JobBytes) is counted from.
void MetafileJobStarts();

// Runs in the decoding program: Data (the libraries may write into it)
// converted to SVG, written into Out after its head as a TConvertResult and
// the text, the file just that long. SizeOnly (a WMF): only the records'
// extent is measured, and the result holds no text. DrawW x DrawH (0: not
// known): the size the SVG will be drawn at, whose pixels the lines are
// drawn in as the platform draws them there (no thinner than one). False
// when the library refuses the file or the SVG is longer than
// MetafileSvgRoom allows.
bool MetafileConvertJob(const TIEMetafileHeader& Header, std::vector<uint8_t>& Data, TDecodeOutput& Out,
                        bool SizeOnly, int32_t DrawW = 0, int32_t DrawH = 0);
