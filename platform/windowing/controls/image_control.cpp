/*
 * Holds a graphic and paints it in a control, scaled and placed by a few flags. A change inside
 * the graphic travels through its OnChange to the picture and from there to
 * TImage::PictureChanged, which refits the size, passes the transparency on, decides whether the
 * control is opaque and asks for a repaint. The flag setters end in the same method, so layout and
 * painting follow one path.
 */
#include "platform/windowing/controls/image_control.h"

#include "platform/system/rounding.h"

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TPicture::SetGraphicOwned(std::unique_ptr<TGraphic> Value)
{
    graphic_ = std::move(Value);
    // Later edits of the graphic in place, such as drawing on a bitmap, are reported as changes of
    // the picture through this handler.
    if (graphic_)
        graphic_->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::SetGraphic(const TGraphic* Value)
{
    // The clone is made before the old graphic is released, so passing the picture's own graphic
    // works.
    SetGraphicOwned(Value ? Value->Clone() : nullptr);
}

TBitmap* TPicture::Bitmap()
{
    // The cast also yields null for an empty picture, which therefore gets a new bitmap too.
    // Replacing a graphic destroys it, so pointers to it taken earlier become invalid.
    if (auto* b = dynamic_cast<TBitmap*>(graphic_.get()))
        return b;
    SetGraphicOwned(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
    picture_.OnChange = [this](TObject*) { PictureChanged(); };
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage()
{
    // The picture outlives this body, as members are destroyed after it; without a handler it can
    // no longer call into the control.
    picture_.OnChange = nullptr;
}

TCanvas* TImage::Canvas()
{
    if (!picture_.Graphic()) {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(Width(), Height());
        picture_.SetGraphicOwned(std::move(b));
    }
    auto* b = dynamic_cast<TBitmap*>(picture_.Graphic());
    // Null when the picture holds a graphic that is not a bitmap; unlike TPicture::Bitmap, this
    // does not replace it.
    return b ? b->Canvas() : nullptr;
}

TRect TImage::DestRect() const
{
    int32_t w = picture_.Width();
    int32_t h = picture_.Height();
    const int32_t cw = ClientWidth();
    const int32_t ch = ClientHeight();
    // Proportional alone only shrinks a picture that is too large; with Stretch it enlarges a
    // small one as well.
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        if (proportional_ && w > 0 && h > 0) {
            const double aspect = static_cast<double>(w) / h;
            if (w > h) {
                w = cw;
                // The longer side is fitted first, then the other if it overflows. A 200 by 100
                // picture in a 105 by 50 area gets width 105 and height 52, which is too high, so
                // it becomes 100 by 50. Centring then moves it right by 2.
                h = Trunc(cw / aspect);
                if (h > ch) {
                    h = ch;
                    w = Trunc(ch * aspect);
                }
            } else {
                h = ch;
                w = Trunc(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = Trunc(cw / aspect);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect r = Rect(0, 0, w, h);
    if (center_)
        OffsetRect(r, (cw - w) / 2, (ch - h) / 2);
    return r;
}

void TImage::Paint()
{
    // A change the graphic reports while being drawn must not invalidate the control, or each
    // paint could request the next.
    drawing_ = true;
    if (TGraphic* g = picture_.Graphic())
        TGraphicControl::Canvas()->StretchDraw(DestRect(), *g);
    drawing_ = false;
}

void TImage::PictureChanged()
{
    // Resizing comes first because the opacity test below uses the new bounds. An empty picture
    // leaves the size alone instead of collapsing the control.
    if (AutoSize() && picture_.Width() > 0 && picture_.Height() > 0)
        SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    if (TGraphic* g = picture_.Graphic()) {
        if (g->Transparent() != transparent_) {
            // The control's flag overrides the graphic's own. The handler is taken off meanwhile,
            // since the change would otherwise re-enter this method through the picture.
            auto handler = g->OnChange;
            g->OnChange = nullptr;
            g->SetTransparent(transparent_);
            g->OnChange = handler;
        }
        const TRect d = DestRect();
        // Opaque only if the picture covers the whole control: one of 100 by 100 in a control of
        // 105 by 105 leaves a strip where the background must show.
        if (!g->Transparent() && d.Left <= 0 && d.Top <= 0 && d.Right >= Width() && d.Bottom >= Height())
            SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
        else
            SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
    } else {
        SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
    }
    if (!drawing_)
        Invalidate();
}

void TImage::SetCenter(bool value)
{
    if (value == center_)
        return;
    center_ = value;
    PictureChanged();
}

void TImage::SetStretch(bool value)
{
    if (value == stretch_)
        return;
    stretch_ = value;
    PictureChanged();
}

void TImage::SetProportional(bool value)
{
    if (value == proportional_)
        return;
    proportional_ = value;
    PictureChanged();
}

void TImage::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    PictureChanged();
}

void TImage::SetAutoSize(bool value)
{
    if (value == AutoSize())
        return;
    TGraphicControl::SetAutoSize(value);
    // Switching it off keeps the current size; only switching it on needs a refit.
    if (value)
        PictureChanged();
}

bool TImage::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (SamePropertyName(Name, "Transparent"))
        SetTransparent(Value != 0);
    else if (SamePropertyName(Name, "Center"))
        SetCenter(Value != 0);
    else if (SamePropertyName(Name, "Stretch"))
        SetStretch(Value != 0);
    else if (SamePropertyName(Name, "Proportional"))
        SetProportional(Value != 0);
    else if (SamePropertyName(Name, "AutoSize"))
        SetAutoSize(Value != 0);
    else
        return TGraphicControl::SetPublishedOrdinal(Name, Value);
    return true;
}

bool TImage::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "Transparent"))
        Value = transparent_;
    else if (SamePropertyName(Name, "Center"))
        Value = center_;
    else if (SamePropertyName(Name, "Stretch"))
        Value = stretch_;
    else if (SamePropertyName(Name, "Proportional"))
        Value = proportional_;
    else if (SamePropertyName(Name, "AutoSize"))
        Value = AutoSize();
    else
        return TGraphicControl::GetPublishedOrdinal(Name, Value);
    return true;
}
