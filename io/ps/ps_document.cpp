// The document around the pages: the comment header with its page count,
// adding pages one by one, the trailer, and the header's texts.

#include <cstdio>
#include <new>
#include <string>

#include "io/pdf/pdf_objects.h"
#include "io/pdf/rle_ascii85.h"
#include "io/ps/ps_writer.h"

TIEPdfClockProc DefPsClock = PdfLocalNow;

namespace {

std::string IntText(int64_t Value) { return std::to_string(Value); }

// "%%Pages: " and the count padded on the right to a fixed width, so that
// rewriting it moves nothing after it.
constexpr size_t PageCountWidth = 6;
constexpr int32_t MaxPageCount = 999999;

std::string PagesLine(int32_t Count)
{
    std::string Number = IntText(Count);
    Number.resize(PageCountWidth, ' ');
    return "%%Pages: " + Number;
}

void SeekTo(TStream* Stream, int64_t Position)
{
    if (Stream->Seek(Position, soFromBeginning) != Position)
        throw EIEPsError("The PostScript output cannot go back to its header");
}

// A DSC comment line holds at most 255 characters.
constexpr size_t MaxCommentLine = 255;
const std::string TitleComment = "%%Title: ";

bool IsControl(uint8_t Byte) { return Byte < 32 || Byte == 127; }

// What a failed page wrote goes again, where the stream can cut.
void CutFailedPage(TIEPsDocument* Doc, TStream* Stream)
{
    try {
        Stream->SetSize(Doc->NextPagePosition);
        Stream->Seek(Doc->NextPagePosition, soFromBeginning);
    } catch (...) {
        // The page's own failure is the one to report.
    }
}

}  // namespace

std::string PsTitleText(const std::string& Title)
{
    std::string Clean;
    for (const char C : Title)
        if (!IsControl(uint8_t(C)))
            Clean += C;
    const size_t Room = MaxCommentLine - TitleComment.size();

    // Plain printable ASCII stays as it is, unless it would read as a
    // string (a leading parenthesis).
    bool Plain = Clean.empty() || Clean[0] != '(';
    for (const char C : Clean)
        Plain = Plain && uint8_t(C) < 128;
    if (Plain)
        return Clean.substr(0, Room);

    // A PostScript string: parentheses and backslashes escaped, every byte
    // above 127 as an octal escape. Whole characters only: a UTF-8 sequence
    // is taken whole or not at all.
    std::string Text = "(";
    size_t I = 0;
    while (I < Clean.size()) {
        size_t Next = I + 1;
        if (uint8_t(Clean[I]) >= 0xC0)
            while (Next < Clean.size() && (uint8_t(Clean[Next]) & 0xC0) == 0x80)
                ++Next;
        std::string Piece;
        for (size_t K = I; K < Next; ++K) {
            const uint8_t Byte = uint8_t(Clean[K]);
            if (Byte == '(' || Byte == ')' || Byte == '\\') {
                Piece += '\\';
                Piece += char(Byte);
            } else if (Byte >= 128) {
                char Octal[5];
                std::snprintf(Octal, sizeof Octal, "\\%03o", Byte);
                Piece += Octal;
            } else {
                Piece += char(Byte);
            }
        }
        if (Text.size() + Piece.size() + 1 > Room)
            break;
        Text += Piece;
        I = Next;
    }
    return Text + ")";
}

std::string PsCreationDateText(const TIEPdfDateTime& Time)
{
    static const char* const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int32_t Month = Time.Month >= 1 && Time.Month <= 12 ? Time.Month : 1;
    // Day of the week of the Gregorian date (0 Sunday).
    static const int32_t MonthOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int32_t Year = Month < 3 ? Time.Year - 1 : Time.Year;
    const int32_t Weekday =
        ((Year + Year / 4 - Year / 100 + Year / 400 + MonthOffsets[Month - 1] + Time.Day) % 7 + 7) % 7;
    char Text[64];
    std::snprintf(Text, sizeof Text, "%s %s %02d %02d:%02d:%02d %04d", Days[Weekday], Months[Month - 1],
                  int(Time.Day), int(Time.Hour), int(Time.Minute), int(Time.Second), int(Time.Year));
    return Text;
}

std::unique_ptr<TIEPsDocument> PsWriteHeader(TStream* Stream, TIOParamsVals& Params)
{
    auto Doc = std::make_unique<TIEPsDocument>();
    const TIEPdfClockProc Clock = DefPsClock ? DefPsClock : PdfLocalNow;
    std::string Header;
    auto Line = [&Header](const std::string& Text) { Header += Text + "\r\n"; };
    Line("%!PS-Adobe-3.0");
    Line("%%Creator: VevuzIz by ZeZovizereri");
    Line(TitleComment + PsTitleText(Params.PsTitle));
    Line("%%CreationDate: " + PsCreationDateText(Clock()));
    Line("%%DocumentData: Clean7Bit");
    Line("%%LanguageLevel: 2");
    const size_t PagesLineOffset = Header.size();
    Line(PagesLine(0));
    // The whole page: a picture fitted to the width reaches its right edge.
    Line("%%BoundingBox: 0 0 " + IntText(Params.PsPaperWidth) + " " + IntText(Params.PsPaperHeight));
    Line("%%EndComments");

    const int64_t Start = Stream->GetPosition();
    Stream->WriteBuffer(Header.data(), int64_t(Header.size()));
    Doc->PagesLinePosition = Start + int64_t(PagesLineOffset);
    Doc->NextPagePosition = Start + int64_t(Header.size());
    return Doc;
}

void PsAddPage(TIEPsDocument* Doc, TStream* Stream, TIEBitmap* Bitmap, TIEProgressRecord& Progress,
               TIOParamsVals& Params)
{
    if (!Doc)
        throw EIEPsError("No PostScript document is open");
    if (Doc->PageCount >= MaxPageCount)
        throw EIEPsError("A PostScript document holds at most " + IntText(MaxPageCount) + " pages");
    SeekTo(Stream, Doc->NextPagePosition);
    const int32_t Count = Doc->PageCount + 1;
    int64_t End = 0;
    try {
        PsWritePage(Stream, Bitmap, Params, Params.PsPaperHeight, Params.PsPaperWidth, Count, Progress);
        End = Stream->GetPosition();
        // Counted only once it is whole.
        SeekTo(Stream, Doc->PagesLinePosition);
        PsWriteLine(Stream, PagesLine(Count));
        SeekTo(Stream, End);
    } catch (const std::bad_alloc&) {
        CutFailedPage(Doc, Stream);
        throw EOutOfMemory();
    } catch (...) {
        CutFailedPage(Doc, Stream);
        throw;
    }
    Doc->NextPagePosition = End;
    Doc->PageCount = Count;
}

void PsWriteTrailer(std::unique_ptr<TIEPsDocument>& Doc, TStream* Stream)
{
    // The document goes whatever happens while the trailer is written.
    const std::unique_ptr<TIEPsDocument> Closing = std::move(Doc);
    if (!Closing)
        return;
    SeekTo(Stream, Closing->NextPagePosition);
    PsWriteLine(Stream, "%%Trailer");
    PsWriteLine(Stream, "%%EOF");
}

void PsSaveSingleImage(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEPsDocument> Doc = PsWriteHeader(Stream, Params);
    PsAddPage(Doc.get(), Stream, Bitmap, Progress, Params);
    PsWriteTrailer(Doc, Stream);
}
