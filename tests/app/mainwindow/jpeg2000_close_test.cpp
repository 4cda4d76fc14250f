// A close while a large one-tile JPEG 2000 picture is decoded, its page for
// a conversion or its thumbnail while it is added: OpenJPEG's decode is one
// long call, and the close still ends the work moments after it comes,
// the file at the chosen name byte for byte as it was, and the window
// closes.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "codecs/common/decode_launch.h"
#include "platform/windowing/controls/string_list.h"
#include "platform/windowing/loop/queued_calls.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/codecs/jpeg2000/jpeg2000_large_picture.h"
#include "tests/process_list.h"

namespace mainwindow {
namespace j2k_close {

using Clock = std::chrono::steady_clock;

// Whether a decoding program of this process is at a job: a child that is
// neither an idle resident nor one being started.
bool DecoderAtWork()
{
    if (DecoderStartsPending())
        return false;
    const std::vector<pid_t> idle = IdleDecoderPids();
    for (const pid_t pid : process_list::All()) {
        char state = 0;
        pid_t parent = 0;
        if (process_list::Stat(pid, state, parent) && parent == getpid() && state != 'Z' &&
            std::find(idle.begin(), idle.end(), pid) == idle.end())
            return true;
    }
    return false;
}

class Jpeg2000CloseTest : public MainWindowTest {
protected:
    void NewWindow()
    {
        Form = std::make_unique<TFrmSheafmaker>(nullptr);
        Form->Show();
        Application->ProcessMessages();
    }

    // Queues a close for the moment a decoding program has been at work a
    // little while, or two seconds into the work, well inside the large
    // picture's decode wherever it runs; ClosedAt tells when it came.
    void CloseOnceDecoding()
    {
        ClosedAt.reset();
        SeenAt.reset();
        const auto latest = Clock::now() + std::chrono::seconds(2);
        Closer = [this, latest] {
            if (!SeenAt && DecoderAtWork())
                SeenAt = Clock::now();
            const bool ready = SeenAt && Clock::now() - *SeenAt >= std::chrono::milliseconds(200);
            if (!ready && Clock::now() < latest) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                QueueCall(Form.get(), Closer);
                return;
            }
            ClosedAt = Clock::now();
            Form->Close();
        };
        QueueCall(Form.get(), Closer);
    }

    std::function<void()> Closer;
    std::optional<Clock::time_point> SeenAt, ClosedAt;
};

TEST_F(Jpeg2000CloseTest, ACloseDuringTheConversionEndsItAtOnceAndKeepsTheOldFile)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const std::string large = j2ktest::LargeOneTilePicture();
    ASSERT_FALSE(large.empty());
    const std::string small = Picture("first.png", 40, 30);
    const std::string old = "%PDF-1.4\n% the user's earlier document\n" + std::string(2000, '\x9c');
    for (const int32_t workers : {1, ManyWorkers()}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        NewWindow();
        Grid().ClearImages();
        for (const std::string& file : {small, large}) {
            const int32_t index = Grid().AppendImage();
            Grid().GetImageInfoText(index)->SetCaption(file);
        }
        const std::string target = Path("book.pdf");
        peer::WriteFileBytes(target, old);
        CloseOnceDecoding();
        Convert(target, workers);
        const Clock::time_point returnedAt = Clock::now();

        ASSERT_TRUE(ClosedAt.has_value());
        // The decode takes seconds; the bound is loose only for a loaded
        // machine.
        EXPECT_LT(returnedAt - *ClosedAt, std::chrono::milliseconds(1500));
        EXPECT_TRUE(peer::ReadFileText(target) == old);
        EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
        EXPECT_TRUE(Exceptions.empty());
        Application->ProcessMessages();
        EXPECT_FALSE(Form->Visible());
    }
}

TEST_F(Jpeg2000CloseTest, ACloseDuringTheAddingEndsItAtOnce)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const std::string large = j2ktest::LargeOneTilePicture();
    ASSERT_FALSE(large.empty());
    // Several of them, so that the adding is still under way at the close.
    TStringList list;
    for (int i = 0; i < 8; ++i) {
        const std::string copy = Path("large" + std::to_string(i) + ".j2k");
        ASSERT_EQ(symlink(large.c_str(), copy.c_str()), 0);
        list.Add(copy);
    }
    for (const int32_t workers : {1, ManyWorkers()}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        NewWindow();
        Form->AddWorkers = workers;
        CloseOnceDecoding();
        Form->AddFiles(list, true);
        const Clock::time_point returnedAt = Clock::now();

        ASSERT_TRUE(ClosedAt.has_value());
        EXPECT_LT(returnedAt - *ClosedAt, std::chrono::milliseconds(1500));
        EXPECT_LT(Grid().GetImageCount(), list.Count());
        EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
        EXPECT_TRUE(Exceptions.empty());
        Application->ProcessMessages();
        EXPECT_FALSE(Form->Visible());
    }
}

}  // namespace j2k_close
}  // namespace mainwindow
