// TVevuzIzIO: PostScript output. A multi-page document is opened on a file,
// receives the component's bitmap as one page per AddPsPage (each written
// as it is added), and gets its trailer when it is closed; the file is put
// in place only then. A one-page document can also be saved at once.

#include "core/bitmap/bounded_storage.h"
#include "core/streams/safe_file_stream.h"
#include "io/component/vevuzizio.h"
#include "io/ps/ps_writer.h"

namespace {

// The writer takes bilevel and 24-bit colour pages; every other format is
// turned into colour first.
const TIEPixelFormatSet PsPageFormats{ie1g, ie24RGB};

constexpr int32_t PsFileType = 17;

}  // namespace

void TVevuzIzIO::CreatePsFile(const std::string& FileName)
{
    Aborting = false;
    // The new file is opened first, so that a refusal leaves an open
    // document as it was.
    auto Stream = std::make_unique<TIESafeFileStream>(FileName);
    // A document still open is not lost: it is finished first.
    ClosePsFile();
    FPsDocument = PsWriteHeader(Stream.get(), *Params);
    FPsStream = std::move(Stream);
}

void TVevuzIzIO::AddPsPage()
{
    if (!CheckBitmap())
        return;
    if (!FPsDocument)
        throw EIEPsError("No PostScript document is open");
    // A picture that could not be loaded leaves no pixels: it gets no page,
    // and the pictures after it still get theirs.
    if (IEBitmap->IsEmpty()) {
        Aborting = true;
        return;
    }
    // The copy in the page's format and the page's coding hold a large
    // picture in bounded memory, as its read did.
    const TIEBoundedStorageScope Bounded;
    if (!ConvertForWriter(PsPageFormats))
        throw EIEPsError("The picture cannot be converted to a PostScript page");
    Aborting = false;
    TIEProgressRecord Progress = MakeProgressRecord();
    try {
        PsAddPage(FPsDocument.get(), FPsStream.get(), IEBitmap, Progress, *Params);
    } catch (...) {
        // The document keeps the pages added before; the caller still
        // closes it.
        Aborting = true;
        throw;
    }
}

void TVevuzIzIO::ClosePsFile()
{
    // Both references go whatever happens; an uncommitted file stream takes
    // its temporary file with it, leaving any previous file untouched.
    std::unique_ptr<TIEPsDocument> Document = std::move(FPsDocument);
    std::unique_ptr<TIESafeFileStream> Stream = std::move(FPsStream);
    if (!Document || !Stream)
        return;
    try {
        PsWriteTrailer(Document, Stream.get());
        Stream->Commit();
    } catch (...) {
        Aborting = true;
        throw;
    }
}

void TVevuzIzIO::DoSavePsToStream(TStream* Stream)
{
    const TIEBoundedStorageScope Bounded;
    FrameSaveStream(Stream, PsPageFormats, [this](TStream* Target, TIEProgressRecord& Progress) {
        PsSaveSingleImage(Target, IEBitmap, *Params, Progress);
    });
}

void TVevuzIzIO::SavePsToStream(TStream* Stream)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(1, [this, Stream] { SavePsToStream(Stream); });
        return;
    }
    DoSavePsToStream(Stream);
}

void TVevuzIzIO::SavePsToFile(const std::string& FileName)
{
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SavePsToFile(FileName); });
        return;
    }
    const TIEBoundedStorageScope Bounded;
    FrameSaveFile(FileName, PsFileType, PsPageFormats, [this](TStream* Stream, TIEProgressRecord& Progress) {
        PsSaveSingleImage(Stream, IEBitmap, *Params, Progress);
    });
}
