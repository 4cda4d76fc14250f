#pragma once

// What the control tests share: a form to put controls on, rendering a
// control into a bitmap, and controls that count their paints.

#include <gtest/gtest.h>

#include <memory>

#include "platform/application.h"
#include "platform/forms.h"
#include "surface.h"

// A control class that counts how often it paints.
template <typename Base>
class Counted : public Base {
public:
    using Base::Base;
    int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        Base::Paint();
    }
};

class ControlFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Form->SetColor(clBtnFace);
    }
    void TearDown() override { delete Form; }

    template <typename T>
    T* Make()
    {
        auto* Control = new T(Form);
        Control->SetParent(Form);
        return Control;
    }

    // The control as the platform paints it, on a bitmap of its size.
    static std::unique_ptr<TSurface> Render(TControl& Control)
    {
        auto Surface = std::make_unique<TSurface>(Control.Width(), Control.Height());
        Control.PaintTo(Surface->Canvas(), 0, 0);
        return Surface;
    }

    // Shows the form and lets every pending paint happen.
    void ShowAndSettle()
    {
        Form->Show();
        Settle();
    }
    static void Settle() { Application->ProcessMessages(); }

    TForm* Form = nullptr;
};
