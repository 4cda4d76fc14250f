#pragma once

// Labels of the kit: the platform label with 3-D text styles (raised,
// recessed, shadowed), text turned by an angle or set along an arc, frames
// in the kit's frame styles, blinking, a fly-over colour and condensed
// captions; and the URL label, which opens its address with the desktop's
// default handler when clicked and shows whether it was visited.
//
// Setters store a changed value and repaint; an unchanged value does
// nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/common/RzCommon.h"
#include "controls/common/rz_published.h"
#include "controls/labels/rz_label_geometry.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/loop/messages.h"

class TTimer;

enum TRzCondenseCaption : uint8_t { ccNone, ccAtEnd, ccWithinPath };

// Component messages between the blinking list and the labels: the query
// is answered 1 by a blinking control; the state carries the phase in
// WParam (1: blink colour shown).
constexpr uint32_t CM_BLINKINGQUERY = 0xB3E8;
constexpr uint32_t CM_BLINKSTATE = 0xB3E9;

// The one timer that makes every blinking label blink in step. It exists
// while at least one label does.
class TRzBlinkingControlsList : public TObject {
public:
    TRzBlinkingControlsList();
    ~TRzBlinkingControlsList() override;

    // The process's list (nullptr while no label exists).
    static TRzBlinkingControlsList* Instance();
    static void Join(TControl* Control);
    static void Leave(TControl* Control);

    int32_t Phase() const { return FPhase; }
    uint16_t IntervalOn() const { return FIntervalOn; }
    void SetIntervalOn(uint16_t Value) { FIntervalOn = Value; }
    uint16_t IntervalOff() const { return FIntervalOff; }
    void SetIntervalOff(uint16_t Value) { FIntervalOff = Value; }

    // One timer tick: the phase flips, the timer takes the new phase's
    // interval, and every blinking control is told the phase.
    void Tick();

private:
    int32_t FPhase = 1;
    uint16_t FIntervalOn = 500;
    uint16_t FIntervalOff = 500;
    std::unique_ptr<TTimer> FTimer;
    std::vector<TControl*> FControls;
};

class TRzLabel : public TLabel, public TRzFrameControllerClient {
public:
    explicit TRzLabel(TComponent* AOwner);
    ~TRzLabel() override;

    int32_t Angle() const { return FAngle; }
    // Kept in 0..359; a non-zero angle turns a straight label flat.
    virtual void SetAngle(int32_t Value);
    TRotation Rotation() const { return FRotation; }
    // roNone and roFlat reset the angle (roFlat also the centre point).
    virtual void SetRotation(TRotation Value);
    TCenterPoint CenterPoint() const { return FCenterPoint; }
    virtual void SetCenterPoint(TCenterPoint Value);
    TTextStyle TextStyle() const { return FTextStyle; }
    virtual void SetTextStyle(TTextStyle Value);
    bool LightTextStyle() const { return FLightTextStyle; }
    virtual void SetLightTextStyle(bool Value);
    TColor HighlightColor() const { return FHighlightColor; }
    virtual void SetHighlightColor(TColor Value);
    TColor ShadowColor() const { return FShadowColor; }
    virtual void SetShadowColor(TColor Value);
    int32_t ShadowDepth() const { return FShadowDepth; }
    virtual void SetShadowDepth(int32_t Value);
    int32_t TextMargin() const { return FTextMargin; }
    virtual void SetTextMargin(int32_t Value);

    bool Blinking() const { return FBlinking; }
    // Turning blinking off shows the normal colour at once.
    virtual void SetBlinking(bool Value);
    TColor BlinkColor() const { return FBlinkColor; }
    virtual void SetBlinkColor(TColor Value);
    // Shared by every label: the last value written holds for all.
    virtual uint16_t GetBlinkIntervalOn() const;
    virtual void SetBlinkIntervalOn(uint16_t Value);
    virtual uint16_t GetBlinkIntervalOff() const;
    virtual void SetBlinkIntervalOff(uint16_t Value);

    bool FlyByEnabled() const { return FFlyByEnabled; }
    // Turning it off restores the colour the fly-over replaced.
    virtual void SetFlyByEnabled(bool Value);
    TColor FlyByColor() const { return FFlyByColor; }
    virtual void SetFlyByColor(TColor Value);
    TRzCondenseCaption CondenseCaption() const { return FCondenseCaption; }
    // Condensing turns AutoSize off.
    virtual void SetCondenseCaption(TRzCondenseCaption Value);

    TFrameStyleEx BorderOuter() const { return FBorderOuter; }
    virtual void SetBorderOuter(TFrameStyleEx Value);
    TFrameStyleEx BorderInner() const { return FBorderInner; }
    virtual void SetBorderInner(TFrameStyleEx Value);
    TSides BorderSides() const { return FBorderSides; }
    virtual void SetBorderSides(TSides Value);
    int32_t BorderWidth() const { return FBorderWidth; }
    virtual void SetBorderWidth(int32_t Value);
    TColor BorderColor() const { return FBorderColor; }
    virtual void SetBorderColor(TColor Value);
    TColor BorderHighlight() const { return FBorderHighlight; }
    virtual void SetBorderHighlight(TColor Value);
    TColor BorderShadow() const { return FBorderShadow; }
    virtual void SetBorderShadow(TColor Value);
    int32_t BevelWidth() const { return FBevelWidth; }
    virtual void SetBevelWidth(int32_t Value);
    TColor FlatColor() const { return FFlatColor; }
    virtual void SetFlatColor(TColor Value);
    int32_t FlatColorAdjustment() const { return FFlatColorAdjustment; }
    virtual void SetFlatColorAdjustment(int32_t Value);

    // The colour the text is drawn in now (the font colour, or the blink
    // colour during the blink phase).
    TColor CurrentTextColor() const { return FCurrentColor; }

    void FrameSettingsChanged() override;
    void Loaded() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // Published with no effect at run time.
    std::string About;

protected:
    void Paint() override;
    void WndProc(TMessage& Message) override;
    std::string GetLabelText() override;
    // Measures with the platform label; draws in the canvas's current font
    // and colour (the layers set them).
    void DoDrawText(TRect& Rect, uint32_t Flags) override;
    void AdjustBounds() override;
    void CMFontChanged() override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    void CMParentColorChanged() override;

    // Shows the blink colour (On) or the normal colour.
    virtual void ApplyBlinkState(bool On);
    // Adds what the frames, the shadow and the turn need around the text.
    virtual void GrowForBorders(TRect& Rect) const;
    // Takes off the frames (and the band of BorderWidth when asked).
    virtual void ShrinkToContent(TRect& Rect, bool ShrinkByBorderWidth) const;

private:
    bool Loading() const { return ComponentState().Contains(csLoading); }
    void ReplaceBitmapFontForTurning();
    uint32_t TextFlags() const;
    // The ellipsis flag of CondenseCaption (0 for ccNone).
    uint32_t EllipsisFlag() const;
    // The text rectangle: client area less frames and margin.
    TRect TextRect() const;
    // One layer of text in Color offset by (DX, DY).
    void DrawStraightLayer(TCanvas& C, int32_t DX, int32_t DY, TColor Color);
    void DrawStraightText(TCanvas& C);
    void DrawTurnedText(TCanvas& C);
    void DrawArcText(TCanvas& C);
    // Calls Layer(dx, dy, colour) for each layer of the text style;
    // ShadowOffset/TextOffset place the shadow style's two copies.
    template <typename LayerFn>
    void ForEachLayer(int32_t ShadowOffset, int32_t TextOffset, LayerFn Layer);
    template <typename T>
    void Change(T& Field, const T& Value)
    {
        if (StoreChanged(Field, Value))
            Invalidate();
    }

    int32_t FAngle = 0;
    TRotation FRotation = roNone;
    TCenterPoint FCenterPoint = cpCenter;
    TTextStyle FTextStyle = tsNormal;
    bool FLightTextStyle = false;
    TColor FHighlightColor = clBtnHighlight;
    TColor FShadowColor = clBtnShadow;
    int32_t FShadowDepth = 2;
    int32_t FTextMargin = 0;
    bool FBlinking = false;
    TColor FBlinkColor = clHighlight;
    bool FFlyByEnabled = false;
    TColor FFlyByColor = clHighlight;
    TRzCondenseCaption FCondenseCaption = ccNone;
    TFrameStyleEx FBorderOuter = fsNone;
    TFrameStyleEx FBorderInner = fsNone;
    TSides FBorderSides = sdAllSides;
    int32_t FBorderWidth = 0;
    TColor FBorderColor = clBtnFace;
    TColor FBorderHighlight = clBtnHighlight;
    TColor FBorderShadow = clBtnShadow;
    int32_t FBevelWidth = 1;
    TColor FFlatColor = clBtnShadow;
    int32_t FFlatColorAdjustment = 30;

    TColor FNormalColor = clWindowText;
    TColor FCurrentColor = clWindowText;
    int32_t FBlinkPhase = 0;
    // The font colour a fly-over replaced, while it is replaced.
    bool FFlyByShowing = false;
    TColor FSavedFontColor = clWindowText;
};

// A label that opens URL (or, without one, its caption) with the desktop's
// default handler when clicked, and is then marked visited.
class TRzURLLabel : public TRzLabel {
public:
    // The screen cursor table's index of the hand cursor.
    static constexpr TCursor crRzHandCursor = 26000;

    explicit TRzURLLabel(TComponent* AOwner);

    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& Value) { FURL = Value; }
    bool Visited() const { return FVisited; }
    virtual void SetVisited(bool Value);
    TColor VisitedColor() const { return FVisitedColor; }
    virtual void SetVisitedColor(TColor Value);
    TColor UnvisitedColor() const { return FUnvisitedColor; }
    virtual void SetUnvisitedColor(TColor Value);

    // OnClick, then opens the target; success marks the label visited.
    void Click() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

protected:
    virtual void ApplyVisitedColor();

private:
    std::string FURL;
    bool FVisited = false;
    TColor FVisitedColor = clPurple;
    TColor FUnvisitedColor = clHighlight;
};
