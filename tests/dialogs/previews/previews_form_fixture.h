#pragma once

// What the parameters preview form tests share: a small colourful picture
// and a form as the opener leaves it just before showing it.

#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "dialogs/previews/iopreviews_form.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "platform/windowing/controls/combo_box.h"
#include "views/imageview/vevuzizview.h"

// 80 x 60 pixels of gradients, enough colours for every reduction to show.
inline void FillPreviewsPicture(TIEBitmap& Bitmap)
{
    Bitmap.Allocate(80, 60, ie24RGB);
    for (int32_t Y = 0; Y < 60; ++Y)
        for (int32_t X = 0; X < 80; ++X)
            *Bitmap.PixelRGBPtr(X, Y) = TRGB{uint8_t(X * 3), uint8_t(Y * 4), uint8_t((X ^ Y) * 2)};
}

struct TOpenedForm {
    TIOParamsVals Params{nullptr};
    TfIOPreviews Form{nullptr};
    bool Any = false;
    // Prepare runs on the parameters before the form is activated.
    template <class TPrepare>
    TOpenedForm(int32_t FileType, uint16_t Pages, bool Simplified, bool Lock, TPrepare Prepare)
    {
        Params.FileType = FileType;
        Prepare(Params);
        Form.IOParams = &Params;
        Form.Simplified = Simplified;
        Form.DefaultLockPreview = Lock;
        FillPreviewsPicture(*Form.VevuzIz1->GetIEBitmap());
        Form.VevuzIz1->Update();
        Any = Form.SelectPages(Pages);
        if (Any)
            Form.FormActivate();
    }
    TOpenedForm(int32_t FileType, uint16_t Pages, bool Simplified, bool Lock = true)
        : TOpenedForm(FileType, Pages, Simplified, Lock, [](TIOParamsVals&) {})
    {
    }
    TfIOPreviews::TPageControls& Page() { return Form.Pages[size_t(Form.ActivePage())]; }
};

// The text of a list's chosen entry.
inline std::string Chosen(TComboBox* Box)
{
    return Box->ItemIndex() < 0 ? std::string() : Box->Items()->Strings(Box->ItemIndex());
}

// Chooses the entry Text as a user does (the list's change handler runs).
inline void Choose(TComboBox* Box, const std::string& Text)
{
    for (int32_t I = 0; I < Box->Items()->Count(); ++I)
        if (Box->Items()->Strings(I) == Text)
            Box->SetItemIndex(I);
    Box->OnChange(Box);
}

// The size of the picture saved for real with Params, written as the
// dialog writes sizes.
inline std::string RealSaveSize(const TIOParamsVals& Params, void (TVevuzIzIO::*Save)(TStream*))
{
    TIEBitmap Source;
    FillPreviewsPicture(Source);
    auto IO = TVevuzIzIO::CreateForBitmap(&Source);
    IO->Params->Assign(&Params);
    TMemoryStream Stream;
    ((*IO).*Save)(&Stream);
    return std::to_string(Stream.GetSize()) + " bytes";
}
