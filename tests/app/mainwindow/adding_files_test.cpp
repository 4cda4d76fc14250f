// Adding files and folders whatever lies in them: FIFOs and broken links
// are named, never waited on; a folder's pictures are found by content from
// anywhere; a load that fails is told with its file and reason.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "app/texts/interface_texts.h"
#include "app/texts/reason_texts.h"
#include "controls/buttons/RzBmpBtn.h"
#include "platform/graphics/bitmap.h"
#include "platform/windowing/controls/string_list.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/codecs/dicom/dicom_test_support.h"
#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/codecs/psd/psd_test_support.h"
#include "tests/io/metafile/heavy_metafiles.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace mainwindow {
namespace {

// Ends the test program when a step hangs: a blocked open() would
// otherwise hold the run until the suite's own time limit, with no word of
// where. It measures no speed; one minute is far beyond any working step.
class TBlockGuard {
public:
    explicit TBlockGuard(std::string What) : FWhat(std::move(What)), FThread([this] { Watch(); }) {}
    ~TBlockGuard()
    {
        {
            std::lock_guard<std::mutex> guard(FLock);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> guard(FLock);
        if (!FWake.wait_for(guard, std::chrono::minutes(1), [this] { return FDone; })) {
            std::fprintf(stderr, "blocked: %s\n", FWhat.c_str());
            std::abort();
        }
    }

    std::string FWhat;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    std::thread FThread;
};

class AddingFilesTest : public MainWindowTest {
protected:
    std::string Fifo(const std::string& Name)
    {
        const std::string path = Path(Name);
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    }

    std::string BrokenLink(const std::string& Name)
    {
        const std::string path = Path(Name);
        EXPECT_EQ(symlink(Path("nowhere/missing.png").c_str(), path.c_str()), 0) << path;
        return path;
    }

    void Add(const std::vector<std::string>& Files, bool Replace = true)
    {
        TStringList list;
        for (const std::string& f : Files)
            list.Add(f);
        Form->AddFiles(list, Replace);
    }

    // The text an adding shows for the files it could not list.
    static std::string NotAdded(const std::vector<std::pair<std::string, std::string>>& Files)
    {
        std::string text = MessageTexts[MS_NotAdded];
        for (const auto& [path, reason] : Files)
            text += "\r\n" + path + "\r\n" + ReplaceAll(MessageTexts[MS_SaveReason], "%1", reason);
        return text;
    }
};

TEST_F(AddingFilesTest, FifosAndBrokenLinksAreNamedNeverWaitedOn)
{
    fs::create_directories(Dir / "mixed");
    const std::string a = Picture("mixed/a.png", 30, 20);
    const std::string jpg = Fifo("mixed/x.jpg"), bare = Fifo("mixed/noext"), avi = Fifo("mixed/clip.avi");
    const std::string gone = BrokenLink("mixed/gone.png"), lost = BrokenLink("mixed/lost");
    Fifo("mixed/notes.txt");  // not a picture's name: left alone
    const std::string special = MessageTexts[MS_NotRegular], broken = MessageTexts[MS_BrokenLink];
    const TBlockGuard guard("adding FIFOs");

    for (const int32_t workers : {1, 4}) {
        SCOPED_TRACE(workers);
        Form->AddWorkers = workers;
        Boxes.clear();
        Add({jpg, a, bare, gone, avi});
        EXPECT_EQ(ListedPaths(), std::vector<std::string>{a});
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, NotAdded({{jpg, special}, {bare, special}, {gone, broken}, {avi, special}}));

        // The folder road, in the file manager's order.
        Boxes.clear();
        BoxAnswers = {IDNO};  // the list is replaced
        FolderAnswer = (Dir / "mixed").string();
        SimulateClick(*Form->BtnOpenFolder, 50, 40);
        EXPECT_EQ(ListedPaths(), std::vector<std::string>{a});
        ASSERT_FALSE(Boxes.empty());
        EXPECT_EQ(Boxes.back().Text,
                  NotAdded({{avi, special}, {gone, broken}, {lost, broken}, {bare, special}, {jpg, special}}));
    }

    // The grid's own loader and the conversion meet a FIFO where a picture
    // stood when it was listed.
    const std::string b = Picture("mixed/b.png", 30, 20);
    Add({a, b});
    ASSERT_EQ(Grid().GetImageCount(), 2);
    fs::remove(b);
    ASSERT_EQ(mkfifo(b.c_str(), 0600), 0);
    for (const std::string& fifo : {b, jpg, bare, avi})
        EXPECT_FALSE(Grid().SetImageFromFile(1, fifo, 0)) << fifo;
    Grid().GetImageInfoText(1)->SetCaption(b);
    SaveAnswer = Path("out.pdf");
    Boxes.clear();
    Form->BtnConvertClick(nullptr);
    EXPECT_EQ(Form->SkippedFiles(), std::vector<std::string>{b});
    EXPECT_TRUE(FileExists(SaveAnswer));
}

TEST_F(AddingFilesTest, AFolderFindsPicturesByContentWhereverTheProgramStands)
{
    fs::create_directories(Dir / "scans");
    fs::create_directories(Dir / "elsewhere");
    fs::rename(Picture("scans/scan_noext.png", 12, 9), Dir / "scans" / "scan_noext");
    const std::string named = Picture("scans/scan_2.png", 12, 9);
    const std::string text = "not a picture";
    peer::WriteFileBytes(Path("scans/readme"), text.data(), text.size());
    const fs::path saved = fs::current_path();
    for (const fs::path& cwd : {Dir / "elsewhere", Dir / "scans"}) {
        SCOPED_TRACE(cwd.string());
        fs::current_path(cwd);
        TStringList listed;
        ListFolder((Dir / "scans").string(), listed);
        fs::current_path(saved);
        ASSERT_EQ(listed.Count(), 2);
        EXPECT_EQ(listed.Strings(0), Path("scans/scan_2.png"));
        EXPECT_EQ(listed.Strings(1), Path("scans/scan_noext"));
    }
    fs::current_path(Dir / "elsewhere");
    FolderAnswer = (Dir / "scans").string();
    SimulateClick(*Form->BtnOpenFolder, 50, 40);
    fs::current_path(saved);
    EXPECT_EQ(ListedPaths(), (std::vector<std::string>{named, Path("scans/scan_noext")}));
    EXPECT_EQ(Grid().GetImageOriginalWidth(1), 12);
    EXPECT_TRUE(Boxes.empty());
}

// A picture whose read ran out of memory is the program's failure, not the
// file's: it is listed, its cell telling why, and read again when the grid
// next draws it. A load that failed otherwise is told with its file.
TEST_F(AddingFilesTest, ALoadThatFailsIsToldWithItsFileAndTheAddingGoesOn)
{
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(Picture("f" + std::to_string(i) + ".png", 20 + i, 10));
    const std::string starved = files[1], broken = files[4];
    for (const int32_t workers : {1, 4}) {
        SCOPED_TRACE(workers);
        Form->BeforeAddedLoad = [&](const std::string& path) {
            if (path == starved)
                throw std::bad_alloc();
            if (path == broken)
                throw std::runtime_error("the disk went away");
        };
        Form->AddWorkers = workers;
        Boxes.clear();
        Add(files);
        EXPECT_EQ(ListedPaths(), (std::vector<std::string>{files[0], files[1], files[2], files[3], files[5]}));
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, NotAdded({{broken, "the disk went away"}}));
        EXPECT_FALSE(Form->Busy());
        EXPECT_TRUE(Form->BtnOpenFiles->Enabled());

        // With memory again, the grid's next drawing reads it.
        Form->BeforeAddedLoad = nullptr;
        TBitmap drawn;
        drawn.SetPixelFormat(pf24bit);
        drawn.SetSize(Grid().ClientWidth(), Grid().ClientHeight());
        Grid().PaintTo(&drawn);
        EXPECT_EQ(ListedPaths().size(), 5u);
        EXPECT_EQ(Grid().GetImageUnread(1), "");
        for (int32_t i = 0; i < Grid().GetImageCount(); ++i)
            EXPECT_GT(Grid().GetImageOriginalWidth(i), 0) << i;
    }
}

// A file named as a picture but holding nothing, or bytes no reader makes
// a picture of, is named with its reason once the adding is done, never
// listed with a stand-in picture, in every format and on either road.
TEST_F(AddingFilesTest, EmptyAndUnreadablePicturesAreNamedWithTheirReason)
{
    fs::create_directories(Dir / "bad");
    const std::string good = Picture("bad/good.png", 30, 20);
    const std::string empty = PictureReasonText(TPictureReason::EmptyFile);
    const std::string unreadable = PictureReasonText(TPictureReason::Unreadable);
    // Random bytes under the names whose readers check what they read
    // (a Targa or WBMP file has no signature to refuse them by).
    const char* const withSignature[] = {"jpg", "png", "gif", "bmp", "tif", "pcx", "jp2",
                                         "psd", "ico", "avi", "mpg", "wmv"};
    const char* const onlyEmpty[] = {"tga", "wbmp", "ppm"};
    std::vector<std::string> files = {good};
    std::vector<std::pair<std::string, std::string>> named;
    uint32_t seed = 12345;
    for (const char* ext : withSignature) {
        const std::string zero = Path(std::string("bad/zero.") + ext);
        peer::WriteFileBytes(zero, std::string());
        std::string noise(3000, '\0');
        for (char& c : noise) {
            seed = seed * 1664525u + 1013904223u;
            c = char(seed >> 24);
        }
        const std::string random = Path(std::string("bad/random.") + ext);
        peer::WriteFileBytes(random, noise);
        files.push_back(zero);
        files.push_back(random);
        named.emplace_back(zero, empty);
        named.emplace_back(random, unreadable);
    }
    for (const char* ext : onlyEmpty) {
        files.push_back(Path(std::string("bad/zero.") + ext));
        peer::WriteFileBytes(files.back(), std::string());
        named.emplace_back(files.back(), empty);
    }

    for (const int32_t workers : {1, 4}) {
        SCOPED_TRACE(workers);
        Form->AddWorkers = workers;
        Boxes.clear();
        Add(files);
        EXPECT_EQ(ListedPaths(), std::vector<std::string>{good});
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, NotAdded(named));
    }

    // The folder road names the same files, in the file manager's order.
    Boxes.clear();
    BoxAnswers = {IDNO};  // the list is replaced
    FolderAnswer = (Dir / "bad").string();
    SimulateClick(*Form->BtnOpenFolder, 50, 40);
    EXPECT_EQ(ListedPaths(), std::vector<std::string>{good});
    ASSERT_FALSE(Boxes.empty());
    for (const auto& [path, reason] : named)
        EXPECT_NE(Boxes.back().Text.find(path + "\r\n" + ReplaceAll(MessageTexts[MS_SaveReason], "%1", reason)),
                  std::string::npos)
            << path;
}

// A picture of a kind the program reads, in a pixel format or a coding it
// does not read (an HD Photo pixel format, a Photoshop document's
// ZIP-compressed channels, a lossless JPEG file, a DICOM frame in JPEG-LS),
// is named with that reason, not as a damaged file.
TEST_F(AddingFilesTest, APixelFormatOrCodingNotReadIsNamedAsSuch)
{
    const std::string good = Picture("good.png", 30, 20);
    TIEBitmap source(40, 24, ie24RGB);
    source.Fill(0x80);
    TIOParamsVals params(nullptr);
    bool failed = false;
    const peer::Bytes channels = hdptest::WithPixelFormat(hdptest::Encode(source, params, failed), 0x20);
    ASSERT_FALSE(failed);
    // A Photoshop document whose merged picture is ZIP-compressed.
    psdtest::TDoc doc;
    doc.Width = 4;
    doc.Height = 3;
    doc.Planes.assign(3, peer::Bytes(12, 0x55));
    peer::Bytes zip = psdtest::BuildPsd(doc);
    zip[zip.size() - 3 * 12 - 1] = 2;
    // A JPEG file whose frame is of the lossless process.
    peer::Bytes lossless = peer::ReadFileBytes(Picture("made.jpg", 16, 16));
    for (size_t i = 2; i + 1 < lossless.size(); ++i)
        if (lossless[i] == 0xFF && lossless[i + 1] == 0xC0) {
            lossless[i + 1] = 0xC3;
            break;
        }
    // A DICOM picture in JPEG-LS.
    dicomtest::TPicture dicom;
    dicom.Width = 7;
    dicom.Height = 3;
    dicomtest::FillPattern(dicom);
    std::vector<dicomtest::TElement> set = dicomtest::PictureDataSet(dicom);
    set.back() = dicomtest::TElement{0x7FE0, 0x0010, "OB", {}, true};
    peer::Bytes jpegLs = dicomtest::DicomFile(set, dicomtest::TForm::ExplicitLE, "1.2.840.10008.1.2.4.80");
    dicomtest::PutElement(jpegLs, dicomtest::TElement{0xFFFE, 0xE000, "", {}}, dicomtest::TForm::ExplicitLE);
    dicomtest::PutElement(jpegLs, dicomtest::TElement{0xFFFE, 0xE000, "", peer::Bytes(100, 0)},
                          dicomtest::TForm::ExplicitLE);
    dicomtest::PutElement(jpegLs, dicomtest::TElement{0xFFFE, 0xE0DD, "", {}}, dicomtest::TForm::ExplicitLE);
    const struct {
        const char* Name;
        const peer::Bytes& Content;
    } files[] = {
        {"channels.wdp", channels},
        {"zip.psd", zip},
        {"lossless.jpg", lossless},
        {"jpeg-ls.dcm", jpegLs},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        Boxes.clear();
        const std::string odd = Path(f.Name);
        ASSERT_TRUE(peer::WriteFileBytes(odd, f.Content));
        Add({good, odd});
        EXPECT_EQ(ListedPaths(), std::vector<std::string>{good});
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, NotAdded({{odd, PictureReasonText(TPictureReason::UnsupportedPixelFormat)}}));
    }
}

// A valid metafile whose drawing would pass the program's limit (one text
// of 510,000 characters, whatever size it is drawn at) is named with that
// reason when it is added and when a conversion meets it, not as a file
// that cannot be read.
TEST_F(AddingFilesTest, AMetafilePastItsDrawingLimitIsNamedAsSuch)
{
    const std::string reason = PictureReasonText(TPictureReason::DrawingLimit);
    ASSERT_NE(reason, PictureReasonText(TPictureReason::Unreadable));
    const std::string good = Picture("good.png", 30, 20), heavy = Path("heavy.emf");
    ASSERT_TRUE(peer::WriteFileBytes(heavy, heavy_metafiles::LongText()));
    Add({good, heavy});
    EXPECT_EQ(ListedPaths(), std::vector<std::string>{good});
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, NotAdded({{heavy, reason}}));

    // Listed while it was small, heavy by the conversion.
    const std::string later = Path("later.emf");
    ASSERT_TRUE(peer::WriteFileBytes(later, metafile_fixture::TEmf()
                                                .Brush(metafile_fixture::Rgb(0, 0, 255))
                                                .Rectangle(0, 0, 30, 20)
                                                .File(40, 30)));
    Boxes.clear();
    Add({good, later});
    ASSERT_EQ(ListedPaths(), (std::vector<std::string>{good, later}));
    ASSERT_TRUE(peer::WriteFileBytes(later, heavy_metafiles::LongText()));
    SaveAnswer = Path("out.pdf");
    Boxes.clear();
    Form->BtnConvertClick(nullptr);
    EXPECT_EQ(Form->SkippedFiles(), std::vector<std::string>{later});
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Skipped] + "\r\n" + later + "\r\n" +
                                 ReplaceAll(MessageTexts[MS_SaveReason], "%1", reason));
    EXPECT_TRUE(FileExists(SaveAnswer));
}

}  // namespace
}  // namespace mainwindow
