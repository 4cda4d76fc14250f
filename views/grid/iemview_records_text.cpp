// TIEMText: the caption of one cell position.

#include "platform/graphics/canvas.h"
#include "views/grid/iemview.h"

// Keeps one caption of a grid cell with the font for its position, and makes the owner's upper or
// lower gap tall enough for the text.
TIEMText::TIEMText(TVevuzIzMView* Owner, TIEMTextPosition Position) : FOwner(Owner), FPosition(Position)
{
    if (Owner != nullptr) {
        FFont.Assign(Owner->FTextFonts[Position]);
        Background = Owner->Background();
    } else {
        Background = clBtnFace;
    }
}

TIEMText::~TIEMText() = default;

void TIEMText::SetCaption(const std::string& Text)
{
    if (FOwner != nullptr && FOwner->Canvas() != nullptr && FPosition != iemtpInfo) {
        TCanvas* Canvas = FOwner->Canvas();
        TFont Saved;
        Saved.Assign(*Canvas->Font());
        // TextHeight measures with the canvas's current font, so the caption font goes in first
        // and the saved one comes back afterwards.
        Canvas->Font()->Assign(FFont);
        const int32_t Height = Canvas->TextHeight(Text);
        Canvas->Font()->Assign(Saved);
        // Room for the caption; the gaps only ever grow.
        if (FPosition == iemtpTop && FOwner->FUpperGap < Height + 2)
            FOwner->FUpperGap = Height + 2;
        // A text 13 high asks for 15, or 17 with iemsACD.
        if (FPosition == iemtpBottom && FOwner->FBottomGap < Height + 2)
            FOwner->FBottomGap = FOwner->FStyle == iemsACD ? Height + 4 : Height + 2;
    }
    FCaption = Text;
}
