#pragma once

// The bitmap button: a focusable push button whose face is one of six
// pictures chosen by its state (up, focused, hot, pressed, held down,
// disabled), drawn with one colour transparent, with an optional caption
// beside the picture. Buttons sharing a GroupIndex behave as stay-down
// toggles of which at most one is down.
//
// Setters store a changed value and repaint; an unchanged value does
// nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/buttons/rz_bitmap_button_layout.h"
#include "controls/common/rz_published.h"
#include "platform/graphics/bitmap.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/forms/forms.h"

enum TButtonBorder : uint8_t { bbNone, bbSingle, bbButton };
enum TBtnSize : uint8_t { bszNeither, bszButtonToBitmap, bszStretchToButton, bszTileToButton };
// The look of the bbButton frame: old (Windows 3.1) or new.
enum TButtonStyle : uint8_t { bsAutoDetect, bsWin31, bsNew };

// The six pictures of a bitmap button and the colour left out when they are
// drawn. Writing a picture copies it; any change of a picture or of the
// transparent colour fires OnChange with this object as sender.
class TRzButtonBitmaps : public TPersistent {
public:
    TRzButtonBitmaps();
    ~TRzButtonBitmaps() override;
    TRzButtonBitmaps(const TRzButtonBitmaps&) = delete;
    TRzButtonBitmaps& operator=(const TRzButtonBitmaps&) = delete;

    // Normal picture; it also decides the button's size.
    TBitmap* Up() const { return Get(kUp); }
    void SetUp(const TBitmap& Value) { Put(kUp, Value); }
    TBitmap* UpAndFocused() const { return Get(kUpAndFocused); }
    void SetUpAndFocused(const TBitmap& Value) { Put(kUpAndFocused, Value); }
    // Generated from Up when absent.
    TBitmap* Disabled() const { return Get(kDisabled); }
    void SetDisabled(const TBitmap& Value) { Put(kDisabled, Value); }
    TBitmap* Down() const { return Get(kDown); }
    void SetDown(const TBitmap& Value) { Put(kDown, Value); }
    TBitmap* StayDown() const { return Get(kStayDown); }
    void SetStayDown(const TBitmap& Value) { Put(kStayDown, Value); }
    TBitmap* Hot() const { return Get(kHot); }
    void SetHot(const TBitmap& Value) { Put(kHot, Value); }

    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value);

    // A picture counts as present when it holds an image.
    static bool Present(const TBitmap* Bitmap) { return Bitmap != nullptr && !Bitmap->Empty(); }

    TNotifyEvent OnChange;

private:
    enum Slot { kUp, kUpAndFocused, kDisabled, kDown, kStayDown, kHot, kSlots };
    TBitmap* Get(Slot S) const { return FBitmaps[S].get(); }
    void Put(Slot S, const TBitmap& Value);
    void Changed();

    std::array<std::unique_ptr<TBitmap>, kSlots> FBitmaps;
    TColor FTransparentColor = clOlive;
};

class TRzBmpButton : public TCustomControl {
public:
    // The state the face shows.
    enum TState { stUp, stDisabled, stDown, stStayDown };

    explicit TRzBmpButton(TComponent* AOwner);
    ~TRzBmpButton() override;

    bool AllowAllUp() const { return FAllowAllUp; }
    virtual void SetAllowAllUp(bool Value);
    TRzButtonBitmaps* Bitmaps() { return &FBitmaps; }
    TButtonBorder ButtonBorder() const { return FButtonBorder; }
    virtual void SetButtonBorder(TButtonBorder Value);
    TBtnSize ButtonSize() const { return FButtonSize; }
    virtual void SetButtonSize(TBtnSize Value);
    TButtonStyle ButtonStyle() const { return FButtonStyle; }
    virtual void SetButtonStyle(TButtonStyle Value);
    int32_t CaptionDownOffset() const { return FCaptionDownOffset; }
    virtual void SetCaptionDownOffset(int32_t Value);
    bool Down() const { return FDown; }
    // Only a group member can be down; a down button refuses False unless
    // AllowAllUp.
    virtual void SetDown(bool Value);
    int32_t GroupIndex() const { return FGroupIndex; }
    virtual void SetGroupIndex(int32_t Value);
    TButtonLayout Layout() const { return FLayout; }
    virtual void SetLayout(TButtonLayout Value);
    // -1 centres; values below -1 are ignored.
    int32_t Margin() const { return FMargin; }
    virtual void SetMargin(int32_t Value);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    bool ShowDownPattern() const { return FShowDownPattern; }
    virtual void SetShowDownPattern(bool Value);
    bool ShowFocus() const { return FShowFocus; }
    virtual void SetShowFocus(bool Value);
    // -1 spreads the free room evenly.
    int32_t Spacing() const { return FSpacing; }
    virtual void SetSpacing(int32_t Value);

    TState State() const { return FState; }
    bool MouseOver() const { return FMouseOver; }

    // Sets the parent form's modal result (also to 0), then fires OnClick.
    void Click() override;
    void Loaded() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // Published with no effect at run time.
    std::string About;

protected:
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    void WMSize() override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    void CMEnabledChanged() override;
    void CMFontChanged() override;
    void CMTextChanged() override;
    void CMSysColorChange() override;
    bool CMDialogChar(char32_t Key) override;

private:
    bool NewLook() const;
    int32_t BorderSize() const;
    // Fits the button to the Up picture (with bszButtonToBitmap).
    void FitToBitmap();
    // Stores a changed setting that the fitted size depends on (the border
    // and its look, the sizing rule), refits and repaints.
    template <typename T>
    void ChangeAndRefit(T& Field, const T& Value)
    {
        if (!StoreChanged(Field, Value))
            return;
        FitToBitmap();
        Invalidate();
    }
    void BitmapsChanged();
    // Tells the other members of the group that this one changed.
    void UpdateExclusive();
    void ButtonPressed(int32_t Group, TRzBmpButton* Sender);
    void ReleaseStep(bool Inside);
    bool PointInside(int32_t X, int32_t Y) const;
    void SetStateAndRepaint(TState Value);
    // The picture the face shows now (nullptr for none); a generated
    // disabled picture is kept in Generated.
    TBitmap* ChosenPicture(std::unique_ptr<TBitmap>& Generated);
    void PaintCaption(TCanvas& Canvas, TRect CaptionRect);
    // The checkerboard of held-down faces is shared by all bitmap buttons
    // and freed with the last one.
    static void RetainSharedPattern();
    static void ReleaseSharedPattern();

    TRzButtonBitmaps FBitmaps;
    bool FAllowAllUp = false;
    TButtonBorder FButtonBorder = bbNone;
    TBtnSize FButtonSize = bszButtonToBitmap;
    TButtonStyle FButtonStyle = bsAutoDetect;
    int32_t FCaptionDownOffset = 1;
    bool FDown = false;
    int32_t FGroupIndex = 0;
    TButtonLayout FLayout = blGlyphLeft;
    int32_t FMargin = -1;
    TModalResult FModalResult = mrNone;
    bool FShowDownPattern = true;
    bool FShowFocus = true;
    int32_t FSpacing = 4;

    TState FState = stUp;
    bool FFocused = false;
    bool FMouseOver = false;
    bool FPressing = false;
};

// The embossed grey picture a disabled button shows when it has no
// Disabled picture: the white parts of Up raised out of a clBtnFace face.
std::unique_ptr<TBitmap> CreateDisabledBitmap(TBitmap& Up);
