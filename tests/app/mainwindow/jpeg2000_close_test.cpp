// A close while a large one-tile JPEG 2000 picture is decoded, its page for
// a conversion or its thumbnail while it is added: OpenJPEG's decode is one
// long call, and the close still ends the work having done a small part of
// what a whole read of the picture does (the processor time of this
// process and its decoding programs, which a busy machine does not
// stretch as it does the clock's), the file at the chosen name byte for
// byte as it was, and the window closes.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "codecs/jpeg2000/iej2000.h"
#include "core/streams/iestreams.h"
#include "platform/windowing/controls/string_list.h"
#include "platform/windowing/loop/queued_calls.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/codecs/common/decoder_at_work.h"
#include "tests/codecs/common/decoders_cpu.h"
#include "tests/codecs/jpeg2000/jpeg2000_large_picture.h"

namespace mainwindow {
namespace j2k_close {

using Clock = std::chrono::steady_clock;

// One whole read of the large picture, its processor time (seconds): what
// a close must cut short.
double WholeRead(const std::string& file)
{
    const peer::Bytes bytes = peer::ReadFileBytes(file);
    TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
    TIEBitmap bitmap;
    TIOParamsVals params(nullptr);
    bool aborting = false;
    TIEProgressRecord progress;
    progress.Aborting = &aborting;
    const double start = decoders_cpu::Spent();
    Jpeg2000DecodeStream(&stream, &bitmap, params, progress, false);
    const double took = decoders_cpu::Spent() - start;
    EXPECT_FALSE(aborting);
    EXPECT_EQ(bitmap.GetWidth(), j2ktest::LargeWidth);
    return took;
}

class Jpeg2000CloseTest : public MainWindowTest {
protected:
    void NewWindow()
    {
        Form = std::make_unique<TFrmSheafmaker>(nullptr);
        Form->Show();
        Application->ProcessMessages();
    }

    // Queues a close for the moment a decoding program is at work (or,
    // should that never be seen, two seconds into the work); ClosedAt
    // tells the processor time spent when it came.
    void CloseOnceDecoding()
    {
        ClosedAt.reset();
        const auto latest = Clock::now() + std::chrono::seconds(2);
        Closer = [this, latest] {
            if (!DecoderAtWork() && Clock::now() < latest) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                QueueCall(Form.get(), Closer);
                return;
            }
            ClosedAt = decoders_cpu::Spent();
            Form->Close();
        };
        QueueCall(Form.get(), Closer);
    }

    std::function<void()> Closer;
    std::optional<double> ClosedAt;
};

TEST_F(Jpeg2000CloseTest, ACloseDuringTheConversionEndsItAtOnceAndKeepsTheOldFile)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const std::string large = j2ktest::LargeOneTilePicture();
    ASSERT_FALSE(large.empty());
    const double whole = WholeRead(large);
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
        const double returnedAt = decoders_cpu::Spent();

        ASSERT_TRUE(ClosedAt.has_value());
        // The close came as the decode began: what was left of it would
        // cost about a whole read.
        EXPECT_LT(returnedAt - *ClosedAt, whole / 2);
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
    const double whole = WholeRead(large);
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
        const double returnedAt = decoders_cpu::Spent();

        ASSERT_TRUE(ClosedAt.has_value());
        EXPECT_LT(returnedAt - *ClosedAt, whole / 2);
        EXPECT_LT(Grid().GetImageCount(), list.Count());
        EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
        EXPECT_TRUE(Exceptions.empty());
        Application->ProcessMessages();
        EXPECT_FALSE(Form->Visible());
    }
}

}  // namespace j2k_close
}  // namespace mainwindow
