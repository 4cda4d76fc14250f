#include "dialogs/palette/iepaldlg.h"

#include "platform/graphics/canvas.h"

TVevuzIzPaletteDialog::TVevuzIzPaletteDialog(TComponent* Owner) : TForm(Owner)
{
    SetCaption("Palette");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetBounds(Left(), Top(), 520, 199);
    cancelButton_ = new TButton(this);
    cancelButton_->SetParent(this);
    cancelButton_->SetBounds(4, 136, 75, 25);
    cancelButton_->SetCaption("&Cancel");
    cancelButton_->SetModalResult(mrCancel);
    cancelButton_->SetCancel(true);
}

void TVevuzIzPaletteDialog::SetPalette(const TRGB* Palette, int32_t Count)
{
    palette_ = Palette;
    // The grid has room for 256 entries; callers pass counts from picture
    // parameters (2^bits), which may name more entries than exist.
    count_ = Palette ? (Count < 0 ? 0 : Count > MaxEntries ? MaxEntries : Count) : 0;
    hovered_ = -1;
    Invalidate();
}

bool TVevuzIzPaletteDialog::Execute()
{
    return ShowModal() == mrOk;
}

TRect TVevuzIzPaletteDialog::CellRect(int32_t Index)
{
    const int32_t Col = Index % Columns, Row = Index / Columns;
    return TRect{CellSize * Col + 1, CellSize * Row + 1, CellSize * Col + CellSize, CellSize * Row + CellSize};
}

int32_t TVevuzIzPaletteDialog::EntryAt(int32_t X, int32_t Y) const
{
    if (X < 0 || Y < 0)
        return -1;
    // Division toward zero: the pixel column and row before the first cells
    // count as the first cells too.
    const int32_t Col = (X - 1) / CellSize, Row = (Y - 1) / CellSize;
    // Right of the last column is no cell: it would name the next row's first.
    if (Col >= Columns)
        return -1;
    const int32_t Index = Col + Row * Columns;
    return Index < count_ ? Index : -1;
}

void TVevuzIzPaletteDialog::Paint()
{
    TCanvas& C = *Canvas();
    C.Brush()->SetStyle(bsSolid);
    C.Pen()->SetStyle(psSolid);
    C.Pen()->SetWidth(1);
    for (int32_t i = 0; i < count_; ++i) {
        const TRGB& e = palette_[i];
        C.Brush()->SetColor(TColor(e.r) | TColor(e.g) << 8 | TColor(e.b) << 16);
        C.Pen()->SetColor(i == hovered_ ? clBlack : clWhite);
        C.Rectangle(CellRect(i));
    }
    TForm::Paint();
}

void TVevuzIzPaletteDialog::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    const int32_t Index = EntryAt(X, Y);
    if (Index >= 0 && Index != hovered_) {
        hovered_ = Index;
        Invalidate();
    }
    TForm::MouseMove(Shift, X, Y);
}

void TVevuzIzPaletteDialog::Click()
{
    if (hovered_ >= 0 && hovered_ < count_) {
        const TRGB& e = palette_[hovered_];
        selectedColor_ = TColor(e.r) | TColor(e.g) << 8 | TColor(e.b) << 16;
        SetModalResult(mrOk);
    }
    TForm::Click();
}
