#pragma once

// A text editor control on a form for the text tests, with the key table
// driven as the platform drives it (key down, then the typed character).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/application.h"
#include "views/text/ietextc.h"

class TextControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 420, 320);
        Edit = new TIETextControl(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 300, 200);
        Edit->DefaultFont()->SetName("Liberation Sans");
        Edit->DefaultFont()->SetHeight(-14);
        Edit->Prepare();
    }
    void TearDown() override { delete Form; }

    void Key(uint16_t K, TShiftState Shift = {})
    {
        Edit->KeyDown(K, Shift);
        Edit->Relayout();
    }
    void Type(const std::string& Utf8)
    {
        for (char32_t Ch : Utf8ToU32(Utf8)) {
            if (Ch == U'\n') {
                Key(VK_RETURN);
                continue;
            }
            char32_t C = Ch;
            Edit->KeyPress(C);
        }
        Edit->Relayout();
    }
    // A fresh text laid out in the control's area.
    void Load(const std::string& Utf8)
    {
        Edit->SetText(Utf8);
        Edit->Relayout();
    }
    std::string Text() const { return Edit->TextUtf8(); }
    const TIETextControl::TCharLayout& At(int32_t I) const { return Edit->LayoutCache()[size_t(I)]; }

    TForm* Form = nullptr;
    TIETextControl* Edit = nullptr;
};
