#pragma once

// Reading Windows metafiles: WMF (file type 9, also behind the placeable
// header) and EMF (file type 10). The file's own header gives the picture's
// natural size; our own player (EMF+ records: libemf2svg) turns the records
// into SVG, and the platform's SVG renderer draws that at the size asked.
//
// Both run in the decoding program (io/metafile/metafile_isolated.h): the
// conversion hands back the SVG text, the drawing the picture's rows, so
// that a crash, a loop or an allocation refused on a hostile file fails
// the load instead of ending the program. Whatever they print goes
// nowhere.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/colors.h"

class TIEBitmap;
class TIOParamsVals;
class TStream;

// What the file's header says.
struct TIEMetafileHeader {
    bool Enhanced = false;  // EMF; else WMF
    // The natural size in pixels (96 per inch); 0 when the header does not
    // tell it (a WMF without placeable header and without window extent),
    // and the drawing then decides.
    int64_t Width = 0;
    int64_t Height = 0;
    // The header tells the size (placeable header, window extent, EMF frame
    // or bounds); a size of 0 it tells is then the file's, not unknown.
    bool SizeFromHeader = false;
};

// Parses the header of the metafile in Data. False when the bytes are no
// WMF or EMF header.
bool MetafileReadHeader(const uint8_t* Data, size_t Size, TIEMetafileHeader& Header);

// Whether the records of the metafile in Data (its header read) stop short
// of their end record: one runs past the data, or the data end before the
// end record. Both libraries refuse such a file; a walk that meets a record
// of no sensible size stops there and leaves the verdict to them.
bool MetafileCutShort(const uint8_t* Data, size_t Size, const TIEMetafileHeader& Header);

// The size a metafile of natural size NaturalWidth x NaturalHeight is drawn
// at, for the Width and Height asked (below 0: derived from the other side,
// or the natural size when both are), its larger side held to MaxSize with
// the other scaled in proportion. Sizes are worked out in 64 bits and are at
// least 1. False when a natural side is below 1 or Width or Height is 0.
bool MetafileDrawingSize(int64_t NaturalWidth, int64_t NaturalHeight, int32_t Width, int32_t Height,
                         int32_t MaxSize, int32_t& DrawWidth, int32_t& DrawHeight);

// A metafile as SVG: the document and the rectangle of its user space that
// the whole picture covers.
struct TIEMetafileSvg {
    std::string Svg;
    double ViewX = 0, ViewY = 0, ViewW = 0, ViewH = 0;
    // What the decoding program grew by while it made the SVG (its peak:
    // its copy of the records, its libraries' work; not the SVG it wrote
    // into the shared result, which this Svg is), counted against the
    // read's budget (MetafileDrawRoom) beside the SVG.
    int64_t JobBytes = 0;
};

// Converts the metafile Data (its header already read into Header) to SVG in
// the decoding program. When the header tells no size, Header receives the
// extent of what the file draws. False for a file the library refuses,
// crashes or hangs on, and once Cancel (when given) is set: the user's stop
// ends the program. Raises EDecoderUnavailable when the decoding program
// cannot be run. DrawW x DrawH: the size the SVG will be drawn at (0: not
// known), whose pixels its lines are drawn in as the platform draws a
// metafile played at that size: none thinner than one. PastLimit (when
// given) is set when the job's processor time or its own memory limit
// ended it: a valid file too complex to convert, not a damaged one.
bool MetafileToSvg(const std::vector<uint8_t>& Data, TIEMetafileHeader& Header, TIEMetafileSvg& Out,
                   const std::atomic<bool>* Cancel = nullptr, int32_t DrawW = 0, int32_t DrawH = 0,
                   bool* PastLimit = nullptr);

// The size of a WMF whose header tells none (Header receives it): the
// extent of what its records draw, measured in the decoding program by a
// scan of the records without the drawing, a job of a short fixed limit.
// False for an EMF, a file the library refuses, crashes or hangs on, and
// once Cancel is set; PastLimit as for MetafileToSvg.
bool MetafileDrawnSize(const std::vector<uint8_t>& Data, TIEMetafileHeader& Header,
                       const std::atomic<bool>* Cancel = nullptr, bool* PastLimit = nullptr);

// Rows of a drawing on a transparent surface: premultiplied blue, green,
// red, alpha, Rows rows from row Y, Stride bytes apart. Final: nothing more
// is drawn on them; else they are asked back (TMetafileRowsReload) for
// another pass of the drawing.
using TMetafileRowsSink =
    std::function<void(int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool Final)>;
using TMetafileRowsReload = std::function<void(int32_t Y, int32_t Rows, uint8_t* Pixels, int64_t Stride)>;
using TMetafileDraw = std::function<bool(const TMetafileRowsSink&, const TMetafileRowsReload&)>;

// Allocates Bitmap at Width x Height ie24RGB and fills it from the rows
// Draw hands to its sink, blended over Background; with WithAlpha their
// coverage becomes the alpha channel (untouched pixels 0, in the
// background's colour) and each pixel touched keeps the drawing's own
// colour, else the bitmap has none. Rows not yet final are kept in the bitmap itself, colour and
// coverage as they came, and given back from there. False when the bitmap
// cannot be had or Draw fails. DataBytes, the size of the file drawn (-1
// unknown): a bitmap far larger than it goes to a temporary file, alpha
// channel included, and is written row by row; so is one when InFile.
bool MetafileComposeInto(TIEBitmap* Bitmap, int32_t Width, int32_t Height, TColor Background, bool WithAlpha,
                         const TMetafileDraw& Draw, int64_t DataBytes = -1, bool InFile = false);

// The memory a metafile's whole read may take beyond its file, summed over
// this process and the decoding program: what the decoding program's
// conversion grew by (its peak, told by the job, and the copy of the file
// handed to it, on both sides), then the SVG (here and as the drawing
// job's input), the picture (the drawing's rows in the job's result, the
// bitmap they are composed into), the bands, the pieces held parsed and
// what the renderer keeps besides. The job runs first and its limit is at
// most this budget; the drawing is given what the job left
// (MetafileDrawRoom), so that the two peaks together stay within it even
// where the job's memory outlives it (a program kept waiting for the next
// job keeps its heap a while).
constexpr int64_t MetafileReadBudget = int64_t(256) << 20;

// How the drawing shares out what the budget leaves beside the job and its
// SVG: the bitmap in memory or in the temporary file, the bytes of a band
// and of the pieces held parsed at once (TSvgDrawOptions). Fits: false
// when not even the least band and pass are left, and the drawing is
// refused as over its limit.
struct TMetafileDrawRoom {
    bool Fits = true;
    bool BitmapToFile = false;
    int64_t BandBytes = 0;
    int64_t PassBytes = 0;
};

// The room of a drawing of SvgBytes of SVG at Width x Height after a job
// that took JobBytes: the bitmap stays in memory while bands and passes of
// a useful size fit beside it. A drawing that Floods is drawn on one band
// of the whole picture (platform/metafile/svg_flood.h): it fits only when
// that band does, beside the least pass.
TMetafileDrawRoom MetafileDrawRoom(size_t SvgBytes, int32_t Width, int32_t Height, int64_t JobBytes = 0,
                                   bool Floods = false);

// The records of the metafile in Data (its header read) up to its end
// record, or up to where the walk of MetafileCutShort stops; a record of
// lines or curves through many points counts once more for every four
// points beyond its first four, as the renderer draws its edges by the
// thousand (a plot of 200,000 points takes as long as 50,000 rectangles).
int64_t MetafileRecordCount(const uint8_t* Data, size_t Size, const TIEMetafileHeader& Header);

// The processor time, in milliseconds of the drawing thread, that the
// drawing of a metafile of Records records at Width x Height may take: a
// few seconds, and more for each record and each band of rows every record
// is drawn on, far beyond what records drawn once each take; a file whose
// records draw over the whole picture again and again reaches it. Bands of
// BandBytes (MetafileDrawRoom's) are counted.
int64_t MetafileDrawLimitMs(int64_t Records, int32_t Width, int32_t Height, int64_t BandBytes = int64_t(32) << 20);

// Draws the metafile's SVG at Width x Height into Bitmap (MetafileComposeInto):
// drawn in the decoding program (MetafileDrawInDecoder), its rows handed
// back through the job's result, a file of the temporary folder when the
// room puts the bitmap there. False too once Cancel (when given) is set:
// the program is killed, or the rows are no longer read; and once the
// drawing has taken CpuLimitMs of the drawing's processor time (0: no
// limit), when a piece would take more than the room's pass, or when the
// job's time or its own memory limit ended it, which sets *PastLimit (when
// given). Room: how its memory is shared out (the renderer's defaults
// when empty). Raises std::bad_alloc when the system refused the program
// memory (an address-space limit): the program's want, not the file's.
bool MetafileRender(const TIEMetafileSvg& Svg, int32_t Width, int32_t Height, TColor Background, bool WithAlpha,
                    TIEBitmap* Bitmap, const std::atomic<bool>* Cancel = nullptr, int64_t DataBytes = -1,
                    int64_t CpuLimitMs = 0, bool* PastLimit = nullptr, const TMetafileDrawRoom& Room = {});

// Reads the metafile from the stream's position to its end. False when the
// stream holds too much to be a metafile the library draws, or no header.
bool MetafileReadStream(TStream* Stream, std::vector<uint8_t>& Data, TIEMetafileHeader& Header);

// The whole read of a metafile at the stream's position, for the I/O
// component and the registry. Params receives what the picture is: file
// type 9 or 10, 8 bits x 3 samples, the drawing size as Width / Height and
// OriginalWidth / OriginalHeight, DefaultDpiX / DefaultDpiY, no colour map,
// an empty file name. Unless ParamsOnly, the metafile is drawn into Bitmap
// at the size the rules of MetafileDrawingSize give (held to
// MetafileMaxSize) over Background, with its coverage as alpha when
// WithAlpha. Width or Height 0 asks for nothing: Nothing is answered and
// nothing changes. Failed: no metafile, a natural size of 0, a file the
// library refuses, no room for the bitmap, a drawing past
// MetafileDrawLimitMs or a piece past the room MetafileDrawRoom gives
// (Params.DrawingLimitReached set: the file is valid),
// or a stop (Cancel set: seen in the conversion, the parse and the drawing
// alike). A job of a valid file ended by its processor time or its own
// memory limit is the drawing's limit too; one the system refused memory
// raises std::bad_alloc. A WMF whose header
// tells no size is measured for ParamsOnly (MetafileDrawnSize), not drawn.
// What a large read took is handed back to the system as it ends.
enum class TIEMetafileRead { Done, Nothing, Failed };
TIEMetafileRead MetafileDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                                     int32_t Width, int32_t Height, bool WithAlpha, TColor Background,
                                     const std::atomic<bool>* Cancel = nullptr);

// The steps of MetafileDecodeStream's read of the pixels: the conversion in
// the decoding program, then the drawing (the room it needs weighed, its
// SVG parsed and drawn in the decoding program, the rows composed here).
enum class TMetafileReadStep { Converting, Drawing };
// For tests: Hook (empty: none) is called on the reading thread as a read
// of the pixels enters each step, with the read's stop flag, so that a
// test can act in the step it means, however fast or slow the machine.
void SetMetafileReadStepHook(std::function<void(TMetafileReadStep, const std::atomic<bool>* Cancel)> Hook);
