#pragma once

// The multi-page PDF 1.4 writer: one image per page. A document is built
// page by page and written out whole when it is closed. Each page's image is
// compressed as it is added, straight into the document's page store (a
// temporary file), so memory holds only the small objects whatever the
// number of pages.
//
// The I/O component drives it:
//   Doc = PdfDocCreate();
//   PdfDocAddImage(Doc.get(), Bitmap, Params, Progress);   // per page
//   PdfDocClose(Doc, Stream, Params);                      // writes, frees
// Page size, compression and the document information strings come from
// the parameters.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/pdf/pdf_objects.h"
#include "io/pdf/pdf_page_store.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"

// A page that cannot be made: an unsupported pixel format or size, a
// compression code without a coder, a document grown past what a PDF 1.4
// cross-reference table can address.
class EIEPdfError : public Exception {
public:
    using Exception::Exception;
};

// The messages of the failures a conversion may meet whatever its pictures
// (the program words them for its user): a document grown past what its
// cross-reference table can address, a picture that cannot be had in a
// page's pixel format.
inline constexpr char PdfTooLargeText[] = "The PDF document is too large for its cross-reference table";
inline constexpr char PdfUnconvertibleText[] = "The picture cannot be converted to a PDF page";

// Local date and time of the document's CreationDate.
struct TIEPdfDateTime {
    int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
using TIEPdfClockProc = TIEPdfDateTime (*)();
// The system's local time.
TIEPdfDateTime PdfLocalNow();
// The clock every new document takes; PdfLocalNow unless a test fixes it.
extern TIEPdfClockProc DefPdfClock;

struct TIEPDFDocument {
    TIEPDFDocument() = default;
    TIEPDFDocument(const TIEPDFDocument&) = delete;
    TIEPDFDocument& operator=(const TIEPDFDocument&) = delete;

    // The page images' data, which the image streams refer to: those coded
    // into the document, and the stores of pages coded away from it (each
    // kept once, however many of its pages the document takes).
    TIEPdfPageStore PageData;
    std::vector<std::shared_ptr<TIEPdfPageStore>> CodedPageData;
    // Every indirect object in numbering order (not owning).
    std::vector<TIEPDFObject*> Objects;
    // Page dictionaries, page images and content streams, in page order.
    std::vector<std::unique_ptr<TIEPDFDictionaryObject>> Pages;
    std::vector<std::unique_ptr<TIEPDFStreamObject>> Images;
    std::vector<std::unique_ptr<TIEPDFStreamObject>> Contents;
    // The one resources dictionary every page refers to (object 2).
    std::unique_ptr<TIEPDFDictionaryObject> Resources;
    // The document catalog (object 1).
    std::unique_ptr<TIEPDFDictionaryObject> Catalog;
    // Stamps CreationDate at close.
    TIEPdfClockProc Clock = nullptr;
};

// A new document holding its catalog (object 1) and resources (object 2).
std::unique_ptr<TIEPDFDocument> PdfDocCreate();

// Adds one page showing Bitmap (ie1g or ie24RGB; callers convert before),
// fitted into Params.PdfPaperWidth x PdfPaperHeight points at the top-left
// corner, compressed by Params.PdfCompression: 0 none, 1 RunLength, 2 CCITT
// G4, 3 CCITT G3 2-D, 4 DCT (JPEG; a 1-bit page takes G3 instead and the
// parameters keep 3; a colour page with a side longer than a JPEG file can
// have is stored uncompressed, and the parameters keep 4), 5 LZW. Sets
// Params.BitsPerSample and SamplesPerPixel from the pixel format. Raises
// EIEPdfError when the page cannot be made (a coder that is not available
// included), EInOutError when the page store cannot be made or written, and
// EOutOfMemory when memory runs out; the document is then unchanged. A stop
// asked for meanwhile (Progress.Cancel) ends the coding within a row or so
// and adds no page, with the abort flag set.
void PdfDocAddImage(TIEPDFDocument* Doc, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// A page coded away from its document, so that several pages can be coded
// on several threads at once while the document takes them in its order:
// the image stream and the page store its data are in (a temporary file, so
// that pages waiting for their turn hold no memory). The store may be the
// page's own or one that several pages share, one after the other (a
// worker's); the document keeps it, and the data stay where they were
// coded until the document is written.
struct TIEPdfCodedPage {
    std::shared_ptr<TIEPdfPageStore> Store;
    std::unique_ptr<TIEPDFStreamObject> Image;
    int32_t Width = 0, Height = 0;
};

// Codes Bitmap into Page as PdfDocAddImage codes it into a document, with
// the same changes to Params and the same failures (Page and its store are
// then left as they were; so they are after a stop, with the abort flag
// set). The data go after what Page.Store holds, into a new store when Page
// has none. Touches nothing shared: pages of different
// bitmaps, parameters and stores may be coded at the same time.
void PdfCodePage(TIEPdfCodedPage& Page, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// Adds a coded page to Doc as the next page: the document becomes, byte for
// byte, what PdfDocAddImage of the same bitmap and parameters makes. The
// page's data are not copied: the document keeps its store. Page is empty
// afterwards; on a failure the document is unchanged. The store may take
// more pages meanwhile, but not from two threads at once.
void PdfDocAddCodedPage(TIEPDFDocument* Doc, TIEPdfCodedPage& Page, const TIOParamsVals& Params);

// Completes the document (page tree, information dictionary from the
// parameters' Pdf* strings), writes it to Stream from its current position,
// and frees it; Doc is empty afterwards, also when writing raised. A null
// Doc does nothing.
void PdfDocClose(std::unique_ptr<TIEPDFDocument>& Doc, TStream* Stream, TIOParamsVals& Params);

// A one-page document of Bitmap written to Stream.
void PdfSaveSingleImage(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// A document information string as the PDF holds it: plain ASCII as it is,
// anything else as UTF-16BE with its byte-order mark (the text is UTF-8;
// malformed sequences become U+FFFD).
std::string PdfTextString(const std::string& Utf8);
