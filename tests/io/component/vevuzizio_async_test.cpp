// Loads and saves of the I/O component on its own I/O threads: when it goes
// asynchronous, what the caller sees afterwards, and that waiting for the
// threads and destroying the component never hang or run ahead of them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <semaphore>
#include <thread>

#include "io/component/vevuzizio.h"
#include "platform/system/exceptions.h"
#include "platform/system/sync.h"
#include "platform/system/thread_start.h"
#include "platform/windowing/controls/image_control.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

using namespace std::chrono_literals;

// A wait that must end; a deadlock fails the test instead of hanging it.
constexpr auto DeadlockBound = 20s;

// A colour picture of Width x Height as a BMP file in memory, at its start.
struct TBmpInMemory : TMemoryStream {
    TBmpInMemory(int32_t Width, int32_t Height)
    {
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Assign(pdftest::ColourPicture(Width, Height).get());
        IO.SaveBmpToStream(this);
        SetPosition(0);
    }
};

// A component on a caller's bitmap, with work that waits at a gate until the
// test opens it.
class TGatedIO : public TVevuzIzIO {
public:
    explicit TGatedIO(TIEBitmap* Bitmap) : TVevuzIzIO(nullptr)
    {
        SetAttachedBitmap(Bitmap);
        AsyncMode = true;
        OnFinishWork = [this](TObject*) {
            ++Finishes;
            FinishedOnCaller = std::this_thread::get_id() == CallerThread;
        };
    }

    // A load whose reader waits at the gate, reporting progress meanwhile so
    // that a stop request reaches it; it stops when told to.
    void LoadGated(TStream* Stream)
    {
        if (ShouldRunAsync()) {
            RunOnIOThread(1, [this, Stream] { LoadGated(Stream); });
            return;
        }
        FrameLoadStream(Stream, TIELoadSteps{21}, [this](TStream*, TIEProgressRecord& Progress, auto&) {
            Arrivals.release();
            while (Gate.WaitFor(1) != wrSignaled) {
                IEProgressReport(Progress, 50);
                if (IEProgressAborting(Progress))
                    return;
            }
        });
    }

    // Work that touches nothing of the component but waits at the gate.
    void WaitAtGate()
    {
        RunOnIOThread(0, [this] {
            Arrivals.release();
            Gate.WaitFor(INFINITE);
        });
    }

    // An operation that raises on its I/O thread.
    void RaiseOnThread()
    {
        if (ShouldRunAsync()) {
            RunOnIOThread(0, [this] { RaiseOnThread(); });
            return;
        }
        throw Exception("the operation failed");
    }

    // True once Count more pieces of work have reached the gate.
    bool WaitArrived(int32_t Count)
    {
        for (int32_t i = 0; i < Count; ++i)
            if (!Arrivals.try_acquire_for(DeadlockBound))
                return false;
        return true;
    }

    TEvent Gate{true, false};
    std::counting_semaphore<> Arrivals{0};
    std::atomic<int32_t> Finishes{0};
    std::atomic<bool> FinishedOnCaller{false};
    const std::thread::id CallerThread = std::this_thread::get_id();
};

TEST(VevuzIzIOAsync, AComponentOwningItsBitmapNeverStartsThreads)
{
    TBmpInMemory Stream(5, 5);
    TVevuzIzIO IO(nullptr);
    IO.AsyncMode = true;
    int32_t Finishes = 0;
    IO.OnFinishWork = [&](TObject*) { ++Finishes; };
    IO.LoadBmpFromStream(&Stream);
    // Done before the call returned.
    EXPECT_EQ(Finishes, 1);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 5);
}

TEST(VevuzIzIOAsync, AnImageControlsPictureIsLoadedOnTheGuiThreadOnly)
{
    TBmpInMemory Stream(8, 6);
    TImage Image(nullptr);
    TVevuzIzIO IO(nullptr);
    IO.SetAttachedTImage(&Image);
    IO.AsyncMode = true;
    TBitmap* Shown = Image.Picture()->Bitmap();
    const auto Repaint = Shown->OnChange;
    std::atomic<int32_t> Changes{0};
    std::atomic<bool> ChangedOffCaller{false};
    const auto Caller = std::this_thread::get_id();
    Shown->OnChange = [&](TObject* Sender) {
        ++Changes;
        ChangedOffCaller = ChangedOffCaller || std::this_thread::get_id() != Caller;
        if (Repaint)
            Repaint(Sender);
    };
    EXPECT_FALSE(IO.ShouldRunAsync());
    IO.LoadBmpFromStream(&Stream);
    EXPECT_EQ(Shown->Width(), 8);
    EXPECT_EQ(Shown->Height(), 6);
    EXPECT_GT(Changes, 0);
    EXPECT_FALSE(ChangedOffCaller);
    Shown->OnChange = Repaint;
}

TEST(VevuzIzIOAsync, ASynchronousScopeKeepsOperationsOnTheCaller)
{
    TBmpInMemory Stream(5, 2);
    TIEBitmap Target;
    TGatedIO IO(&Target);
    EXPECT_TRUE(IO.ShouldRunAsync());
    {
        TIESynchronousScope Outer(IO);
        {
            TIESynchronousScope Inner(IO);
        }
        EXPECT_FALSE(IO.ShouldRunAsync());
        IO.LoadBmpFromStream(&Stream);
        EXPECT_EQ(IO.Finishes, 1);
        EXPECT_TRUE(IO.FinishedOnCaller);
        // Only the calling thread is held.
        std::atomic<bool> OtherThreadAsync{false};
        std::thread([&] { OtherThreadAsync = IO.ShouldRunAsync(); }).join();
        EXPECT_TRUE(OtherThreadAsync);
    }
    EXPECT_TRUE(IO.ShouldRunAsync());
}

TEST(VevuzIzIOAsync, AThreadedLoadFinishesOnceOnItsThread)
{
    TBmpInMemory Stream(7, 3);
    TIEBitmap Target;
    TGatedIO IO(&Target);
    IO.LoadBmpFromStream(&Stream);
    IO.WaitIOThreads(false);
    EXPECT_EQ(IO.Finishes, 1);
    EXPECT_FALSE(IO.FinishedOnCaller);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Target.GetWidth(), 7);
    EXPECT_EQ(IO.Params->FileType, 5);
}

// The system starts no thread (memory or threads run short): the load is
// done on the caller, as a synchronous one, rather than not at all, and
// nothing is left listed to be waited for.
TEST(VevuzIzIOAsync, ALoadWhoseThreadCannotStartIsDoneOnTheCaller)
{
    TBmpInMemory Stream(7, 3);
    TIEBitmap Target;
    TGatedIO IO(&Target);
    {
        const TThreadStartLimit Limit(0);
        IO.LoadBmpFromStream(&Stream);
    }
    IO.WaitIOThreads(false);
    EXPECT_EQ(IO.Finishes, 1);
    EXPECT_TRUE(IO.FinishedOnCaller);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Target.GetWidth(), 7);
}

TEST(VevuzIzIOAsync, AThreadedSaveWritesTheFile)
{
    pdftest::ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(6, 6);
    TGatedIO IO(Picture.get());
    IO.Params->PdfCompression = 0;
    IO.SaveBmpToFile(Dir / "async.bmp");
    IO.WaitIOThreads(false);
    IO.SavePdfToFile(Dir / "async.pdf");
    IO.WaitIOThreads(false);
    EXPECT_EQ(IO.Finishes, 2);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(pdftest::ReadFileText(Dir / "async.bmp").substr(0, 2), "BM");
    EXPECT_EQ(pdftest::ReadFileText(Dir / "async.pdf").substr(0, 8), "%PDF-1.4");
    pdftest::ExpectQpdfAccepts(Dir / "async.pdf");
}

TEST(VevuzIzIOAsync, AnExceptionOnTheThreadBecomesTheAbortFlag)
{
    TIEBitmap Target;
    TGatedIO IO(&Target);
    IO.RaiseOnThread();
    IO.WaitIOThreads(false);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_FALSE(IO.IsInIOThread());
    // The list is empty: another wait returns at once.
    auto Second = std::async(std::launch::async, [&] { IO.WaitIOThreads(false); });
    EXPECT_EQ(Second.wait_for(DeadlockBound), std::future_status::ready);
}

TEST(VevuzIzIOAsync, DestroyingTheComponentWaitsForBothRunningThreads)
{
    TIEBitmap Target;
    std::atomic<int32_t> Done{0};
    TEvent Gate(true, false);
    auto IO = std::make_unique<TVevuzIzIO>(nullptr);
    IO->SetAttachedBitmap(&Target);
    TVevuzIzIO* Raw = IO.get();
    for (int i = 0; i < 2; ++i)
        Raw->RunOnIOThread(0, [&, Raw] {
            Gate.WaitFor(INFINITE);
            std::this_thread::sleep_for(10ms);
            // Still the component's: the destructor has not run ahead.
            Raw->ReportProgress(100);
            ++Done;
        });
    auto Destroy = std::async(std::launch::async, [&] { IO.reset(); });
    EXPECT_EQ(Destroy.wait_for(30ms), std::future_status::timeout);
    Gate.SetEvent();
    ASSERT_EQ(Destroy.wait_for(DeadlockBound), std::future_status::ready);
    EXPECT_EQ(Done, 2);
}

TEST(VevuzIzIOAsync, DestroyingTheComponentRightAfterAThreadedLoadWaitsForIt)
{
    // Nothing holds the load back: the destructor meets it at whatever
    // point it has reached, and must neither run ahead of it nor hang.
    TBmpInMemory Stream(300, 200);
    for (int32_t Round = 0; Round < 5; ++Round) {
        SCOPED_TRACE(Round);
        Stream.SetPosition(0);
        TIEBitmap Target;
        std::atomic<int32_t> Finishes{0};
        auto IO = std::make_unique<TVevuzIzIO>(nullptr);
        IO->SetAttachedBitmap(&Target);
        IO->AsyncMode = true;
        IO->OnFinishWork = [&](TObject*) { ++Finishes; };
        IO->LoadFromStream(&Stream);
        auto Destroy = std::async(std::launch::async, [&] { IO.reset(); });
        ASSERT_EQ(Destroy.wait_for(DeadlockBound), std::future_status::ready);
        EXPECT_EQ(Finishes, 1);
        EXPECT_EQ(Target.GetWidth(), 300);
        EXPECT_EQ(Target.GetHeight(), 200);
    }
}

TEST(VevuzIzIOAsync, TwoWaitersAreBothReleased)
{
    TIEBitmap Target;
    TGatedIO IO(&Target);
    IO.WaitAtGate();
    ASSERT_TRUE(IO.WaitArrived(1));
    auto First = std::async(std::launch::async, [&] { IO.WaitIOThreads(false); });
    auto Second = std::async(std::launch::async, [&] { IO.WaitIOThreads(false); });
    std::this_thread::sleep_for(20ms);
    IO.Gate.SetEvent();
    EXPECT_EQ(First.wait_for(DeadlockBound), std::future_status::ready);
    EXPECT_EQ(Second.wait_for(DeadlockBound), std::future_status::ready);
}

TEST(VevuzIzIOAsync, WaitingWithAbortStopsTheRunningLoad)
{
    TIEBitmap Target;
    TGatedIO IO(&Target);
    TMemoryStream Stream;
    IO.LoadGated(&Stream);
    ASSERT_TRUE(IO.WaitArrived(1));
    auto Wait = std::async(std::launch::async, [&] { IO.WaitIOThreads(true); });
    // The gate stays shut: only the stop request can end the load.
    ASSERT_EQ(Wait.wait_for(DeadlockBound), std::future_status::ready);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(IO.Finishes, 1);
    IO.Gate.SetEvent();
}

TEST(VevuzIzIOAsync, AnOperationCalledFromTheWorkerRunsThereAtOnce)
{
    TBmpInMemory Stream(4, 9);
    TIEBitmap Target;
    TGatedIO IO(&Target);
    std::atomic<int32_t> HeightSeenOnWorker{-1};
    IO.RunOnIOThread(0, [&] {
        IO.LoadBmpFromStream(&Stream);  // synchronous here, AsyncMode or not
        HeightSeenOnWorker = Target.GetHeight();
    });
    IO.WaitIOThreads(false);
    EXPECT_EQ(HeightSeenOnWorker, 9);
    EXPECT_EQ(IO.Finishes, 1);
}

}  // namespace
