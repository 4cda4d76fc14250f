// A good picture the program itself cannot read (its decoding program
// missing or not executable, or not started for want of the system's room,
// memory run out while the picture is read or while its format is tested,
// LibRaw's own word that its memory ran out, a JPEG 2000 tile whose decode
// needs more memory than a decode may use) is
// never named unreadable: the conversion fails with the reason, keeping the
// file at the chosen name byte for byte (a new name gets no file), and an
// adding lists the file, its cell telling the reason.

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/texts/interface_texts.h"
#include "codecs/raw/raw_internal.h"
#include "codecs/common/decode_launch.h"
#include "codecs/common/isolated_decode.h"
#include "io/registry/format_registry.h"
#include "platform/graphics/bitmap.h"
#include "platform/system/system_reasons.h"
#include "platform/windowing/controls/string_list.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/codecs/jpeg2000/jpeg2000_made_codestream.h"
#include "tests/codecs/raw/raw_test_support.h"
#include "tests/io/claims/huge_pictures.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace mainwindow {
namespace {

using namespace peer;

// A format whose reads run out of memory: files start with "NMEM"; their
// size is told, their pixels never come.
namespace starving {

constexpr int32_t FileType = 1011;

bool Try(TStream* Stream, int32_t)
{
    char Head[4] = {};
    return Stream->Read(Head, 4) == 4 && std::string(Head, 4) == "NMEM";
}

void Read(TStream*, TIEBitmap*, TIOParamsVals& Params, bool ParamsOnly, TIEProgressRecord&)
{
    Params.Width = 30;
    Params.Height = 20;
    if (!ParamsOnly)
        throw std::bad_alloc();
}

TIEFileFormatInfo Info()
{
    TIEFileFormatInfo Info;
    Info.FileType = FileType;
    Info.FullName = "Starving picture";
    Info.Extensions = "NMEM";
    Info.ReadFunction = Read;
    Info.TryFunction = Try;
    return Info;
}

}  // namespace starving

// A format whose content test runs out of memory on its own files (they
// start with "TMEM"): the test cannot answer, so the file is no less a
// picture.
namespace starvingtest {

constexpr int32_t FileType = 1012;

bool Try(TStream* Stream, int32_t)
{
    char Head[4] = {};
    if (Stream->Read(Head, 4) == 4 && std::string(Head, 4) == "TMEM")
        throw std::bad_alloc();
    return false;
}

void Read(TStream*, TIEBitmap*, TIOParamsVals&, bool, TIEProgressRecord& Progress)
{
    *Progress.Aborting = true;
}

TIEFileFormatInfo Info()
{
    TIEFileFormatInfo Info;
    Info.FileType = FileType;
    Info.FullName = "Picture whose test starves";
    Info.Extensions = "TMEM";
    Info.ReadFunction = Read;
    Info.TryFunction = Try;
    return Info;
}

}  // namespace starvingtest

// QUIRE_DECODE_PROGRAM set to Value while it lives (unset: left alone).
class TDecodeProgramScope {
public:
    explicit TDecodeProgramScope(const std::optional<std::string>& Value)
    {
        if (const char* Old = std::getenv("QUIRE_DECODE_PROGRAM"))
            FSaved = Old;
        if (Value)
            setenv("QUIRE_DECODE_PROGRAM", Value->c_str(), 1);
    }
    ~TDecodeProgramScope()
    {
        if (FSaved)
            setenv("QUIRE_DECODE_PROGRAM", FSaved->c_str(), 1);
        else
            unsetenv("QUIRE_DECODE_PROGRAM");
    }
    TDecodeProgramScope(const TDecodeProgramScope&) = delete;
    TDecodeProgramScope& operator=(const TDecodeProgramScope&) = delete;

private:
    std::optional<std::string> FSaved;
};

class ProgramFailuresTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterFileFormat(starving::Info());
        RegisterFileFormat(starvingtest::Info());
        const std::string text = "#!/bin/sh\nexit 0\n";
        WriteFileBytes(Path("not-executable"), text);
        chmod(Path("not-executable").c_str(), 0644);
        const metafile_fixture::Bytes wmf = metafile_fixture::TWmf()
                                                .Window(0, 0, 200, 100)
                                                .Brush(metafile_fixture::Rgb(255, 0, 0))
                                                .Rectangle(0, 0, 100, 50)
                                                .File(96, 200, 100);
        WriteFileBytes(Path("drawing.wmf"), std::string(wmf.begin(), wmf.end()));
        // The decoding program alone in a folder: its metafile module is
        // not beside it.
        std::filesystem::create_directory(Path("lone"));
        std::filesystem::copy_file(DecodeProgramPath(), Path("lone/quirebind-decode"));
        WriteFileBytes(Path("starving.pic"), std::string("NMEM and then nothing"));
        WriteFileBytes(Path("starving.tmem"), std::string("TMEM and then nothing"));
        // A camera raw file (a DNG under a camera's name) that LibRaw reads.
        const rawtest::Bytes dng = rawtest::MakeDng({});
        WriteFileBytes(Path("camera.nef"), std::string(dng.begin(), dng.end()));
        // One grey tile of 8000 x 8000 in code blocks of 4 x 4: the
        // library's state for them passes what a decode may use, however
        // the tile is cut into areas.
        j2ktest::MadeCodestream blocks;
        blocks.Width = blocks.Height = 8000;
        blocks.BlockSize = 2;
        blocks.Every = 100;
        const std::vector<uint8_t> j2k = j2ktest::MakeCodestream(blocks);
        WriteFileBytes(Path("small-blocks.j2k"), std::string(j2k.begin(), j2k.end()));
    }
    void TearDown() override
    {
        UnregisterFileFormat(starvingtest::FileType);
        UnregisterFileFormat(starving::FileType);
        MainWindowTest::TearDown();
    }

    struct TCase {
        const char* Name;
        std::string Program;  // QUIRE_DECODE_PROGRAM; empty: as installed
        std::string Middle;   // the picture the program cannot read
        TMessageTextId Reason;
        int StartError = 0;   // the system refuses every start of the program with it
        // LibRaw answers at this step that its memory ran out.
        std::optional<ieraw::TLibRawStep> LibRawShort = std::nullopt;
    };

    // The case's program, as installed or not, while it lives.
    class TProgramScope {
    public:
        explicit TProgramScope(const TCase& C) : FProgram(ProgramOf(C))
        {
            if (C.StartError != 0)
                FRefused.emplace(C.StartError);
            if (C.LibRawShort)
                FLibRawShort.emplace(*C.LibRawShort);
        }

    private:
        TDecodeProgramScope FProgram;
        std::optional<TDecoderStartFailure> FRefused;
        std::optional<ieraw::TLibRawShortOfMemory> FLibRawShort;
    };

    std::vector<TCase> Cases()
    {
        const std::string hdPhoto = Picture("photo.wdp", 40, 30, 0x2080C0);
        return {
            {"HD Photo, the decoding program missing", Path("nowhere/quirebind-decode"), hdPhoto, MS_NoDecoder},
            {"HD Photo, the decoding program not executable", Path("not-executable"), hdPhoto, MS_NoDecoder},
            {"WMF, the decoding program missing", Path("nowhere/quirebind-decode"), Path("drawing.wmf"),
             MS_NoDecoder},
            {"WMF, the decoding program's metafile module missing", Path("lone/quirebind-decode"),
             Path("drawing.wmf"), MS_NoDecoder},
            {"memory runs out while the picture is read", "", Path("starving.pic"), MS_NoMemory},
            {"memory runs out while the picture's format is tested", "", Path("starving.tmem"), MS_NoMemory},
            {"camera raw, LibRaw's memory runs out while it tells the format", "", Path("camera.nef"), MS_NoMemory,
             0, ieraw::TLibRawStep::Open},
            {"camera raw, LibRaw's memory runs out while it unpacks", "", Path("camera.nef"), MS_NoMemory, 0,
             ieraw::TLibRawStep::Unpack},
            {"camera raw, LibRaw's memory runs out while it develops", "", Path("camera.nef"), MS_NoMemory, 0,
             ieraw::TLibRawStep::Process},
            {"HD Photo, no process left to start the decoding program", "", hdPhoto, MS_DecoderNoRoom, EAGAIN},
            {"WMF, no memory left to start the decoding program", "", Path("drawing.wmf"), MS_DecoderNoRoom,
             ENOMEM},
            {"JPEG 2000 whose decode needs more memory than a decode may use", "", Path("small-blocks.j2k"),
             MS_TooLarge},
        };
    }

    static std::optional<std::string> ProgramOf(const TCase& C)
    {
        return C.Program.empty() ? std::nullopt : std::optional<std::string>(C.Program);
    }

    // Lists Files without reading them.
    void List(const std::vector<std::string>& Files)
    {
        Grid().ClearImages();
        for (const std::string& file : Files) {
            const int32_t index = Grid().AppendImage();
            Grid().GetImageInfoText(index)->SetCaption(file);
        }
    }

    // The pages pdfinfo counts in File (-1 when it tells none).
    static int PdfPageCount(const std::string& File)
    {
        const std::string line = RunCapture("pdfinfo '" + File + "' | grep '^Pages:'");
        return line.empty() ? -1 : std::atoi(line.c_str() + 6);
    }

    // The save error a failed conversion into Target shows.
    static std::string SaveError(const std::string& Target, const std::string& Reason)
    {
        return MessageTexts[MS_Tip5] + "\r\n" + ReplaceAll(MessageTexts[MS_SaveFile], "%1", Target) + "\r\n" +
               ReplaceAll(MessageTexts[MS_SaveReason], "%1", Reason);
    }
};

TEST_F(ProgramFailuresTest, AConversionFailsWithTheProgramsReasonAndKeepsTheTarget)
{
    REQUIRE_PEER_TOOL("pdfinfo");
    const std::string first = Picture("first.jpg", 50, 40, 0xFF0000), second = Picture("second.png", 30, 30),
                      fourth = Picture("fourth.jpg", 20, 40), last = Picture("last.png", 60, 30);
    const std::string old = "%PDF-1.4\n% the user's earlier document\n" + std::string(2000, '\x9c');
    for (const TCase& c : Cases()) {
        // A picture too large to decode is named instead (below).
        if (c.Reason == MS_TooLarge)
            continue;
        List({first, second, c.Middle, fourth, last});
        for (const int32_t workers : {1, ManyWorkers()}) {
            for (const bool existing : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.Name << ", " << workers << " workers, "
                                                << (existing ? "over an earlier file" : "a new name"));
                const std::string target = Path("book.pdf");
                fs::remove(target);
                if (existing)
                    WriteFileBytes(target, old);
                const std::set<std::string> before = Listing(Dir.string());
                {
                    const TProgramScope program(c);
                    Convert(target, workers);
                }
                ASSERT_EQ(Boxes.size(), 1u);
                EXPECT_EQ(Boxes[0].Text, SaveError(target, c.Middle + ": " + MessageTexts[c.Reason]));
                EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
                EXPECT_TRUE(Form->SkippedFiles().empty());
                if (existing)
                    EXPECT_TRUE(ReadFileText(target) == old);
                else
                    EXPECT_FALSE(fs::exists(target));
                EXPECT_EQ(Listing(Dir.string()), before);
                EXPECT_TRUE(Exceptions.empty());
            }
        }
    }
    // With the program where it belongs, and its memory, the same lists
    // convert whole.
    for (const TCase& c : Cases()) {
        if (c.Reason != MS_NoDecoder && c.Reason != MS_DecoderNoRoom && !c.LibRawShort)
            continue;
        SCOPED_TRACE(c.Name);
        List({first, second, c.Middle, fourth, last});
        Convert(Path("book.pdf"), ManyWorkers());
        EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
        EXPECT_EQ(PdfPageCount(Path("book.pdf")), 5);
    }
}

// A valid picture too large for the memory a decode may use is never read,
// however often it is tried: it gets no page and is named with that reason
// after the conversion, the other pages made; its cell tells the same
// reason while it is listed (below).
TEST_F(ProgramFailuresTest, APictureTooLargeToDecodeIsNamedAndTheOtherPagesMade)
{
    REQUIRE_PEER_TOOL("pdfinfo");
    const std::string first = Picture("first.jpg", 50, 40, 0xFF0000), last = Picture("last.png", 60, 30);
    const std::string large = Path("small-blocks.j2k"), target = Path("book.pdf");
    for (const int32_t workers : {1, ManyWorkers()}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        fs::remove(target);
        List({first, large, last});
        Convert(target, workers);
        EXPECT_EQ(Form->SkippedFiles(), std::vector<std::string>{large});
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Skipped] + "\r\n" + large + "\r\n" +
                                     ReplaceAll(MessageTexts[MS_SaveReason], "%1", MessageTexts[MS_TooLarge]));
        EXPECT_EQ(PdfPageCount(target), 2);
        EXPECT_TRUE(Exceptions.empty());
    }
}

// JPEG 2000 is read in this process or by the decoding program: without
// that program its file is read or the program's failure is told, never
// taken for a broken file.
TEST_F(ProgramFailuresTest, AJpeg2000PictureIsNeverTakenForABrokenFileForWantOfTheProgram)
{
    REQUIRE_PEER_TOOL("pdfinfo");
    const std::string first = Picture("first.jpg", 50, 40, 0xFF0000), last = Picture("last.png", 60, 30);
    const std::string j2k = Picture("middle.jp2", 40, 30, 0x30A050);
    List({first, j2k, last});
    const std::string target = Path("book.pdf");
    {
        const TDecodeProgramScope program(Path("nowhere/quirebind-decode"));
        Convert(target, ManyWorkers());
    }
    EXPECT_TRUE(Form->SkippedFiles().empty());
    if (Boxes.empty()) {
        EXPECT_EQ(PdfPageCount(target), 3);
    } else {
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, SaveError(target, j2k + ": " + MessageTexts[MS_NoDecoder]));
        EXPECT_FALSE(fs::exists(target));
    }
}

// A picture too large for memory is read through a temporary file; where
// the temporary folder cannot take it (here a file-size limit), the program
// failed, not the file: the conversion fails with the system's reason and
// keeps the target, and the picture never goes to memory instead.
TEST_F(ProgramFailuresTest, ATemporaryFolderThatCannotTakeALargePictureFailsTheConversion)
{
    REQUIRE_PEER_TOOL("pdfinfo");
    const std::string first = Picture("first.jpg", 50, 40, 0xFF0000), last = Picture("last.jpg", 60, 30);
    const std::string huge = Path("huge.bmp");
    const hugepic::Bytes bmp = hugepic::BmpRle8(9000, 9000);
    WriteFileBytes(huge, std::string(bmp.begin(), bmp.end()));
    const std::string old = "%PDF-1.4\n% the user's earlier document\n" + std::string(2000, '\x9c');
    const std::string target = Path("book.pdf");
    WriteFileBytes(target, old);
    List({first, huge, last});
    const std::set<std::string> before = Listing(Dir.string());
    for (const int32_t workers : {1, ManyWorkers()}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        {
            const pdftest::FileSizeLimit limit(4 << 20);
            ASSERT_TRUE(limit.Active());
            Convert(target, workers);
        }
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, SaveError(target, huge + ": " + SystemReason(EFBIG)));
        EXPECT_TRUE(Form->SkippedFiles().empty());
        EXPECT_TRUE(ReadFileText(target) == old);
        EXPECT_EQ(Listing(Dir.string()), before);
        EXPECT_TRUE(Exceptions.empty());
    }
    // With room in the folder the same list converts whole.
    Convert(target, ManyWorkers());
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    EXPECT_EQ(PdfPageCount(target), 3);
}

// The picture is listed, never named as a file that cannot be read: its
// cell tells the program's reason for as long as it cannot be read (a
// conversion that meets it stops with that reason, as above, or for a
// picture too large to decode, names it with that reason).
TEST_F(ProgramFailuresTest, AnAddingListsThePictureWithTheProgramsReasonInItsCell)
{
    const std::string first = Picture("first.png", 50, 40), last = Picture("last.jpg", 60, 30);
    for (const TCase& c : Cases()) {
        for (const int32_t workers : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << workers << " workers");
            Form->AddWorkers = workers;
            Boxes.clear();
            const TProgramScope program(c);
            TStringList files;
            for (const std::string& f : {first, c.Middle, last})
                files.Add(f);
            Form->AddFiles(files, true);
            EXPECT_EQ(ListedPaths(), (std::vector<std::string>{first, c.Middle, last}));
            EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
            // Drawn again while the program still cannot read it.
            TBitmap drawn;
            drawn.SetPixelFormat(pf24bit);
            drawn.SetSize(Grid().ClientWidth(), Grid().ClientHeight());
            Grid().PaintTo(&drawn);
            ASSERT_EQ(Grid().GetImageCount(), 3);
            EXPECT_EQ(Grid().GetImageUnread(1), MessageTexts[c.Reason]);
            EXPECT_EQ(Grid().GetImageUnread(0), "");
        }
    }
}

}  // namespace
}  // namespace mainwindow
