/*
 * Posts messages from worker threads and checks that they wait in a queue until the event loop
 * runs, then arrive in order on the thread that runs it. Targets are either a bare receiver with a
 * callback or a control with a window procedure. The tests join each worker before pumping the
 * loop, so the queue is complete by then. Other cases destroy the target between posting and
 * delivery, or during delivery, and expect its remaining messages to vanish.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/loop/posted_messages.h"

namespace {

constexpr uint32_t MsgProgress = 0x1F5B;

struct TReceived {
    uint32_t Msg;
    intptr_t WParam;
    intptr_t LParam;
    std::thread::id Thread;
    // Compares the thread along with the message fields, so one comparison of two vectors checks
    // content, order and delivering thread together.
    bool operator==(const TReceived&) const = default;
};

// A windowed control whose window procedure records into Received (which
// outlives it).
struct TRecordingControl {
    TCustomControl Control{nullptr};
    explicit TRecordingControl(std::vector<TReceived>& Received)
    {
        // Replaces the control's window procedure, so messages are recorded here and the control's
        // own handling does not run.
        Control.WindowProc = [&Received](TMessage& M) {
            Received.push_back({M.Msg, M.WParam, M.LParam, std::this_thread::get_id()});
        };
    }
};

TEST(PostedMessages, ReceiverGetsMessagesFromWorkersOnTheGuiThreadInOrder)
{
    std::vector<TReceived> Received;
    TPostedMessageReceiver Receiver([&](TMessage& M) {
        Received.push_back({M.Msg, M.WParam, M.LParam, std::this_thread::get_id()});
    });
    std::thread Worker([&] {
        for (intptr_t Percent : {10, 50, 100})
            EXPECT_TRUE(PostMessage(&Receiver, MsgProgress, Percent, 0));
        EXPECT_TRUE(PostMessage(&Receiver, 0x1F5C));
    });
    Worker.join();
    // Posted, not sent: nothing arrives before the event loop runs.
    EXPECT_TRUE(Received.empty());
    Application->ProcessMessages();
    const std::thread::id Gui = std::this_thread::get_id();
    const std::vector<TReceived> Expected = {
        {MsgProgress, 10, 0, Gui}, {MsgProgress, 50, 0, Gui}, {MsgProgress, 100, 0, Gui}, {0x1F5C, 0, 0, Gui}};
    EXPECT_EQ(Received, Expected);
}

TEST(PostedMessages, ReceiverDestroyedBeforeDeliveryIsNotCalled)
{
    int Calls = 0;
    auto Receiver = std::make_unique<TPostedMessageReceiver>([&](TMessage&) { ++Calls; });
    TPostedMessageReceiver* Gone = Receiver.get();
    // Joining at once guarantees the message is queued before the receiver is destroyed below.
    std::thread([&] { EXPECT_TRUE(PostMessage(Gone, 0x1F58)); }).join();
    Receiver.reset();
    // Another receiver may now sit at the same address: it must not get the
    // message meant for the old one.
    int OtherCalls = 0;
    auto Other = std::make_unique<TPostedMessageReceiver>([&](TMessage&) { ++OtherCalls; });
    Application->ProcessMessages();
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(OtherCalls, 0);
    // Posting to a receiver that is gone queues nothing.
    Other.reset();
    // Gone now dangles, so posting has to recognise a dead receiver by its address alone, without
    // reading through it. Other is destroyed first because it may have taken over that address.
    EXPECT_FALSE(PostMessage(Gone, 0x1F58));
    EXPECT_FALSE(PostMessage(static_cast<TPostedMessageReceiver*>(nullptr), 0x1F58));
}

TEST(PostedMessages, HandlerMayDestroyItsOwnReceiver)
{
    std::unique_ptr<TPostedMessageReceiver> Receiver;
    int Calls = 0;
    Receiver = std::make_unique<TPostedMessageReceiver>([&](TMessage&) {
        ++Calls;
        // Destroys the receiver whose callback is still running; the second message, already
        // queued for it, must then be dropped, which leaves Calls at 1 instead of 2.
        Receiver.reset();
    });
    TPostedMessageReceiver* Target = Receiver.get();
    EXPECT_TRUE(PostMessage(Target, 0x1F5C));
    EXPECT_TRUE(PostMessage(Target, 0x1F5C));
    Application->ProcessMessages();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Receiver, nullptr);
}

TEST(PostedMessages, ControlGetsThemThroughItsWindowProcedure)
{
    std::vector<TReceived> Received;
    TRecordingControl Target(Received);
    std::thread([&] { EXPECT_TRUE(PostMessage(&Target.Control, MsgProgress, 42, 7)); }).join();
    Application->ProcessMessages();
    const std::vector<TReceived> Expected = {{MsgProgress, 42, 7, std::this_thread::get_id()}};
    EXPECT_EQ(Received, Expected);
}

TEST(PostedMessages, ControlDestroyedBeforeDeliveryIsNotCalled)
{
    std::vector<TReceived> Received;
    auto Target = std::make_unique<TRecordingControl>(Received);
    std::thread([&] { EXPECT_TRUE(PostMessage(&Target->Control, 0x1F58)); }).join();
    Target.reset();
    Application->ProcessMessages();
    EXPECT_TRUE(Received.empty());
}

TEST(PostedMessages, ManyWorkersPostingAtOnceLoseNothing)
{
    // A plain integer is enough: the workers only post, and the additions happen in the callback
    // on the thread that pumps the loop. Four workers posting 250 ones each make 1000.
    int32_t Count = 0;
    TPostedMessageReceiver Receiver([&](TMessage& M) { Count += int32_t(M.WParam); });
    std::vector<std::thread> Workers;
    for (int I = 0; I < 4; ++I)
        Workers.emplace_back([&] {
            for (int J = 0; J < 250; ++J)
                PostMessage(&Receiver, MsgProgress, 1, 0);
        });
    for (std::thread& W : Workers)
        W.join();
    Application->ProcessMessages();
    EXPECT_EQ(Count, 1000);
}

}  // namespace
