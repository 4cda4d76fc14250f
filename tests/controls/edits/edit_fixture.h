#pragma once

// What the edit tests share: a form with pinned number separators, typing
// a text key by key, and focus that really moves between the form's
// controls.

#include <string>

#include "platform/system/float_format.h"
#include "platform/windowing/controls/edit_control.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/message_beep.h"
#include "tests/controls/common/control_fixture.h"

class EditFixture : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        Saved = FormatSettings();
        SetFormatSettings(TFormatSettings{".", ","});
    }
    void TearDown() override
    {
        SetFormatSettings(Saved);
        ControlFixture::TearDown();
    }

    // Each character as the keyboard would type it.
    static void Type(TControl& Edit, const std::string& Text)
    {
        for (char32_t C : Utf8ToU32(Text)) {
            uint16_t Key = 0;
            if (C >= '0' && C <= '9')
                Key = static_cast<uint16_t>(C);
            else if (C >= 'a' && C <= 'z')
                Key = static_cast<uint16_t>(C - 'a' + 'A');
            SimulateKeyDown(Edit, Key, {}, C);
        }
    }
    // Replaces the whole text by typing Text.
    static void Retype(TCustomEdit& Edit, const std::string& Text)
    {
        Edit.SelectAll();
        if (Text.empty())
            SimulateKeyDown(Edit, VK_BACK);
        else
            Type(Edit, Text);
    }
    // Focus arrives and leaves as the platform reports it.
    static void Enter(TControl& Edit) { SimulateFocusIn(Edit); }
    static void Leave(TControl& Edit) { SimulateFocusOut(Edit); }

    // Beeps asked for while Body ran.
    template <typename F>
    static uint64_t BeepsDuring(F Body)
    {
        const uint64_t Before = MessageBeepCount();
        Body();
        return MessageBeepCount() - Before;
    }

    TFormatSettings Saved;
};
