// PostScript output through the I/O component: one-page saves by member,
// by extension and by type, a multi-page document opened, filled and
// closed, and what failures leave on disk.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/component/vevuzizio.h"
#include "io/ps/ps_writer.h"
#include "platform/system/exceptions.h"
#include "tests/io/ps/ps_test_support.h"

using namespace pstest;

namespace {

int32_t CountOf(const std::string& Text, const std::string& What)
{
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    int32_t N = 0;
    for (size_t At = Text.find(What); At != std::string::npos; At = Text.find(What, At + 1))
        ++N;
    return N;
}

// Ghostscript's count of the pages it rendered (without Ghostscript the
// test fails under CI and is skipped elsewhere).
void ExpectGhostscriptPages(const std::string& File, int32_t Pages)
{
    REQUIRE_PEER_TOOL("gs");
    int Status = -1;
    // The bbox device writes no picture; it reports one bounding box for each page it has
    // interpreted.
    const std::string Log = RunTool("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" + File + "'", &Status);
    EXPECT_EQ(Status, 0) << Log;
    // The device also prints %%HiResBoundingBox lines; the leading %% in the search text keeps
    // those out of the count.
    EXPECT_EQ(CountOf(Log, "%%BoundingBox:"), Pages) << Log;
    EXPECT_EQ(Log.find("Error"), std::string::npos) << Log;
}

TEST(VevuzIzIOPs, OnePageSavesByMemberExtensionAndType)
{
    ScratchDir Dir;
    TVevuzIzIO IO(nullptr);
    int32_t Finishes = 0;
    // Counts the finish events: each of the three saves below must raise exactly one, so the
    // expected values run 1, 2, 3.
    IO.OnFinishWork = [&](TObject*) { ++Finishes; };
    IO.IEBitmap->Assign(BilevelPicture(40, 30).get());
    IO.Params->PsCompression = iepsG4;

    IO.SavePsToFile(Dir / "member.ps");
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finishes, 1);
    // The same number selects the format in the SaveToStreamFormat call below.
    EXPECT_EQ(IO.Params->FileType, 17);
    EXPECT_EQ(IO.Params->FileName, Dir / "member.ps");
    EXPECT_EQ(IO.Params->BitsPerSample, 1);

    IO.SaveToFile(Dir / "extension.eps");
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finishes, 2);
    TMemoryStream Stream;
    IO.SaveToStreamFormat(&Stream, 17);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finishes, 3);

    const std::string Member = ReadFileText(Dir / "member.ps");
    // The header is 14 characters plus CR and LF, hence 16.
    EXPECT_EQ(Member.substr(0, 16), "%!PS-Adobe-3.0\r\n");
    EXPECT_NE(Member.find("%%Pages: 1     \r\n"), std::string::npos);
    // In the CCITT fax filter a negative K means pure two-dimensional coding, that is Group 4, so
    // this shows that PsCompression reached the file.
    EXPECT_NE(Member.find("/K -1 "), std::string::npos);
    // The colon and blank keep the "%%Pages: " line from being counted as a page.
    EXPECT_EQ(CountOf(ReadFileText(Dir / "extension.eps"), "%%Page: "), 1);
    EXPECT_EQ(CountOf(ToString(Stream), "%%Page: "), 1);
    ExpectGhostscriptPages(Dir / "member.ps", 1);
    ExpectGhostscriptPages(Dir / "extension.eps", 1);
}

TEST(VevuzIzIOPs, PicturesBecomeTheDocumentsPagesOneByOne)
{
    ScratchDir Dir;
    const std::string Target = Dir / "book.ps";
    {
        TVevuzIzIO IO(nullptr);
        IO.Params->PsTitle = "Book";
        IO.CreatePsFile(Target);
        EXPECT_TRUE(IO.PsFileOpen());
        const struct {
            std::unique_ptr<TIEBitmap> Picture;
            uint8_t Compression;
        } Pages[] = {
            {BilevelPicture(50, 70), iepsG3},
            {ColourPicture(80, 60), iepsRunLength},
            {PhotoPicture(30, 90), iepsDct},
        };
        // Taken by reference because the unique_ptr in each entry cannot be copied. The
        // compression is set anew before each page, so one document mixes three coders and three
        // page sizes.
        for (const auto& Page : Pages) {
            IO.IEBitmap->Assign(Page.Picture.get());
            IO.Params->PsCompression = Page.Compression;
            IO.AddPsPage();
            EXPECT_FALSE(IO.Aborting);
        }
        // A picture that failed to load (no pixels) gets no page.
        IO.IEBitmap->FreeImage(true);
        // Reported through Aborting, without an exception, and the document stays open: the page
        // count checked below is still 3.
        IO.AddPsPage();
        EXPECT_TRUE(IO.Aborting);
        // Nothing is in place before the document is closed.
        EXPECT_FALSE(std::filesystem::exists(Target));
        IO.ClosePsFile();
        EXPECT_FALSE(IO.PsFileOpen());
    }
    EXPECT_EQ(Dir.Files(), std::vector<std::string>{"book.ps"});
    const std::string Document = ReadFileText(Target);
    EXPECT_NE(Document.find("%%Title: Book\r\n"), std::string::npos);
    EXPECT_NE(Document.find("%%Pages: 3     \r\n"), std::string::npos);
    EXPECT_EQ(CountOf(Document, "%%Page: "), 3);
    EXPECT_EQ(Document.substr(Document.size() - 7), "%%EOF\r\n");
    ExpectGhostscriptPages(Target, 3);
}

TEST(VevuzIzIOPs, APaletteOrGreyPictureIsTurnedIntoColourFirst)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Allocate(10, 10, ie8g);
    IO.IEBitmap->Fill(0x808080);
    TMemoryStream Stream;
    IO.SavePsToStream(&Stream);
    EXPECT_FALSE(IO.Aborting);
    // The conversion is done on the component's own bitmap, so the caller's grey picture is colour
    // after the save.
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie24RGB);
    EXPECT_EQ(IO.Params->SamplesPerPixel, 3);
    EXPECT_NE(ToString(Stream).find("colorimage"), std::string::npos);
}

TEST(VevuzIzIOPs, AnAsynchronousSaveRunsOnAnIOThreadAndFinishesOnce)
{
    ScratchDir Dir;
    // Declared before the component, so the attached picture is destroyed after it.
    auto Picture = ColourPicture(60, 40);
    TVevuzIzIO IO(nullptr);
    IO.SetAttachedBitmap(Picture.get());
    IO.AsyncMode = true;
    // Atomic because the handler runs on the I/O thread while the test reads the values from its
    // own.
    std::atomic<int32_t> Finishes{0};
    std::atomic<bool> OffCaller{false};
    const auto Caller = std::this_thread::get_id();
    IO.OnFinishWork = [&](TObject*) {
        ++Finishes;
        OffCaller = std::this_thread::get_id() != Caller;
    };
    ASSERT_TRUE(IO.ShouldRunAsync());
    IO.SavePsToFile(Dir / "async.ps");
    // The file, Params and Aborting may be looked at only once the thread has finished.
    IO.WaitIOThreads(false);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finishes.load(), 1);
    EXPECT_TRUE(OffCaller.load());
    EXPECT_EQ(IO.Params->FileType, 17);
    EXPECT_NE(ReadFileText(Dir / "async.ps").find("%%EOF"), std::string::npos);
}

TEST(VevuzIzIOPs, AddingAPageNeedsAnOpenDocument)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Allocate(4, 4, ie24RGB);
    // Without an open document adding a page raises an error, whereas closing one is simply
    // accepted.
    EXPECT_THROW(IO.AddPsPage(), EIEPsError);
    EXPECT_NO_THROW(IO.ClosePsFile());
}

TEST(VevuzIzIOPs, DestroyingTheComponentOrOpeningAnotherFinishesTheDocument)
{
    ScratchDir Dir;
    {
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Allocate(20, 10, ie24RGB);
        IO.CreatePsFile(Dir / "first.ps");
        IO.AddPsPage();
        IO.CreatePsFile(Dir / "second.ps");
        // Read while the component is still alive, so it was opening the second document that
        // completed the first. The blank after the 1 keeps a count such as 10 from matching.
        EXPECT_NE(ReadFileText(Dir / "first.ps").find("%%Pages: 1 "), std::string::npos);
        IO.AddPsPage();
        IO.AddPsPage();
    }
    // ClosePsFile was not called for this one; the component's destructor wrote the ending and put
    // the file in place.
    const std::string Second = ReadFileText(Dir / "second.ps");
    EXPECT_NE(Second.find("%%Pages: 2 "), std::string::npos);
    EXPECT_EQ(Second.substr(Second.size() - 7), "%%EOF\r\n");
    ExpectGhostscriptPages(Dir / "first.ps", 1);
    ExpectGhostscriptPages(Dir / "second.ps", 2);
}

TEST(VevuzIzIOPs, AFailedSaveLeavesThePreviousFileAndNothingBeside)
{
    ScratchDir Dir;
    const std::string Target = Dir / "kept.ps";
    WriteFileBytes(Target, std::string("previous"));
    TVevuzIzIO IO(nullptr);
    int32_t Finishes = 0;
    IO.OnFinishWork = [&](TObject*) { ++Finishes; };

    // A picture of no pixels.
    IO.IEBitmap->FreeImage(true);
    // Both an exception and a quiet return are accepted here; what counts is that Aborting is set
    // and the finish event came once.
    try {
        IO.SavePsToFile(Target);
    } catch (const EIEPsError&) {
        // refused by the writer, or before it by the frame
    }
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(Finishes, 1);

    // A disk that fills up while the page is written.
    IO.IEBitmap->Assign(ColourPicture(400, 300).get());
    // The picture has 400 x 300 x 3 = 360,000 bytes of samples, mostly gradients that run-length
    // coding hardly shrinks, so the page goes far beyond the 20,000 bytes allowed below.
    IO.Params->PsCompression = iepsRunLength;
    {
        // Kept in a block of its own because the limit holds for the whole process, and later
        // steps write larger files.
        FileSizeLimit Limit(20000);
        if (!Limit.Active())
            GTEST_SKIP() << "the file size cannot be limited here";
        EXPECT_THROW(IO.SavePsToFile(Target), EStreamError);
    }
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(Finishes, 2);

    // The same in a multi-page document: it is never put in place.
    IO.CreatePsFile(Target);
    // Written without a limit, this page already takes the document past 20,000 bytes, so the next
    // one fails as soon as its data reaches the disk.
    IO.AddPsPage();
    {
        FileSizeLimit Limit(20000);
        EXPECT_THROW(IO.AddPsPage(), EStreamError);
        EXPECT_TRUE(IO.Aborting);
    }
    EXPECT_EQ(ReadFileText(Target), "previous");
    IO.IEBitmap->Assign(BilevelPicture(8, 8).get());
    // The failed page leaves the document usable. The final file has to hold the first page and
    // this one, with no trace of the broken page between them: two %%Page: lines, a total of 2,
    // and two pages rendered by Ghostscript.
    IO.AddPsPage();
    IO.ClosePsFile();
    const std::string Document = ReadFileText(Target);
    EXPECT_NE(Document.find("%%Pages: 2 "), std::string::npos);
    EXPECT_EQ(CountOf(Document, "%%Page: "), 2);
    ExpectGhostscriptPages(Target, 2);
    EXPECT_EQ(Dir.Files(), std::vector<std::string>{"kept.ps"});
}

}  // namespace
