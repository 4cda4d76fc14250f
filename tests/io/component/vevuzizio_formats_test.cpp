// The per-format members of the I/O component and the frame they run in:
// what a load resets and keeps, what a failing codec leaves behind, and that
// a save never leaves a half-written file in place of a good one.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mask/iemask.h"
#include "io/component/jpeg_save_markers.h"
#include "io/component/vevuzizio.h"
#include "core/params/stream_header.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

using pdftest::ColourPicture;
using pdftest::ReadFileText;
using pdftest::ScratchDir;
using pdftest::WriteFileBytes;

// The component with its frame reachable, so that codecs of every
// behaviour can be put inside it.
class TFrameIO : public TVevuzIzIO {
public:
    // Without an owner, each test can keep the component on its stack. The using declarations
    // below make the frame's members callable from the tests.
    TFrameIO() : TVevuzIzIO(nullptr) {}
    using TVevuzIzIO::FrameLoadFile;
    using TVevuzIzIO::FrameLoadStream;
    using TVevuzIzIO::FrameSaveFile;
    using TVevuzIzIO::FrameSaveStream;
    using TVevuzIzIO::TIELoadSteps;
};

// Counts the finish notifications and remembers the last progress.
struct TFinishCounter {
    int32_t Finishes = 0;
    // -1 is no percentage, so a run that reported no progress can be told from one that reported
    // 0.
    int32_t LastPercent = -1;
    // The handlers store the address of this counter, so it must not be moved or copied in place
    // of the original after this call.
    void Attach(TVevuzIzIO& IO)
    {
        IO.OnFinishWork = [this](TObject*) { ++Finishes; };
        IO.OnProgress = [this](TObject*, int32_t Percent) { LastPercent = Percent; };
    }
};

std::string BmpBytes(TIEBitmap& Picture)
{
    TVevuzIzIO IO(nullptr);
    // The picture is copied in, so whatever the writer does to its bitmap does not touch the
    // caller's.
    IO.IEBitmap->Assign(&Picture);
    TMemoryStream Stream;
    IO.SaveBmpToStream(&Stream);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_FALSE(IO.Aborting);
    return pdftest::ToString(Stream);
}

bool SamePixels(TIEBitmap& A, TIEBitmap& B)
{
    // Checked first because the loop below takes its row count and row length from A alone. With a
    // smaller B it would read past B's rows.
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    // Rounds the bits of a row up to whole bytes and leaves out the alignment padding, whose
    // content means nothing. For 13 pixels of 24 bits this is (312 + 7) / 8 = 39 bytes, and for 13
    // pixels of 1 bit it is 2. The 64-bit cast keeps the product from overflowing on wide
    // pictures.
    const int64_t RowBytes = (int64_t(A.GetWidth()) * A.GetBitCount() + 7) / 8;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y)
        if (std::memcmp(A.GetScanline(Y), B.GetScanline(Y), size_t(RowBytes)) != 0)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// The frame

TEST(VevuzIzIOFrame, EveryReaderOutcomeEndsWithOneFinishAndTheRightFlag)
{
    // The ways a reader can end: a plain return, the abort flag, and three kinds of exception. The
    // std ones are there because a handler for the library's Exception alone might let them
    // through.
    const struct {
        const char* Name;
        std::function<void(TIEProgressRecord&)> Reader;
        bool Aborted;
    } Cases[] = {
        {"reads", [](TIEProgressRecord&) {}, false},
        {"bad data", [](TIEProgressRecord& P) { IEProgressAbort(P); }, true},
        {"library exception", [](TIEProgressRecord&) { throw Exception("broken"); }, true},
        {"standard exception", [](TIEProgressRecord&) { throw std::runtime_error("broken"); }, true},
        {"out of memory", [](TIEProgressRecord&) { throw std::bad_alloc(); }, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFrameIO IO;
        TFinishCounter Counter;
        Counter.Attach(IO);
        // The flag starts at the opposite of what is expected: "reads" begins with true and must
        // be cleared, while the others begin with false and must be set. A frame that left the
        // flag alone would fail each row.
        IO.Aborting = !C.Aborted;  // whatever came before does not count
        TMemoryStream Stream;
        // A reader's exception ends in the abort flag and goes no further. Saves differ: there a
        // writer's exception reaches the caller, as the test of failed saves shows.
        EXPECT_NO_THROW(IO.FrameLoadStream(&Stream, TFrameIO::TIELoadSteps{7},
                                           [&](TStream*, TIEProgressRecord& P, std::unique_ptr<TIEMask>&) {
                                               C.Reader(P);
                                           }));
        EXPECT_EQ(IO.Aborting, C.Aborted);
        EXPECT_EQ(Counter.Finishes, 1);
        // A failed load ends at 100 too, so 100 says that the work is over, not that it succeeded.
        EXPECT_EQ(Counter.LastPercent, 100);
        // The type handed over in TIELoadSteps is recorded even when the reader fails.
        EXPECT_EQ(IO.Params->FileType, 7);
    }
}

TEST(VevuzIzIOFrame, ALoadResetsOnlyThePerImageParameters)
{
    TFrameIO IO;
    IO.Params->PdfPaperWidth = 612;
    IO.Params->PdfPaperHeight = 1008;
    IO.Params->PdfTitle = "Quarterly";
    IO.Params->PdfCompression = 1;
    IO.Params->JpegQuality = 55;
    IO.Params->FileName = "old.bmp";
    const uint8_t Payload[] = {1, 2, 3};
    // Markers and IPTC items describe one picture. If they survived, the next picture saved would
    // carry the previous one's data.
    IO.Params->JpegMarkerList.AddMarker(0xE1, Payload, sizeof Payload);
    IO.Params->IptcInfo.AddItem(2, 5, "title", 5);
    TMemoryStream Stream;
    // The reader does nothing, so whatever changes in Params is the work of the frame.
    IO.FrameLoadStream(&Stream, TFrameIO::TIELoadSteps{5},
                       [](TStream*, TIEProgressRecord&, std::unique_ptr<TIEMask>&) {});
    EXPECT_EQ(IO.Params->PdfPaperWidth, 612);
    EXPECT_EQ(IO.Params->PdfPaperHeight, 1008);
    EXPECT_EQ(IO.Params->PdfTitle, "Quarterly");
    EXPECT_EQ(IO.Params->PdfCompression, 1);
    EXPECT_EQ(IO.Params->JpegQuality, 55);
    EXPECT_EQ(IO.Params->JpegMarkerList.Count(), 0);
    EXPECT_EQ(IO.Params->IptcInfo.Count(), 0);
    // A stream has no name, so the name of an earlier file must not remain as if it belonged to
    // this picture.
    EXPECT_EQ(IO.Params->FileName, "");
}

TEST(VevuzIzIOFrame, ALoadDropsThePreviousTransparencyAndTakesTheReadersMask)
{
    TFrameIO IO;
    IO.IEBitmap->Allocate(4, 2, ie24RGB);
    // Setting one alpha value gives the bitmap an alpha channel, which the first load then has to
    // remove although its reader supplies no mask.
    IO.IEBitmap->SetAlpha(0, 0, 10);
    TMemoryStream Stream;
    IO.FrameLoadStream(&Stream, TFrameIO::TIELoadSteps{5},
                       [](TStream*, TIEProgressRecord&, std::unique_ptr<TIEMask>&) {});
    EXPECT_FALSE(IO.IEBitmap->HasAlphaChannel());

    IO.FrameLoadStream(&Stream, TFrameIO::TIELoadSteps{5},
                       [&](TStream*, TIEProgressRecord&, std::unique_ptr<TIEMask>& Mask) {
                           // A load starts on blank storage: the reader
                           // allocates the picture, as every reader does.
                           IO.IEBitmap->Allocate(4, 2, ie24RGB);
                           // The mask goes back through the reference, and the unique_ptr hands
                           // its ownership to the frame. The frame makes it the bitmap's alpha
                           // channel after the reader has returned, so 77 at (1, 1) is found there
                           // below.
                           Mask = std::make_unique<TIEMask>();
                           // Same size as the picture, with 8 bits a pixel so that it can hold a
                           // graded value such as 77 and not just on and off.
                           Mask->Allocate(4, 2, 8);
                           Mask->SetPixel(1, 1, 77);
                       });
    ASSERT_TRUE(IO.IEBitmap->HasAlphaChannel());
    EXPECT_EQ(IO.IEBitmap->GetAlpha(1, 1), 77);
}

TEST(VevuzIzIOFrame, AMissingFileRaisesAfterOneFinish)
{
    // CheckFirst may change when the missing file is noticed, but not what the caller sees, so
    // both values must give the same result.
    for (bool CheckFirst : {false, true}) {
        TFrameIO IO;
        TFinishCounter Counter;
        Counter.Attach(IO);
        bool ReaderRan = false;
        // A file that cannot be opened raises, while bad content just sets the flag. The caller
        // still gets its finish notification before the exception arrives.
        EXPECT_THROW(IO.FrameLoadFile("/nonexistent/quire/picture.bmp", CheckFirst, TFrameIO::TIELoadSteps{5},
                                      [&](TStream*, TIEProgressRecord&, std::unique_ptr<TIEMask>&) {
                                          ReaderRan = true;
                                      }),
                     EFOpenError);
        EXPECT_FALSE(ReaderRan);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_EQ(Counter.Finishes, 1);
    }
}

TEST(VevuzIzIOFrame, AFailedSaveLeavesThePreviousFileAndNoTemporaryFile)
{
    ScratchDir Dir;
    const std::string Target = Dir / "picture.bin";
    // Stands for an earlier successful save. Its text must be found unchanged after each failure.
    WriteFileBytes(Target, "the good old file");
    // Both writers put out four bytes before they fail, so there is partial output to get rid of.
    // One fails by the flag and returns normally, the other by an exception that must reach the
    // caller.
    const struct {
        const char* Name;
        std::function<void(TStream*, TIEProgressRecord&)> Writer;
        bool Raises;
    } Cases[] = {
        {"short write", [](TStream* S, TIEProgressRecord& P) { S->Write("half", 4); IEProgressAbort(P); }, false},
        {"writer exception", [](TStream* S, TIEProgressRecord&) { S->Write("half", 4); throw Exception("x"); }, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFrameIO IO;
        // A picture is present so that the save cannot fail for lack of one before the writer
        // runs.
        IO.IEBitmap->Allocate(2, 2, ie24RGB);
        TFinishCounter Counter;
        Counter.Attach(IO);
        if (C.Raises)
            EXPECT_THROW(IO.FrameSaveFile(Target, 5, {}, C.Writer), Exception);
        else
            IO.FrameSaveFile(Target, 5, {}, C.Writer);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_EQ(Counter.Finishes, 1);
        EXPECT_EQ(ReadFileText(Target), "the good old file");
        // Lists the whole folder: a temporary file left beside the target would appear as a second
        // entry.
        EXPECT_EQ(Dir.Files(), std::vector<std::string>{"picture.bin"});
        // A name is recorded for a save that succeeded, as BuiltFormatsRunTheirMembers shows, so a
        // failed one leaves the field empty.
        EXPECT_EQ(IO.Params->FileName, "");
    }
}

TEST(VevuzIzIOFrame, ASaveWithoutABitmapWritesNothing)
{
    ScratchDir Dir;
    TFrameIO IO;
    IO.SetAttachedBitmap(nullptr);
    TFinishCounter Counter;
    Counter.Attach(IO);
    // Having nothing to save is reported by the flag alone, with no exception, and the target file
    // is not even created.
    IO.SaveBmpToFile(Dir / "none.bmp");
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(Counter.Finishes, 1);
    EXPECT_TRUE(Dir.Files().empty());
}

TEST(VevuzIzIOFrame, SavingToAFolderThatRefusesRaisesAfterOneFinish)
{
    TFrameIO IO;
    IO.IEBitmap->Allocate(2, 2, ie24RGB);
    TFinishCounter Counter;
    Counter.Attach(IO);
    // The folder does not exist, so no output can be created. This raises, unlike a missing
    // bitmap, but the flag and the single finish are the same.
    EXPECT_THROW(IO.SaveBmpToFile("/nonexistent/quire/out.bmp"), EFCreateError);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(Counter.Finishes, 1);
}

TEST(VevuzIzIOFrame, WritersConvertOnlyWhereTheirFormatSaysSo)
{
    // A 16-bit grey picture: JPEG turns the component's own bitmap into
    // colour, BMP leaves it as it is.
    const struct {
        const char* Name;
        // A pointer to member, so that one loop can drive both savers.
        void (TVevuzIzIO::*Save)(TStream*);
        TIEPixelFormat After;
    } Cases[] = {{"jpeg", &TVevuzIzIO::SaveJpegToStream, ie24RGB}, {"bmp", &TVevuzIzIO::SaveBmpToStream, ie16g}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVevuzIzIO IO(nullptr);
        // A fresh picture in each round, since the JPEG saver changes the bitmap it is given.
        IO.IEBitmap->Allocate(8, 8, ie16g);
        TMemoryStream Stream;
        (IO.*C.Save)(&Stream);
        // The conversion happens in the component's bitmap itself and not in a copy for the
        // writer, so after a JPEG save the 16-bit greys are gone from memory as well.
        EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), C.After);
        EXPECT_GT(Stream.GetSize(), 0);
    }
}

// ---------------------------------------------------------------------------
// The table by file type

TEST(VevuzIzIOFormatTable, FormatsWithoutACodecReportThemselvesAbsent)
{
    ScratchDir Dir;
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Allocate(2, 2, ie24RGB);
    TFinishCounter Counter;
    Counter.Attach(IO);
    TMemoryStream Stream;
    // PSD, GIF, PNG, vector objects: members exist in the table; where a
    // codec is missing the member reports it absent, where the data are
    // missing the reader fails.
    EXPECT_TRUE(IO.RunStreamLoader(24, &Stream));
    // True says that the table has a member for this id, not that the operation worked. Success
    // has to be read from Aborting.
    EXPECT_TRUE(IO.RunStreamLoader(2, &Stream));
    EXPECT_TRUE(IO.RunFileSaver(8, Dir / "a.png"));
    EXPECT_TRUE(IO.RunStreamLoader(25, &Stream));
    // Looks at the last of the four calls, because each operation sets the flag anew. The finish
    // count covers them all: one for each call.
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(Counter.Finishes, 4);
    EXPECT_TRUE(Dir.Files().empty());
    EXPECT_EQ(Stream.GetSize(), 0);
}

TEST(VevuzIzIOFormatTable, IdsWithoutAMemberAreLeftToTheCaller)
{
    TVevuzIzIO IO(nullptr);
    TFinishCounter Counter;
    Counter.Attach(IO);
    TMemoryStream Stream;
    // False means that nothing ran: no file was opened, so the names need not exist, and no finish
    // was sent. The caller has to deal with the id itself.
    EXPECT_FALSE(IO.RunFileLoader(15, "x.avi"));  // AVI frames are not a loader
    EXPECT_FALSE(IO.RunFileLoader(18, "x.pdf"));  // PDF is written, never read
    EXPECT_FALSE(IO.RunFileSaver(7, "x.cur"));    // cursors are only read
    EXPECT_FALSE(IO.RunStreamSaver(0, &Stream));
    EXPECT_EQ(Counter.Finishes, 0);
}

TEST(VevuzIzIOFormatTable, BuiltFormatsRunTheirMembers)
{
    ScratchDir Dir;
    auto Picture = ColourPicture(9, 5);
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(Picture.get());
    // The numbers are the file types, used for the table lookup, the file name and the check of
    // Params->FileType alike.
    for (int32_t Type : {3, 5, 18}) {
        SCOPED_TRACE(Type);
        const std::string Name = Dir / ("out" + std::to_string(Type));
        EXPECT_TRUE(IO.RunFileSaver(Type, Name));
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.Params->FileType, Type);
        EXPECT_EQ(IO.Params->FileName, Name);
    }
    // A second component, so that the width and type checked below come from the files and not
    // from what the writer still holds.
    TVevuzIzIO Reader(nullptr);
    // Type 18 is left out, as the table has a saver for PDF but no loader.
    for (int32_t Type : {3, 5}) {
        SCOPED_TRACE(Type);
        EXPECT_TRUE(Reader.RunFileLoader(Type, Dir / ("out" + std::to_string(Type))));
        EXPECT_FALSE(Reader.Aborting);
        EXPECT_EQ(Reader.IEBitmap->GetWidth(), 9);
        EXPECT_EQ(Reader.Params->FileType, Type);
    }
}

// ---------------------------------------------------------------------------
// BMP

TEST(VevuzIzIOBmp, FileAndStreamRoundTripsKeepEveryPixel)
{
    ScratchDir Dir;
    // A width of 13 brings row padding into play: at 24 bits a row has 39 bytes, which BMP stores
    // as 40. A reader or writer that forgot the padding would shift each row after the first.
    auto Picture = ColourPicture(13, 7);
    TVevuzIzIO Writer(nullptr);
    Writer.IEBitmap->Assign(Picture.get());
    Writer.SaveBmpToFile(Dir / "p.bmp");
    ASSERT_FALSE(Writer.Aborting);

    TVevuzIzIO FromFile(nullptr);
    FromFile.LoadBmpFromFile(Dir / "p.bmp");
    ASSERT_FALSE(FromFile.Aborting);
    EXPECT_TRUE(SamePixels(*FromFile.IEBitmap, *Picture));
    EXPECT_EQ(FromFile.Params->FileName, Dir / "p.bmp");
    EXPECT_EQ(FromFile.Params->FileType, 5);

    TMemoryStream Stream;
    Stream.LoadFromFile(Dir / "p.bmp");
    TVevuzIzIO FromStream(nullptr);
    FromStream.LoadBmpFromStream(&Stream);
    ASSERT_FALSE(FromStream.Aborting);
    EXPECT_TRUE(SamePixels(*FromStream.IEBitmap, *Picture));
    // The file load above recorded its path; a stream load leaves the name empty.
    EXPECT_EQ(FromStream.Params->FileName, "");
    // The reader must leave the stream right behind the picture, so that a caller can go on
    // reading from there.
    EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());
}

TEST(VevuzIzIOBmp, APeersFileLoadsWithItsResolution)
{
    REQUIRE_PEER_TOOL("convert");
    ScratchDir Dir;
    const std::string Name = Dir / "peer.bmp";
    int Status = 0;
    pdftest::RunTool("convert -size 6x4 gradient:red-blue -density 150 -units PixelsPerInch BMP3:" + Name, &Status);
    ASSERT_EQ(Status, 0);
    TVevuzIzIO IO(nullptr);
    IO.LoadBmpFromFile(Name);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 6);
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 4);
    // BMP stores whole pixels per metre, and 150 per inch is 5905.5 of them. Stored as 5905 this
    // comes back as 149.99, so the reader has to round: cutting off the fraction would give 149.
    EXPECT_EQ(IO.Params->DpiX(), 150);
}

TEST(VevuzIzIOBmp, BrokenFilesSetTheFlagWithoutRaising)
{
    auto Picture = ColourPicture(16, 16);
    // Cut from a real file, so the shortened cases are valid up to the point where they end.
    const std::string Good = BmpBytes(*Picture);
    // The cases fail at successive stages: no data, the 14-byte file header with nothing behind
    // it, headers with half of the file, and enough bytes but the wrong signature.
    const struct {
        const char* Name;
        std::string Bytes;
    } Cases[] = {
        {"empty", ""},
        {"file header only", Good.substr(0, 14)},
        {"cut in the pixels", Good.substr(0, Good.size() / 2)},
        {"not a bitmap", std::string(200, 'x')},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVevuzIzIO IO(nullptr);
        TFinishCounter Counter;
        Counter.Attach(IO);
        TMemoryStream Stream;
        Stream.Write(C.Bytes.data(), int64_t(C.Bytes.size()));
        // Without the rewind the reader would start at the end and find nothing, and each case
        // would pass for the same wrong reason.
        Stream.SetPosition(0);
        // Bad content must not raise: the caller learns of it from the flag and still gets one
        // finish.
        EXPECT_NO_THROW(IO.LoadBmpFromStream(&Stream));
        EXPECT_TRUE(IO.Aborting);
        EXPECT_EQ(Counter.Finishes, 1);
    }
}

// ---------------------------------------------------------------------------
// JPEG

TEST(VevuzIzIOJpeg, FileRoundTripKeepsSizeAndLooks)
{
    ScratchDir Dir;
    auto Picture = ColourPicture(32, 24);
    TVevuzIzIO Writer(nullptr);
    Writer.IEBitmap->Assign(Picture.get());
    // High quality keeps the compression error small enough for the tolerance of 8 used below.
    Writer.Params->JpegQuality = 95;
    Writer.SaveJpegToFile(Dir / "p.jpg");
    ASSERT_FALSE(Writer.Aborting);
    // FF D8 is the start-of-image marker with which a JPEG file opens.
    EXPECT_EQ(ReadFileText(Dir / "p.jpg").substr(0, 2), "\xFF\xD8");

    TVevuzIzIO Reader(nullptr);
    Reader.LoadJpegFromFile(Dir / "p.jpg");
    ASSERT_FALSE(Reader.Aborting);
    // An ASSERT, since a pixel is read from the bitmap further down.
    ASSERT_EQ(Reader.IEBitmap->GetWidth(), 32);
    ASSERT_EQ(Reader.IEBitmap->GetHeight(), 24);
    EXPECT_EQ(Reader.Params->FileType, 3);
    // Lossy, but a flat area comes back close to what it was.
    const TRGB Pixel = Reader.IEBitmap->GetPixelRGB(2, 2);
    EXPECT_NEAR(Pixel.b, 200, 8);
    EXPECT_NEAR(Pixel.g, 30, 8);
    EXPECT_NEAR(Pixel.r, 90, 8);
}

TEST(VevuzIzIOJpeg, PicturesWithStreamHeadersFollowOneAnother)
{
    // The two pictures differ in both dimensions, so a load that returned the first one again
    // would be noticed.
    auto Wide = ColourPicture(20, 10);
    auto Tall = ColourPicture(10, 30);
    TMemoryStream Stream;
    TVevuzIzIO Writer(nullptr);
    Writer.StreamHeaders = true;
    for (TIEBitmap* Picture : {Wide.get(), Tall.get()}) {
        Writer.IEBitmap->Assign(Picture);
        // The stream is not rewound between the saves, so the second header and picture are
        // appended to the first.
        Writer.SaveJpegToStream(&Stream);
        ASSERT_FALSE(Writer.Aborting);
    }
    const std::string Bytes = pdftest::ToString(Stream);
    // The explicit length of 5 keeps the zero after the tag in the comparison; built from the bare
    // literal, the string would end before it.
    ASSERT_EQ(Bytes.substr(0, 5), std::string("JFIF\0", 5));
    int32_t FirstLength = 0;
    // The header has 12 bytes: 8 for the tag and 4 for the length of the data behind it. The next
    // header therefore starts at 12 + FirstLength. memcpy reads the number in the machine's own
    // byte order and from any alignment.
    std::memcpy(&FirstLength, Bytes.data() + 8, 4);
    EXPECT_EQ(Bytes.substr(size_t(12 + FirstLength), 4), "JFIF");

    // The header is recognised whether or not StreamHeaders is set.
    TVevuzIzIO Reader(nullptr);
    Stream.SetPosition(0);
    Reader.LoadJpegFromStream(&Stream);
    EXPECT_EQ(Reader.IEBitmap->GetWidth(), 20);
    // The first load stops exactly at the second header. If the decoder read ahead and left the
    // position there, the next load would start in the middle of a picture.
    EXPECT_EQ(Stream.GetPosition(), 12 + FirstLength);
    Reader.LoadJpegFromStream(&Stream);
    EXPECT_FALSE(Reader.Aborting);
    EXPECT_EQ(Reader.IEBitmap->GetHeight(), 30);
    EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());
}

TEST(VevuzIzIOJpeg, APlainJpegLoadsFromAStreamAlsoWithStreamHeadersSet)
{
    auto Picture = ColourPicture(12, 12);
    TVevuzIzIO Writer(nullptr);
    Writer.IEBitmap->Assign(Picture.get());
    TMemoryStream Stream;
    Writer.SaveJpegToStream(&Stream);
    EXPECT_EQ(pdftest::ToString(Stream).substr(0, 2), "\xFF\xD8");
    TVevuzIzIO Reader(nullptr);
    // The reverse of the test before: the option is on but the stream holds no header. The loader
    // goes by the bytes it finds and must start from the first one, not 12 bytes in.
    Reader.StreamHeaders = true;
    Stream.SetPosition(0);
    Reader.LoadJpegFromStream(&Stream);
    EXPECT_FALSE(Reader.Aborting);
    EXPECT_EQ(Reader.IEBitmap->GetWidth(), 12);
}

TEST(VevuzIzIOJpeg, ChangedIptcDataBecomeTheApp13MarkerOfTheFile)
{
    auto Picture = ColourPicture(8, 8);
    TMemoryStream Stream;
    {
        TVevuzIzIO Writer(nullptr);
        Writer.IEBitmap->Assign(Picture.get());
        // Record 2, data set 120 is the caption in the IPTC standard; 9 is the length of the text.
        // Adding the item is enough for the saver to write it out, with no marker added by hand.
        Writer.Params->IptcInfo.AddItem(2, 120, "A caption", 9);
        Writer.SaveJpegToStream(&Stream);
        ASSERT_FALSE(Writer.Aborting);
    }
    // A new component, so the item can have come from the stream alone.
    TVevuzIzIO Reader(nullptr);
    Stream.SetPosition(0);
    Reader.LoadJpegFromStream(&Stream);
    ASSERT_FALSE(Reader.Aborting);
    ASSERT_EQ(Reader.Params->IptcInfo.Count(), 1);
    EXPECT_EQ(Reader.Params->IptcInfo.GetDataSet(0), 120);
    // Built with the length given, so the test does not count on a terminating zero after the
    // data.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Reader.Params->IptcInfo.GetItemData(0)), 9), "A caption");
}

// A Photoshop resolution resource: "8BIM", id 0x03ED, empty name, size, then
// the 16 bytes of resolution info.
std::vector<uint8_t> ResolutionResource(uint32_t Size, size_t InfoBytes)
{
    // The size is written with its high byte first. It is a parameter apart from InfoBytes so that
    // the declared size and the bytes really present can disagree.
    std::vector<uint8_t> R = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0,
                              uint8_t(Size >> 24), uint8_t(Size >> 16), uint8_t(Size >> 8), uint8_t(Size)};
    // 0xAA does not occur in the expected result, so a byte that was left unwritten shows up.
    R.resize(R.size() + InfoBytes, 0xAA);
    return R;
}

TEST(VevuzIzIOJpeg, TheResolutionResourceTakesTheCurrentResolution)
{
    // The resource is changed when it declares at least 16 bytes and has them: 12 + 16 = 28 in
    // all. With 15 bytes of info there are 27, and a write would run past the end of the buffer.
    const struct {
        const char* Name;
        std::vector<uint8_t> Data;
        bool Changed;
    } Cases[] = {
        {"whole resource", ResolutionResource(16, 16), true},
        {"size below 16", ResolutionResource(15, 16), false},
        {"info cut short", ResolutionResource(16, 15), false},
        {"signature cut short", {'8', 'B', 'I', 'M', 0x03}, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The function writes into the buffer it is given, so it gets a copy and the original
        // stays for comparison.
        std::vector<uint8_t> Data = C.Data;
        SetPhotoshopResolution(Data.data(), int64_t(Data.size()), 72, 300);
        if (!C.Changed) {
            EXPECT_EQ(Data, C.Data);
            continue;
        }
        const std::vector<uint8_t> Info(Data.begin() + 12, Data.end());
        // Each resolution is a 32-bit fixed-point number, high byte first, followed by two 16-bit
        // units set to 1. 72 gives 0, 72, 0, 0, and 300 = 1 * 256 + 44 gives 1, 44, 0, 0.
        EXPECT_EQ(Info, (std::vector<uint8_t>{0, 72, 0, 0, 0, 1, 0, 1, 1, 44, 0, 0, 0, 1, 0, 1}));
    }
}

// ---------------------------------------------------------------------------
// Stream headers

TEST(VevuzIzIOStreamHeader, WritesTagAndLengthAndReadsThemBack)
{
    TMemoryStream Stream;
    // Two bytes in front make the header start at 2, so code that went back to the start of the
    // stream and not to the header would overwrite them.
    Stream.Write("xy", 2);
    bool Failed = false;
    // The length is not known until the data are written. The first call therefore returns where
    // the header begins, and CompleteStreamHeader uses that position to fill in tag and length.
    const int64_t At = BeginStreamHeader(&Stream, Failed);
    Stream.Write("picture data", 12);
    CompleteStreamHeader(&Stream, At, "PCX2", Failed);
    EXPECT_FALSE(Failed);
    // After filling in the header the position is back at the end of the data: 2 bytes in front,
    // 12 of header and 12 of data make 26. The next picture can follow directly.
    EXPECT_EQ(Stream.GetPosition(), 2 + 12 + 12);
    Stream.SetPosition(2);
    std::string Tag;
    int32_t Length = 0;
    ASSERT_TRUE(ReadStreamHeader(&Stream, Tag, Length));
    EXPECT_EQ(Tag, "PCX2");
    // The length counts the data alone, without the 12 bytes of the header.
    EXPECT_EQ(Length, 12);
    // Three bytes remain, too few for a header. The reader answers false and does not raise.
    Stream.SetPosition(Stream.GetSize() - 3);
    EXPECT_FALSE(ReadStreamHeader(&Stream, Tag, Length));
}

}  // namespace
