#pragma once

// A vector-object view on a form for the mouse and editing tests: frameless,
// its picture exactly as large as its client area at 100 %, so client and
// bitmap pixels are the same. Input goes through the platform's widget as
// real input does.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/timer.h"
#include "views/text/ietextc.h"
#include "views/vector/ievect.h"

class TVectMouseProbe : public TVevuzIzVect {
public:
    using TVevuzIzVect::TVevuzIzVect;
    TIEEdit* TextEditor() const { return FTextEditor; }
    TIETextControl* MemoEditor() const { return FMemoEditor; }
    int32_t GripDragged() const { return FGripDragged; }
    using TVevuzIzVect::FastDrawActive;
    bool FastDrawTimerRunning() const { return FFastDrawTimer && FFastDrawTimer->Enabled(); }
};

inline TVectInteract Modes(std::initializer_list<TVectInteractItem> Items)
{
    TVectInteract S;
    for (TVectInteractItem I : Items)
        S.Include(I);
    return S;
}

class VectMouseTest : public testing::Test {
protected:
    static constexpr int32_t Side = 200;

    void SetUp() override { Build(); }
    void TearDown() override { Form.reset(); }

    // A fresh form and view (tables of cases build one per case).
    void Build()
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, Side + 60, Side + 60);
        View = new TVectMouseProbe(Form.get());
        View->LockUpdate();
        View->SetParent(Form.get());
        View->SetBorderStyle(bsNone);
        View->SetScrollBars(ssNone);
        View->SetBounds(0, 0, Side, Side);
        View->GetIEBitmap()->Allocate(Side, Side, ie24RGB);
        View->GetIEBitmap()->Fill(double(clWhite));
        View->UnlockUpdate();
        // The pointer rests inside the picture, so drags never scroll.
        SimulateCursorPos(*View, Side / 2, Side / 2);
    }

    // A left drag through the points, released at the last one.
    void Drag(std::vector<TPoint> Path, TShiftState Extra = {})
    {
        TShiftState Held = Extra;
        Held.Include(ssLeft);
        SimulateMouseDown(*View, mbLeft, Path.front().X, Path.front().Y, Extra);
        for (size_t I = 1; I < Path.size(); ++I)
            SimulateMouseMove(*View, Path[I].X, Path[I].Y, Held);
        SimulateMouseUp(*View, mbLeft, Path.back().X, Path.back().Y, Extra);
    }
    void Click(int32_t X, int32_t Y, TShiftState Shift = {})
    {
        SimulateMouseDown(*View, mbLeft, X, Y, Shift);
        SimulateMouseUp(*View, mbLeft, X, Y, Shift);
    }
    // An object of Kind added directly, in bitmap pixels.
    int32_t Add(uint8_t Kind, TRect R, uint8_t BrushStyle = bsSolid)
    {
        TVectObject Obj = *View->GetObjRecord(hobjTemplate);
        Obj.Kind = Kind;
        Obj.X1 = R.Left;
        Obj.Y1 = R.Top;
        Obj.X2 = R.Right;
        Obj.Y2 = R.Bottom;
        Obj.BrushStyle = BrushStyle;
        return View->AddObjectFrom(Obj);
    }
    TRect Corners(int32_t H) const
    {
        const TVectObject* O = View->GetObjRecord(H);
        return TRect{O->X1, O->Y1, O->X2, O->Y2};
    }
    void ShowForm()
    {
        Form->Show();
        Application->ProcessMessages();
    }

    std::unique_ptr<TForm> Form;
    TVectMouseProbe* View = nullptr;
};
