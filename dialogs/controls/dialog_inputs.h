#pragma once

// Input controls of the imaging dialogs beside the platform's own: a
// single-line edit, a horizontal track bar, an up-down pair of arrows that
// steps an edit's number, a group box (a framed area with a caption) and a
// colour panel that answers clicks.

#include <cstdint>

#include "platform/windowing/controls/edit_control.h"
#include "platform/windowing/controls/panel.h"

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// A slider from Min to Max; dragging or clicking moves the thumb, and each
// change of Position fires OnChange.
class TTrackBar : public TCustomControl {
public:
    explicit TTrackBar(TComponent* AOwner);

    int32_t Min() const { return FMin; }
    int32_t Max() const { return FMax; }
    void SetRange(int32_t Min, int32_t Max);
    int32_t Position() const { return FPosition; }
    // Held to Min..Max; fires OnChange when it changes.
    void SetPosition(int32_t Value);
    int32_t ThumbLength = 20;
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    int32_t PositionAt(int32_t X) const;
    int32_t FMin = 0, FMax = 10, FPosition = 0;
    bool FDragging = false;
};

// Two stacked arrows inside the right edge of an edit (its Associate): a
// press on the upper arrow adds Increment to the edit's number, on the lower
// one takes it away, held to Min..Max. The new number is written into the
// edit, so the edit's own change handler sees it as typed text. The edit's
// text is read at each press (text that is no number counts as Position),
// so the arrows continue from whatever the user typed. The up and down keys
// in the edit step as well.
class TUpDown : public TCustomControl {
public:
    explicit TUpDown(TComponent* AOwner);

    TCustomEdit* Associate() const { return FAssociate; }
    // Narrows the edit by the arrows' width and puts them where it ended;
    // takes the edit's up and down keys.
    void SetAssociate(TCustomEdit* Edit);
    int32_t Min() const { return FMin; }
    int32_t Max() const { return FMax; }
    void SetRange(int32_t Min, int32_t Max);
    int32_t Position() const { return FPosition; }
    // Held to Min..Max; written into the associate.
    void SetPosition(int32_t Value);
    int32_t Increment = 1;
    // One step up (Up) or down, as a press on that arrow.
    void Step(bool Up);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    TCustomEdit* FAssociate = nullptr;
    int32_t FMin = 0, FMax = 100, FPosition = 0;
    // 1 while the upper arrow is held, -1 the lower, 0 none.
    int32_t FPressed = 0;
};

// A frame with its caption in the top edge; controls go inside.
class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    void Paint() override;
    void CMTextChanged() override { Invalidate(); }
};

// A sunken swatch of its Color; a click fires OnClick.
class TColorPanel : public TCustomControl {
public:
    explicit TColorPanel(TComponent* AOwner);

protected:
    void Paint() override;
};
