// A close during a conversion ends it at once and costs the user nothing:
// with reads and decodes in flight that would run for a minute, the
// conversion returns moments after the close, the file at the chosen name
// stays byte for byte as it was (a new name gets no file), nothing is left
// beside it or in the temporary folder, no read, worker or decoding program
// goes on, no box holds the close up, and the window closes. A close that
// comes while the last page is added leaves the whole new document or the
// old file, never part of one, and a failed write of that document is told.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "app/texts/interface_texts.h"
#include "app/texts/reason_texts.h"
#include "codecs/common/decode_launch.h"
#include "controls/combo/RzCmboBx.h"
#include "controls/progress/RzPrgres.h"
#include "core/parallel/work_pool.h"
#include "io/pdf/pdf_document.h"
#include "io/registry/format_registry.h"
#include "platform/system/files.h"
#include "platform/windowing/loop/queued_calls.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/io/registry/slow_format.h"
#include "tests/process_list.h"

namespace mainwindow {
namespace {

using namespace peer;
using Clock = std::chrono::steady_clock;

// The processes whose parent is this one (zombies too: a child not reaped
// is one left behind as well).
std::vector<pid_t> ChildProcesses()
{
    std::vector<pid_t> children;
    for (const pid_t pid : process_list::All()) {
        char state = 0;
        pid_t parent = 0;
        if (process_list::Stat(pid, state, parent) && parent == getpid())
            children.push_back(pid);
    }
    return children;
}

// The children other than the idle decoding programs that wait for a job,
// which belong to no work. A program being started is seen for a while
// before it is idle (seconds, on a busy machine), so the answer is asked
// again until it comes or half a minute passed.
std::vector<pid_t> ChildrenAtWork()
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::vector<pid_t> children = ChildProcesses();
        for (pid_t idle : IdleDecoderPids())
            children.erase(std::remove(children.begin(), children.end(), idle), children.end());
        if (children.empty() || Clock::now() > deadline)
            return children;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class ConversionStopTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SavedClock = DefPdfClock;
        DefPdfClock = FixedPdfClock;
        // The page store's files go here, to be looked for afterwards.
        TempDir = Path("tmp");
        fs::create_directories(TempDir);
        if (const char* old = std::getenv("TMPDIR"))
            SavedTemp = old;
        setenv("TMPDIR", TempDir.c_str(), 1);
        RegisterFileFormat(slow_format::Info());
        RegisterFileFormat(slow_format::IsolatedInfo());
    }
    void TearDown() override
    {
        UnregisterFileFormat(slow_format::FileType);
        UnregisterFileFormat(slow_format::IsolatedFileType);
        if (SavedTemp)
            setenv("TMPDIR", SavedTemp->c_str(), 1);
        else
            unsetenv("TMPDIR");
        DefPdfClock = SavedClock;
        MainWindowTest::TearDown();
    }

    // A window as the program opens it (a closed one is gone for good).
    void NewWindow()
    {
        Form = std::make_unique<TFrmSheafmaker>(nullptr);
        Form->Show();
        Application->ProcessMessages();
    }

    // Lists Files without reading them (a slow file would be read as long
    // for its thumbnail as for its page).
    void List(const std::vector<std::string>& Files)
    {
        Grid().ClearImages();
        for (const std::string& file : Files) {
            const int32_t index = Grid().AppendImage();
            Grid().GetImageInfoText(index)->SetCaption(file);
        }
    }

    std::string TempDir;
    std::optional<std::string> SavedTemp;
    TIEPdfClockProc SavedClock = nullptr;
};

TEST_F(ConversionStopTest, ACloseWithDecodesInFlightEndsAtOnceAndKeepsTheTarget)
{
    const std::string picture = Picture("first.png", 40, 30);
    const std::string old = "%PDF-1.4\n% the user's earlier document\n" + std::string(2000, '\x9c');
    const struct {
        const char* Name;
        const char* Content;
        slow_format::TCounts& Reads;
    } kinds[] = {
        {"reads in this process", "SLOW and then nothing", slow_format::Counts},
        {"decodes in the decoding program", "HANG and then nothing", slow_format::IsolatedCounts},
    };
    for (const auto& kind : kinds) {
        // A picture that gets its page first, then files whose reads run
        // until they are stopped.
        std::vector<std::string> files{picture};
        for (int i = 0; i < 12; ++i) {
            files.push_back(Path("s" + std::to_string(i) + ".pic"));
            WriteFileBytes(files.back(), std::string(kind.Content));
        }
        for (const int32_t workers : {1, ManyWorkers()}) {
            for (const bool existing : {true, false}) {
                SCOPED_TRACE(testing::Message() << kind.Name << ", " << workers << " workers, "
                                                << (existing ? "over an earlier file" : "a new name"));
                NewWindow();
                List(files);
                const std::string target = Path("book.pdf");
                fs::remove(target);
                if (existing)
                    WriteFileBytes(target, old);
                const std::set<std::string> before = Listing(Dir.string());
                const int started = kind.Reads.Started.load();
                // The close comes once a read is in flight: the call puts
                // itself back in the queue until then (or a minute passed).
                std::optional<Clock::time_point> closedAt;
                const auto deadline = Clock::now() + std::chrono::seconds(60);
                std::function<void()> closeWhileReading = [&] {
                    if (kind.Reads.Started.load() == started && Clock::now() < deadline) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        QueueCall(Form.get(), closeWhileReading);
                        return;
                    }
                    closedAt = Clock::now();
                    Form->Close();
                };
                QueueCall(Form.get(), closeWhileReading);
                Convert(target, workers);
                const Clock::time_point returnedAt = Clock::now();

                ASSERT_TRUE(closedAt.has_value());
                EXPECT_GT(kind.Reads.Started.load(), started);
                // A watchdog, not a measure of speed: a read the close
                // did not reach runs to its guard.
                EXPECT_LT(returnedAt - *closedAt, slow_format::Guard / 2);
                EXPECT_EQ(kind.Reads.GuardExpired.load(), 0);
                EXPECT_EQ(kind.Reads.Ended.load(), kind.Reads.Started.load());
                EXPECT_EQ(ChildrenAtWork(), std::vector<pid_t>());
                if (existing)
                    EXPECT_TRUE(ReadFileText(target) == old);
                else
                    EXPECT_FALSE(fs::exists(target));
                EXPECT_EQ(Listing(Dir.string()), before);
                EXPECT_TRUE(Listing(TempDir).empty());
                EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
                EXPECT_TRUE(Exceptions.empty());
                Application->ProcessMessages();  // the close carried out
                EXPECT_FALSE(Form->Visible());
            }
        }
    }
}

// A close at each picture's step: before the last, the document is dropped;
// at the last, with every page in, it is written whole. Either way the file
// at the name is the complete new document or the old one.
TEST_F(ConversionStopTest, ACloseAsTheLastPageIsAddedLeavesTheWholeDocumentOrTheOldFile)
{
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(Picture("p" + std::to_string(i) + ".png", 60 + 7 * i, 40, TColor(0x102030 * (i + 1))));
    const std::string target = Path("book.pdf");
    List(files);
    Convert(Path("whole.pdf"), ManyWorkers());
    const Bytes whole = ReadFileBytes(Path("whole.pdf"));
    ASSERT_FALSE(whole.empty());
    const std::string earlier = "%PDF-1.4\n% the user's earlier document\n";
    const Bytes old(earlier.begin(), earlier.end());
    for (const uint32_t closeAt : {1u, 3u, 5u}) {
        SCOPED_TRACE(testing::Message() << "closed at picture " << closeAt);
        NewWindow();
        List(files);
        WriteFileBytes(target, old);
        Form->RzProgressBar1->OnChange = [&](TObject*, int32_t) {
            if (Form->RzProgressBar1->PartsComplete() == closeAt)
                Form->Close();
        };
        Convert(target, ManyWorkers());
        Form->RzProgressBar1->OnChange = nullptr;
        const Bytes after = ReadFileBytes(target);
        if (closeAt < 5u)
            EXPECT_TRUE(after == old);
        else
            EXPECT_TRUE(after == whole || after == old);
        EXPECT_TRUE(Boxes.empty());
        EXPECT_TRUE(Listing(TempDir).empty());
        Application->ProcessMessages();
        EXPECT_FALSE(Form->Visible());
    }
}

// A close as the last page is added lets the whole document be written; a
// write that then fails is told as any failed save (the window closes
// after the box), and the file at the name stays as it was.
TEST_F(ConversionStopTest, ACloseAsTheLastPageIsAddedStillTellsAFailedWrite)
{
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(Picture("p" + std::to_string(i) + ".png", 60 + 7 * i, 40, TColor(0x102030 * (i + 1))));
    List(files);
    Convert(Path("whole.pdf"), ManyWorkers());
    const int64_t wholeSize = int64_t(fs::file_size(Path("whole.pdf")));
    const std::string target = Path("book.pdf");
    const std::string old = "%PDF-1.4\n% the user's earlier document\n";
    for (const int32_t workers : {1, ManyWorkers()}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        NewWindow();
        List(files);
        WriteFileBytes(target, old);
        const std::set<std::string> before = Listing(Dir.string());
        // Every page is coded by the last step: from then on only the
        // document's writes meet the limit.
        std::optional<pdftest::FileSizeLimit> limit;
        Form->RzProgressBar1->OnChange = [&](TObject*, int32_t) {
            if (Form->RzProgressBar1->PartsComplete() == files.size() && !limit) {
                limit.emplace(rlim_t(wholeSize / 2));
                Form->Close();
            }
        };
        Convert(target, workers);
        const bool limited = limit && limit->Active();
        limit.reset();
        Form->RzProgressBar1->OnChange = nullptr;
        ASSERT_TRUE(limited);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Tip5] + "\r\n" + ReplaceAll(MessageTexts[MS_SaveFile], "%1", target) +
                                     "\r\n" + ReplaceAll(MessageTexts[MS_SaveReason], "%1", SystemReasonText(EFBIG)));
        EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
        EXPECT_EQ(ReadFileText(target), old);
        EXPECT_EQ(Listing(Dir.string()), before);
        EXPECT_TRUE(Listing(TempDir).empty());
        Application->ProcessMessages();  // the close carried out
        EXPECT_FALSE(Form->Visible());
    }
}

}  // namespace
}  // namespace mainwindow
