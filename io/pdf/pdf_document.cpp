/*
 * Builds a PDF of one image per page in memory and writes it in a single pass at close. Image data
 * go to a page store as pages are added; LinkPage then enters the image, a content stream and a
 * page dictionary, whether the image was coded straight into the document or beforehand by
 * PdfCodePage. Closing adds the page tree and information dictionary, then writes objects,
 * cross-reference table and trailer. The steps share the Objects list: an object's number is its
 * index there plus one, so appends must follow the order in which references were given their
 * numbers.
 */
#include "io/pdf/pdf_document.h"

#include <algorithm>
#include <ctime>
#include <new>

#include "core/util/math_helpers.h"
#include "io/pdf/pdf_output_buffer.h"
#include "io/pdf/pdf_page_image.h"

// ---- Clock

TIEPdfDateTime PdfLocalNow()
{
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    TIEPdfDateTime Result;
    Result.Year = Local.tm_year + 1900;
    Result.Month = Local.tm_mon + 1;
    Result.Day = Local.tm_mday;
    Result.Hour = Local.tm_hour;
    Result.Minute = Local.tm_min;
    Result.Second = Local.tm_sec;
    return Result;
}

// PdfDocCreate copies this pointer into the document, so changing it later affects new documents
// only.
TIEPdfClockProc DefPdfClock = PdfLocalNow;

namespace {

std::string TwoDigits(int32_t Value) { return PadLeft(std::to_string(Value), 2, '0'); }

// "D:" and yyyymmddhhmmss, without a time zone.
std::string CreationDateText(const TIEPdfDateTime& T)
{
    // Padded fields keep the digits in place: 7 March 2024, 09:05:02 gives D:20240307090502.
    return "D:" + PadLeft(std::to_string(T.Year), 4, '0') + TwoDigits(T.Month) + TwoDigits(T.Day) +
           TwoDigits(T.Hour) + TwoDigits(T.Minute) + TwoDigits(T.Second);
}

std::string IntText(int64_t Value) { return std::to_string(Value); }

// The drawing of one page: the image scaled to w x h points at the top-left
// corner of the page.
std::string PageContent(int32_t W, int32_t H, int32_t PaperHeight, size_t ImageNumber)
{
    // PDF's origin is the bottom-left corner, so the image is raised by the height left over: 595
    // x 400 on paper 842 high gives "595 0 0 400 0 442 cm". q and Q confine that matrix to this
    // drawing. The name must match the lm key that LinkPage adds to the resources.
    return "q\n" + IntText(W) + " 0 0 " + IntText(H) + " 0 " + IntText(int64_t(PaperHeight) - H) + " cm\n/lm" +
           IntText(int64_t(ImageNumber)) + " Do\nQ";
}

TIEPDFArrayObject* MediaBox(int32_t Width, int32_t Height)
{
    auto* Box = new TIEPDFArrayObject();
    Box->Add(new TIEPDFNumericObject(0));
    Box->Add(new TIEPDFNumericObject(0));
    Box->Add(new TIEPDFNumericObject(Width));
    Box->Add(new TIEPDFNumericObject(Height));
    return Box;
}

// Callers run this before they code or link anything, so a bad size changes nothing. Both sides
// must be at least 1.
void CheckPaper(const TIOParamsVals& Params)
{
    const int32_t PaperWidth = Params.PdfPaperWidth, PaperHeight = Params.PdfPaperHeight;
    if (PaperWidth < 1 || PaperHeight < 1)
        throw EIEPdfError("The PDF page size " + IntText(PaperWidth) + " x " + IntText(PaperHeight) +
                          " is not valid");
}

// Links a page of an image of ImageWidth x ImageHeight pixels, whose data
// are in the document's store already, into the document.
void LinkPage(TIEPDFDocument* Doc, std::unique_ptr<TIEPDFStreamObject> Image, int32_t ImageWidth,
              int32_t ImageHeight, const TIOParamsVals& Params)
{
    const int32_t PaperWidth = Params.PdfPaperWidth, PaperHeight = Params.PdfPaperHeight;
    int32_t W = 0, H = 0;
    FitKeepingAspect(ImageWidth, ImageHeight, PaperWidth, PaperHeight, W, H);
    const size_t ImageNumber = Doc->Images.size() + 1;
    const std::string Drawing = PageContent(W, H, PaperHeight, ImageNumber);
    auto Content = std::make_unique<TIEPDFStreamObject>(Drawing.data(), int64_t(Drawing.size()));

    // Object numbers in the order image, content, page.
    const int32_t First = int32_t(Doc->Objects.size()) + 1;
    // With just the catalog and resources in the list, First is 3: the first page gets image 3,
    // content 4 and page 5, the next one 6, 7 and 8. Parent is added by MakePageTree, as the tree
    // has no number until close.
    auto Page = std::make_unique<TIEPDFDictionaryObject>();
    Page->Add("Type", new TIEPDFNameObject("Page"));
    Page->Add("Resources", new TIEPDFRefObject(Doc->Resources->ObjectNumber, 0));
    Page->Add("MediaBox", MediaBox(PaperWidth, PaperHeight));
    Page->Add("Contents", new TIEPDFRefObject(First + 1, 0));

    auto* XObject = static_cast<TIEPDFDictionaryObject*>(Doc->Resources->Find("XObject"));
    const std::string ImageName = "lm" + IntText(int64_t(ImageNumber));
    // Growing the lists is the last step that can fail. If one of these calls raises, the document
    // has gained spare capacity at most, and the unique_ptrs free the new objects.
    XObject->Items.reserve(XObject->Items.size() + 1);
    std::unique_ptr<TIEPDFRefObject> ImageRef(new TIEPDFRefObject(First, 0));
    Doc->Objects.reserve(Doc->Objects.size() + 3);
    Doc->Images.reserve(Doc->Images.size() + 1);
    Doc->Contents.reserve(Doc->Contents.size() + 1);
    Doc->Pages.reserve(Doc->Pages.size() + 1);

    // From here on nothing allocates (capacity reserved above) or raises.
    XObject->Add(ImageName, ImageRef.release());
    // These three calls must keep the order assumed by First, or the references built above would
    // point at the wrong objects.
    AddPdfObject(Doc->Objects, Image.get());
    AddPdfObject(Doc->Objects, Content.get());
    AddPdfObject(Doc->Objects, Page.get());
    Doc->Images.push_back(std::move(Image));
    Doc->Contents.push_back(std::move(Content));
    Doc->Pages.push_back(std::move(Page));
}

void AddPage(TIEPDFDocument* Doc, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    CheckPaper(Params);
    // Everything is built first and only then linked into the document, so a
    // failure leaves the document as it was (the page's data in the store
    // are dropped by the caller).
    std::unique_ptr<TIEPDFStreamObject> Image = PdfMakePageImage(Bitmap, Params, Progress, Doc->PageData);
    // Stopped: no page, the abort flag set.
    if (!Image)
        return;
    LinkPage(Doc, std::move(Image), Bitmap->GetWidth(), Bitmap->GetHeight(), Params);
}

// The page tree (next object number) with every page as a kid.
std::unique_ptr<TIEPDFDictionaryObject> MakePageTree(TIEPDFDocument* Doc)
{
    auto Tree = std::make_unique<TIEPDFDictionaryObject>();
    // Numbered first because the Parent entries below need the tree's number. After two pages the
    // list holds 8 objects, so the tree becomes object 9.
    AddPdfObject(Doc->Objects, Tree.get());
    Tree->Add("Type", new TIEPDFNameObject("Pages"));
    auto Kids = std::make_unique<TIEPDFArrayObject>();
    for (auto& Page : Doc->Pages) {
        Kids->Add(new TIEPDFRefObject(Page->ObjectNumber, 0));
        Page->Add("Parent", new TIEPDFRefObject(Tree->ObjectNumber, 0));
    }
    Tree->Add("Kids", Kids.release());
    Tree->Add("Count", new TIEPDFNumericObject(double(Doc->Pages.size())));
    Doc->Catalog->Add("Pages", new TIEPDFRefObject(Tree->ObjectNumber, 0));
    return Tree;
}

std::unique_ptr<TIEPDFDictionaryObject> MakeInformation(TIEPDFDocument* Doc, const TIOParamsVals& Params)
{
    auto Info = std::make_unique<TIEPDFDictionaryObject>();
    const std::pair<const char*, const std::string*> Strings[] = {
        {"Title", &Params.PdfTitle},       {"Author", &Params.PdfAuthor},   {"Subject", &Params.PdfSubject},
        {"Keywords", &Params.PdfKeywords}, {"Creator", &Params.PdfCreator}, {"Producer", &Params.PdfProducer},
    };
    for (const auto& [Key, Value] : Strings)
        if (!Value->empty())
            Info->Add(Key, new TIEPDFStringObject(PdfTextString(*Value)));
    const TIEPdfClockProc Clock = Doc->Clock ? Doc->Clock : PdfLocalNow;
    Info->Add("CreationDate", new TIEPDFStringObject(CreationDateText(Clock())));
    AddPdfObject(Doc->Objects, Info.get());
    return Info;
}

// The largest offset a 10-digit cross-reference entry can hold.
constexpr int64_t MaxXrefOffset = 9999999999;

void WriteXrefOffset(TStream* Stream, int64_t Offset)
{
    // Raises rather than let an 11-digit offset widen the entry: PadLeft does not cut, and readers
    // find entries by their fixed size.
    if (Offset > MaxXrefOffset)
        throw EIEPdfError(PdfTooLargeText);
    // An entry is exactly 20 bytes with its line end: offset 1234 is padded to 0000001234, and the
    // text after it adds 10 more.
    PdfWriteString(Stream, PadLeft(IntText(Offset), 10, '0') + " 00000 n \n");
}

void WriteDocument(TIEPDFDocument* Doc, TStream* Stream, const TIEPDFObject* Info)
{
    PdfWriteLine(Stream, "%PDF-1.4");
    // Bytes above 127 tell transfer programs that the file is binary.
    PdfWriteLine(Stream, "%\xC8\xD2\xF0\xFE");

    for (TIEPDFObject* Object : Doc->Objects) {
        const int64_t Start = Stream->GetPosition();
        PdfWriteLine(Stream, IntText(Object->ObjectNumber) + " 0 obj");
        Object->Write(Stream);
        PdfWriteString(Stream, "\n");
        PdfWriteLine(Stream, "endobj");
        // Set after Write because Write stores its own position, which lies past the "N 0 obj"
        // line: for object 12 the table would point 9 bytes too far.
        Object->Offset = Start;
    }

    const int64_t XrefStart = Stream->GetPosition();
    // One more than the object count, as the table also has entry 0, the head of the free list: 10
    // objects give 11.
    const std::string Size = IntText(int64_t(Doc->Objects.size()) + 1);
    PdfWriteLine(Stream, "xref");
    PdfWriteLine(Stream, "0 " + Size);
    PdfWriteLine(Stream, "0000000000 65535 f ");
    // Objects is in number order, so entry N of the table describes object N.
    for (const TIEPDFObject* Object : Doc->Objects)
        WriteXrefOffset(Stream, Object->Offset);
    PdfWriteLine(Stream, "trailer");
    PdfWriteLine(Stream, "<< /Size " + Size);
    PdfWriteLine(Stream, "/Root " + IntText(Doc->Catalog->ObjectNumber) + " 0 R");
    PdfWriteLine(Stream, "/Info " + IntText(Info->ObjectNumber) + " 0 R");
    PdfWriteLine(Stream, ">>");
    PdfWriteLine(Stream, "startxref");
    PdfWriteLine(Stream, IntText(XrefStart));
    PdfWriteLine(Stream, "%%EOF");
}

}  // namespace

std::unique_ptr<TIEPDFDocument> PdfDocCreate()
{
    auto Doc = std::make_unique<TIEPDFDocument>();
    Doc->Clock = DefPdfClock;

    Doc->Catalog = std::make_unique<TIEPDFDictionaryObject>();
    Doc->Catalog->Add("Type", new TIEPDFNameObject("Catalog"));
    AddPdfObject(Doc->Objects, Doc->Catalog.get());

    Doc->Resources = std::make_unique<TIEPDFDictionaryObject>();
    // The document's unique_ptr frees this dictionary, so a container that came to hold it must
    // not.
    Doc->Resources->NotOwned = true;
    auto* ProcSet = new TIEPDFArrayObject();
    Doc->Resources->Add("ProcSet", ProcSet);
    ProcSet->Add(new TIEPDFNameObject("PDF"));
    ProcSet->Add(new TIEPDFNameObject("ImageB"));
    Doc->Resources->Add("XObject", new TIEPDFDictionaryObject());
    AddPdfObject(Doc->Objects, Doc->Resources.get());
    return Doc;
}

void PdfDocAddImage(TIEPDFDocument* Doc, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    if (!Doc)
        throw EIEPdfError("No PDF document is open");
    if (!Bitmap)
        throw EIEPdfError("A PDF page needs a bitmap");
    // Marks the end of the store before coding. The data of a page that fails are dropped back to
    // here.
    const int64_t StoreMark = Doc->PageData.Size();
    try {
        AddPage(Doc, Bitmap, Params, Progress);
    } catch (const std::bad_alloc&) {
        Doc->PageData.Rollback(StoreMark);
        throw EOutOfMemory();
    } catch (...) {
        Doc->PageData.Rollback(StoreMark);
        throw;
    }
}

void PdfCodePage(TIEPdfCodedPage& Page, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    if (!Bitmap)
        throw EIEPdfError("A PDF page needs a bitmap");
    CheckPaper(Params);
    try {
        // Held in a local until the image is complete, so a failure or a stop leaves Page with the
        // store it had, or with none.
        std::shared_ptr<TIEPdfPageStore> Store = Page.Store ? Page.Store : std::make_shared<TIEPdfPageStore>();
        std::unique_ptr<TIEPDFStreamObject> Image = PdfMakePageImage(Bitmap, Params, Progress, *Store);
        if (!Image)
            return;
        Page.Width = Bitmap->GetWidth();
        Page.Height = Bitmap->GetHeight();
        Page.Image = std::move(Image);
        Page.Store = std::move(Store);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

void PdfDocAddCodedPage(TIEPDFDocument* Doc, TIEPdfCodedPage& Page, const TIOParamsVals& Params)
{
    if (!Doc)
        throw EIEPdfError("No PDF document is open");
    if (!Page.Image || !Page.Store)
        throw EIEPdfError("A PDF page needs a bitmap");
    CheckPaper(Params);
    try {
        // The image refers to its data where they were coded: the document
        // keeps their store instead of copying them.
        auto& Stores = Doc->CodedPageData;
        const bool Known = std::find(Stores.begin(), Stores.end(), Page.Store) != Stores.end();
        // Reserved before linking, so that the push_back after LinkPage cannot fail and leave a
        // linked page whose data the document does not keep.
        if (!Known)
            Stores.reserve(Stores.size() + 1);
        LinkPage(Doc, std::move(Page.Image), Page.Width, Page.Height, Params);
        if (!Known)
            Stores.push_back(std::move(Page.Store));
        // A store that was already listed has not been moved from, so Page still holds it and lets
        // go here.
        Page.Store.reset();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

void PdfDocClose(std::unique_ptr<TIEPDFDocument>& Doc, TStream* Stream, TIOParamsVals& Params)
{
    // The document goes whatever happens while it is written.
    const std::unique_ptr<TIEPDFDocument> Closing = std::move(Doc);
    if (!Closing)
        return;
    // Objects points to both without owning them, so they must live until WriteDocument is done.
    std::unique_ptr<TIEPDFDictionaryObject> PageTree, Info;
    try {
        PageTree = MakePageTree(Closing.get());
        Info = MakeInformation(Closing.get(), Params);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    TPdfOutputBuffer Output(Stream);
    WriteDocument(Closing.get(), &Output, Info.get());
    // WriteDocument writes into the buffer, so without this call the last bytes, trailer included,
    // could stay there.
    Output.Flush();
}

void PdfSaveSingleImage(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEPDFDocument> Doc = PdfDocCreate();
    // Stream is first used in PdfDocClose, so a page that raises here leaves it unwritten.
    PdfDocAddImage(Doc.get(), Bitmap, Params, Progress);
    PdfDocClose(Doc, Stream, Params);
}
