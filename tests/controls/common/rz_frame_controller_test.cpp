/*
 * Checks how a frame controller hands its settings to the controls joined to it. One kind of
 * control takes settings one at a time by published name and records them in order; the other is
 * only told that something changed and counts the calls. Many tests join a control, clear what the
 * join itself pushed, change a setting and compare what arrives. Joined controls leave the
 * controller, directly or through a link object, before they are destroyed. The last test covers
 * the registry and ini-file component and how the controller lets go of it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/common/RzCommon.h"
#include "platform/windowing/controls/controls_base.h"

namespace {

// A control that publishes some of the controller's names and records what
// it receives, in order.
class TRecordingControl : public TGraphicControl {
public:
    // The default Mask of -1 means that no notification mask is published: GetPublishedOrdinal
    // then returns false for every name.
    TRecordingControl(std::set<std::string> Names, int64_t Mask = -1)
        : TGraphicControl(nullptr), Names_(std::move(Names)), Mask_(Mask)
    {
    }
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override
    {
        // A refused name is not recorded, so Received holds accepted settings alone.
        if (Names_.count(Name) == 0)
            return false;
        Received.emplace_back(Name, Value);
        return true;
    }
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override
    {
        // A mask of 0 still counts as published; only a negative one is withheld.
        if (Name == "FrameControllerNotifications" && Mask_ >= 0) {
            Value = Mask_;
            return true;
        }
        return false;
    }
    // Names and values in order of arrival. Tests index into it, and clear it to drop what a join
    // pushed.
    std::vector<std::pair<std::string, int64_t>> Received;

private:
    std::set<std::string> Names_;
    int64_t Mask_;
};

// Takes changes through IFrameSettingsSink alone. Being offered a setting by name fails the test,
// so a controller that served a sink both ways would be caught.
class TSinkControl : public TGraphicControl, public IFrameSettingsSink {
public:
    TSinkControl() : TGraphicControl(nullptr) {}
    void FrameSettingsChanged() override { ++Calls; }
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override
    {
        ADD_FAILURE() << "a sink takes no settings by name: " << Name << "=" << Value;
        return false;
    }
    // Includes the call made on joining, so the count is 1 before any setting changes.
    int Calls = 0;
};

// Used for membership only; its order says nothing about the order in which settings are pushed.
const std::set<std::string> kAllNames = {
    "Color",       "FocusColor",      "DisabledColor", "ReadOnlyColor", "ReadOnlyColorOnFocus", "ParentColor",
    "FlatButtonColor", "FlatButtons", "FrameColor",    "FrameHotColor", "FrameHotTrack",        "FrameHotStyle",
    "FrameSides",  "FrameStyle",      "FrameVisible",  "FramingPreference"};

// Keeps order and repeats, so comparing with a list checks the sequence and the number of pushes
// as well as the names.
std::vector<std::string> NamesOf(const TRecordingControl& C)
{
    std::vector<std::string> Names;
    for (const auto& R : C.Received)
        Names.push_back(R.first);
    return Names;
}

}  // namespace

TEST(RzFrameController, DefaultsAndFullPushOnJoin)
{
    TRzFrameController FC(nullptr);
    EXPECT_EQ(FC.Color(), clWindow);
    EXPECT_EQ(FC.FocusColor(), clWindow);
    EXPECT_EQ(FC.DisabledColor(), clBtnFace);
    EXPECT_EQ(FC.ReadOnlyColor(), clInfoBk);
    EXPECT_TRUE(FC.FlatButtons());
    EXPECT_EQ(FC.FrameHotStyle(), fsFlatBold);
    EXPECT_EQ(FC.FrameStyle(), fsFlat);
    EXPECT_EQ(FC.FrameSides(), sdAllSides);
    EXPECT_FALSE(FC.FrameVisible());
    EXPECT_EQ(FC.FramingPreference(), fpXPThemes);
    EXPECT_EQ(FC.UpdateCount(), 0);

    TRecordingControl C(kAllNames);
    FC.JoinFramedControl(&C);
    // The order is compared too. The indexes used below refer to this list: 1 is Color, 7
    // FlatButtons, 12 FrameSides, 13 FrameStyle and 15 FramingPreference.
    const std::vector<std::string> Expected = {
        "ParentColor", "Color",      "DisabledColor", "ReadOnlyColor", "ReadOnlyColorOnFocus", "FocusColor",
        "FlatButtonColor", "FlatButtons", "FrameColor", "FrameHotColor", "FrameHotTrack", "FrameHotStyle",
        "FrameSides", "FrameStyle",  "FrameVisible",  "FramingPreference"};
    EXPECT_EQ(NamesOf(C), Expected);
    // Values as ordinals: colours, switches, styles, the sides mask.
    EXPECT_EQ(C.Received[1].second, clWindow);
    EXPECT_EQ(C.Received[7].second, 1);
    // Four sides, one bit each: 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(C.Received[12].second, 15);
    EXPECT_EQ(C.Received[13].second, fsFlat);
    EXPECT_EQ(C.Received[15].second, fpXPThemes);

    // Joining again is ignored.
    C.Received.clear();
    FC.JoinFramedControl(&C);
    EXPECT_TRUE(C.Received.empty());
    // C is declared after FC and so is destroyed first; it leaves here while both still exist.
    FC.LeaveFramedControl(&C);
}

TEST(RzFrameController, ParentColorHoldsBackColor)
{
    TRzFrameController FC(nullptr);
    FC.SetParentColor(true);
    TRecordingControl C(kAllNames);
    FC.JoinFramedControl(&C);
    const auto Names = NamesOf(C);
    // C accepts Color, so a count of 0 means that the controller held it back, not that the
    // control refused it.
    EXPECT_EQ(std::count(Names.begin(), Names.end(), "Color"), 0);
    EXPECT_EQ(Names.front(), "ParentColor");
    FC.LeaveFramedControl(&C);
}

TEST(RzFrameController, MaskAndMissingNamesFilterSettings)
{
    TRzFrameController FC(nullptr);
    // Publishes only two names; its mask lacks fcpColor.
    const int64_t Mask = 0xFFFF & ~(int64_t{1} << fcpColor);
    // Color is in the name set but its mask bit is cleared, while FrameStyle passes both filters.
    // A setting has to pass both to arrive.
    TRecordingControl Masked({"Color", "FrameStyle"}, Mask);
    FC.JoinFramedControl(&Masked);
    EXPECT_EQ(NamesOf(Masked), std::vector<std::string>{"FrameStyle"});

    Masked.Received.clear();
    FC.SetColor(clRed);
    EXPECT_TRUE(Masked.Received.empty());
    FC.SetFrameStyle(fsGroove);
    // An assertion rather than an expectation, because the next line reads element 0.
    ASSERT_EQ(Masked.Received.size(), 1u);
    EXPECT_EQ(Masked.Received[0], std::make_pair(std::string("FrameStyle"), int64_t{fsGroove}));
    // A setting the control does not publish is skipped without error.
    FC.SetFrameHotColor(clLime);
    EXPECT_EQ(Masked.Received.size(), 1u);
    FC.LeaveFramedControl(&Masked);
}

TEST(RzFrameController, SetterRules)
{
    TRzFrameController FC(nullptr);
    TRecordingControl C(kAllNames);
    FC.JoinFramedControl(&C);
    // Drops the full push made by the join, so that what follows shows the setters alone.
    C.Received.clear();

    // Unchanged values push nothing.
    FC.SetColor(clWindow);
    FC.SetFrameStyle(fsFlat);
    FC.SetFrameSides(sdAllSides);
    EXPECT_TRUE(C.Received.empty());

    // The focus colour follows a colour it equalled; only Color is pushed.
    FC.SetParentColor(true);
    C.Received.clear();
    // Color and FocusColor both start as clWindow, so FocusColor moves to yellow as well.
    // ParentColor drops back to False as a side effect. Neither of these two changes is pushed
    // under its own name.
    FC.SetColor(clYellow);
    EXPECT_EQ(FC.FocusColor(), clYellow);
    EXPECT_FALSE(FC.ParentColor());
    EXPECT_EQ(NamesOf(C), std::vector<std::string>{"Color"});
    // With Color yellow and FocusColor aqua the two differ, so the next colour change leaves
    // FocusColor alone.
    FC.SetFocusColor(clAqua);
    FC.SetColor(clRed);
    EXPECT_EQ(FC.FocusColor(), clAqua);

    // ParentColor becoming False also pushes Color.
    FC.SetParentColor(true);
    C.Received.clear();
    FC.SetParentColor(false);
    // Color itself has not changed here. It is held back while ParentColor is True, so the control
    // gets it now, after ParentColor.
    EXPECT_EQ(NamesOf(C), (std::vector<std::string>{"ParentColor", "Color"}));

    // Hot tracking shows the frame on all four sides.
    FC.SetFrameSides(TSides{sdTop});
    C.Received.clear();
    FC.SetFrameHotTrack(true);
    EXPECT_TRUE(FC.FrameVisible());
    EXPECT_EQ(FC.FrameSides(), sdAllSides);
    // FrameSides went from the top side to all four but is not in the list. FrameVisible comes
    // before FrameHotTrack.
    EXPECT_EQ(NamesOf(C), (std::vector<std::string>{"FrameVisible", "FrameHotTrack"}));

    // The published ReadOnlyColorOnFocus writes silently.
    C.Received.clear();
    FC.WriteReadOnlyColorOnFocus(true);
    EXPECT_TRUE(FC.ReadOnlyColorOnFocus());
    EXPECT_TRUE(C.Received.empty());
    FC.LeaveFramedControl(&C);
}

TEST(RzFrameController, BatchesPushOnceAtTheLastEnd)
{
    TRzFrameController FC(nullptr);
    TRecordingControl C({"FrameStyle"});
    FC.JoinFramedControl(&C);
    C.Received.clear();

    // Batches nest: two begins need two ends, and the first end pushes nothing.
    FC.BeginFrameBatch();
    FC.BeginFrameBatch();
    FC.SetFrameStyle(fsBump);
    FC.SetFrameStyle(fsGroove);
    FC.EndFrameBatch();
    EXPECT_TRUE(C.Received.empty());
    FC.EndFrameBatch();
    // Two changes make one push with the last value; fsBump does not reach the control.
    ASSERT_EQ(C.Received.size(), 1u);
    EXPECT_EQ(C.Received[0].second, fsGroove);

    FC.EndFrameBatch();  // one too many
    // The surplus end leaves the count at 0 instead of taking it to -1.
    EXPECT_EQ(FC.UpdateCount(), 0);
    FC.LeaveFramedControl(&C);
}

TEST(RzFrameController, AssignCopiesInOneUpdate)
{
    TRzFrameController Source(nullptr);
    Source.SetFrameStyle(fsLowered);
    Source.SetColor(clTeal);
    Source.SetFrameVisible(true);

    TRzFrameController FC(nullptr);
    // Accepts two of the three settings that Source changes, so FrameVisible is copied to FC but
    // not recorded here.
    TRecordingControl C({"FrameStyle", "Color"});
    FC.JoinFramedControl(&C);
    C.Received.clear();
    FC.Assign(Source);
    EXPECT_EQ(FC.FrameStyle(), fsLowered);
    EXPECT_EQ(FC.Color(), clTeal);
    EXPECT_TRUE(FC.FrameVisible());
    // Each name arrives once, in the order of a full push and not in the order in which Source was
    // set.
    EXPECT_EQ(NamesOf(C), (std::vector<std::string>{"Color", "FrameStyle"}));
    FC.LeaveFramedControl(&C);
}

TEST(RzFrameController, SinksReadSettingsThemselves)
{
    TRzFrameController FC(nullptr);
    TSinkControl Sink;
    FC.JoinFramedControl(&Sink);
    EXPECT_EQ(Sink.Calls, 1);
    FC.SetFrameColor(clRed);
    FC.SetFrameStyle(fsBump);
    // One call from the join and one for each of the two changes.
    EXPECT_EQ(Sink.Calls, 3);
    FC.LeaveFramedControl(&Sink);
    FC.SetFrameColor(clBlue);
    EXPECT_EQ(Sink.Calls, 3);
    EXPECT_TRUE(FC.FramedControls().empty());
}

TEST(RzFrameController, AControlFreedByAnotherDuringAPushIsNotServed)
{
    // A framed control that frees a companion when the settings arrive (the
    // companion is still in the round being pushed).
    class TDropper : public TSinkControl {
    public:
        TRzFrameControllerLink* Companion = nullptr;
        TSinkControl* CompanionControl = nullptr;
        void FrameSettingsChanged() override
        {
            TSinkControl::FrameSettingsChanged();
            // The base call has already raised Calls, so the notice from joining is number 1 and
            // is passed over; the first change is number 2.
            if (Calls > 1 && Companion != nullptr) {
                // The link goes before its control, so it can take the control out of the
                // controller while the control still exists.
                delete Companion;
                delete CompanionControl;
                // Cleared so that a later notice does not delete them a second time.
                Companion = nullptr;
                CompanionControl = nullptr;
            }
        }
    };
    TRzFrameController FC(nullptr);
    TDropper Dropper;
    // Declared after Dropper and FC, so it is destroyed before both and can still unregister.
    TRzFrameControllerLink DropperLink(&Dropper);
    DropperLink.Set(&FC);
    // From here the companion and its link belong to Dropper, which deletes them on its second
    // notice.
    Dropper.CompanionControl = new TSinkControl;
    Dropper.Companion = new TRzFrameControllerLink(Dropper.CompanionControl);
    Dropper.Companion->Set(&FC);
    ASSERT_EQ(FC.FramedControls().size(), 2u);
    FC.SetFrameColor(clRed);
    // One call from the join and one from the colour. The companion's own count cannot be read any
    // more; the check is that the round ends without touching the freed control and that one
    // control remains.
    EXPECT_EQ(Dropper.Calls, 2);
    EXPECT_EQ(FC.FramedControls().size(), 1u);
}

TEST(RzFrameController, LinkFollowsTheLifetimes)
{
    // The control goes first: it leaves the controller.
    auto FC = std::make_unique<TRzFrameController>(nullptr);
    {
        auto C = std::make_unique<TSinkControl>();
        // Declared after C, so at the end of the block the link is destroyed first, while it is
        // still set.
        TRzFrameControllerLink Link(C.get());
        Link.Set(FC.get());
        EXPECT_EQ(FC->FramedControls().size(), 1u);
        Link.Set(nullptr);
        EXPECT_TRUE(FC->FramedControls().empty());
        Link.Set(FC.get());
        Link.Set(FC.get());  // setting it again re-registers once
        EXPECT_EQ(FC->FramedControls().size(), 1u);
    }
    EXPECT_TRUE(FC->FramedControls().empty());

    // The controller goes first: the link forgets it, and the control
    // leaves nothing behind when it goes.
    auto C = std::make_unique<TSinkControl>();
    auto Link = std::make_unique<TRzFrameControllerLink>(C.get());
    Link->Set(FC.get());
    FC.reset();
    // With its pointer cleared, the link has no freed controller to reach when it is destroyed
    // below.
    EXPECT_EQ(Link->Get(), nullptr);
    Link.reset();
    C.reset();
}

TEST(RzRegIniFile, SettingsMarkTheStorageForRefresh)
{
    TRzRegIniFile R(nullptr);
    EXPECT_EQ(R.PathType(), ptIniFile);
    EXPECT_EQ(R.RegKey(), hkeyCurrentUser);
    EXPECT_EQ(R.RegAccess(), TRzRegAccess{keyAllAccess});
    // Already true on a new object, before any setter is called.
    EXPECT_TRUE(R.RefreshStorage());
    R.SetPath("settings.ini");
    EXPECT_EQ(R.Path(), "settings.ini");

    TRzFrameController FC(nullptr);
    {
        TRzRegIniFile Storage(nullptr);
        // FC now points to Storage, which is destroyed at the end of this block while FC lives on.
        // The check after the block shows that no dangling pointer stays behind.
        FC.SetRegIniFile(&Storage);
        EXPECT_EQ(FC.RegIniFile(), &Storage);
    }
    EXPECT_EQ(FC.RegIniFile(), nullptr);  // told of the removal
}
