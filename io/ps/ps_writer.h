#pragma once

// The PostScript Level 2 writer: one picture per page, each fitted into the
// page at its top-left corner. A document is a header, its pages and a
// trailer; the page count in the header is a fixed-width field rewritten in
// place after each page, so a document can grow page by page on a seekable
// stream:
//   Doc = PsWriteHeader(Stream, Params);
//   PsAddPage(Doc.get(), Stream, Bitmap, Progress, Params);   // per page
//   PsWriteTrailer(Doc, Stream);                               // frees Doc
//
// Page data are ASCII85 text over run-length, CCITT fax or DCT (JPEG) data,
// made by the same coders as the PDF writer's pages. Every line ends with
// CR LF and the whole document is 7-bit text. The page count says 0 until a
// page is written whole, and "%%EOF" comes only with the trailer, so an
// interrupted document never claims to be complete.

#include <cstdint>
#include <memory>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/pdf/pdf_document.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"

// A page that cannot be written: no picture or an empty one, a pixel format
// other than ie1g / ie24RGB, a page size or compression that makes no page,
// a stream that cannot go back to rewrite the page count.
class EIEPsError : public Exception {
public:
    using Exception::Exception;
};

// PsCompression codes. A colour page is DCT-coded for 3 and run-length coded
// plane by plane for anything else, and for 3 too when a side is longer than
// a JPEG file can have; a 1-bit page takes the run-length or fax codings by
// code 0, 1, 2.
constexpr uint8_t iepsRunLength = 0;
constexpr uint8_t iepsG4 = 1;
constexpr uint8_t iepsG3 = 2;
constexpr uint8_t iepsDct = 3;

// The clock every new document takes for its CreationDate (local time);
// PdfLocalNow unless a test fixes it.
extern TIEPdfClockProc DefPsClock;

struct TIEPsDocument {
    // Where the "%%Pages:" line starts, and where the next page (or the
    // trailer) goes.
    int64_t PagesLinePosition = 0;
    int64_t NextPagePosition = 0;
    // Pages written whole.
    int32_t PageCount = 0;
};

// Writes the document's comment header (title, creation date, page count 0,
// bounding box of the page Params.PsPaperWidth x PsPaperHeight) from the
// stream's position and returns the document.
std::unique_ptr<TIEPsDocument> PsWriteHeader(TStream* Stream, TIOParamsVals& Params);

// Writes Bitmap (ie1g or ie24RGB, at least 1 x 1) as the next page, then
// counts it in the header. Raises EIEPsError for a page that cannot be made,
// EWriteError (or the stream's own error) when the stream refuses the data,
// EOutOfMemory; the document then holds the pages before, and what the
// failed page wrote is cut off again where the stream allows it.
void PsAddPage(TIEPsDocument* Doc, TStream* Stream, TIEBitmap* Bitmap, TIEProgressRecord& Progress,
               TIOParamsVals& Params);

// Writes "%%Trailer" and "%%EOF" after the last page and frees the document;
// Doc is empty afterwards, also when writing raised. A null Doc does nothing.
void PsWriteTrailer(std::unique_ptr<TIEPsDocument>& Doc, TStream* Stream);

// One page from the stream's position: the page's comment, placement and
// image operator lines, the data bracketed by %%BeginData / %%EndData (the
// count there covers every byte in between), and showpage. PaperHeight and
// PaperWidth in points; PageNumber from 1. Sets Params.BitsPerSample and
// SamplesPerPixel (1/1 or 8/3).
void PsWritePage(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, int32_t PaperHeight, int32_t PaperWidth,
                 int32_t PageNumber, TIEProgressRecord& Progress);

// The page's data as ASCII85 text written to Sink, coded by
// Params.PsCompression. Returns the characters written, line ends and end
// markers included.
int64_t PsEncodeImageData(TStream* Sink, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// A one-page document of Bitmap.
void PsSaveSingleImage(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// The text after "%%Title: ": control characters dropped; plain printable
// ASCII as it is, anything else (bytes above 127, a leading parenthesis,
// a backslash or unbalanced parentheses) as a PostScript string with octal
// escapes, so the header stays 7-bit. Cut short, never inside an escape,
// so that the whole line stays within the 255 characters a comment may
// have.
std::string PsTitleText(const std::string& Title);

// "ddd mmm dd hh:nn:ss yyyy" with the C locale's English day and month
// names, whatever the process's locale.
std::string PsCreationDateText(const TIEPdfDateTime& Time);
