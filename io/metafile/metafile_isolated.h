#pragma once

// The metafile conversion in the decoding program (app/decode/): what the
// reader asks of it, the job it runs (metafile_convert.cpp) and the layout
// of its answer. The program reserves room for the largest SVG allowed;
// only the pages the SVG fills are committed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/metafile/metafile_reader.h"

// What the job writes after the result file's head; the SVG text follows.
struct TConvertResult {
    uint64_t Length;
    double ViewX, ViewY, ViewW, ViewH;
};
constexpr size_t ResultBytes = sizeof(TConvertResult);
// The largest SVG taken: text grows with the records, and images become
// base64.
constexpr size_t MaxSvgRoom = size_t(512) << 20;

// The job's arguments (the header the reader read), and back.
std::vector<std::string> MetafileJobArgs(const TIEMetafileHeader& Header);
bool MetafileJobHeader(int Count, char** Args, TIEMetafileHeader& Header);

// An EMF's bounds (its header's rectangle, both ends included); 0 x 0 for
// a WMF or an EMF too short to tell.
void MetafileEmfBounds(const TIEMetafileHeader& Header, const std::vector<uint8_t>& Data, int64_t& Width,
                       int64_t& Height);

// Runs in the decoding program: Data (the libraries may write into it)
// converted to SVG, written at Buffer as a TConvertResult and the text, at
// most Room bytes in all. False when the library refuses the file or the
// SVG does not fit.
bool MetafileConvertJob(const TIEMetafileHeader& Header, std::vector<uint8_t>& Data, uint8_t* Buffer, size_t Room);
