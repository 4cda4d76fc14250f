#pragma once

// The frame controller: one component holding frame and colour settings that
// it pushes to every control registered with it, so that a form restyles all
// of its edits, labels, panels and bars in one place. Included through
// controls/RzCommon.h.
//
// How a setting reaches a control. The controller knows the controls it
// serves only as TControl. For each one:
//  1. a control implementing IFrameSettingsSink reads the controller's
//     properties itself in FrameSettingsChanged (labels, panels, progress
//     bars do) and receives nothing else;
//  2. any other control receives each setting by the name of the property it
//     publishes ("Color", "FrameStyle", "FrameSides", ...) through the
//     platform's TPersistent::SetPublishedOrdinal: colours as their TColor
//     value, switches as 0/1, styles and the framing preference as their
//     ordinals, FrameSides as its set mask. Only the settings whose bit is in
//     the control's published "FrameControllerNotifications" mask (read with
//     GetPublishedOrdinal; all sixteen when it publishes none) are sent, and
//     a name the control does not publish is refused and skipped silently.
// So a framed control that takes settings by name answers, in its
// SetPublishedOrdinal/GetPublishedOrdinal overrides, for the names it
// publishes and hands the rest to its base class.
//
// Forms here are built in code; a form read by name from an older stored
// form hands its obsolete frame properties to SetPublishedOrdinal, which maps
// or drops them (rz_old_props.h).

#include <string>
#include <vector>

#include "controls/common/rz_types.h"
#include "platform/graphics/colors.h"
#include "platform/windowing/controls/components.h"

class TControl;

// Implemented by controls that read the controller's settings themselves.
class IFrameSettingsSink {
public:
    virtual void FrameSettingsChanged() = 0;

protected:
    ~IFrameSettingsSink() = default;
};

class TRzRegIniFile : public TComponent {
public:
    explicit TRzRegIniFile(TComponent* AOwner);

    const std::string& Path() const { return FPath; }
    void SetPath(const std::string& Value);
    TRzPathType PathType() const { return FPathType; }
    void SetPathType(TRzPathType Value);
    TRzRegKey RegKey() const { return FRegKey; }
    void SetRegKey(TRzRegKey Value);
    TRzRegAccess RegAccess() const { return FRegAccess; }
    void SetRegAccess(TRzRegAccess Value);

    // Set by every change of the settings: the storage has to be reopened.
    bool RefreshStorage() const { return FRefreshStorage; }

private:
    std::string FPath;
    TRzPathType FPathType = ptIniFile;
    TRzRegKey FRegKey = hkeyCurrentUser;
    TRzRegAccess FRegAccess{keyAllAccess};
    bool FRefreshStorage = true;
};

class TRzFrameController : public TComponent {
public:
    explicit TRzFrameController(TComponent* AOwner);
    ~TRzFrameController() override;

    // Copies every setting of Source in one batch (one full push at the end).
    void Assign(const TRzFrameController& Source);
    // End of building: pushes every setting to every registered control.
    void Loaded() override;

    // Registration. A control calls Join when its FrameController is set
    // (it then receives every setting at once) and Leave when the property
    // changes or the control is destroyed. Joining twice is ignored.
    void JoinFramedControl(TControl* Control);
    void LeaveFramedControl(TControl* Control);
    const std::vector<TControl*>& FramedControls() const { return FFramedControls; }

    // Batches: nested Begin/End pairs push one full update at the last End;
    // an extra End leaves the counter at 0.
    void BeginFrameBatch();
    void EndFrameBatch();
    int32_t UpdateCount() const { return FUpdateCount; }
    void PushAllFrameSettings();

    virtual void PushFrameSetting(TControl* Control, TRzFrameControllerProperty Prop);
    virtual void PushFrameSettings(TRzFrameControllerProperty Prop);

    TColor Color() const { return FColor; }
    virtual void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    virtual void SetParentColor(bool Value);
    TColor FlatButtonColor() const { return FFlatButtonColor; }
    virtual void SetFlatButtonColor(TColor Value);
    bool FlatButtons() const { return FFlatButtons; }
    virtual void SetFlatButtons(bool Value);
    TColor DisabledColor() const { return FDisabledColor; }
    virtual void SetDisabledColor(TColor Value);
    TColor ReadOnlyColor() const { return FReadOnlyColor; }
    virtual void SetReadOnlyColor(TColor Value);
    bool ReadOnlyColorOnFocus() const { return FReadOnlyColorOnFocus; }
    virtual void SetReadOnlyColorOnFocus(bool Value);
    TColor FocusColor() const { return FFocusColor; }
    virtual void SetFocusColor(TColor Value);
    TColor FrameColor() const { return FFrameColor; }
    virtual void SetFrameColor(TColor Value);
    TColor FrameHotColor() const { return FFrameHotColor; }
    virtual void SetFrameHotColor(TColor Value);
    bool FrameHotTrack() const { return FFrameHotTrack; }
    virtual void SetFrameHotTrack(bool Value);
    TFrameStyle FrameHotStyle() const { return FFrameHotStyle; }
    virtual void SetFrameHotStyle(TFrameStyle Value);
    TSides FrameSides() const { return FFrameSides; }
    virtual void SetFrameSides(TSides Value);
    TFrameStyle FrameStyle() const { return FFrameStyle; }
    virtual void SetFrameStyle(TFrameStyle Value);
    bool FrameVisible() const { return FFrameVisible; }
    virtual void SetFrameVisible(bool Value);
    TFramingPreference FramingPreference() const { return FFramingPreference; }
    virtual void SetFramingPreference(TFramingPreference Value);
    TRzRegIniFile* RegIniFile() const { return FRegIniFile; }
    virtual void SetRegIniFile(TRzRegIniFile* Value);

    // The published ReadOnlyColorOnFocus writes without notification; the
    // setter above stores and notifies.
    void WriteReadOnlyColorOnFocus(bool Value) { FReadOnlyColorOnFocus = Value; }

    // The ordinal a control receives for Prop (fcpColor..fcpFramingPreference).
    int64_t SettingOrdinal(TRzFrameControllerProperty Prop) const;

    // Reads the obsolete frame properties of older stored forms.
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TColor FColor = clWindow;
    TColor FFocusColor = clWindow;
    TColor FDisabledColor = clBtnFace;
    TColor FReadOnlyColor = clInfoBk;
    bool FReadOnlyColorOnFocus = false;
    bool FParentColor = false;
    TColor FFlatButtonColor = clBtnFace;
    bool FFlatButtons = true;
    TColor FFrameColor = clBtnShadow;
    TColor FFrameHotColor = clBtnShadow;
    bool FFrameHotTrack = false;
    TFrameStyle FFrameHotStyle = fsFlatBold;
    TSides FFrameSides = sdAllSides;
    TFrameStyle FFrameStyle = fsFlat;
    bool FFrameVisible = false;
    TFramingPreference FFramingPreference = fpXPThemes;
    TRzRegIniFile* FRegIniFile = nullptr;

    int32_t FUpdateCount = 0;
    std::vector<TControl*> FFramedControls;
};

// The published property name of a controller property ("Color", ...).
const char* FrameControllerPropertyName(TRzFrameControllerProperty Prop);

// The FrameController property of a framed control: leaving the old
// controller and joining the new one. The control calls Set from its setter
// (no equality test: setting the same controller again re-registers). The
// link asks the controller for a free notification itself, so it forgets a
// controller that is destroyed first, and it leaves the controller when the
// control (which holds the link as a member) is destroyed.
class TRzFrameControllerLink : public TComponent {
public:
    explicit TRzFrameControllerLink(TControl* Control) : TComponent(nullptr), FControl(Control) {}
    ~TRzFrameControllerLink() override;

    TRzFrameController* Get() const { return FController; }
    void Set(TRzFrameController* Value);

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TControl* FControl;
    TRzFrameController* FController = nullptr;
};

// The frame-controller side of a control that reads the controller's
// settings itself (labels, panels, progress bars): its FrameController
// property and the mask of the settings that reach it. The control passes
// itself to the constructor and implements FrameSettingsChanged.
class TRzFrameControllerClient : public IFrameSettingsSink {
public:
    explicit TRzFrameControllerClient(TControl* Self) : FFrameController(Self) {}

    TRzFrameController* FrameController() const { return FFrameController.Get(); }
    // Leaves the old controller and joins the new one (also when it is the
    // same one again).
    virtual void SetFrameController(TRzFrameController* Value) { FFrameController.Set(Value); }
    TRzFrameControllerNotifications FrameControllerNotifications() const { return FFrameControllerNotifications; }
    void SetFrameControllerNotifications(TRzFrameControllerNotifications Value)
    {
        FFrameControllerNotifications = Value;
    }

protected:
    ~TRzFrameControllerClient() = default;

    // The controller while its frames are visible; nullptr otherwise (the
    // settings then do not apply).
    TRzFrameController* VisibleFrameController() const
    {
        TRzFrameController* FC = FrameController();
        return FC != nullptr && FC->FrameVisible() ? FC : nullptr;
    }

private:
    TRzFrameControllerLink FFrameController;
    TRzFrameControllerNotifications FFrameControllerNotifications = fcpAllNotifications;
};
