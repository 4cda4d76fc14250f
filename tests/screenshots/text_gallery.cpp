// The text editor gallery: a memo being edited: three paragraphs (centred
// title, justified body, right-aligned signature) with bold, italic,
// underlined, larger and coloured words, a selection and the caret, grabbed
// to a PNG file.
//
//     text_gallery OUTPUT.png

#include <cstdio>
#include <string>

#include "imaging/startup/library_startup.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_grab.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/text/ietextc.h"

// Types the memo through the control's own key handlers, so the text and its formats come about as
// they would from a keyboard. Three small lambdas send characters, Ctrl shortcuts and Shift+F2.
// The order of calls carries the formatting: character formats are set before the words they apply
// to, alignment while the caret is still in its paragraph. The form is destroyed before the
// library is released.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: text_gallery OUTPUT.png\n");
        return 2;
    }
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    int Result = 0;
    {
        TForm Form(nullptr);
        Form.SetCaption("Quirebind memo");
        Form.SetBounds(0, 0, 420, 300);
        Form.SetColor(RGB(236, 236, 240));

        auto* Memo = new TIETextControl(&Form);
        Memo->SetParent(&Form);
        Memo->SetBounds(20, 20, 380, 260);
        Memo->DefaultFont()->SetName("Liberation Serif");
        Memo->DefaultFont()->SetHeight(-16);
        Memo->BackBrush()->SetColor(RGB(255, 252, 226));
        Memo->Margins[0] = Memo->Margins[2] = 3;
        Memo->Margins[1] = 3;
        // Comes after the font and margins are set and before the first key is sent.
        Memo->Prepare();

        const auto Type = [&](const std::string& Utf8) {
            // Goes by code point, not by byte, so the dash before the signature arrives as one
            // character. A line break is sent as the Return key instead.
            for (char32_t Ch : Utf8ToU32(Utf8)) {
                if (Ch == U'\n') {
                    uint16_t K = VK_RETURN;
                    Memo->KeyDown(K, {});
                } else {
                    Memo->KeyPress(Ch);
                }
            }
        };
        const auto Ctrl = [&](uint16_t K) { Memo->KeyDown(K, {ssCtrl}); };
        const auto Grow = [&](int Steps) {
            for (int I = 0; I < Steps; ++I) {
                uint16_t K = VK_F1 + 1;
                Memo->KeyDown(K, {ssShift});
            }
        };

        Ctrl('B');
        Grow(6);
        Type("Trip notes");
        // Sent after the title but before the next line break, so it acts on the title's
        // paragraph. Ctrl+J and Ctrl+R below follow the same order.
        Ctrl('E');
        Ctrl('B');
        Grow(-6);
        Type("\nThe pictures of the ");
        Ctrl('I');
        Type("old harbour");
        Ctrl('I');
        Type(" go first, then the ");
        Memo->CurrentFormat().FontColor = RGB(180, 30, 30);
        Type("lighthouse");
        // Set back to black, or the words typed next would be coloured too.
        Memo->CurrentFormat().FontColor = clBlack;
        Type(" at dusk. Keep the ");
        Ctrl('U');
        Type("wide frames");
        Ctrl('U');
        Type(" for the last pages and bind them in one book.");
        Ctrl('J');
        Type("\n\u2014 Ana");
        Ctrl('R');
        // A selected word and the caret after the typing.
        Memo->SetSelection(31, 42);
        Memo->SetCaretPos(42);

        Form.Show();
        Application->ProcessMessages();
        // The focus is given once the form is visible, and before the grab that is to show the
        // caret.
        Memo->SetFocus();
        Application->ProcessMessages();
        if (!GrabControlToPng(Form, argv[1])) {
            std::fprintf(stderr, "text_gallery: cannot write %s\n", argv[1]);
            Result = 1;
        }
    }
    ReleaseStaticInit();
    return Result;
}
