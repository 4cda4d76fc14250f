// TVevuzIzIO: PDF output. A multi-page document is opened on a file,
// receives the component's bitmap as one page per AddPdfPage, and is written
// whole when it is closed; a one-page document can also be saved at once.

#include "core/bitmap/bounded_storage.h"
#include "core/streams/safe_file_stream.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_document.h"

namespace {

// The writer takes bilevel and 24-bit colour pages; every other format is
// turned into colour first.
const TIEPixelFormatSet PdfPageFormats{ie1g, ie24RGB};

constexpr int32_t PdfFileType = 18;

}  // namespace

void TVevuzIzIO::CreatePdfFile(const std::string& FileName)
{
    Aborting = false;
    // The new file is opened first, so that a refusal leaves an open
    // document as it was.
    auto Stream = std::make_unique<TIESafeFileStream>(FileName);
    // A document still open is not lost: it is written out first.
    ClosePdfFile();
    FPdfDocument = PdfDocCreate();
    FPdfStream = std::move(Stream);
}

void TVevuzIzIO::AddPdfPage()
{
    if (!CheckBitmap())
        return;
    if (!FPdfDocument)
        throw EIEPdfError("No PDF document is open");
    // A picture that could not be loaded leaves no pixels: it gets no page,
    // and the pictures after it still get theirs.
    if (IEBitmap->IsEmpty()) {
        Aborting = true;
        return;
    }
    // The copy in the page's format and the page's coding hold a large
    // picture in bounded memory, as its read did.
    const TIEBoundedStorageScope Bounded;
    if (!ConvertForWriter(PdfPageFormats))
        throw EIEPdfError(PdfUnconvertibleText);
    Aborting = false;
    TIEProgressRecord Progress = MakeProgressRecord();
    try {
        PdfDocAddImage(FPdfDocument.get(), IEBitmap, *Params, Progress);
    } catch (...) {
        // The document keeps the pages added before; the caller still
        // closes it.
        Aborting = true;
        throw;
    }
}

void TVevuzIzIO::ClosePdfFile()
{
    // Both references go whatever happens; an uncommitted file stream takes
    // its temporary file with it, leaving any previous file untouched.
    std::unique_ptr<TIEPDFDocument> Document = std::move(FPdfDocument);
    std::unique_ptr<TIESafeFileStream> Stream = std::move(FPdfStream);
    if (!Document || !Stream)
        return;
    try {
        PdfDocClose(Document, Stream.get(), *Params);
        Stream->Commit();
    } catch (...) {
        Aborting = true;
        throw;
    }
}

void TVevuzIzIO::DiscardPdfFile()
{
    // The uncommitted file stream takes its temporary file with it, the
    // document its page store.
    FPdfDocument.reset();
    FPdfStream.reset();
}

void TVevuzIzIO::DoSavePdfToStream(TStream* Stream)
{
    const TIEBoundedStorageScope Bounded;
    FrameSaveStream(Stream, PdfPageFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        PdfSaveSingleImage(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SavePdfToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SavePdfToStream(Stream); });
        return;
    }
    DoSavePdfToStream(Stream);
}

void TVevuzIzIO::SavePdfToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SavePdfToFile(FileName); });
        return;
    }
    const TIEBoundedStorageScope Bounded;
    FrameSaveFile(FileName, PdfFileType, PdfPageFormats,
                  [this](TStream* Stream, TIEProgressRecord& Progress) {
                      PdfSaveSingleImage(Stream, IEBitmap, *Params, Progress);
                  });
}
