// Properties of older stored forms, read by name: the kit maps them onto
// today's properties or reads and drops them, and never reports them back.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "controls/buttons/RzButton.h"
#include "controls/combo/RzCmboBx.h"
#include "controls/common/rz_frame_controller.h"
#include "controls/edits/RzEdit.h"
#include "controls/edits/RzSpnEdt.h"
#include "controls/labels/RzLabel.h"
#include "controls/lists/RzLstBox.h"
#include "controls/panels/RzPanel.h"
#include "tests/controls/common/control_fixture.h"

namespace {

// Runs one table of old frame properties against several classes, so a class that maps them
// differently from the rest fails here.
class RzOldPropsTest : public ControlFixture {
protected:
    // Reads the old frame properties into a fresh T and checks their effect
    // on hot tracking and the two frame styles.
    template <typename T>
    void CheckOldFrameProperties(const char* Kind, T* (*Create)(TForm*))
    {
        // Read is the result expected from setting the property. The last three fields are the
        // state expected afterwards, whether or not the value was accepted.
        struct Step {
            const char* Name;
            int64_t Value;
            bool Read;
            bool HotTrack;
            TFrameStyle Style;
            TFrameStyle HotStyle;
        };
        T* Fresh = Create(Form);
        // The starting styles are taken from the object itself, so the table does not assume that
        // the classes share the same defaults.
        const TFrameStyle Style0 = Fresh->FrameStyle();
        const TFrameStyle Hot0 = Fresh->FrameHotStyle();
        // Each row runs on the state the rows before it left.
        const std::vector<Step> Steps = {
            {"FrameFlatStyle", fsRaised, true, false, Style0, Hot0},
            {"FrameFocusStyle", fsButtonDown, true, false, Style0, fsButtonDown},
            {"FrameFocusStyle", fsFlatRounded, false, false, Style0, fsButtonDown},
            {"FrameFocusStyle", -1, false, false, Style0, fsButtonDown},
            {"frameflat", 1, true, true, fsStatus, fsLowered},
            {"FrameFocusStyle", fsGroove, true, true, fsStatus, fsGroove},
            {"FrameFlat", 0, true, false, fsStatus, fsGroove},
        };
        // FrameFlatStyle is accepted without effect, and FrameFocusStyle sets the hot style. The
        // values fsFlatRounded and -1 are refused and leave fsButtonDown in place. The lower-case
        // frameflat shows that names match without regard to case; it turns hot tracking on and
        // replaces both styles. Turning FrameFlat off ends the tracking but does not bring the
        // first styles back.
        for (const Step& S : Steps) {
            // The checks below are shared by all rows and classes, so a failure needs the class
            // and the row to be traced.
            SCOPED_TRACE(std::string(Kind) + " " + S.Name + "=" + std::to_string(S.Value));
            EXPECT_EQ(Fresh->SetPublishedOrdinal(S.Name, S.Value), S.Read);
            EXPECT_EQ(Fresh->FrameHotTrack(), S.HotTrack);
            EXPECT_EQ(Fresh->FrameStyle(), S.Style);
            EXPECT_EQ(Fresh->FrameHotStyle(), S.HotStyle);
        }
        // Being accepted when set does not make a name published: the old names must stay unknown
        // to a query even after the rows above used them.
        for (const char* Old : {"FrameFlat", "FrameFocusStyle", "FrameFlatStyle"})
            EXPECT_FALSE(Fresh->HasPublishedProperty(Old)) << Kind << " " << Old;
    }

    // Serves as the Create function for CheckOldFrameProperties. The test on TControl is made at
    // compile time, so a class that is not a control, and has no parent to set, can go through the
    // same template.
    template <typename T>
    static T* OnForm(TForm* Form)
    {
        auto* Control = new T(Form);
        if constexpr (std::is_base_of_v<TControl, T>)
            Control->SetParent(Form);
        return Control;
    }
};

TEST_F(RzOldPropsTest, OldFramePropertiesMapOntoHotTrackingAndFrameStyles)
{
    CheckOldFrameProperties<TRzFrameController>("controller", &OnForm<TRzFrameController>);
    CheckOldFrameProperties<TRzEdit>("edit", &OnForm<TRzEdit>);
    CheckOldFrameProperties<TRzSpinEdit>("spin edit", &OnForm<TRzSpinEdit>);
    CheckOldFrameProperties<TRzComboBox>("combo box", &OnForm<TRzComboBox>);
    CheckOldFrameProperties<TRzListBox>("list box", &OnForm<TRzListBox>);
    CheckOldFrameProperties<TRzTabbedListBox>("tabbed list box", &OnForm<TRzTabbedListBox>);
}

TEST_F(RzOldPropsTest, OtherControlsMapOrDropTheirOldProperties)
{
    auto* Button = Make<TRzButton>();
    auto* Panel = Make<TRzPanel>();
    auto* Label = Make<TRzLabel>();
    auto* Spin = Make<TRzSpinEdit>();
    const TRzVisualStyle Style0 = Panel->VisualStyle();
    // If the panel started out as vsGradient, the row that turns UseGradients on would pass
    // without proving a change.
    ASSERT_NE(Style0, vsGradient);
    // Taken before the label row runs, so that row can show that the value 0x5 was read and
    // dropped.
    const auto LabelSides = Label->BorderSides();
    // Read sets the property and returns whether it was accepted. Effect looks at the control
    // afterwards, which is why both are functions and not values worked out while the table is
    // built.
    struct Case {
        const char* What;
        std::function<bool()> Read;
        std::function<bool()> Effect;
    };
    // The rows share their controls, so order counts. The button is switched on before it is
    // switched off, and UseGradients on comes last for the panel because VisualStyle no longer
    // equals Style0 after it.
    const Case Cases[] = {
        {"button FrameFlat on", [&] { return Button->SetPublishedOrdinal("FrameFlat", 1); },
         [&] { return Button->HotTrack(); }},
        {"button FrameFlat off", [&] { return Button->SetPublishedOrdinal("FrameFlat", 0); },
         [&] { return !Button->HotTrack(); }},
        {"panel ThemeAware", [&] { return Panel->SetPublishedOrdinal("ThemeAware", 1); },
         [&] { return Panel->VisualStyle() == Style0; }},
        {"panel FrameSides", [&] { return Panel->SetPublishedOrdinal("FrameSides", 0xF); },
         [&] { return Panel->VisualStyle() == Style0; }},
        {"panel UseGradients off", [&] { return Panel->SetPublishedOrdinal("UseGradients", 0); },
         [&] { return Panel->VisualStyle() == Style0; }},
        {"panel UseGradients on", [&] { return Panel->SetPublishedOrdinal("UseGradients", 1); },
         [&] { return Panel->VisualStyle() == vsGradient; }},
        {"label FrameSides", [&] { return Label->SetPublishedOrdinal("FrameSides", 0x5); },
         [&] { return Label->BorderSides() == LabelSides; }},
        {"spin edit FlatButtonParentColor", [&] { return Spin->SetPublishedOrdinal("FlatButtonParentColor", 1); },
         [&] { return !Spin->HasPublishedProperty("FlatButtonParentColor"); }},
    };
    for (const Case& C : Cases) {
        EXPECT_TRUE(C.Read()) << C.What;
        EXPECT_TRUE(C.Effect()) << C.What;
    }
    EXPECT_FALSE(Button->HasPublishedProperty("FrameFlat"));
    EXPECT_FALSE(Label->HasPublishedProperty("FrameSides"));
    for (const char* Old : {"ThemeAware", "FrameSides", "UseGradients"})
        EXPECT_FALSE(Panel->HasPublishedProperty(Old)) << Old;
}

}  // namespace
