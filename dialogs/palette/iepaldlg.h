#pragma once

// The palette dialog: the entries of a palette as a grid of coloured cells;
// clicking one picks its colour. Also the two decorative grey backgrounds
// that the parameters preview dialog can paint behind its previews.

#include <cstdint>
#include <string>

#include "core/hyiedefs.h"
#include "dialogs/controls/dialog_controls.h"
#include "platform/windowing/forms/forms.h"

class TBitmap;

class TVevuzIzPaletteDialog : public TForm {
public:
    // The grid's geometry: cells of 16 x 16 pixels, 32 to a row, at most
    // 256 entries (the eight rows above the button).
    static constexpr int32_t CellSize = 16;
    static constexpr int32_t Columns = 32;
    static constexpr int32_t MaxEntries = 256;

    explicit TVevuzIzPaletteDialog(TComponent* Owner);

    // Palette: Count entries of blue, green, red; the dialog only points at
    // them (they must outlive it). Counts beyond 256 are cut to 256, negative
    // counts read as 0; a null palette shows nothing.
    void SetPalette(const TRGB* Palette, int32_t Count);
    int32_t Count() const { return count_; }

    // Shows the form modally; true when an entry was clicked. SelectedColor
    // then holds its colour (0x00BBGGRR).
    bool Execute();
    TColor SelectedColor() const { return selectedColor_; }

    // The "&Cancel" button; callers may give it another caption.
    TButton* CancelButton() const { return cancelButton_; }

    // The entry under the mouse (-1 until the mouse has moved over one).
    int32_t HoveredIndex() const { return hovered_; }
    // The entry at client point (X, Y), or -1: the cell and the one-pixel
    // gaps to its right and below it; nothing outside the 32 columns.
    int32_t EntryAt(int32_t X, int32_t Y) const;
    // Where entry Index is drawn (its outline included).
    static TRect CellRect(int32_t Index);

protected:
    void Paint() override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void Click() override;

private:
    const TRGB* palette_ = nullptr;
    int32_t count_ = 0;
    int32_t hovered_ = -1;
    TColor selectedColor_ = 0;
    TButton* cancelButton_ = nullptr;
};

// Paints Bitmap (made Width x Height, pf24bit) with horizontal grey bands
// that repeat every 4 rows (levels 240, 251, 255, 251).
void PaintStripedBackground(TBitmap& Bitmap, int32_t Width, int32_t Height);
// Paints Bitmap (made Width x Height, pf24bit) as brushed metal: a grey
// ramp dark at the sides, 208 in the middle, with random brightness runs.
void PaintBrushedBackground(TBitmap& Bitmap, int32_t Width, int32_t Height);
