// The list box's behaviour: state colours, the custom frame's settings,
// groups, the incremental search, the horizontal extent.

#include <algorithm>

#include "controls/common/rz_custom_frame.h"
#include "controls/common/rz_old_props.h"
#include "controls/common/rz_state_colors.h"
#include "controls/common/rz_utf8.h"
#include "controls/lists/RzLstBox.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/themes.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/message_beep.h"
#include "platform/windowing/loop/queued_calls.h"

// Runs a list box whose colour follows its state, whose frame can react to the pointer, and whose
// items can be grouped, searched by typing and measured for horizontal scrolling. Window events
// set small flags such as FInFocus, FOverControl and FItemsUpdating, and the update methods then
// derive colour, frame and extent from them, so a flag must be set before its update method is
// called. Typed characters reach WMChar, which builds a candidate string and gives it to SearchFor
// to select an item. Item edits arrive as list messages in WndProc, which calls ItemsChanged once
// per edit or once per batch. Work that depends on loaded properties waits for Loaded.
TRzCustomListBox::TRzCustomListBox(TComponent* AOwner) : TCustomListBox(AOwner), FFrameController(this)
{
    FGroupFont.Assign(*Font());
    FGroupFont.SetStyle(FGroupFont.Style() + TFontStyles{fsBold});
    FGroupFont.SetColor(clHighlight);
    // The handler is attached after the font has been set up, so the three changes above do not
    // trigger repaints during construction.
    FGroupFont.OnChange = [this](TObject*) {
        Invalidate();
        GroupFontChanged();
    };
    // Remembers the colour the inherited constructor left, so that UpdateColors has a normal
    // colour to return to after a focused or disabled state.
    FNormalColor = Color();
    FSearchTimeout.OnExpired = [this](TObject*) { ClearSearch(); };
}

TRzCustomListBox::~TRzCustomListBox()
{
    // The handler captures this and calls a virtual method, so it is detached before the members
    // and the base class are torn down.
    FGroupFont.OnChange = nullptr;
}

bool TRzCustomListBox::UseThemes() const
{
    return FFramingPreference == fpXPThemes && ThemeServicesEnabled();
}

void TRzCustomListBox::Loaded()
{
    TCustomListBox::Loaded();
    // UpdateColors and ItemsChanged hold back while csLoading is set, so the colours and the
    // extent are brought up to date here, after the inherited call.
    UpdateColors();
    if (FHorzScrollBar)
        UpdateExtent();
}

// ---- State colours ------------------------------------------------------

void TRzCustomListBox::UpdateColors()
{
    if (ComponentState().Contains(csLoading))
        return;
    // SetColor can come back through CMColorChanged. Without the flag a state colour would be
    // adopted as the user's own: a list disabled once would take the disabled colour as its normal
    // one and keep it when enabled again.
    FUpdatingColor = true;
    // A list box has no read-only state.
    SetColor(RzStateColor({FNormalColor, FDisabledColor, FFocusColor, FNormalColor, false}, Enabled(), FInFocus, false));
    FUpdatingColor = false;
}

void TRzCustomListBox::CMColorChanged()
{
    TCustomListBox::CMColorChanged();
    if (FUpdatingColor)
        return;
    // Reached only when the colour was changed from outside UpdateColors, so it counts as the
    // user's choice and may update the stored normal and focus colours.
    RzAdoptUserColor(Color(), FNormalColor, FFocusColor);
    if (CustomFrameInUse())
        InvalidateFrame();
}

void TRzCustomListBox::CMParentColorChanged()
{
    TCustomListBox::CMParentColorChanged();
}

void TRzCustomListBox::CMEnabledChanged()
{
    TCustomListBox::CMEnabledChanged();
    UpdateColors();
}

void TRzCustomListBox::WMSetFocus()
{
    // UpdateColors reads this flag, so it has to change first.
    FInFocus = true;
    UpdateColors();
    UpdateFrame(false, true);
    TCustomListBox::WMSetFocus();
}

void TRzCustomListBox::WMKillFocus()
{
    FInFocus = false;
    TCustomListBox::WMKillFocus();
    UpdateColors();
    UpdateFrame(false, false);
    // A prefix typed before the focus left must not be continued when it returns.
    ClearSearch();
}

void TRzCustomListBox::SetDisabledColor(TColor Value)
{
    if (!StoreChanged(FDisabledColor, Value))
        return;
    // The colour shows only while the list is disabled. Otherwise storing it is enough, since
    // CMEnabledChanged applies it later.
    if (!Enabled())
        UpdateColors();
}

void TRzCustomListBox::SetFocusColor(TColor Value)
{
    if (!StoreChanged(FFocusColor, Value))
        return;
    if (FInFocus)
        UpdateColors();
}

// ---- Frame --------------------------------------------------------------

void TRzCustomListBox::InvalidateFrame()
{
    InvalidateNonClientFrame(this, Rect(0, 0, Width(), Height()));
}

void TRzCustomListBox::UpdateFrame(bool ViaMouse, bool InFocus)
{
    // InFocus has two meanings: for mouse calls it says whether the pointer is over the list, for
    // focus calls whether the list has the focus. Only mouse calls may touch FOverControl, or
    // losing the focus would end the hot state under a resting pointer.
    if (ViaMouse)
        FOverControl = InFocus;
    if (FFrameHotTrack)
        InvalidateFrame();
    UpdateColors();
}

void TRzCustomListBox::SetFrameColor(TColor Value)
{
    if (StoreChanged(FFrameColor, Value))
        InvalidateFrame();
}

void TRzCustomListBox::SetFrameHotColor(TColor Value)
{
    if (StoreChanged(FFrameHotColor, Value))
        InvalidateFrame();
}

void TRzCustomListBox::SetFrameHotStyle(TFrameStyle Value)
{
    if (StoreChanged(FFrameHotStyle, Value))
        InvalidateFrame();
}

void TRzCustomListBox::SetFrameHotTrack(bool Value)
{
    if (RzStoreFrameHotTrack(this, FFrameHotTrack, Value))
        InvalidateFrame();
}

void TRzCustomListBox::SetFrameSides(TSides Value)
{
    if (StoreChanged(FFrameSides, Value))
        InvalidateFrame();
}

void TRzCustomListBox::SetFrameStyle(TFrameStyle Value)
{
    if (StoreChanged(FFrameStyle, Value))
        InvalidateFrame();
}

void TRzCustomListBox::SetFrameVisible(bool Value)
{
    if (!StoreChanged(FFrameVisible, Value))
        return;
    // Only showing the frame touches Ctl3D; hiding it leaves that setting as it is.
    if (Value)
        SetCtl3D(true);
    // The window is made again with the new frame.
    Invalidate();
}

void TRzCustomListBox::SetFramingPreference(TFramingPreference Value)
{
    if (StoreChanged(FFramingPreference, Value) && Value == fpCustomFraming)
        InvalidateFrame();
}

void TRzCustomListBox::WMSize()
{
    TCustomListBox::WMSize();
    if (CustomFrameInUse())
        InvalidateFrame();
    if (FUseGradients)
        Invalidate();
}

// ---- Pointer ------------------------------------------------------------

void TRzCustomListBox::CMMouseEnter()
{
    if (ComponentState().Contains(csDesigning))
        return;
    TCustomListBox::CMMouseEnter();
    UpdateFrame(true, true);
    if (FShowItemHints) {
        TPoint P{};
        // The hint is checked on entry as well as on movement, so an item under a pointer that
        // stops at once is covered. The cursor position is in screen coordinates and
        // UpdateItemHint expects client ones.
        if (GetCursorPos(P)) {
            P = ScreenToClient(P);
            UpdateItemHint(P.X, P.Y);
        }
    }
}

void TRzCustomListBox::CMMouseLeave()
{
    TCustomListBox::CMMouseLeave();
    UpdateFrame(true, false);
    HideItemHint();
}

void TRzCustomListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomListBox::MouseMove(Shift, X, Y);
    if (FShowItemHints)
        UpdateItemHint(X, Y);
}

void TRzCustomListBox::SetShowItemHints(bool Value)
{
    FShowItemHints = Value;
    if (!Value)
        HideItemHint();
}

// ---- Groups -------------------------------------------------------------

bool TRzCustomListBox::ItemIsHeader(int32_t Index)
{
    // Makes any index acceptable, including the -1 of an empty selection.
    if (Index < 0 || Index >= Items()->Count())
        return false;
    // Only the start of the item is compared. With the prefix "//", "//Fruit" is a header, while
    // "/" is too short to match and is not. An empty prefix would make every item a header.
    // ShowGroups plays no part in the answer.
    return Items()->Strings(Index).compare(0, FGroupPrefix.size(), FGroupPrefix) == 0;
}

int32_t TRzCustomListBox::FindGroupHeader(int32_t Index)
{
    // An index past the end starts from the last item, and a negative one skips the loop and gives
    // -1. A header is its own group header, because the search includes Index.
    for (int32_t i = std::min(Index, Items()->Count() - 1); i >= 0; --i)
        if (ItemIsHeader(i))
            return i;
    return -1;
}

int32_t TRzCustomListBox::GroupNumber(int32_t Index)
{
    if (!ItemIsHeader(Index))
        return -1;
    int32_t Number = 0;
    // Counts only the headers above, so the first has number 0. For "//A", "x", "//B", index 2
    // gives 1 and index 1 gives -1. Each call scans from the top, so calling it for every item
    // takes quadratic time.
    for (int32_t i = 0; i < Index; ++i)
        if (ItemIsHeader(i))
            ++Number;
    return Number;
}

void TRzCustomListBox::SetItemHeightForHeaders()
{
    SetItemHeight(FontLineHeight(*Font()));
}

void TRzCustomListBox::SetShowGroups(bool Value)
{
    if (!StoreChanged(FShowGroups, Value))
        return;
    if (Value) {
        // Headers are drawn by the list itself, which needs an owner-drawn style. The fixed
        // variant has one height for all rows, taken from the list's font.
        SetStyle(lbOwnerDrawFixed);
        SetItemHeightForHeaders();
    }
    Invalidate();
}

void TRzCustomListBox::CMFontChanged()
{
    TCustomListBox::CMFontChanged();
    if (FShowGroups)
        SetItemHeightForHeaders();
    if (FHorzScrollBar && !ComponentState().Contains(csLoading))
        UpdateExtent();
}

void TRzCustomListBox::SetGroupPrefix(const std::string& Value) { StoreAndInvalidate(FGroupPrefix, Value); }
void TRzCustomListBox::SetGroupColor(TColor Value) { StoreAndInvalidate(FGroupColor, Value); }
void TRzCustomListBox::SetUseGradients(bool Value) { StoreAndInvalidate(FUseGradients, Value); }
void TRzCustomListBox::SetOwnerDrawIndent(int32_t Value) { StoreAndInvalidate(FOwnerDrawIndent, Value); }

// ---- Horizontal extent --------------------------------------------------

void TRzCustomListBox::SetHorzExtent(int32_t Value)
{
    // Clamping comes before the cast because the cast alone would wrap: 70000 would become 4464
    // and -1 would become 65535.
    FHorzExtent = static_cast<uint16_t>(std::clamp(Value, 0, 65535));
    SetHorizontalExtent(FHorzExtent);
}

void TRzCustomListBox::SetHorzScrollBar(bool Value)
{
    if (!StoreChanged(FHorzScrollBar, Value))
        return;
    SetHasHorzScrollBar(Value);
    // The stored extent is sent first; switching on then replaces it with a fresh measurement.
    // UpdateExtent tests FHorzScrollBar, so the field must already be stored.
    SetHorizontalExtent(FHorzExtent);
    if (Value)
        UpdateExtent();
}

int32_t TRzCustomListBox::ComputeExtent()
{
    // Measures on a canvas of its own, carrying the list's font. The added "x" leaves a little
    // room after the text and gives even an empty item some width. A list without items yields 0.
    TCanvas Measure;
    Measure.Font()->Assign(*Font());
    int32_t Widest = 0;
    for (int32_t i = 0; i < Items()->Count(); ++i)
        Widest = std::max(Widest, Measure.TextWidth(Items()->Strings(i) + "x"));
    return Widest;
}

void TRzCustomListBox::UpdateExtent()
{
    // Inside a batch the measuring is put off, and ItemsChanged catches up when the batch ends.
    if (!FHorzScrollBar || FItemsUpdating)
        return;
    SetHorzExtent(ComputeExtent());
}

void TRzCustomListBox::ItemsChanged()
{
    if (FHorzScrollBar && !ComponentState().Contains(csLoading))
        UpdateExtent();
}

void TRzCustomListBox::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
        // The list handles the message first, so OnDeleteItems and ItemsChanged see the items as
        // they are after the edit. OnDeleteItems also fires inside a batch, while ItemsChanged
        // waits for its end.
        TCustomListBox::WndProc(Message);
        if (Message.Msg == LB_DELETESTRING || Message.Msg == LB_RESETCONTENT)
            CallEvent(OnDeleteItems, this);
        if (!FItemsUpdating && !ComponentState().Contains(csDestroying))
            ItemsChanged();
        return;
    case WM_SETREDRAW:
        // A zero WParam stops redrawing and marks the start of a batch; any other value ends it.
        // Adding 500 items in between thus measures the whole list once instead of 500 times.
        FItemsUpdating = Message.WParam == 0;
        TCustomListBox::WndProc(Message);
        if (!FItemsUpdating && !ComponentState().Contains(csDestroying))
            ItemsChanged();
        return;
    default:
        TCustomListBox::WndProc(Message);
    }
}

void TRzCustomListBox::SelectAll()
{
    if (MultiSelect())
        TCustomListBox::SelectAll();
}

// ---- Incremental search -------------------------------------------------

void TRzCustomListBox::KeyDown(uint16_t& Key, TShiftState Shift)
{
    switch (Key) {
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // These keys move or leave the current item, so the typed prefix no longer describes it.
        // The key itself still goes on to the inherited handler.
        ClearSearch();
        break;
    default:
        break;
    }
    TCustomListBox::KeyDown(Key, Shift);
}

void TRzCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft)
        ClearSearch();
    TCustomListBox::MouseDown(Button, Shift, X, Y);
}

namespace {
// Encodes one code point as one to four UTF-8 bytes, because the search string and the items are
// byte strings. For example U+20AC takes the three-byte branch and gives E2 82 AC.
std::string Utf8Of(char32_t C)
{
    std::string S;
    if (C < 0x80) {
        S += static_cast<char>(C);
    } else if (C < 0x800) {
        S += static_cast<char>(0xC0 | (C >> 6));
        S += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        S += static_cast<char>(0xE0 | (C >> 12));
        S += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        S += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        S += static_cast<char>(0xF0 | (C >> 18));
        S += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        S += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        S += static_cast<char>(0x80 | (C & 0x3F));
    }
    return S;
}
}  // namespace

void TRzCustomListBox::SearchFor(const std::string& S)
{
    const int32_t Found = FindClosest(S);
    // On a miss the selection and FSearchString stay as they were, so a wrong key is dropped:
    // after "ap", a "z" that matches nothing leaves "ap" ready for the next key.
    if (Found < 0) {
        if (FBeepOnInvalidKey)
            MessageBeep();
        return;
    }
    if (MultiSelect()) {
        // Setting the current item does not move the selection in a multi-select list, so the old
        // item is deselected and the new one selected by hand. Other selected items are left
        // alone.
        const int32_t Previous = ItemIndex();
        if (Previous >= 0 && Previous < Count())
            SetSelected(Previous, false);
        SetSelected(Found, true);
        SetItemIndex(Found);
    } else {
        SetItemIndex(Found);
    }
    // Stored only after a match, and before the handlers run, so OnMatch can read the matched text
    // from SearchString. S may be FSearchString itself when a character was erased; assigning it
    // to itself is harmless.
    FSearchString = S;
    // The key press is reported with a zero key instead of the typed character, in a local
    // variable, so a handler's change to it goes nowhere.
    char32_t Dummy = 0;
    DoKeyPress(Dummy);
    CallEvent(OnMatch, this);
}

void TRzCustomListBox::WMChar(char32_t& Key)
{
    if (!FIncrementalSearch) {
        TCustomListBox::WMChar(Key);
        return;
    }
    // Must come before the string is used: if the pause was too long, the old prefix is dropped
    // and this key starts a new search.
    FSearchTimeout.Poll();
    if (Key == VK_BACK) {
        if (FSearchString.empty()) {
            if (FBeepOnInvalidKey)
                MessageBeep();
            SearchFor("");
            return;
        }
        // A whole character goes, never part of one.
        FSearchString.erase(LastCharStart(FSearchString));
        // Erasing the last character goes back to the first item, or to none in an empty list.
        // With text left, as when "ap" becomes "a", the shorter prefix is searched again.
        if (FSearchString.empty()) {
            SetItemIndex(Count() > 0 ? 0 : -1);
            Click();
            ClearSearch();
            DoKeyPress(Key);
        } else {
            SearchFor(FSearchString);
        }
        FSearchTimeout.Restart();
        return;
    }
    // Enter never joins the search text. It either posts a Tab key or is reported as an ordinary
    // key press.
    if (Key == VK_RETURN) {
        if (FTabOnEnter)
            PostKeyDown(this, VK_TAB);
        else
            DoKeyPress(Key);
        return;
    }
    if (Key == VK_ESCAPE) {
        SetItemIndex(-1);
        return;
    }
    // Drops the remaining control characters, such as Tab (9). Backspace (8), Enter (13) and
    // Escape (27) are also below 32, so their branches have to come earlier.
    if (Key < 32)
        return;
    if (Key == ' ' && MultiSelect() && !ExtendedSelect())
        return;  // Space toggles the selection there
    // The longer string is only a candidate until SearchFor finds a match. The timeout restarts
    // either way, so a rejected key also prolongs the current search.
    SearchFor(FSearchString + Utf8Of(Key));
    FSearchTimeout.Restart();
}

// ---- Published properties -----------------------------------------------

bool TRzCustomListBox::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using L = TRzCustomListBox;
    // Narrowing through 32 bits makes the signed and unsigned spellings of a colour equal:
    // 4278190085 and -16777211 both give 0xFF000005.
    const auto C = static_cast<TColor>(static_cast<int32_t>(Value));
    if (SamePropertyName(Name, "DisabledColor")) return SetDisabledColor(C), true;
    if (SamePropertyName(Name, "FocusColor")) return SetFocusColor(C), true;
    // The helper's return value says whether it knew the name, and Result whether the property was
    // set. Result has no initial value, so it may be read only after a true return. Current frame
    // names are tried before the old ones.
    if (bool Result; RzSetFramePublished(this, Name, Value, Result)) return Result;
    if (bool Result; RzReadOldFrameProperty(this, Name, Value, Result)) return Result;
    if (SamePropertyName(Name, "GroupColor")) return SetGroupColor(C), true;
    if (SamePropertyName(Name, "HorzExtent")) return PutPublished(this, &L::SetHorzExtent, Value);
    if (SamePropertyName(Name, "HorzScrollBar")) return PutPublished(this, &L::SetHorzScrollBar, Value);
    if (SamePropertyName(Name, "OwnerDrawIndent")) return PutPublished(this, &L::SetOwnerDrawIndent, Value);
    if (SamePropertyName(Name, "ShowGroups")) return PutPublished(this, &L::SetShowGroups, Value);
    if (SamePropertyName(Name, "UseGradients")) return PutPublished(this, &L::SetUseGradients, Value);
    return TCustomListBox::SetPublishedOrdinal(Name, Value);
}

bool TRzCustomListBox::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // Set properties are stored as bit masks, since the table holds only integers.
    const TPublishedOrdinals Published = {
        {"BeepOnInvalidKey", FBeepOnInvalidKey},
        {"DisabledColor", FDisabledColor},
        {"FocusColor", FFocusColor},
        {"FrameColor", FFrameColor},
        {"FrameControllerNotifications", static_cast<int64_t>(FFrameControllerNotifications.Mask())},
        {"FrameHotColor", FFrameHotColor},
        {"FrameHotTrack", FFrameHotTrack},
        {"FrameHotStyle", FFrameHotStyle},
        {"FrameSides", static_cast<int64_t>(FFrameSides.Mask())},
        {"FrameStyle", FFrameStyle},
        {"FrameVisible", FFrameVisible},
        {"FramingPreference", FFramingPreference},
        {"GroupColor", FGroupColor},
        {"HorzExtent", FHorzExtent},
        {"HorzScrollBar", FHorzScrollBar},
        {"IncrementalSearch", FIncrementalSearch},
        {"OwnerDrawIndent", FOwnerDrawIndent},
        {"ShowGroups", FShowGroups},
        {"ShowItemHints", FShowItemHints},
        {"TabOnEnter", FTabOnEnter},
        {"UseGradients", FUseGradients},
    };
    return FindPublished(Name, Published, Value) || TCustomListBox::GetPublishedOrdinal(Name, Value);
}
