// The label's state: angle and rotation, blinking, fly-over colour, frame
// settings and auto size.

#include "controls/common/rz_border_frame_settings.h"
#include "controls/labels/RzLabel.h"
#include "platform/graphics/canvas.h"

TRzLabel::TRzLabel(TComponent* AOwner) : TLabel(AOwner), TRzFrameControllerClient(this)
{
    // The colour set here is the one CMParentColorChanged tests for, so a label that keeps it
    // while following its parent does not take over the parent's colour.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    SetColor(clBtnFace);
    SetParentColor(true);
    // FNormalColor is the colour a blink returns to and FCurrentColor the one the text layers are
    // drawn in; both start from the font.
    FNormalColor = Font()->Color();
    FCurrentColor = FNormalColor;
    // A label joins whether or not it blinks, so SetBlinking has nothing to register. Joining also
    // guarantees that Instance(), which the interval accessors dereference, is not null while this
    // label lives.
    TRzBlinkingControlsList::Join(this);
}

TRzLabel::~TRzLabel()
{
    TRzBlinkingControlsList::Leave(this);
}

// ---- Angle and rotation ---------------------------------------------------

void TRzLabel::ReplaceBitmapFontForTurning()
{
    // Only outline fonts can be turned.
    if (!FontIsTrueType(*Font()))
        Font()->SetName("Verdana");
}

void TRzLabel::SetAngle(int32_t Value)
{
    // The comparison uses the normalized value, so setting 450 on a label at 90 changes and
    // repaints nothing.
    const int32_t Normalized = NormalizeLabelAngle(Value);
    if (Normalized == FAngle)
        return;
    FAngle = Normalized;
    // While loading, the font may still be about to be read; Loaded makes the replacement then.
    if (!Loading() && FAngle != 0)
        ReplaceBitmapFontForTurning();
    // Straight painting ignores the angle, so roNone has to give way. roCurve is kept, because
    // there the angle tells where on the arc the text starts.
    if (FAngle != 0 && FRotation == roNone)
        FRotation = roFlat;
    AdjustBounds();
    Invalidate();
}

void TRzLabel::SetRotation(TRotation Value)
{
    if (!StoreChanged(FRotation, Value))
        return;
    if (!Loading() && FRotation != roNone)
        ReplaceBitmapFontForTurning();
    // Only roCurve keeps the angle. Going from roCurve at 45 to roFlat therefore ends at 0, and a
    // caller who wants a flat label at 45 must set the angle after the rotation.
    if (FRotation == roNone || FRotation == roFlat)
        FAngle = 0;
    if (FRotation == roFlat)
        FCenterPoint = cpCenter;
    Invalidate();
}

void TRzLabel::SetCenterPoint(TCenterPoint Value) { Change(FCenterPoint, Value); }
void TRzLabel::SetTextStyle(TTextStyle Value) { Change(FTextStyle, Value); }
void TRzLabel::SetLightTextStyle(bool Value) { Change(FLightTextStyle, Value); }
void TRzLabel::SetHighlightColor(TColor Value) { Change(FHighlightColor, Value); }
void TRzLabel::SetShadowColor(TColor Value) { Change(FShadowColor, Value); }
void TRzLabel::SetShadowDepth(int32_t Value) { Change(FShadowDepth, Value); }
void TRzLabel::SetTextMargin(int32_t Value) { Change(FTextMargin, Value); }

// ---- Blinking ---------------------------------------------------------------

void TRzLabel::SetBlinking(bool Value)
{
    if (!StoreChanged(FBlinking, Value))
        return;
    if (!FBlinking) {
        // The label may be switched off in the middle of a blink phase, and no later tick would
        // put the colour back, since WndProc ignores CM_BLINKSTATE once FBlinking is false.
        FBlinkPhase = 0;
        FCurrentColor = FNormalColor;
        Invalidate();
    }
    // Turned on, the label waits for the next tick of the shared timer.
}

void TRzLabel::SetBlinkColor(TColor Value) { Change(FBlinkColor, Value); }

uint16_t TRzLabel::GetBlinkIntervalOn() const
{
    return TRzBlinkingControlsList::Instance()->IntervalOn();
}

void TRzLabel::SetBlinkIntervalOn(uint16_t Value)
{
    TRzBlinkingControlsList::Instance()->SetIntervalOn(Value);
}

uint16_t TRzLabel::GetBlinkIntervalOff() const
{
    return TRzBlinkingControlsList::Instance()->IntervalOff();
}

void TRzLabel::SetBlinkIntervalOff(uint16_t Value)
{
    TRzBlinkingControlsList::Instance()->SetIntervalOff(Value);
}

void TRzLabel::ApplyBlinkState(bool On)
{
    // Only the drawing colour changes, never the font, so a blink raises no font change and
    // FNormalColor survives to be shown in the next phase.
    FBlinkPhase = On ? 1 : 0;
    FCurrentColor = On ? FBlinkColor : FNormalColor;
    Refresh();
}

void TRzLabel::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_BLINKINGQUERY:
        Message.Result = FBlinking ? 1 : 0;
        return;
    case CM_BLINKSTATE:
        // The state is checked again here, so a label that is not blinking keeps its colour even
        // if the message reaches it.
        if (FBlinking)
            ApplyBlinkState(Message.WParam == 1);
        return;
    default:
        TLabel::WndProc(Message);
    }
}

// ---- Fly-over colour ----------------------------------------------------

void TRzLabel::SetFlyByEnabled(bool Value)
{
    if (!StoreChanged(FFlyByEnabled, Value))
        return;
    // Only a colour the fly-over actually replaced is given back.
    if (!FFlyByEnabled && FFlyByShowing) {
        FFlyByShowing = false;
        Font()->SetColor(FSavedFontColor);
    }
}

void TRzLabel::SetFlyByColor(TColor Value) { Change(FFlyByColor, Value); }

void TRzLabel::CMMouseEnter()
{
    // The FFlyByShowing test protects the saved colour: a second enter without a leave between
    // them would otherwise save the fly-over colour as the one to restore.
    if (FFlyByEnabled && !FFlyByShowing) {
        FSavedFontColor = Font()->Color();
        FFlyByShowing = true;
        // The font itself is recoloured, and CMFontChanged then carries the new colour into the
        // drawing colour of a label that does not blink.
        Font()->SetColor(FFlyByColor);
    }
    TLabel::CMMouseEnter();
}

void TRzLabel::CMMouseLeave()
{
    if (FFlyByEnabled && FFlyByShowing) {
        FFlyByShowing = false;
        Font()->SetColor(FSavedFontColor);
    }
    TLabel::CMMouseLeave();
}

// ---- Colours and fonts ----------------------------------------------------

void TRzLabel::CMFontChanged()
{
    if (!Loading()) {
        // While the label blinks, FCurrentColor belongs to ApplyBlinkState; writing it here would
        // cut a blink-colour phase short.
        if (!FBlinking) {
            FNormalColor = Font()->Color();
            FCurrentColor = FNormalColor;
        }
        // A bitmap font chosen later wins over the angle, the reverse of SetAngle, where the angle
        // wins and the font is replaced.
        if (FAngle != 0 && !FontIsTrueType(*Font()))
            FAngle = 0;
    }
    TLabel::CMFontChanged();
}

void TRzLabel::CMParentColorChanged()
{
    // The label's own default colour is not replaced by the parent's.
    if (Color() == clBtnFace && ParentColor())
        return;
    TLabel::CMParentColorChanged();
}

void TRzLabel::Loaded()
{
    if (FRotation == roNone && FAngle != 0)
        FRotation = roFlat;
    // Makes up for the font replacement that SetAngle and SetRotation put off while loading.
    if (FRotation != roNone)
        ReplaceBitmapFontForTurning();
    // CMFontChanged skips the colours during loading, so they are taken from the finished font
    // here.
    FNormalColor = Font()->Color();
    FCurrentColor = FNormalColor;
    TLabel::Loaded();
}

void TRzLabel::SetCondenseCaption(TRzCondenseCaption Value)
{
    if (!StoreChanged(FCondenseCaption, Value))
        return;
    // An auto-sized label fits its bounds to the text, which would leave no fixed width to
    // condense the caption to.
    if (FCondenseCaption != ccNone)
        SetAutoSize(false);
    Invalidate();
}

// ---- Frames -----------------------------------------------------------------

void TRzLabel::SetBorderOuter(TFrameStyleEx Value) { Change(FBorderOuter, Value); }
void TRzLabel::SetBorderInner(TFrameStyleEx Value) { Change(FBorderInner, Value); }
void TRzLabel::SetBorderSides(TSides Value) { Change(FBorderSides, Value); }
void TRzLabel::SetBorderWidth(int32_t Value) { Change(FBorderWidth, Value); }
void TRzLabel::SetBorderColor(TColor Value) { Change(FBorderColor, Value); }
void TRzLabel::SetBorderHighlight(TColor Value) { Change(FBorderHighlight, Value); }
void TRzLabel::SetBorderShadow(TColor Value) { Change(FBorderShadow, Value); }
void TRzLabel::SetBevelWidth(int32_t Value) { Change(FBevelWidth, Value); }
void TRzLabel::SetFlatColor(TColor Value) { Change(FFlatColor, Value); }
void TRzLabel::SetFlatColorAdjustment(int32_t Value) { Change(FFlatColorAdjustment, Value); }

void TRzLabel::FrameSettingsChanged()
{
    // Without a visible controller the label keeps the frame settings it has.
    if (const TRzFrameController* FC = VisibleFrameController())
        TakeBorderFrameSettings(*this, *FC);
}

// ---- Size -------------------------------------------------------------------

namespace {
// Only Right and Bottom move, because the rectangle stands for a size measured from the origin.
// With W = 2 and all four sides, width and height each grow by 4.
void GrowSides(TRect& R, TSides Sides, int32_t W)
{
    for (TSide S : {sdLeft, sdRight})
        if (Sides.Contains(S))
            R.Right += W;
    for (TSide S : {sdTop, sdBottom})
        if (Sides.Contains(S))
            R.Bottom += W;
}
}  // namespace

void TRzLabel::ShrinkToContent(TRect& Rect, bool ShrinkByBorderWidth) const
{
    // The band comes off all four sides, the frames only off those in FBorderSides. A band of 3
    // and two frames 1 wide move a framed left edge in by 5.
    if (ShrinkByBorderWidth)
        InflateRect(Rect, -FBorderWidth, -FBorderWidth);
    const int32_t W = FrameWidthOfStyle(FBorderOuter, FBevelWidth) + FrameWidthOfStyle(FBorderInner, FBevelWidth);
    Rect = ShrinkSides(Rect, W, FBorderSides);
}

// Rect must start at (0, 0), since Right and Bottom are used as width and height.
void TRzLabel::GrowForBorders(TRect& Rect) const
{
    GrowSides(Rect, FBorderSides, FrameWidthOfStyle(FBorderOuter, FBevelWidth));
    GrowSides(Rect, FBorderSides, FBorderWidth);
    GrowSides(Rect, FBorderSides, FrameWidthOfStyle(FBorderInner, FBevelWidth));
    if (FRotation == roNone && FTextStyle == tsShadow) {
        Rect.Right += FShadowDepth;
        Rect.Bottom += FShadowDepth;
    }
    // At 0 and 180 degrees the box keeps its width and height, so no turning is needed. Otherwise
    // the shadow's share is added first, so that it is turned along with the text.
    if (FRotation == roFlat && FAngle != 0 && FAngle != 180) {
        if (FTextStyle == tsShadow) {
            Rect.Right += FShadowDepth / 2;
            Rect.Bottom += FShadowDepth / 2;
        }
        const TSize Turned = TurnedExtent(Rect.Right, Rect.Bottom, FAngle);
        Rect.Right = Turned.cx;
        Rect.Bottom = Turned.cy;
    }
}

void TRzLabel::AdjustBounds()
{
    // Bounds being read from the stream must not be overwritten by a measurement of half-read
    // settings.
    if (!AutoSize() || ComponentState().Contains(csReading))
        return;
    TRect R = ClientRect();
    ShrinkToContent(R, true);
    // Moves the content box to the origin, as GrowForBorders requires. Its width still matters: it
    // is the limit at which a word-wrapped caption breaks.
    OffsetRect(R, -R.Left, -R.Top);
    const uint32_t Flags = DT_EXPANDTABS | DT_CALCRECT | (WordWrap() ? DT_WORDBREAK : 0) | EllipsisFlag();
    // Measured as on the screen, with the label's font.
    TLabel::DoDrawText(R, Flags);
    GrowForBorders(R);
    int32_t X = Left();
    // A right-justified label keeps its right edge. At Left 10 and width 100, shrinking to 80
    // gives X = 30, and the edge stays at 110.
    if (Alignment() == taRightJustify)
        X += Width() - R.Right;
    SetBounds(X, Top(), R.Right, R.Bottom);
}
