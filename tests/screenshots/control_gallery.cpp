// The control gallery: one form showing each control of the kit in its
// normal, focused and disabled states, grabbed to a PNG file.
//
//     control_gallery OUTPUT.png
//
// Each row is one entry of Rows(): a caption, a maker that builds one
// instance on the form, and optionally what "focused" means for it (by
// default the focus arriving at the instance). Add a control by adding a row.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "controls/buttons/RzButton.h"
#include "controls/buttons/rz_control_button.h"
#include "controls/combo/RzCmboBx.h"
#include "controls/edits/RzEdit.h"
#include "controls/edits/RzSpnEdt.h"
#include "controls/lists/RzLstBox.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/controls/panel.h"
#include "platform/windowing/forms/window_grab.h"

namespace {

// Builds three instances of every control in the table on one form, puts the middle one into its
// focused state and the last one into its disabled state, then grabs the form. Rows() supplies the
// table and main() walks it: Make creates an instance, main() places it, and Focus, where set, is
// called later. Focus steps wait until the form has been shown and its messages processed, since
// they act on live windows. The list of focused instances points into the table, so the table must
// outlive it.
struct TGalleryRow {
    std::string Caption;
    // Builds one instance with Owner as its owner; the gallery places it.
    std::function<TControl*(TWinControl* Owner)> Make;
    // Puts an instance into its "focused" state.
    std::function<void(TControl*)> Focus;
    // Height of the row; 0: the usual height.
    int32_t Height = 0;
};

// Returns the concrete type, so a maker can call setters that TControl lacks before the pointer is
// converted to TControl* on return. The instance is left to its owner: nothing here deletes it.
template <typename T>
T* New(TWinControl* Owner)
{
    return new T(Owner);
}

// Control buttons of every style side by side on a plain panel.
TControl* ControlButtonStrip(TWinControl* Owner, bool Flat)
{
    auto* Strip = new TPanel(Owner);
    Strip->SetBevelOuter(bvNone);
    Strip->SetBounds(0, 0, 6 * 19, 21);
    const TRzControlButtonStyle Styles[] = {cbsLeft, cbsUp, cbsRight, cbsDown, cbsDropDown};
    int32_t X = 0;
    for (TRzControlButtonStyle S : Styles) {
        // The strip is both owner and parent of its buttons. The parent link is what lets the
        // focus steps find them again through Controls(i), in the order they were added here.
        auto* B = new TRzControlButton(Strip);
        B->SetStyle(S);
        B->SetFlat(Flat);
        B->SetLeft(X);
        B->SetParent(Strip);
        // Left edges fall at 0, 19, 38, 57 and 76.
        X += 19;
    }
    return Strip;
}

// The strip's "focused" look: the pointer over its buttons.
void HoverStrip(TControl* Strip)
{
    // The cast is unchecked: use this function only for rows whose maker returns a TWinControl, as
    // ControlButtonStrip does.
    auto* P = static_cast<TWinControl*>(Strip);
    for (int32_t i = 0; i < P->ControlCount(); ++i)
        SimulateMouseEnter(*P->Controls(i));
}

// An empty third member leaves Focus unset, which main() tests to choose between the default focus
// and a special one. The number after it, where given, is the row height. Every maker runs three
// times, so it must create a new instance on each call and keep no state between calls.
std::vector<TGalleryRow> Rows()
{
    return {
        {"Edit",
         [](TWinControl* O) {
             auto* E = New<TRzEdit>(O);
             E->SetText("Photo book 2024");
             return E;
         },
         {}},
        {"Edit, hot frame",
         [](TWinControl* O) {
             auto* E = New<TRzEdit>(O);
             E->SetFrameHotTrack(true);
             E->SetFocusColor(clInfoBk);
             E->SetText("Author");
             return E;
         },
         {}},
        {"Numeric edit",
         [](TWinControl* O) {
             auto* E = New<TRzNumericEdit>(O);
             E->SetValue(1234);
             return E;
         },
         {}},
        {"Numeric edit, negative",
         [](TWinControl* O) {
             auto* E = New<TRzNumericEdit>(O);
             E->SetValue(-5);
             return E;
         },
         {}},
        {"Spin edit",
         [](TWinControl* O) {
             auto* E = New<TRzSpinEdit>(O);
             E->SetWidth(80);
             E->SetMax(1000000);
             E->SetValue(595);
             return E;
         },
         {}},
        {"Spin edit, flat buttons",
         [](TWinControl* O) {
             auto* E = New<TRzSpinEdit>(O);
             E->SetWidth(80);
             E->SetFrameVisible(true);
             E->SetFlatButtons(true);
             // Integers-only is turned off before the value is set, because 12.5 has a fraction.
             E->SetIntegersOnly(false);
             E->SetDecimals(2);
             E->SetValue(12.5L);
             return E;
         },
         {}},
        {"Spin buttons",
         [](TWinControl* O) {
             auto* B = New<TRzSpinButtons>(O);
             B->SetOrientation(orHorizontal);
             B->SetHeight(18);
             return B;
         },
         [](TControl* C) { SimulateMouseDown(*static_cast<TRzSpinButtons*>(C)->UpRightButton(), mbLeft, 3, 3); }},
        {"Control buttons", [](TWinControl* O) { return ControlButtonStrip(O, false); },
         [](TControl* C) {
             // Controls(1) is the second button added, the cbsUp one. No mouse-up follows, so the
             // button is still held down when the form is grabbed.
             auto* P = static_cast<TWinControl*>(C);
             SimulateMouseDown(*P->Controls(1), mbLeft, 3, 3);
         }},
        {"Control buttons, flat", [](TWinControl* O) { return ControlButtonStrip(O, true); }, HoverStrip},
        {"Combo box, list",
         [](TWinControl* O) {
             auto* C = New<TRzComboBox>(O);
             C->SetStyle(csDropDownList);
             C->SetWidth(130);
             for (const char* S : {"A4", "A5", "Letter"})
                 C->Items()->Add(S);
             // The index refers to an item already in the list, so this comes after the loop; 0
             // picks "A4".
             C->SetItemIndex(0);
             return C;
         },
         {}},
        {"Combo box, flat",
         [](TWinControl* O) {
             auto* C = New<TRzComboBox>(O);
             C->SetWidth(130);
             C->SetFrameVisible(true);
             C->SetFlatButtons(true);
             C->SetFocusColor(clInfoBk);
             for (const char* S : {"JPEG", "G4 fax", "RLE"})
                 C->Items()->Add(S);
             C->SetItemIndex(0);
             return C;
         },
         [](TControl* C) {
             SimulateFocusIn(*C);
             SimulateMouseEnter(*C);
         }},
        {"List box",
         [](TWinControl* O) {
             auto* L = New<TRzListBox>(O);
             // At 56 pixels the list is taller than the usual row of 32, so this row asks for 64,
             // which leaves 8 pixels before the next one.
             L->SetBounds(0, 0, 130, 56);
             for (const char* S : {"cover.jpg", "page 1.png", "page 2.tif"})
                 L->Items()->Add(S);
             L->SetItemIndex(1);
             return L;
         },
         {}, 64},
        {"Tabbed list, groups",
         [](TWinControl* O) {
             auto* L = New<TRzTabbedListBox>(O);
             L->SetBounds(0, 0, 130, 62);
             L->SetShowGroups(true);
             L->TabStops()->Add(8);
             for (const char* S : {"//File", "Name\tcover.jpg", "Size\t1.2 MB"})
                 L->Items()->Add(S);
             return L;
         },
         {}, 70},
        {"Push button",
         [](TWinControl* O) {
             auto* B = New<TRzButton>(O);
             B->SetCaption("OK");
             return B;
         },
         [](TControl* C) {
             // Made default here and not in the maker, so the normal and disabled instances stay
             // ordinary buttons.
             static_cast<TRzButton*>(C)->SetDefault(true);
             SimulateFocusIn(*C);
         }},
        {"Push button, hot track",
         [](TWinControl* O) {
             auto* B = New<TRzButton>(O);
             B->SetCaption("Apply");
             B->SetHotTrack(true);
             return B;
         },
         [](TControl* C) { SimulateMouseEnter(*C); }},
    };
}

constexpr int32_t kCaptionWidth = 150;
// Instance columns start at 12 + 150 + c * 150, that is at 162, 312 and 462. A control wider than
// 150 would run into the next column.
constexpr int32_t kColumnWidth = 150;
constexpr int32_t kRowHeight = 32;
constexpr int32_t kMargin = 12;

// The label is owned by the form as well as shown on it, so callers may ignore the returned
// pointer.
TLabel* Caption(TForm& Form, const std::string& Text, int32_t X, int32_t Y)
{
    auto* L = new TLabel(&Form);
    L->SetCaption(Text);
    L->SetLeft(X);
    L->SetTop(Y);
    L->SetParent(&Form);
    return L;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: control_gallery OUTPUT.png\n");
        return 2;
    }
    // Comes before the first form or control is made; the Application used below depends on it.
    CreateApplicationInstance(argc, argv);
    const std::string Output = argv[1];

    TForm Form(nullptr);
    Form.SetCaption("Quirebind controls");
    Form.SetColor(clBtnFace);
    // Kept in a named constant for the whole of main(), because Focused stores addresses of its
    // elements.
    const std::vector<TGalleryRow> Gallery = Rows();
    const char* States[] = {"normal", "focused", "disabled"};
    for (int32_t c = 0; c < 3; ++c)
        Caption(Form, States[c], kMargin + kCaptionWidth + c * kColumnWidth, kMargin);

    struct TPlaced {
        TControl* Control;
        const TGalleryRow* Row;
    };
    std::vector<TPlaced> Focused;
    int32_t Y = kMargin + 24;
    for (const TGalleryRow& Row : Gallery) {
        Caption(Form, Row.Caption, kMargin, Y + 4);
        for (int32_t c = 0; c < 3; ++c) {
            // Makers may set a size but leave the position to this loop, which overwrites Left and
            // Top.
            TControl* C = Row.Make(&Form);
            C->SetLeft(kMargin + kCaptionWidth + c * kColumnWidth);
            C->SetTop(Y);
            C->SetParent(&Form);
            if (c == 1)
                Focused.push_back({C, &Row});
            if (c == 2)
                C->SetEnabled(false);
        }
        // Y starts at 36. Eleven usual rows bring it to 388 for the list box, then 64 and 70 give
        // 452 and 522, and two more usual rows end at 586.
        Y += Row.Height > 0 ? Row.Height : kRowHeight;
    }
    // The form can be sized only now that Y is final: 624 wide and, with the 15 rows above, 598
    // high.
    Form.SetBounds(0, 0, kMargin * 2 + kCaptionWidth + 3 * kColumnWidth, Y + kMargin);
    Form.Show();
    Application->ProcessMessages();
    // The platform's focus goes to the first focused-column control that can
    // take it (not to whatever comes first on the form); the others are
    // told of the focus as the platform would tell them.
    TWinControl* Real = nullptr;
    // Rows with their own Focus step are passed over, since that step alone defines their look.
    // The cast gives null for controls that are not windows and so cannot hold the focus.
    for (const TPlaced& P : Focused)
        if (auto* W = dynamic_cast<TWinControl*>(P.Control); W != nullptr && !P.Row->Focus && W->TabStop()) {
            Real = W;
            break;
        }
    if (Real != nullptr) {
        Real->SetFocus();
        Application->ProcessMessages();
    }
    for (const TPlaced& P : Focused) {
        // This one already received the real focus and must not be told twice.
        if (P.Control == Real)
            continue;
        if (P.Row->Focus)
            P.Row->Focus(P.Control);
        else
            SimulateFocusIn(*P.Control);
    }
    // Lets the repaints caused by the focus steps happen before the grab.
    Application->ProcessMessages();
    if (!GrabControlToPng(Form, Output)) {
        std::fprintf(stderr, "control_gallery: cannot write %s\n", Output.c_str());
        return 1;
    }
    return 0;
}
