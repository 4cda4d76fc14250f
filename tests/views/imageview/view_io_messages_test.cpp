// The notices posted to a view's window: repaint, progress and finish from
// the I/O threads, and the capture object's frame and event notices (nothing
// on Linux posts those, so the tests post them by hand).

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "io/component/io_messages.h"
#include "io/component/vevuzizio.h"
#include "io/video/ieds.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/posted_messages.h"
#include "tests/views/imageview/view_test_probe.h"

namespace {

// Posts the message to the view and lets the event loop deliver it.
void PostAndDeliver(TVevuzIzView& View, uint32_t Msg, intptr_t WParam, intptr_t LParam)
{
    ASSERT_TRUE(PostMessage(&View, Msg, WParam, LParam));
    Application->ProcessMessages();
}

}  // namespace

TEST(ViewMessages, IoNoticesBecomeTheViewsCalls)
{
    auto View = OffscreenView(60, 40, 20, 10);
    std::vector<std::string> Events;
    View->SetOnProgress([&](TObject* Sender, int32_t Percent) {
        EXPECT_EQ(Sender, View.get());
        Events.push_back("progress " + std::to_string(Percent));
    });
    View->SetOnFinishWork([&](TObject*) { Events.push_back("finish"); });
    const int64_t Passes = View->UpdatePasses();
    PostAndDeliver(*View, IEM_UPDATE, 0, 0);
    EXPECT_GT(View->UpdatePasses(), Passes);
    PostAndDeliver(*View, IEM_PROGRESS, 42, 0);
    PostAndDeliver(*View, IEM_FINISHWORK, 0, 0);
    EXPECT_EQ(Events, (std::vector<std::string>{"progress 42", "finish"}));
}

TEST(ViewMessages, CaptureNoticesFireOnlyForAConnectedObjectWithAnEvent)
{
    struct TCase {
        const char* What;
        bool Connected;
        bool Assigned;
        bool Fires;
    } Cases[] = {
        {"connected, event set", true, true, true},
        {"not connected", false, true, false},
        {"no event", true, false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        auto View = OffscreenView(60, 40, 20, 10);
        TIEDirectShow* Capture = View->GetIO()->GetDirectShow();
        ASSERT_NE(Capture, nullptr);
        // The view became the object's notify window.
        EXPECT_EQ(Capture->NotifyWindow(), View.get());
        if (C.Connected) {
            Capture->DVDPath = "/nonexistent-dvd";  // a graph without a file
            Capture->Connect();
            ASSERT_TRUE(Capture->Connected());
        }
        int Frames = 0, Events = 0;
        bool NoticesDuringFrame = true;
        if (C.Assigned) {
            View->OnDShowNewFrame = [&](TObject* Sender) {
                EXPECT_EQ(Sender, View.get());
                NoticesDuringFrame = Capture->FrameNotifications;
                ++Frames;
            };
            View->OnDShowEvent = [&](TObject* Sender) {
                EXPECT_EQ(Sender, View.get());
                ++Events;
            };
        }
        PostAndDeliver(*View, Capture->FrameMessage(), 0, reinterpret_cast<intptr_t>(Capture));
        PostAndDeliver(*View, Capture->EventMessage(), 0, reinterpret_cast<intptr_t>(Capture));
        EXPECT_EQ(Frames, C.Fires ? 1 : 0);
        EXPECT_EQ(Events, C.Fires ? 1 : 0);
        if (C.Fires) {
            EXPECT_FALSE(NoticesDuringFrame);  // off while the frame is taken
        }
        EXPECT_TRUE(Capture->FrameNotifications);
    }
}

TEST(ViewMessages, CaptureNoticesWithoutAnObjectOrWithAFailingHandler)
{
    auto View = OffscreenView(60, 40, 20, 10);
    int Calls = 0;
    View->OnDShowNewFrame = [&](TObject*) { ++Calls; };
    View->OnDShowEvent = [&](TObject*) { ++Calls; };
    // No object in the long parameter: nothing to ask, nothing fires.
    PostAndDeliver(*View, IEM_DSHOWNEWFRAME, 0, 0);
    PostAndDeliver(*View, IEM_DSHOWEVENT, 0, 0);
    EXPECT_EQ(Calls, 0);

    // A handler that throws still leaves the frame notices on.
    TIEDirectShow Capture;
    Capture.DVDPath = "/nonexistent-dvd";
    Capture.Connect();
    View->OnDShowNewFrame = [&](TObject*) { throw std::runtime_error("frame lost"); };
    EXPECT_THROW(View->Perform(IEM_DSHOWNEWFRAME, 0, reinterpret_cast<intptr_t>(&Capture)), std::runtime_error);
    EXPECT_TRUE(Capture.FrameNotifications);
}
