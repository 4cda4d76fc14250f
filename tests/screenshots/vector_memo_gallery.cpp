// The vector-object view gallery: a picture with a few objects over it (a
// box, an ellipse, an arrow, a ruler) and a memo being edited in place,
// made and opened with the mouse as a user does, grabbed to a PNG file.
//
//     vector_memo_gallery OUTPUT.png

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_grab.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/text/ietextc.h"
#include "views/vector/ievect.h"

namespace {

// The view with its memo editor in reach, to type into it.
class TGalleryVect : public TVevuzIzVect {
public:
    using TVevuzIzVect::TVevuzIzVect;
    // The base view keeps its editor to derived classes, hence this accessor. main asks
    // IsEditingText before it uses the pointer and still checks it for null.
    TIETextControl* MemoEditor() const { return FMemoEditor; }
};

// The set starts empty, so the tool chosen is the single one active and the next drag can't also
// select or move something.
TVectInteract Only(TVectInteractItem Item)
{
    TVectInteract S;
    S.Include(Item);
    return S;
}

// Plays a whole left-button drag in the view's own coordinates. The moves report the left button
// as held besides Shift, while the press and the release pass Shift alone. The stop halfway makes
// it a real movement and not one jump: from {30, 30} to {170, 130} the moves go to {100, 80} and
// then {170, 130}.
void Drag(TVevuzIzVect& View, TPoint From, TPoint To, TShiftState Shift = {})
{
    TShiftState Held = Shift;
    Held.Include(ssLeft);
    SimulateMouseDown(View, mbLeft, From.X, From.Y, Shift);
    SimulateMouseMove(View, (From.X + To.X) / 2, (From.Y + To.Y) / 2, Held);
    SimulateMouseMove(View, To.X, To.Y, Held);
    SimulateMouseUp(View, mbLeft, To.X, To.Y, Shift);
}

// A sky-to-sand gradient for the picture under the objects.
void PaintPicture(TIEBitmap& Bitmap)
{
    for (int32_t Y = 0; Y < Bitmap.GetHeight(); ++Y) {
        // The three bytes written for each pixel fit an ie24RGB bitmap, so the caller allocates it
        // in that format first.
        uint8_t* Row = Bitmap.GetScanline(Y);
        for (int32_t X = 0; X < Bitmap.GetWidth(); ++X) {
            // T runs from 0 on the top row to 255 on the bottom one, so blue falls from 235 to
            // 150, green rises from 200 to 242 and red from 150 to 235. The max keeps a bitmap of
            // one row from dividing by zero.
            const int32_t T = Y * 255 / std::max(1, Bitmap.GetHeight() - 1);
            Row[X * 3 + 0] = uint8_t(235 - T / 3);  // blue
            Row[X * 3 + 1] = uint8_t(200 + T / 6);  // green
            Row[X * 3 + 2] = uint8_t(150 + T / 3);  // red
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vector_memo_gallery OUTPUT.png\n");
        return 2;
    }
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    int Result = 0;
    {
        // The inner block destroys the form and its view before ReleaseStaticInit.
        TForm Form(nullptr);
        Form.SetCaption("Quirebind vector objects");
        Form.SetBounds(0, 0, 520, 400);

        auto* View = new TGalleryVect(&Form);
        View->SetParent(&Form);
        View->SetBorderStyle(bsNone);
        View->SetScrollBars(ssNone);
        View->SetBounds(10, 10, 480, 360);
        // The picture has exactly the view's size and the scroll bars are off, so at one to one
        // the drag points below are also picture points.
        View->GetIEBitmap()->Allocate(480, 360, ie24RGB);
        PaintPicture(*View->GetIEBitmap());
        // The pixels were written straight into the bitmap, so the view has to be told that they
        // changed.
        View->Update();
        Form.Show();
        // The form is shown and its messages handled before the first simulated press, so the
        // mouse meets a view that is already laid out.
        Application->ProcessMessages();

        // Objects made with the mouse, each from the template as it stands.
        TVectObject* Template = View->GetObjRecord(hobjTemplate);
        // Settings stay in the template from one object to the next: this width serves the box,
        // the ellipse and the line, until the ruler sets 1.
        Template->PenWidth = 3;
        Template->PenColor = RGB(30, 60, 140);
        View->SetVectorInteract(Only(vmiPutBox));
        Drag(*View, {30, 30}, {170, 130});
        Template->PenColor = RGB(170, 40, 40);
        Template->BrushColor = RGB(250, 220, 120);
        Template->BrushStyle = bsSolid;
        View->SetVectorInteract(Only(vmiPutEllipse));
        Drag(*View, {200, 40}, {300, 130});
        // Clears the fill that was set for the ellipse, which would otherwise carry over to the
        // line and the ruler.
        Template->BrushStyle = bsClear;
        Template->PenColor = RGB(20, 110, 40);
        Template->EndShape = 2;
        View->SetVectorInteract(Only(vmiPutLine));
        Drag(*View, {330, 140}, {440, 40});
        Template->PenWidth = 1;
        Template->PenColor = clBlack;
        View->SetVectorInteract(Only(vmiPutRuler));
        Drag(*View, {30, 330}, {300, 330}, {ssCtrl});

        // The memo: made by a drag, its editor opens at once.
        Template->PenColor = RGB(40, 40, 40);
        Template->BrushColor = RGB(255, 252, 226);
        Template->BrushStyle = bsSolid;
        Template->MemoBorderColor = RGB(120, 120, 120);
        Template->MemoMargins[0] = Template->MemoMargins[2] = 4;
        Template->MemoMargins[1] = 4;
        View->SetVectorInteract(Only(vmiPutMemo));
        Drag(*View, {200, 170}, {460, 300});
        // Memo is null both when no text is being edited and when there is no editor, so either
        // case ends in the failure branch.
        if (TIETextControl* Memo = View->IsEditingText() ? View->MemoEditor() : nullptr) {
            const auto Type = [&](const std::u32string& Text) {
                for (char32_t Ch : Text) {
                    // A line break goes in as the Return key, without a character.
                    if (Ch == U'\n') {
                        SimulateKeyDown(*Memo, VK_RETURN);
                    } else {
                        // Letter keys are numbered by their capitals, so 'y' is sent as key 'Y'
                        // with 'y' as its character. The character travels separately and keeps
                        // the case of the text.
                        const uint16_t Key = Ch >= U'a' && Ch <= U'z' ? uint16_t(Ch - U'a' + 'A') : uint16_t(Ch);
                        SimulateKeyDown(*Memo, Key, {}, Ch);
                    }
                }
            };
            // Sends one Shift+F2 for each positive step or one Shift+F1 for each negative one, so
            // Grow(-5) takes back what Grow(5) did.
            const auto Grow = [&](int Steps) {
                for (int I = 0; I < std::abs(Steps); ++I)
                    SimulateKeyDown(*Memo, uint16_t(Steps > 0 ? VK_F1 + 1 : VK_F1), {ssShift});
            };
            SimulateKeyDown(*Memo, 'B', {ssCtrl});
            Grow(5);
            Type(U"Harbour, page 3");
            SimulateKeyDown(*Memo, 'B', {ssCtrl});
            Grow(-5);
            // Sent while the caret is still on the heading, since the next text begins with a line
            // break.
            SimulateKeyDown(*Memo, 'E', {ssCtrl});
            Type(U"\nThe box marks the old quay; the ");
            SimulateKeyDown(*Memo, 'I', {ssCtrl});
            Type(U"yellow");
            SimulateKeyDown(*Memo, 'I', {ssCtrl});
            Type(U" one the lighthouse.");
            SimulateKeyDown(*Memo, 'J', {ssCtrl});
        } else {
            std::fprintf(stderr, "vector_memo_gallery: the memo editor did not open\n");
            // With Result set the grab is skipped, so no picture without the memo is written, but
            // the form and the library are still taken down.
            Result = 1;
        }
        Application->ProcessMessages();
        if (Result == 0 && !GrabControlToPng(Form, argv[1])) {
            std::fprintf(stderr, "vector_memo_gallery: cannot write %s\n", argv[1]);
            Result = 1;
        }
    }
    ReleaseStaticInit();
    return Result;
}
