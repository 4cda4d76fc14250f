// The frame controller: registration of the controls it serves, batches,
// and pushing its settings to them (see controls/rz_frame_controller.h for
// how a setting reaches a control).

#include <algorithm>

#include "controls/common/RzCommon.h"
#include "controls/common/rz_old_props.h"
#include "platform/windowing/controls/controls_base.h"

namespace {

// The order of a full push. "Color" is sent only while the controller does
// not take its parent's colour.
constexpr TRzFrameControllerProperty FullPushOrder[] = {
    fcpParentColor,  fcpColor,         fcpDisabledColor, fcpReadOnlyColor,  fcpReadOnlyColorOnFocus,
    fcpFocusColor,   fcpFlatButtonColor, fcpFlatButtons, fcpFrameColor,     fcpFrameHotColor,
    fcpFrameHotTrack, fcpFrameHotStyle, fcpFrameSides,   fcpFrameStyle,     fcpFrameVisible,
    fcpFramingPreference,
};

}  // namespace

// These spellings are the contract with the controls, which compare them with their own published
// names, as RzSetFramePublished does. A property without a case yields an empty name.
const char* FrameControllerPropertyName(TRzFrameControllerProperty Prop)
{
    switch (Prop) {
    case fcpColor: return "Color";
    case fcpFocusColor: return "FocusColor";
    case fcpDisabledColor: return "DisabledColor";
    case fcpReadOnlyColor: return "ReadOnlyColor";
    case fcpReadOnlyColorOnFocus: return "ReadOnlyColorOnFocus";
    case fcpParentColor: return "ParentColor";
    case fcpFlatButtonColor: return "FlatButtonColor";
    case fcpFlatButtons: return "FlatButtons";
    case fcpFrameColor: return "FrameColor";
    case fcpFrameHotColor: return "FrameHotColor";
    case fcpFrameHotTrack: return "FrameHotTrack";
    case fcpFrameHotStyle: return "FrameHotStyle";
    case fcpFrameSides: return "FrameSides";
    case fcpFrameStyle: return "FrameStyle";
    case fcpFrameVisible: return "FrameVisible";
    case fcpFramingPreference: return "FramingPreference";
    default: return "";
    }
}

// ---- TRzRegIniFile ----------------------------------------------------------

TRzRegIniFile::TRzRegIniFile(TComponent* AOwner) : TComponent(AOwner) {}

// Like the other setters of this class, it opens no storage: a real change only raises
// FRefreshStorage, and setting the same value again leaves the flag as it was.
void TRzRegIniFile::SetPath(const std::string& Value)
{
    if (Value != FPath) {
        FPath = Value;
        FRefreshStorage = true;
    }
}

void TRzRegIniFile::SetPathType(TRzPathType Value)
{
    if (Value != FPathType) {
        FPathType = Value;
        FRefreshStorage = true;
    }
}

void TRzRegIniFile::SetRegKey(TRzRegKey Value)
{
    if (Value != FRegKey) {
        FRegKey = Value;
        FRefreshStorage = true;
    }
}

void TRzRegIniFile::SetRegAccess(TRzRegAccess Value)
{
    if (!(Value == FRegAccess)) {
        FRegAccess = Value;
        FRefreshStorage = true;
    }
}

// ---- TRzFrameController -----------------------------------------------------

TRzFrameController::TRzFrameController(TComponent* AOwner) : TComponent(AOwner) {}

TRzFrameController::~TRzFrameController() = default;

// The fields are copied directly, not through the setters, so side effects such as SetColor
// clearing FParentColor cannot disturb the copy. The batch turns sixteen possible pushes into one
// full push at the end, or none yet if an outer batch is still open. The link to the registry
// component is not copied.
void TRzFrameController::Assign(const TRzFrameController& Source)
{
    BeginFrameBatch();
    FColor = Source.FColor;
    FDisabledColor = Source.FDisabledColor;
    FReadOnlyColor = Source.FReadOnlyColor;
    FReadOnlyColorOnFocus = Source.FReadOnlyColorOnFocus;
    FFlatButtonColor = Source.FFlatButtonColor;
    FFlatButtons = Source.FFlatButtons;
    FFocusColor = Source.FFocusColor;
    FFrameColor = Source.FFrameColor;
    FFrameHotColor = Source.FFrameHotColor;
    FFrameHotStyle = Source.FFrameHotStyle;
    FFrameHotTrack = Source.FFrameHotTrack;
    FFrameSides = Source.FFrameSides;
    FFrameStyle = Source.FFrameStyle;
    FFrameVisible = Source.FFrameVisible;
    FFramingPreference = Source.FFramingPreference;
    FParentColor = Source.FParentColor;
    EndFrameBatch();
}

// Controls that joined while the form was loading received whatever was set at that moment; this
// push gives them the finished set.
void TRzFrameController::Loaded()
{
    TComponent::Loaded();
    PushAllFrameSettings();
}

void TRzFrameController::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // SetRegIniFile asked for this notice; clearing the pointer keeps it from outliving the
    // component.
    if (Operation == opRemove && AComponent == FRegIniFile)
        FRegIniFile = nullptr;
}

void TRzFrameController::JoinFramedControl(TControl* Control)
{
    // Joining twice has no effect, so a control is listed once and served once per push.
    if (Control == nullptr || std::find(FFramedControls.begin(), FFramedControls.end(), Control) != FFramedControls.end())
        return;
    FFramedControls.push_back(Control);
    // Calls the single-control routine directly, so the newcomer gets its settings even inside a
    // batch and the other controls are not disturbed.
    PushFrameSetting(Control, fcpAll);
}

// Harmless for a control that is not listed. The control keeps the settings it was last given;
// nothing is restored.
void TRzFrameController::LeaveFramedControl(TControl* Control)
{
    FFramedControls.erase(std::remove(FFramedControls.begin(), FFramedControls.end(), Control),
                          FFramedControls.end());
}

// Batches nest, and each call needs its own EndFrameBatch: while the count is above zero, setters
// store their values but push nothing.
void TRzFrameController::BeginFrameBatch()
{
    ++FUpdateCount;
}

void TRzFrameController::EndFrameBatch()
{
    --FUpdateCount;
    // After two begins, the first end leaves 1 and stays silent; the second reaches 0 and pushes
    // everything, since no record is kept of which settings changed. A surplus end is reset to 0,
    // so it cannot unbalance the next batch, but it still pushes.
    if (FUpdateCount <= 0) {
        FUpdateCount = 0;
        PushFrameSettings(fcpAll);
    }
}

void TRzFrameController::PushAllFrameSettings()
{
    PushFrameSettings(fcpAll);
}

// Colours, switches and enumerations all travel as one integer type, so a single call can carry
// any setting to a control of unknown class.
int64_t TRzFrameController::SettingOrdinal(TRzFrameControllerProperty Prop) const
{
    switch (Prop) {
    case fcpColor: return FColor;
    case fcpFocusColor: return FFocusColor;
    case fcpDisabledColor: return FDisabledColor;
    case fcpReadOnlyColor: return FReadOnlyColor;
    case fcpReadOnlyColorOnFocus: return FReadOnlyColorOnFocus;
    case fcpParentColor: return FParentColor;
    case fcpFlatButtonColor: return FFlatButtonColor;
    case fcpFlatButtons: return FFlatButtons;
    case fcpFrameColor: return FFrameColor;
    case fcpFrameHotColor: return FFrameHotColor;
    case fcpFrameHotTrack: return FFrameHotTrack;
    case fcpFrameHotStyle: return FFrameHotStyle;
    // A set has no ordinal of its own, so its bit mask is sent; the receiving side turns it back
    // with SidesFromOrdinal.
    case fcpFrameSides: return static_cast<int64_t>(FFrameSides.Mask());
    case fcpFrameStyle: return FFrameStyle;
    case fcpFrameVisible: return FFrameVisible;
    case fcpFramingPreference: return FFramingPreference;
    default: return 0;
    }
}

void TRzFrameController::PushFrameSetting(TControl* Control, TRzFrameControllerProperty Prop)
{
    if (Control == nullptr)
        return;
    // Such a control is only told that something changed, whichever property it was, and reads the
    // settings itself. Its notification mask is therefore not consulted here; the control has to
    // apply it, as TakeBorderFrameSettings does.
    if (auto* Sink = dynamic_cast<IFrameSettingsSink*>(Control)) {
        Sink->FrameSettingsChanged();
        return;
    }
    int64_t MaskValue = 0;
    // A control that publishes no mask is treated as accepting everything. MaskValue is used only
    // when the query succeeds.
    const TRzFrameControllerNotifications Mask =
        Control->GetPublishedOrdinal("FrameControllerNotifications", MaskValue)
            ? TRzFrameControllerNotifications::FromMask(static_cast<uint64_t>(MaskValue))
            : fcpAllNotifications;

    // A control that does not publish a name refuses it; that is no error.
    auto Send = [&](TRzFrameControllerProperty P) {
        if (Mask.Contains(P))
            Control->SetPublishedOrdinal(FrameControllerPropertyName(P), SettingOrdinal(P));
    };
    if (Prop != fcpAll) {
        Send(Prop);
        return;
    }
    // ParentColor goes before Color, so when both are sent the explicit colour has the last word.
    for (TRzFrameControllerProperty P : FullPushOrder) {
        if (P == fcpColor && FParentColor)
            continue;
        Send(P);
    }
}

void TRzFrameController::PushFrameSettings(TRzFrameControllerProperty Prop)
{
    // Nothing is lost by returning during a batch: the fields already hold the new values and the
    // closing EndFrameBatch sends them all.
    if (FUpdateCount > 0 || FFramedControls.empty())
        return;
    // A control served may leave the list, or free another control that
    // is still to be served: go through a copy and skip those gone.
    const std::vector<TControl*> Controls = FFramedControls;
    for (TControl* Control : Controls)
        if (std::find(FFramedControls.begin(), FFramedControls.end(), Control) != FFramedControls.end())
            PushFrameSetting(Control, Prop);
}

void TRzFrameController::SetColor(TColor Value)
{
    // Setting the colour already held returns here, so it does not switch FParentColor off either.
    if (Value == FColor)
        return;
    // A focus colour that followed the colour keeps following it.
    if (FColor == FFocusColor)
        FFocusColor = Value;
    // Example: with colour and focus colour both white, setting yellow makes both yellow; with a
    // distinct focus colour only the colour changes.
    FColor = Value;
    FParentColor = false;
    PushFrameSettings(fcpColor);
}

void TRzFrameController::SetParentColor(bool Value)
{
    if (Value == FParentColor)
        return;
    FParentColor = Value;
    PushFrameSettings(fcpParentColor);
    // Full pushes leave Color out while the parent's colour is in use, so the controls may hold an
    // older one; it has to be sent again once the switch goes off.
    if (!FParentColor)
        PushFrameSettings(fcpColor);
}

void TRzFrameController::SetFlatButtonColor(TColor Value)
{
    if (Value != FFlatButtonColor) {
        FFlatButtonColor = Value;
        PushFrameSettings(fcpFlatButtonColor);
    }
}

void TRzFrameController::SetFlatButtons(bool Value)
{
    if (Value != FFlatButtons) {
        FFlatButtons = Value;
        PushFrameSettings(fcpFlatButtons);
    }
}

void TRzFrameController::SetDisabledColor(TColor Value)
{
    if (Value != FDisabledColor) {
        FDisabledColor = Value;
        PushFrameSettings(fcpDisabledColor);
    }
}

void TRzFrameController::SetReadOnlyColor(TColor Value)
{
    if (Value != FReadOnlyColor) {
        FReadOnlyColor = Value;
        PushFrameSettings(fcpReadOnlyColor);
    }
}

void TRzFrameController::SetReadOnlyColorOnFocus(bool Value)
{
    if (Value != FReadOnlyColorOnFocus) {
        FReadOnlyColorOnFocus = Value;
        PushFrameSettings(fcpReadOnlyColorOnFocus);
    }
}

void TRzFrameController::SetFocusColor(TColor Value)
{
    if (Value != FFocusColor) {
        FFocusColor = Value;
        PushFrameSettings(fcpFocusColor);
    }
}

void TRzFrameController::SetFrameColor(TColor Value)
{
    if (Value != FFrameColor) {
        FFrameColor = Value;
        PushFrameSettings(fcpFrameColor);
    }
}

void TRzFrameController::SetFrameHotColor(TColor Value)
{
    if (Value != FFrameHotColor) {
        FFrameHotColor = Value;
        PushFrameSettings(fcpFrameHotColor);
    }
}

void TRzFrameController::SetFrameHotTrack(bool Value)
{
    if (Value == FFrameHotTrack)
        return;
    // Stored before SetFrameVisible, which may push at once, so a control reading the settings
    // then already sees hot tracking on. Switching it off later leaves visibility and sides as
    // they are.
    FFrameHotTrack = Value;
    if (FFrameHotTrack) {
        // Hot tracking shows the frame; all four sides unless a form being
        // built chose its own.
        SetFrameVisible(true);
        if (!ComponentState().Contains(csLoading))
            FFrameSides = sdAllSides;
    }
    // Controls built on RzStoreFrameHotTrack show their frame and widen their own sides on
    // receiving a changed flag that is true.
    PushFrameSettings(fcpFrameHotTrack);
}

void TRzFrameController::SetFrameHotStyle(TFrameStyle Value)
{
    // Values that are no frame style are dropped silently, and the old style stays; SetFrameStyle
    // keeps the same rule.
    if (Value != FFrameHotStyle && IsFrameStyle(Value)) {
        FFrameHotStyle = Value;
        PushFrameSettings(fcpFrameHotStyle);
    }
}

void TRzFrameController::SetFrameSides(TSides Value)
{
    if (!(Value == FFrameSides)) {
        FFrameSides = Value;
        PushFrameSettings(fcpFrameSides);
    }
}

void TRzFrameController::SetFrameStyle(TFrameStyle Value)
{
    if (Value != FFrameStyle && IsFrameStyle(Value)) {
        FFrameStyle = Value;
        PushFrameSettings(fcpFrameStyle);
    }
}

void TRzFrameController::SetFrameVisible(bool Value)
{
    if (Value != FFrameVisible) {
        FFrameVisible = Value;
        PushFrameSettings(fcpFrameVisible);
    }
}

void TRzFrameController::SetFramingPreference(TFramingPreference Value)
{
    if (Value != FFramingPreference) {
        FFramingPreference = Value;
        PushFrameSettings(fcpFramingPreference);
    }
}

void TRzFrameController::SetRegIniFile(TRzRegIniFile* Value)
{
    if (Value == FRegIniFile)
        return;
    FRegIniFile = Value;
    // A replaced component may still send its notice later; Notification compares it with the
    // current pointer and ignores it.
    if (Value != nullptr)
        Value->FreeNotification(this);
}

// ---- TRzFrameControllerLink -------------------------------------------------

TRzFrameControllerLink::~TRzFrameControllerLink()
{
    // Both ties are cut: the controller must not push settings to a control that is going away,
    // nor notify a link that no longer exists.
    if (FController != nullptr) {
        FController->LeaveFramedControl(FControl);
        FController->RemoveFreeNotification(this);
    }
}

// Detaches from the old controller before attaching to the new one. Null only detaches. Setting
// the same controller again leaves and rejoins, which gives the control a fresh full push.
void TRzFrameControllerLink::Set(TRzFrameController* Value)
{
    if (FController != nullptr) {
        FController->LeaveFramedControl(FControl);
        FController->RemoveFreeNotification(this);
    }
    // Stored before joining, because JoinFramedControl pushes immediately and the control may look
    // up its controller through this link.
    FController = Value;
    if (Value != nullptr) {
        Value->FreeNotification(this);
        Value->JoinFramedControl(FControl);
    }
}

void TRzFrameControllerLink::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The controller is going away with its list, so there is no need to leave it; clearing the
    // pointer keeps the destructor and Set from using it. The null test stops an empty link from
    // matching a null component.
    if (Operation == opRemove && AComponent != nullptr && AComponent == FController)
        FController = nullptr;
}

bool TRzFrameController::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    // The helper's return value tells whether it handled the name, and only then is Result read;
    // other names go on to the base class.
    if (bool Result; RzReadOldFrameProperty(this, Name, Value, Result))
        return Result;
    return TComponent::SetPublishedOrdinal(Name, Value);
}
