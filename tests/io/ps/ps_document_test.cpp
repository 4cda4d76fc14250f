// The PostScript document as bytes: its header, the page count kept in
// place, the page operators of each coding, the data each page holds read
// back with decoders of our own, and what a failure leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "io/pdf/rle_ascii85.h"
#include "io/ps/ps_ascii85_sink.h"
#include "io/ps/ps_writer.h"
#include "tests/full_stream.h"
#include "tests/io/ps/ps_test_support.h"

using namespace pstest;

namespace {

// Runs the PostScript writer against memory streams and a size-limited stream, then judges the
// bytes left in them. The fixture's tests share one set of parameters, a progress record and a
// fixed clock, and call the writer in its required order: header, then pages, then trailer.
// PagesData cuts each page's data out of the document, the ASCII85 and run-length decoders undo
// the coding, and the result is compared with PageRows of the picture. The tests outside the
// fixture check the ASCII85 sink and the header's title and date texts on their own.
class PsDocument : public testing::Test {
protected:
    // A document of the given pictures, each with its compression code.
    std::string Write(const std::vector<std::pair<TIEBitmap*, uint8_t>>& Pages)
    {
        TMemoryStream Stream;
        auto Doc = PsWriteHeader(&Stream, Params);
        for (const auto& [Picture, Compression] : Pages) {
            // The compression is read from the shared parameters at each page, so one document can
            // mix codings. The last page's code stays set after Write returns.
            Params.PsCompression = Compression;
            PsAddPage(Doc.get(), &Stream, Picture, Progress, Params);
        }
        PsWriteTrailer(Doc, &Stream);
        // The trailer takes the caller's pointer by reference and must leave it null, so a
        // finished document cannot take more pages.
        EXPECT_EQ(Doc, nullptr);
        return ToString(Stream);
    }

    // Replaces the writer's global clock while the fixture lives and puts the old one back
    // afterwards. Without it the %%CreationDate line would differ from run to run.
    FixedPsClockScope Clock;
    TIOParamsVals Params{nullptr};
    TIEProgressRecord Progress;
};

// The sample bytes of a bitmap as a page holds them: 1-bit rows of
// ceil(W / 8) bytes, colour rows red, green, blue.
std::vector<uint8_t> PageRows(TIEBitmap& B)
{
    if (B.GetPixelFormat() != ie1g)
        return RgbSamples(B);
    std::vector<uint8_t> Out;
    // A width of 203 gives (203 + 7) / 8 = 26 bytes. Only these are copied from each scanline, so
    // padding the bitmap keeps after them never enters the comparison.
    const size_t RowBytes = size_t(B.GetWidth() + 7) / 8;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        Out.insert(Out.end(), B.GetScanline(Y), B.GetScanline(Y) + RowBytes);
    return Out;
}

}  // namespace

// Cutting the input into pieces must not show in the text. Chunks of 1, 3 and 5 bytes split the
// four-byte groups across calls, so the sink has to carry a partial group over, while 4096 hands
// over each input in one call.
TEST(PsAscii85Sink, GivesTheSameTextAsTheWholeBufferEncoder)
{
    std::vector<uint8_t> Noise(1000);
    uint32_t Seed = 7;
    for (uint8_t& B : Noise) {
        // A generator with a fixed seed gives the same noise in every run. The multiplication
        // wraps at 32 bits, and the top byte is the one used.
        Seed = Seed * 1103515245u + 12345u;
        B = uint8_t(Seed >> 24);
    }
    // 23 zeros are five whole groups and a remainder of three bytes, so both the short form for a
    // zero group and the padded last group come into play.
    std::vector<uint8_t> Zeros(23, 0);
    // For the empty input the write loop never runs, and Finish alone must produce what the
    // encoder gives for no bytes.
    const std::vector<std::vector<uint8_t>> Inputs = {
        {}, {0}, {1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 255, 255}, Zeros, Noise,
    };
    for (const auto& Input : Inputs)
        for (const size_t Chunk : {size_t(1), size_t(3), size_t(5), size_t(4096)}) {
            std::vector<char> Expected(size_t(Ascii85EncodeBound(int64_t(Input.size()))));
            const uint8_t* Source = Input.data();
            char* Dest = Expected.data();
            int64_t Groups = 0;
            // The buffer starts at the encoder's upper bound and is then cut to the length it
            // returns, or unused room would count as expected text.
            Expected.resize(size_t(Ascii85Encode(Source, int64_t(Input.size()), Dest, Groups)));

            TMemoryStream Out;
            TPsAscii85Sink Sink(&Out);
            for (size_t At = 0; At < Input.size(); At += Chunk)
                Sink.WriteBuffer(Input.data() + At, int64_t(std::min(Chunk, Input.size() - At)));
            Sink.Finish();
            EXPECT_EQ(ToString(Out), std::string(Expected.begin(), Expected.end()))
                << Input.size() << " bytes in chunks of " << Chunk;
            EXPECT_EQ(Sink.TextSize(), int64_t(Expected.size()));
        }
}

TEST(PsHeaderTexts, TitleStaysSevenBitAndWithinOneCommentLine)
{
    // A plain title loses its control characters, DEL included, and keeps inner parentheses. One
    // that begins with a parenthesis or holds bytes above 7 bits becomes a parenthesised string
    // with parentheses and backslashes escaped and each high byte in octal: ë is the UTF-8 bytes
    // C3 AB, so \303\253.
    const struct {
        std::string Title, Expected;
    } Cases[] = {
        {"No Title", "No Title"},
        {"Tab\there,\r\nnew line\x7F", "Tabhere,new line"},
        {"(draft) notes", "(\\(draft\\) notes)"},
        {"a (b) c", "a (b) c"},
        {"Zoë", "(Zo\\303\\253)"},
        {"季度 (Q1) \\", "(\\345\\255\\243\\345\\272\\246 \\(Q1\\) \\\\)"},
        {"", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(PsTitleText(Case.Title), Case.Expected) << Case.Title;

    // Long titles are cut so the comment line stays within 255 characters;
    // an escaped one is cut between characters, never inside an escape.
    const std::string LongPlain(400, 'x');
    // "%%Title: " takes 9 characters, so 246 of the 400 are kept.
    EXPECT_EQ(("%%Title: " + PsTitleText(LongPlain)).size(), 255u);
    std::string LongWide;
    for (int I = 0; I < 100; ++I)
        LongWide += "é";
    const std::string Cut = PsTitleText(LongWide);
    EXPECT_LE(("%%Title: " + Cut).size(), 255u);
    EXPECT_EQ(Cut.back(), ')');
    // Without its two parentheses the text must be a multiple of 8, as each é becomes two
    // four-character escapes. Of the 255 characters 244 are left for them, room for 30 whole é.
    EXPECT_EQ((Cut.size() - 2) % 8, 0u) << "whole two-byte characters, each \\ooo\\ooo: " << Cut;
}

TEST(PsHeaderTexts, CreationDateIsInTheCLocaleWhateverTheProcessLocale)
{
    // Copied into a string because later setlocale calls may overwrite the text the returned
    // pointer refers to.
    const std::string Saved = std::setlocale(LC_ALL, nullptr);
    // The second spelling is tried only if the first is not installed. If both fail the locale
    // stays as it was, and the dates are still checked, though not against German names.
    std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
    // The times carry no weekday, so the text has to work it out from the date, here also for a
    // leap day and for both ends of a year.
    const struct {
        TIEPdfDateTime Time;
        const char* Expected;
    } Cases[] = {
        {{2024, 3, 5, 7, 8, 9}, "Tue Mar 05 07:08:09 2024"},
        {{2000, 2, 29, 23, 59, 59}, "Tue Feb 29 23:59:59 2000"},
        {{2026, 1, 1, 0, 0, 0}, "Thu Jan 01 00:00:00 2026"},
        {{1999, 12, 31, 12, 0, 5}, "Fri Dec 31 12:00:05 1999"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(PsCreationDateText(Case.Time), Case.Expected);
    // The locale belongs to the whole process, so it must be put back for the tests that follow.
    // The checks above use EXPECT, which lets a failing case still reach this line.
    std::setlocale(LC_ALL, Saved.c_str());
}

TEST_F(PsDocument, HeaderPagesAndTrailerInOrder)
{
    Params.PsTitle = "Scans";
    Params.PsPaperWidth = 612;
    Params.PsPaperHeight = 792;
    auto Bilevel = BilevelPicture(40, 20);
    auto Colour = ColourPicture(30, 60);
    const std::string Document = Write({{Bilevel.get(), iepsG4}, {Colour.get(), iepsRunLength}});
    const std::vector<std::string> L = Lines(Document);
    ASSERT_GE(L.size(), 12u);
    const std::vector<std::string> Header(L.begin(), L.begin() + 9);
    EXPECT_EQ(Header, (std::vector<std::string>{
                          "%!PS-Adobe-3.0",
                          "%%Creator: VevuzIz by ZeZovizereri",
                          "%%Title: Scans",
                          "%%CreationDate: Tue Mar 05 07:08:09 2024",
                          "%%DocumentData: Clean7Bit",
                          "%%LanguageLevel: 2",
                          "%%Pages: 2     ",
                          "%%BoundingBox: 0 0 612 792",
                          "%%EndComments",
                      }));
    // Page 1: 40 x 20 fitted into 612 x 792 is 612 x 306.
    EXPECT_EQ(L[9], "%%Page: 1 1");
    // The origin moves to the paper's top left corner, and the negative height in the scale below
    // makes the picture run downwards from there.
    EXPECT_EQ(L[10], "0 792 translate");
    // The smaller of 612 / 40 = 15.3 and 792 / 20 = 39.6 is the scale that fits, and 20 x 15.3 =
    // 306.
    EXPECT_EQ(L[11], "612 -306 scale");
    EXPECT_EQ(L[12], "40 20 1");
    // This matrix maps the unit square onto the picture's 40 x 20 samples, so the scale line alone
    // decides the printed size.
    EXPECT_EQ(L[13], "[ 40 0 0 20 0 0 ]");
    const size_t Page2 = Document.find("%%Page: 2 2\r\n");
    ASSERT_NE(Page2, std::string::npos);
    EXPECT_LT(Document.find("showpage\r\n"), Page2);
    // Here the height limits the fit: 792 / 60 = 13.2 is less than 612 / 30 = 20.4, which gives 30
    // x 13.2 = 396 points of width.
    EXPECT_NE(Document.find("%%Page: 2 2\r\n0 792 translate\r\n396 -792 scale\r\n30 60 8\r\n[ 30 0 0 60 0 0 ]\r\n"),
              std::string::npos);
    const std::string Tail = "showpage\r\n%%Trailer\r\n%%EOF\r\n";
    EXPECT_EQ(Document.substr(Document.size() - Tail.size()), Tail);

    // Clean7Bit: printable ASCII and CR LF only.
    for (const char C : Document)
        ASSERT_TRUE((C >= 32 && C < 127) || C == '\r' || C == '\n') << int(C);
}

// The count sits in a field of six characters padded with spaces, so it can be overwritten after
// each page without moving the bytes behind it.
TEST_F(PsDocument, PageCountIsRewrittenInPlace)
{
    TMemoryStream Stream;
    auto Doc = PsWriteHeader(&Stream, Params);
    const std::string Empty = ToString(Stream);
    EXPECT_NE(Empty.find("%%Pages: 0     \r\n"), std::string::npos);
    auto Picture = BilevelPicture(9, 9);
    // Twelve pages take the count from one digit to two, where a field without padding would grow.
    for (int N = 1; N <= 12; ++N) {
        PsAddPage(Doc.get(), &Stream, Picture.get(), Progress, Params);
        const std::string Now = ToString(Stream);
        std::string Count = std::to_string(N);
        Count.resize(6, ' ');
        // Only the count changed: nothing before or after it moved.
        std::string Expected = Empty;
        // The 15 characters replaced are the 9 of "%%Pages: " and the 6 of the field; for page 12
        // that is "12" and four spaces.
        Expected.replace(Empty.find("%%Pages: 0     "), 15, "%%Pages: " + Count);
        EXPECT_EQ(Now.substr(0, Empty.size()), Expected);
    }
    PsWriteTrailer(Doc, &Stream);
    EXPECT_EQ(Lines(ToString(Stream)).back(), "%%EOF");
}

TEST_F(PsDocument, EachCodingDeclaresItsOperatorsAndHoldsThePicture)
{
    auto Bilevel = BilevelPicture(203, 37);
    auto Colour = ColourPicture(150, 21);
    // Longer than a JPEG file can be: run-length planes for DCT too.
    auto Wide = BlockPicture(65535, 2);
    // Both this picture and the wide one are asked for as DCT below, yet the cases expect the
    // /rstr line of the run-length form, one for each dimension that is too long.
    auto Tall = BlockPicture(2, 65501, true);
    const struct {
        TIEBitmap* Picture;
        uint8_t Compression;
        const char* Source;
        const char* Operator;
    } Cases[] = {
        {Bilevel.get(), iepsRunLength, "currentfile /ASCII85Decode filter /RunLengthDecode filter\r\n", "image"},
        {Bilevel.get(), iepsG4,
         "currentfile /ASCII85Decode filter << /K -1 /BlackIs1 true /Columns 203 /Rows 37 /EndOfLine false "
         "/Uncompressed true /EncodedByteAlign false /EndOfBlock false >> /CCITTFaxDecode filter\r\n",
         "image"},
        {Bilevel.get(), iepsG3, "<< /K 1 /BlackIs1 true /Columns 203 /Rows 37 ", "image"},
        {Colour.get(), iepsRunLength,
         "/rstr 150 string def\r\n/gstr 150 string def\r\n/bstr 150 string def\r\n"
         "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}\r\n"
         "{currentfile /ASCII85Decode filter /RunLengthDecode filter gstr readstring pop}\r\n"
         "{currentfile /ASCII85Decode filter /RunLengthDecode filter bstr readstring pop}\r\ntrue 3\r\n",
         "colorimage"},
        {Colour.get(), iepsG4, "true 3\r\n", "colorimage"},  // a fax code on colour: run-length planes
        {Colour.get(), iepsDct, "currentfile /ASCII85Decode filter << >> /DCTDecode filter\r\nfalse 3\r\n",
         "colorimage"},
        {Wide.get(), iepsDct, "/rstr 65535 string def\r\n", "colorimage"},
        {Tall.get(), iepsDct, "/rstr 2 string def\r\n", "colorimage"},
    };
    for (const auto& Case : Cases) {
        const std::string Document = Write({{Case.Picture, Case.Compression}});
        const std::string Where = std::string(Case.Operator) + " code " + std::to_string(Case.Compression);
        EXPECT_NE(Document.find(Case.Source), std::string::npos) << Where;
        const std::vector<PageData> Pages = PagesData(Document);
        ASSERT_EQ(Pages.size(), 1u) << Where;
        // The count covers every byte up to %%EndData.
        EXPECT_EQ(Pages[0].DeclaredCount, int64_t(Pages[0].Bytes.size())) << Where;
        // The counted data begin with the operator's own line, because %%BeginData stands before
        // it.
        const std::string OperatorLine = std::string(Case.Operator) + "\r\n";
        ASSERT_EQ(Pages[0].Bytes.compare(0, OperatorLine.size(), OperatorLine), 0) << Where;

        // Pos starts behind the operator line, and each decoded block moves it past its end
        // marker. The blocks must therefore be read in the order they were written.
        size_t Pos = OperatorLine.size();
        const std::vector<uint8_t> Expected = PageRows(*Case.Picture);
        // The branch follows the expected source, not the compression code: the oversized pictures
        // carry the DCT code but hold planes, and must be decoded as such.
        if (std::string(Case.Source).find("/DCTDecode") != std::string::npos) {
            // A JPEG with three components, whatever the parameters left.
            const std::vector<uint8_t> Jpeg = Ascii85Decode(Pages[0].Bytes, Pos);
            ASSERT_GT(Jpeg.size(), 4u);
            EXPECT_EQ(Jpeg[0], 0xFF);
            EXPECT_EQ(Jpeg[1], 0xD8);
        } else if (Case.Operator == std::string("colorimage")) {
            // Row by row, each plane its own ASCII85 block and run-length
            // stream.
            const int32_t W = Case.Picture->GetWidth();
            std::vector<uint8_t> Got(Expected.size());
            for (int32_t Y = 0; Y < Case.Picture->GetHeight(); ++Y)
                for (int32_t C = 0; C < 3; ++C) {
                    // The decoder skips the line ends between blocks, so each call picks up at the
                    // next plane.
                    const std::vector<uint8_t> Coded = Ascii85Decode(Pages[0].Bytes, Pos);
                    size_t At = 0;
                    const std::vector<uint8_t> Plane = RunLengthDecode(Coded, At);
                    // Stops the test before a short plane could be read past its end in the loop
                    // below.
                    ASSERT_EQ(Plane.size(), size_t(W)) << Where << " row " << Y;
                    // Nothing may follow the end-of-data byte inside the ASCII85 block.
                    EXPECT_EQ(At, Coded.size());
                    for (int32_t X = 0; X < W; ++X)
                        Got[(size_t(Y) * W + X) * 3 + C] = Plane[size_t(X)];
                }
            EXPECT_TRUE(Got == Expected) << Where;
        } else {
            const std::vector<uint8_t> Coded = Ascii85Decode(Pages[0].Bytes, Pos);
            if (Case.Compression == iepsRunLength) {
                size_t At = 0;
                // A bilevel page is a single block for all its rows, unlike the colour pages with
                // a block for each plane of each row.
                EXPECT_TRUE(RunLengthDecode(Coded, At) == Expected) << Where;
            }
            // (the fax data are judged by Ghostscript's renders)
        }
        // Nothing but the last block's line end.
        EXPECT_EQ(Pages[0].Bytes.substr(Pos), "\r\n") << Where;
    }
}

TEST_F(PsDocument, DctPagesHaveThreeComponentsWhateverAnEarlierJpegLeft)
{
    // A grey picture held as colour, and what reading a grey, an RGB and a
    // CMYK JPEG leaves in the parameters.
    auto Grey = PictureOf(32, 16, [](int32_t X, int32_t) -> std::array<int32_t, 3> {
        return {X * 8, X * 8, X * 8};
    });
    for (const uint8_t Left : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3)}) {
        Params.JpegColorSpace = Left;
        const std::string Document = Write({{Grey.get(), iepsDct}});
        // The writer may need another colour space for its own JPEG, but the caller must find its
        // setting unchanged after the page.
        EXPECT_EQ(Params.JpegColorSpace, Left) << "the parameters keep their value";
        const std::vector<PageData> Pages = PagesData(Document);
        ASSERT_EQ(Pages.size(), 1u);
        size_t Pos = std::string("colorimage\r\n").size();
        const std::vector<uint8_t> Jpeg = Ascii85Decode(Pages[0].Bytes, Pos);
        // The frame header (SOF0..SOF2) gives the component count.
        int Components = 0;
        // Starts behind the two-byte start marker and goes from segment to segment. The bound
        // keeps I + 9 readable, the furthest byte the body uses.
        for (size_t I = 2; I + 9 < Jpeg.size();) {
            if (Jpeg[I] != 0xFF)
                break;
            const uint8_t Marker = Jpeg[I + 1];
            if (Marker >= 0xC0 && Marker <= 0xC2) {
                // The count follows the marker (2 bytes), length (2), precision (1), height (2)
                // and width (2), hence offset 9.
                Components = Jpeg[I + 9];
                break;
            }
            // The big-endian length counts its own two bytes but not the marker, so a segment of
            // length 16 at offset 2 leads to offset 20.
            I += 2 + (size_t(Jpeg[I + 2]) << 8 | Jpeg[I + 3]);
        }
        EXPECT_EQ(Components, 3) << "JpegColorSpace " << int(Left);
    }
}

// A refusal must come before anything is written: the stream is compared whole after each case,
// page count included, and the same document must then still take a page.
TEST_F(PsDocument, PagesThatCannotBeMadeAreRefusedAndLeaveTheDocumentWhole)
{
    TMemoryStream Stream;
    auto Doc = PsWriteHeader(&Stream, Params);
    auto Good = BilevelPicture(16, 16);
    PsAddPage(Doc.get(), &Stream, Good.get(), Progress, Params);
    const std::string OnePage = ToString(Stream);

    TIEBitmap Empty;
    auto Palette = std::make_unique<TIEBitmap>(4, 4, ie8p);
    auto Bilevel = BilevelPicture(8, 8);
    const struct {
        TIEBitmap* Picture;
        uint8_t Compression;
        int32_t PaperWidth;
        const char* What;
    } Cases[] = {
        {nullptr, 0, 595, "no picture"},
        {&Empty, 0, 595, "an empty picture"},
        {Palette.get(), 0, 595, "a palette picture"},
        {Bilevel.get(), iepsDct, 595, "a 1-bit page asked for DCT"},
        {Bilevel.get(), 0, 0, "a page of no width"},
    };
    for (const auto& Case : Cases) {
        Params.PsCompression = Case.Compression;
        Params.PsPaperWidth = Case.PaperWidth;
        EXPECT_THROW(PsAddPage(Doc.get(), &Stream, Case.Picture, Progress, Params), EIEPsError) << Case.What;
        EXPECT_EQ(ToString(Stream), OnePage) << Case.What;
    }
    // The last case left the paper width at 0, which would have the good page below refused as
    // well.
    Params.PsPaperWidth = 595;
    Params.PsCompression = iepsG4;
    // The new page must be number 2, which shows that the five refused calls did not use up page
    // numbers.
    PsAddPage(Doc.get(), &Stream, Good.get(), Progress, Params);
    PsWriteTrailer(Doc, &Stream);
    const std::string Document = ToString(Stream);
    EXPECT_NE(Document.find("%%Pages: 2     "), std::string::npos);
    EXPECT_NE(Document.find("%%Page: 2 2\r\n"), std::string::npos);
    EXPECT_EQ(Document.find("%%Page: 3"), std::string::npos);

    std::unique_ptr<TIEPsDocument> None;
    // With no document at all, adding a page has to raise the writer's own error.
    EXPECT_THROW(PsAddPage(None.get(), &Stream, Good.get(), Progress, Params), EIEPsError);
    PsWriteTrailer(None, &Stream);  // nothing to do
}

TEST_F(PsDocument, AFullDiskFailsTheSaveAndNothingClaimsToBeComplete)
{
    auto Bilevel = BilevelPicture(120, 80);
    auto Colour = ColourPicture(64, 48);
    // The size of the whole document, then every room short of it (a few
    // of them in each part: header, page lines, data, count, trailer).
    TMemoryStream Whole;
    Params.PsCompression = iepsRunLength;
    PsSaveSingleImage(&Whole, Colour.get(), Params, Progress);
    // This is the size with run-length coding. Every Room tried is below it, so a run-length save
    // must always fail, while a DCT save may succeed.
    const int64_t Size = Whole.GetSize();
    for (const uint8_t Compression : {iepsRunLength, iepsDct})
        for (int64_t Room = 0; Room < Size; Room += 97) {
            Params.PsCompression = Compression;
            TFullStream Full(Room);
            bool Failed = false;
            try {
                PsSaveSingleImage(&Full, Colour.get(), Params, Progress);
            } catch (const EStreamError&) {
                Failed = true;
            }
            const std::string Written = ToString(Full);
            if (!Failed) {
                // A DCT page is smaller: it may fit.
                EXPECT_EQ(Compression, iepsDct) << Room;
                EXPECT_NE(Written.find("%%EOF"), std::string::npos);
                continue;
            }
            // The end comment must be missing from a failed save, so that a reader can tell the
            // file was cut short.
            EXPECT_EQ(Written.find("%%EOF"), std::string::npos) << Room;
            // The page is counted only once it is whole.
            if (Written.find("%%Pages: 1") != std::string::npos) {
                // The count is written after the page, so a 1 in the header promises that the
                // data, their end comment and showpage are all there.
                EXPECT_NE(Written.find("%%EndData\r\nshowpage\r\n"), std::string::npos) << Room;
                const std::vector<PageData> Pages = PagesData(Written);
                ASSERT_EQ(Pages.size(), 1u) << Room;
                EXPECT_EQ(Pages[0].DeclaredCount, int64_t(Pages[0].Bytes.size())) << Room;
            }
        }

    // A page that fails in a document of several: the pages before stay,
    // counted, and the failed page's bytes are cut off again.
    TMemoryStream Probe;
    {
        // This document gets no trailer: only the size of the header and one page is wanted, to
        // set the limit below.
        auto Doc = PsWriteHeader(&Probe, Params);
        Params.PsCompression = iepsG4;
        PsAddPage(Doc.get(), &Probe, Bilevel.get(), Progress, Params);
    }
    const int64_t AfterFirst = Probe.GetSize();
    // The first page fits exactly, and the 300 bytes left over let the second one start but not
    // finish.
    TFullStream Full(AfterFirst + 300);
    auto Doc = PsWriteHeader(&Full, Params);
    Params.PsCompression = iepsG4;
    PsAddPage(Doc.get(), &Full, Bilevel.get(), Progress, Params);
    Params.PsCompression = iepsRunLength;
    EXPECT_THROW(PsAddPage(Doc.get(), &Full, Colour.get(), Progress, Params), EWriteError);
    // Cutting back to the end of the first page also frees the room the trailer needs on the full
    // stream.
    EXPECT_EQ(Full.GetSize(), AfterFirst);
    PsWriteTrailer(Doc, &Full);
    const std::string Document = ToString(Full);
    EXPECT_NE(Document.find("%%Pages: 1     "), std::string::npos);
    EXPECT_EQ(Document.find("%%Page: 2"), std::string::npos);
    EXPECT_EQ(Document.substr(Document.size() - 7), "%%EOF\r\n");
}

// The run-length and DCT codings report their progress row by row, rising to
// 100 for the page, through the caller's callback (fax pages only watch the
// abort flag).
TEST_F(PsDocument, RowCodingsReportTheirProgressUpTo100)
{
    auto Bilevel = BilevelPicture(64, 50);
    auto Colour = ColourPicture(30, 40);
    const struct {
        TIEBitmap* Picture;
        uint8_t Compression;
    } Cases[] = {{Bilevel.get(), iepsRunLength}, {Colour.get(), iepsRunLength}, {Colour.get(), iepsDct}};
    for (const auto& Case : Cases) {
        std::vector<int32_t> Seen;
        // The callback refers to Seen, which ends with this pass of the loop, so it has to be
        // replaced before the next Write.
        Progress.OnProgress = [&](TObject*, int32_t Percent) { Seen.push_back(Percent); };
        Write({{Case.Picture, Case.Compression}});
        // A single report of 100 would pass the two checks below, so at least two are required to
        // show progress along the way.
        ASSERT_GE(Seen.size(), 2u) << int(Case.Compression);
        // Equal neighbours are allowed, since rows may round to the same percentage; only a step
        // back fails.
        EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end())) << int(Case.Compression);
        EXPECT_EQ(Seen.back(), 100) << int(Case.Compression);
    }
}
