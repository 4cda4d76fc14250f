#pragma once

// What the control tests share: a form to put controls on, rendering a
// control into a bitmap, controls that count their paints, and the checks
// that setters repaint only when a value changes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/forms.h"
#include "tests/controls/common/surface.h"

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

    // A setter call, named for the failure message.
    struct TSetterStep {
        const char* What;
        std::function<void()> Set;
    };

    // Each step, run once, repaints Control; run again (the same value
    // again) it does not.
    template <typename T>
    void ExpectRepaintsOnlyOnChange(Counted<T>& Control, const std::vector<TSetterStep>& Steps)
    {
        for (const TSetterStep& S : Steps) {
            Control.Paints = 0;
            S.Set();
            Settle();
            EXPECT_GT(Control.Paints, 0) << S.What;
            Control.Paints = 0;
            S.Set();
            Settle();
            EXPECT_EQ(Control.Paints, 0) << S.What;
        }
    }

    // A setter given the value a new control already has, and one given
    // another value.
    template <typename T>
    struct TSameThenChanged {
        const char* Name;
        std::function<void(T&)> Same, Changed;
    };

    // Each case on a new, shown control of class T: Same does not repaint
    // it, Changed does.
    template <typename T>
    void ExpectRepaintsOnlyOnNewValues(const std::vector<TSameThenChanged<T>>& Cases)
    {
        for (const TSameThenChanged<T>& C : Cases) {
            auto* Control = Make<Counted<T>>();
            ShowAndSettle();
            const int Before = Control->Paints;
            ASSERT_GT(Before, 0) << C.Name;
            C.Same(*Control);
            Settle();
            EXPECT_EQ(Control->Paints, Before) << C.Name << ": unchanged value";
            C.Changed(*Control);
            Settle();
            EXPECT_GT(Control->Paints, Before) << C.Name << ": changed value";
            delete Control;
        }
    }

    TForm* Form = nullptr;
};
