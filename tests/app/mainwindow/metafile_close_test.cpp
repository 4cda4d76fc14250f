// A close of the main window while a huge metafile is being read, during a
// conversion or during the adding: whichever phase the read is in (its
// conversion in the decoding program, the parse of its SVG, the drawing),
// the work ends moments after the close, the earlier document stays byte
// for byte as it was, no decoding program goes on working and the window
// closes.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "codecs/common/decode_launch.h"
#include "platform/windowing/controls/string_list.h"
#include "platform/windowing/loop/queued_calls.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/process_list.h"

namespace mainwindow {
namespace {

using namespace peer;
using Clock = std::chrono::steady_clock;

// The children of this process other than the idle decoding programs that
// wait for their next job: a decoding program at work.
std::vector<pid_t> BusyChildren()
{
    std::vector<pid_t> busy;
    const std::vector<pid_t> idle = IdleDecoderPids();
    for (const pid_t pid : process_list::All()) {
        char state = 0;
        pid_t parent = 0;
        if (process_list::Stat(pid, state, parent) && parent == getpid() &&
            std::find(idle.begin(), idle.end(), pid) == idle.end())
            busy.push_back(pid);
    }
    return busy;
}

// The same, asked again for a while: a program killed a moment ago is
// reaped just after.
std::vector<pid_t> DecodersAtWork()
{
    std::vector<pid_t> busy;
    for (int attempt = 0; attempt < 200; ++attempt) {
        busy = BusyChildren();
        if (busy.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return busy;
}

// The processor time of the whole process (every thread), in milliseconds.
int64_t ProcessCpuMs()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return (int64_t(Usage.ru_utime.tv_sec) + Usage.ru_stime.tv_sec) * 1000 +
           (int64_t(Usage.ru_utime.tv_usec) + Usage.ru_stime.tv_usec) / 1000;
}

// When the close comes: while the decoding program converts the records,
// or once it is done and the SVG is parsed and drawn here.
enum class TReadPhase { Converting, Drawing };

class MetafileCloseTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SavedClock = DefPdfClock;
        DefPdfClock = FixedPdfClock;
        // Many translucent ellipses over a 4000 x 4000 picture: converted
        // in moments, drawn for hours.
        metafile_fixture::TEmf emf;
        emf.Brush(metafile_fixture::Rgb(200, 30, 30));
        for (int i = 0; i < 30000; ++i)
            emf.Ellipse(i % 50, i % 40, 3999 - i % 30, 3999 - i % 20);
        Huge = Path("huge.emf");
        WriteFileBytes(Huge, emf.File(4000, 4000));
    }
    void TearDown() override
    {
        DefPdfClock = SavedClock;
        MainWindowTest::TearDown();
    }

    void NewWindow()
    {
        Form = std::make_unique<TFrmSheafmaker>(nullptr);
        Form->Show();
        Application->ProcessMessages();
    }

    // Closes the window once the read is in Phase (or a minute passed),
    // from a call the work's own loop runs: it puts itself back in the
    // queue until then.
    void CloseIn(TReadPhase Phase, std::optional<int64_t>& ClosedAt)
    {
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
        auto converted = std::make_shared<bool>(false);
        Pending = [this, Phase, giveUp, converted, &ClosedAt] {
            const bool converting = !BusyChildren().empty();
            const bool due = Phase == TReadPhase::Converting ? converting : *converted && !converting;
            *converted = *converted || converting;
            if (!due && Clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                QueueCall(Form.get(), Pending);
                return;
            }
            ClosedAt = ProcessCpuMs();
            Form->Close();
        };
        QueueCall(Form.get(), Pending);
    }

    std::string Huge;
    std::function<void()> Pending;
    TIEPdfClockProc SavedClock = nullptr;
};

constexpr TReadPhase Phases[] = {TReadPhase::Converting, TReadPhase::Drawing};

TEST_F(MetafileCloseTest, ACloseDuringAConversionEndsItAtOnceAndKeepsTheOldDocument)
{
    const std::string picture = Picture("first.png", 40, 30);
    const std::string old = "%PDF-1.4\n% the user's earlier document\n" + std::string(2000, '\x9c');
    const std::string target = Path("book.pdf");
    for (const TReadPhase phase : Phases) {
        SCOPED_TRACE(phase == TReadPhase::Converting ? "closed during the conversion" : "closed during the drawing");
        NewWindow();
        Grid().ClearImages();
        for (const std::string& file : {picture, Huge}) {
            const int32_t index = Grid().AppendImage();
            Grid().GetImageInfoText(index)->SetCaption(file);
        }
        WriteFileBytes(target, old);
        std::optional<int64_t> closedAt;
        CloseIn(phase, closedAt);
        Convert(target, ManyWorkers());
        const int64_t returnedAt = ProcessCpuMs();
        ASSERT_TRUE(closedAt.has_value());
        // The processor time of every thread from the close to the return:
        // the drawing alone would take some ten seconds before its limit
        // refused it; this bound allows for a sanitizer.
        EXPECT_LT(returnedAt - *closedAt, 4000);
        EXPECT_TRUE(ReadFileText(target) == old);
        EXPECT_EQ(DecodersAtWork(), std::vector<pid_t>());
        EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
        EXPECT_TRUE(Exceptions.empty());
        Application->ProcessMessages();  // the close carried out
        EXPECT_FALSE(Form->Visible());
    }
}

TEST_F(MetafileCloseTest, ACloseDuringTheAddingEndsItAtOnce)
{
    const std::string picture = Picture("first.png", 40, 30);
    for (const TReadPhase phase : Phases) {
        SCOPED_TRACE(phase == TReadPhase::Converting ? "closed during the conversion" : "closed during the drawing");
        NewWindow();
        std::optional<int64_t> closedAt;
        CloseIn(phase, closedAt);
        Form->AddWorkers = ManyWorkers();
        TStringList files;
        files.Add(picture);
        files.Add(Huge);
        Form->AddFiles(files, true);
        const int64_t returnedAt = ProcessCpuMs();
        ASSERT_TRUE(closedAt.has_value()) << Grid().GetImageCount() << " pictures added, "
                                          << (Boxes.empty() ? std::string("no box") : Boxes.front().Text);
        EXPECT_LT(returnedAt - *closedAt, 4000);
        // The metafile never made it into the list.
        EXPECT_LE(Grid().GetImageCount(), 1);
        EXPECT_EQ(DecodersAtWork(), std::vector<pid_t>());
        EXPECT_TRUE(Exceptions.empty());
        Application->ProcessMessages();  // the deferred close
        EXPECT_FALSE(Form->Visible());
    }
}

}  // namespace
}  // namespace mainwindow
