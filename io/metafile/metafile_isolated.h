#pragma once

// The metafile jobs of the decoding program (app/decode/): the conversion
// to SVG and the drawing of that SVG, what the reader asks of them, the
// jobs they run (metafile_convert.cpp, metafile_draw_job.cpp) and the
// layout of their answers. The conversion's result file is as long as
// what the job wrote in it, and the SVG it may write is bounded by the
// size of the file converted.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/metafile/metafile_reader.h"

class TDecodeOutput;
class TSharedFile;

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

// The drawing of the SVG in the decoding program (metafile_draw_job.cpp):
// the renderer and its libraries end the program on an allocation refused,
// which must not end the reader's. The request: the rectangle of the SVG's
// user space that fills the picture, its size and the drawing's limits
// (TSvgDrawOptions: processor time, a band's bytes and a pass's, 0 the
// renderer's own). The answer: the picture's rows after the result file's
// head, Width * 4 bytes each of premultiplied blue, green, red and alpha
// (transparent where nothing is drawn), and the drawing's end among the
// head's values.
struct TMetafileDrawRequest {
    double ViewX = 0, ViewY = 0, ViewW = 0, ViewH = 0;
    int32_t Width = 0, Height = 0;
    int64_t CpuLimitMs = 0, BandBytes = 0, PassBytes = 0;
    // For the tests: the job ends as the renderer ends when the system
    // refuses it an allocation of this many bytes (0: it draws).
    int64_t FailAllocation = 0;
};
// The head's values a metafile job answers in: how the drawing ended (a
// TMetafileDrawAnswer), and 1 in MetafileOwnLimitValue when a library
// ended the job (drawing or conversion) on memory the job's own limit
// refused it (io/metafile/metafile_abort_watch.h).
enum class TMetafileDrawAnswer : int64_t { None, Drawn, Failed, PastLimit };
constexpr int MetafileDrawnValue = 0;
constexpr int MetafileOwnLimitValue = 1;

std::vector<std::string> MetafileDrawArgs(const TMetafileDrawRequest& Request);
// The request from the job's arguments (after its name); false when they
// are not one.
bool MetafileDrawRequestOf(int Count, char** Args, TMetafileDrawRequest& Request);

// Runs in the decoding program: the SVG of Size bytes drawn as Request
// asks into Out. False when the rows could not all be written (the reason
// in the head) or a band could not be had; a drawing that ends otherwise
// (drawn, refused, past its limit) finishes with its end in the head.
bool MetafileDrawJob(const uint8_t* Svg, size_t Size, const TMetafileDrawRequest& Request, TDecodeOutput& Out);

// How a drawing in the decoding program ended for the reader: drawn (the
// rows in the result), failed (the document, or a crash on it), or past
// its limit (the renderer's limits, the job's processor time or its own
// memory limit reached: a valid picture too complex to draw).
enum class TMetafileDrawEnd { Drawn, Failed, PastLimit };

// The SVG in a sealed memory file, the drawing job's input. Raises
// EDecoderUnavailable when no such file can be made, std::bad_alloc when
// it cannot take the SVG.
std::unique_ptr<TSharedFile> MetafileSvgInput(const std::string& Svg);

// Runs the drawing job on the SVG in Svg (MetafileSvgInput), its rows
// written into Output, and waits for it; Cancel (when given) set kills
// the program (Failed). Raises EDecoderUnavailable when the program cannot
// be run, std::bad_alloc when the system refused it memory its own limit
// allowed.
TMetafileDrawEnd MetafileDrawInDecoder(const TSharedFile& Svg, const TMetafileDrawRequest& Request,
                                       TSharedFile& Output, const std::atomic<bool>* Cancel = nullptr);

// For the tests: the processor time every metafile job is given, the
// conversion's and the drawing's (0: their own); and the drawing job made
// to end as the renderer ends on an allocation of Bytes the system
// refuses (0: none).
void SetMetafileJobLimitMs(int64_t Milliseconds);
void SetMetafileDrawFailure(int64_t Bytes);
