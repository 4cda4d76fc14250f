// The scanner and camera fronts: TWAIN settings and their defaults, the
// source manager's tear-down and its log lines, the WIA front with and
// without a device manager, and the services answering "absent" here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "io/acquire/ietwain.h"
#include "io/acquire/iewia.h"
#include "io/component/vevuzizio.h"
#include "io/mio/vevuzizmio.h"
#include "io/registry/io_globals.h"
#include "platform/acquire/image_acquisition.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// The messages of the I/O log, without their date and time.
class TLogCapture {
public:
    // The member initializers run before the body, so FSaved holds the former global name before
    // IOLogFileName is pointed into this object's own folder. Two captures alive at once would
    // have to end in reverse order for the right name to come back.
    TLogCapture() : FSaved(IOLogFileName) { IOLogFileName = FDir / "io.log"; }
    // Runs before FDir is destroyed, so the global has stopped naming a file in the scratch folder
    // by the time that member goes.
    ~TLogCapture() { IOLogFileName = FSaved; }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    // Reads the file afresh on each call. When nothing was logged the file cannot be opened, the
    // loop ends at once and the result is empty, which the 0/0 case of the tear-down test expects.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> Out;
        std::ifstream In(FDir / "io.log");
        for (std::string Line; std::getline(In, Line);) {
            // Only the first " : " ends the stamp. A later one belongs to the message, so "STAMP :
            // DestroyProxyWindow : destroyed" gives "  DestroyProxyWindow : destroyed", with the
            // two leading spaces of a result line kept.
            const size_t Mark = Line.find(" : ");
            Out.push_back(Mark == std::string::npos ? "(no stamp) " + Line : Line.substr(Mark + 3));
        }
        return Out;
    }

private:
    ScratchDir FDir;
    std::string FSaved;
};

using Lines = std::vector<std::string>;

TEST(TWainParams, DefaultsAndTheMultiImageFlagsFollowTheOwner)
{
    TVevuzIzIO IO(nullptr);
    TVevuzIzMIO MIO(nullptr);
    // One body checks both owners: the single-image component expects false in the four
    // multi-image answers, the multi-image one true. The pointers are borrowed from IO and MIO,
    // which outlive the loop.
    for (auto [Params, MultiImage] : {std::pair{IO.TWainParams.get(), false}, std::pair{MIO.TWainParams.get(), true}}) {
        SCOPED_TRACE(MultiImage);
        ASSERT_NE(Params, nullptr);
        EXPECT_EQ(Params->OwnerIsMultiImage(), MultiImage);
        EXPECT_EQ(Params->MultiImageFeeder, MultiImage);
        EXPECT_EQ(Params->MultiImageDuplex, MultiImage);
        EXPECT_EQ(Params->MultiImageTransfer, MultiImage);
        EXPECT_EQ(Params->VisibleDialog, 1);
        EXPECT_EQ(Params->ShowProgress, 0);
        EXPECT_DOUBLE_EQ(Params->Gamma, 2.2);
        EXPECT_EQ(Params->AutoFeed, 1);
        EXPECT_EQ(Params->CloseSourceAfterAcquire, 1);
        EXPECT_EQ(Params->AppDialogs, 1);
        EXPECT_EQ(Params->DuplexEnabled, 0);
        EXPECT_EQ(Params->AutoBorderDetection, -2);
        EXPECT_DOUBLE_EQ(Params->PageWidth, -1.0);
        EXPECT_DOUBLE_EQ(Params->PageHeight, -1.0);
        EXPECT_EQ(Params->Language, 0);
        EXPECT_EQ(Params->Country, -1);
        EXPECT_EQ(Params->MajorVersion, 1);
        EXPECT_EQ(Params->TWainShared.SourceManagerLibrary, 0u);
        EXPECT_EQ(Params->TWainShared.ProxyWindow, 0u);
    }
}

TEST(TWainParams, ResetRestoresTheDefaultsAndEmptiesWhatItOwns)
{
    // The multi-image owner matters here: its feeder flag defaults to true, so the false set below
    // can only come back as true if Reset asks the owner again.
    TVevuzIzMIO MIO(nullptr);
    TIETWainParams& P = *MIO.TWainParams;
    P.VisibleDialog = 0;
    P.Gamma = 1.0;
    P.MultiImageFeeder = false;
    P.Country = 49;
    P.ProductName = "scanner";
    // From here on the containers and the stream are filled, one entry or a few bytes each, so
    // that the zero counts after Reset show them emptied and not merely untouched.
    P.Blocks.push_back({1, 2, 3});
    P.XResolution.Add(300.0);
    P.PixelType.Add(2);
    P.Brightness.Add(0.5);
    P.CapabilitiesStream.WriteBuffer("abc", 3);
    P.Reset();
    EXPECT_EQ(P.VisibleDialog, 1);
    EXPECT_DOUBLE_EQ(P.Gamma, 2.2);
    EXPECT_TRUE(P.MultiImageFeeder);
    EXPECT_EQ(P.Country, -1);
    EXPECT_EQ(P.ProductName, "");
    EXPECT_TRUE(P.Blocks.empty());
    EXPECT_EQ(P.XResolution.Count(), 0);
    EXPECT_EQ(P.PixelType.Count(), 0);
    EXPECT_EQ(P.Brightness.Count(), 0);
    EXPECT_EQ(P.CapabilitiesStream.GetSize(), 0);
}

TEST(TWainTearDown, LogsEachStepOfWhatWasSet)
{
    // The expected lines follow the order of the tear-down: the proxy window goes before the
    // source manager, and a handle of 0 leaves its step out of the log entirely.
    struct TCase {
        uintptr_t Library;
        uintptr_t Window;
        Lines Expected;
    };
    const TCase Cases[] = {
        {0, 0, {}},
        {0, 0x1234, {"DestroyProxyWindow", "  DestroyProxyWindow : destroyed"}},
        {0x5678, 0, {"IETW_UnloadSourceManager", "  IETW_UnloadSourceManager : Unload OK"}},
        {0x5678, 0x1234,
         {"DestroyProxyWindow", "  DestroyProxyWindow : destroyed", "IETW_UnloadSourceManager",
          "  IETW_UnloadSourceManager : Unload OK"}},
    };
    for (const TCase& C : Cases) {
        // The trace shows the handles in decimal: 0x5678 and 0x1234 appear as "22136/4660".
        SCOPED_TRACE(std::to_string(C.Library) + "/" + std::to_string(C.Window));
        TLogCapture Log;
        {
            // The inner scope matters: destroying IO is what runs the tear-down, and Log must
            // still be alive then to receive and read the lines.
            TVevuzIzIO IO(nullptr);
            // The values are library, entry and window, in that order. The entry is 0x9 in every
            // case, even with no library, and adds no line of its own.
            IO.TWainParams->TWainShared = {C.Library, 0x9, C.Window};
        }
        EXPECT_EQ(Log.Messages(), C.Expected);
    }
}

TEST(TWainTearDown, EachStepClearsItsHandles)
{
    // The two steps are called directly here, library first, the reverse of the owner's order.
    // Each works on its own handles, so neither needs the other to have run.
    TLogCapture Log;
    TIETWainShared Handles{0x5678, 0x9, 0x1234};
    IETW_UnloadSourceManager(Handles);
    DestroyProxyWindow(Handles);
    EXPECT_EQ(Handles.SourceManagerLibrary, 0u);
    EXPECT_EQ(Handles.SourceManagerEntry, 0u);
    EXPECT_EQ(Handles.ProxyWindow, 0u);
    // Nothing loaded: the unload only says that it was asked.
    IETW_UnloadSourceManager(Handles);
    // The last line stands alone: the second unload finds the library handle already 0, so it logs
    // its name but no "Unload OK".
    EXPECT_EQ(Log.Messages(), (Lines{"IETW_UnloadSourceManager", "  IETW_UnloadSourceManager : Unload OK",
                                     "DestroyProxyWindow", "  DestroyProxyWindow : destroyed",
                                     "IETW_UnloadSourceManager"}));
}

TEST(TWainTearDown, WithoutALogFileNothingIsWritten)
{
    ScratchDir Dir;
    // The name is saved by hand because TLogCapture would set one, and this test needs it empty.
    // It is put back before the check, so later tests find the global as it was.
    const std::string Saved = IOLogFileName;
    IOLogFileName.clear();
    TIETWainShared Handles{0x5678, 0x9, 0x1234};
    IETW_UnloadSourceManager(Handles);
    DestroyProxyWindow(Handles);
    IOLogFileName = Saved;
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Path()));
}

TEST(AcquisitionServices, EveryCallAnswersAbsent)
{
    EXPECT_FALSE(WiaComInitialize());
    EXPECT_EQ(CreateWiaDevMgr(), nullptr);
    EXPECT_FALSE(TwainSourceManagerAvailable());
    EXPECT_FALSE(IsTwainProxyWindow(0x1234));
    // Releasing what was never loaded does nothing and does not fail.
    FreeTwainSourceManager(0x5678);
    DestroyTwainProxyWindow(0x1234);
}

TEST(WiaFront, WithoutTheServiceItExistsWithDefaultsAndNoManager)
{
    TVevuzIzIO IO(nullptr);
    TIEWia* Wia = IO.GetWia();
    ASSERT_NE(Wia, nullptr);
    // A second call must return the same front, so callers may set handlers through one GetWia and
    // rely on them through the next.
    EXPECT_EQ(IO.GetWia(), Wia);
    EXPECT_EQ(Wia->Owner(), &IO);
    EXPECT_FALSE(Wia->ComInitialized());
    EXPECT_FALSE(Wia->DeviceManagerAvailable());
    EXPECT_EQ(Wia->EventRegistrationCount(), 0);
    EXPECT_TRUE(Wia->TakePicture);
    EXPECT_FALSE(Wia->DeleteTakenPicture);
    EXPECT_EQ(Wia->SaveTransferBufferAs, "");
    EXPECT_EQ(Wia->TransferFormat, 0);
    EXPECT_EQ(Wia->CurrentIndex, 0);
    EXPECT_EQ(Wia->LastEvent.load(), iewNoEvent);
    EXPECT_TRUE(Wia->Items().empty());
    EXPECT_FALSE(Wia->OnMultiPicture);
}

TEST(WiaFront, ProgressGoesToTheOwnerAndStopsOnceItAborts)
{
    std::vector<int32_t> Heard;
    TVevuzIzIO IO(nullptr);
    IO.OnProgress = [&](TObject*, int32_t Percent) { Heard.push_back(Percent); };
    TVevuzIzMIO MIO(nullptr);
    // Negating the percentage marks which owner was called, so one list is enough to tell IO's 30
    // and 50 from MIO's 40 and 60.
    MIO.OnProgress = [&](TObject*, int32_t Percent) { Heard.push_back(-Percent); };
    ASSERT_TRUE(IO.GetWia()->OnProgress);
    EXPECT_TRUE(IO.GetWia()->OnProgress(30));
    EXPECT_TRUE(MIO.GetWia()->OnProgress(40));
    IO.Aborting = true;
    MIO.Aborting = true;
    // Aborting changes only the answer: the owner's handler still hears 50 and -60, while the
    // false return tells the caller to stop.
    EXPECT_FALSE(IO.GetWia()->OnProgress(50));
    EXPECT_FALSE(MIO.GetWia()->OnProgress(60));
    EXPECT_EQ(Heard, (std::vector<int32_t>{30, -40, 50, -60}));
}

// A device manager of the test's own: it records the subscriptions and
// keeps their callbacks so the test can fire events.
struct TFakeDevMgr : IWiaDevMgr {
    // Live counts the registrations that exist: the constructor adds one and the destructor takes
    // it off, so it falls back to 0 only when every subscription has been released.
    struct TRegistration : IWiaEventRegistration {
        explicit TRegistration(int32_t& Live) : FLive(Live) { ++FLive; }
        ~TRegistration() override { --FLive; }
        int32_t& FLive;
    };
    struct TRecord {
        int32_t Flags;
        std::string DeviceID;
        TGUID Event;
        std::shared_ptr<IWiaEventCallback> Callback;
    };
    // References to the fixture's members, not copies: the factory hands each manager away, and
    // the test still has to read the records and the count after that manager is gone.
    std::vector<TRecord>& Records;
    int32_t& Live;
    TFakeDevMgr(std::vector<TRecord>& R, int32_t& L) : Records(R), Live(L) {}
    std::unique_ptr<IWiaEventRegistration> RegisterEventCallbackInterface(
        int32_t Flags, const std::string& DeviceID, const TGUID& Event,
        std::shared_ptr<IWiaEventCallback> Callback) override
    {
        Records.push_back({Flags, DeviceID, Event, Callback});
        return std::make_unique<TRegistration>(Live);
    }
};

class WiaWithManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory must be in place before a test first calls GetWia. The lambda holds the
        // fixture's address, so TearDown has to remove it before the fixture is destroyed.
        SetWiaDevMgrFactory([this] { return std::make_unique<TFakeDevMgr>(Records, Live); });
    }
    void TearDown() override { SetWiaDevMgrFactory(nullptr); }

    std::vector<TFakeDevMgr::TRecord> Records;
    int32_t Live = 0;
};

TEST_F(WiaWithManager, SubscribesToTheThreeEventsOfEveryDeviceUntilItGoes)
{
    {
        TVevuzIzIO IO(nullptr);
        TIEWia* Wia = IO.GetWia();
        EXPECT_TRUE(Wia->DeviceManagerAvailable());
        EXPECT_EQ(Wia->EventRegistrationCount(), 3);
        // An ASSERT, since the loop below indexes three records and must not run on fewer.
        ASSERT_EQ(Records.size(), 3u);
        const TGUID Expected[] = {WIA_EVENT_ITEM_CREATED, WIA_EVENT_ITEM_DELETED, WIA_EVENT_TREE_UPDATED};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(Records[i].Event == Expected[i]) << i;
            EXPECT_EQ(Records[i].Flags, 0);
            EXPECT_EQ(Records[i].DeviceID, "");
        }
        EXPECT_EQ(Live, 3);
    }
    // Records still holds its entries here; it is the registrations, released along with IO, that
    // bring the count from 3 to 0.
    EXPECT_EQ(Live, 0);
}

TEST_F(WiaWithManager, EventsSetTheLastEventAndCallTheTreeUpdatedHandler)
{
    TVevuzIzMIO MIO(nullptr);
    TIEWia* Wia = MIO.GetWia();
    ASSERT_EQ(Records.size(), 3u);
    int32_t Calls = 0;
    TObject* Sender = nullptr;
    Wia->OnTreeUpdated = [&](TObject* S) {
        ++Calls;
        Sender = S;
    };
    // A GUID that must differ from the three subscribed events, to drive the branch for an event
    // the callback does not know.
    const TGUID Unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    struct TCase {
        TGUID Event;
        uint8_t LastEvent;
        int32_t Calls;
    };
    // The rows depend on their order, because Calls is a running total and LastEvent carries over.
    // The unknown event therefore repeats the row before it: still iewItemCreated, still 2 calls.
    const TCase Cases[] = {
        {WIA_EVENT_TREE_UPDATED, iewTreeUpdated, 1},
        {WIA_EVENT_ITEM_CREATED, iewItemCreated, 2},
        {Unknown, iewItemCreated, 2},
        {WIA_EVENT_ITEM_DELETED, iewItemDeleted, 3},
    };
    for (const TCase& C : Cases) {
        // Any of the three callbacks maps every event the same way.
        EXPECT_EQ(Records[0].Callback->ImageEventCallback(C.Event, "", "dev", "", 0, ""), 0);
        EXPECT_EQ(Wia->LastEvent.load(), C.LastEvent);
        EXPECT_EQ(Calls, C.Calls);
    }
    // The handler receives the front itself as sender, not the MIO that owns it.
    EXPECT_EQ(Sender, Wia);

    // Without a handler the kind is still recorded; without a front nothing
    // happens.
    Wia->OnTreeUpdated = nullptr;
    // The last event recorded was a deletion, so seeing iewTreeUpdated next proves that the kind
    // was stored even with no handler set.
    Records[2].Callback->ImageEventCallback(WIA_EVENT_TREE_UPDATED, "", "", "", 0, "");
    EXPECT_EQ(Wia->LastEvent.load(), iewTreeUpdated);
    TWiaEventCallBack Orphan(nullptr);
    EXPECT_EQ(Orphan.ImageEventCallback(WIA_EVENT_TREE_UPDATED, "", "", "", 0, ""), 0);
}

}  // namespace
