/*
 * Draws a form's shadow into a premultiplied 32-bit bitmap and shows it in a layered window behind
 * the form. AttachForm replaces the form's window procedure; ShadowWindowProc lets the form handle
 * a message first and then moves, rebuilds or hides the shadow. RebuildShadow paints the shape in
 * white on black, blurs it and removes what the form covers. UpdateShadowLayer then turns that
 * grey mask into alpha and tints it. The mask is built again only when dirty_ is set, so moves and
 * colour changes stay cheap.
 */
#include "app/shadow/form_shadow.h"

#include <algorithm>
#include <array>

#include "platform/windowing/loop/messages.h"

const uint8_t* ShadowMulTable()
{
    // Built once, on the first call. For example, entry 200 * 256 + 128 holds 200 * 128 / 255 =
    // 100.
    static const std::array<uint8_t, 65536> table = [] {
        std::array<uint8_t, 65536> t{};
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j)
                t[static_cast<size_t>(i * 256 + j)] = static_cast<uint8_t>(i * j / 255);
        return t;
    }();
    return table.data();
}

namespace {

int32_t Clamp(int32_t v, int32_t size)
{
    return v < 0 ? 0 : (v >= size ? size - 1 : v);
}

// Calls Fn(x, y, pixel) for every pixel of the 32-bit Bitmap inside Shape.
template <class F>
void ForEachPixelIn(TBitmap& Bitmap, const TRegion& Shape, F Fn)
{
    const int32_t w = Bitmap.Width(), h = Bitmap.Height();
    for (const TRect& r : Shape.Rects()) {
        // Rectangles may reach outside the bitmap, so each is cut to it first; right and bottom
        // are exclusive.
        const int32_t top = std::max(r.Top, 0), bottom = std::min(r.Bottom, h);
        const int32_t left = std::max(r.Left, 0), right = std::min(r.Right, w);
        for (int32_t y = top; y < bottom; ++y) {
            uint8_t* px = Bitmap.ScanLine(y) + static_cast<size_t>(left) * 4;
            for (int32_t x = left; x < right; ++x, px += 4)
                Fn(x, y, px);
        }
    }
}

}  // namespace

void BlurPass(TBitmap& Bitmap, int32_t D)
{
    const int32_t w = Bitmap.Width();
    const int32_t h = Bitmap.Height();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = Bitmap.ScanLine(y);
        // At the edges the clamped row can be the very row being written: for y = 0 and D = 1, up
        // is row 0 itself.
        const uint8_t* up = Bitmap.ScanLine(Clamp(y - D, h));
        const uint8_t* down = Bitmap.ScanLine(Clamp(y + D, h));
        for (int32_t x = 0; x < w; ++x) {
            const size_t l = static_cast<size_t>(Clamp(x - D, w)) * 4;
            const size_t r = static_cast<size_t>(Clamp(x + D, w)) * 4;
            uint8_t* px = row + static_cast<size_t>(x) * 4;
            // The sum of four bytes is at most 1020, and 1020 >> 2 is 255, so the mean fits a
            // byte.
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<uint8_t>((up[l + c] + up[r + c] + down[l + c] + down[r + c]) >> 2);
        }
    }
}

void BlurPasses(TBitmap& Bitmap, int32_t Count)
{
    // Each pass reads farther out than the one before. Upwards, three passes reach at most 1 + 2 +
    // 3 = 6 rows, well inside the 16-pixel margin.
    for (int32_t d = 1; d <= Count; ++d)
        BlurPass(Bitmap, d);
}

TFormShadow::TFormShadow(TComponent* AOwner) : TComponent(AOwner)
{
    bitmap_.SetPixelFormat(pf32bit);
}

TFormShadow::~TFormShadow()
{
    *alive_ = false;
    Detach();
}

void TFormShadow::Detach()
{
    if (!form_)
        return;
    // The form gets its procedure back before the saved copy is cleared.
    form_->WindowProc = savedProc_;
    form_->RemoveFreeNotification(this);
    savedProc_ = nullptr;
    form_ = nullptr;
}

void TFormShadow::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == form_) {
        // The form is going: its window procedure goes with it.
        savedProc_ = nullptr;
        form_ = nullptr;
        window_.SetShown(false);
    }
}

void TFormShadow::AttachForm(TCustomForm* Form)
{
    if (Form == form_)
        return;
    Detach();
    form_ = Form;
    if (form_) {
        // The old procedure must be saved before the new one is set, or ShadowWindowProc would end
        // up calling itself.
        savedProc_ = form_->WindowProc;
        form_->WindowProc = [this](TMessage& Message) { ShadowWindowProc(Message); };
        form_->FreeNotification(this);
        transparentColour_ = form_->TransparentColorValue();
    }
    dirty_ = true;
    RequestReposition();
}

void TFormShadow::SetShadowVisible(bool Value)
{
    if (Value == visible_)
        return;
    visible_ = Value;
    RequestReposition();
}

void TFormShadow::SetShadowColor(TColor Value)
{
    if (Value == colour_)
        return;
    colour_ = Value;
    // The alpha channel still holds the mask, so a new colour only needs a new tint.
    UpdateShadowLayer(false);
}

void TFormShadow::RequestReposition()
{
    if (form_)
        FormPosChanged();
}

void TFormShadow::ShadowWindowProc(TMessage& Message)
{
    // The form's handling gets Message by reference and may change it; the copy keeps the number
    // and parameter as they arrived.
    const TMessage seen = Message;
    TCustomForm* form = form_;
    // The form's handling may free this shadow (the main window lets it go
    // as it closes): the procedure runs from a copy, and nothing of the
    // shadow is touched once it is gone.
    const std::shared_ptr<const bool> alive = alive_;
    if (const TWndMethod proc = savedProc_)
        proc(Message);
    else if (form)
        form->WndProc(Message);  // an empty procedure means the form's own
    if (!*alive || !form_)
        return;
    switch (seen.Msg) {
    case WM_WINDOWPOSCHANGED:
        FormPosChanged();
        break;
    case WM_SHOWWINDOW:
        if (seen.WParam)
            FormPosChanged();
        else
            HideNow();
        break;
    case WM_SIZE:
        // Minimized or maximized: no shadow; back to normal: follow again.
        if (seen.WParam != 0)
            HideNow();
        else
            FormPosChanged();
        break;
    default:
        break;
    }
}

void TFormShadow::HideNow()
{
    window_.SetShown(false);
}

void TFormShadow::FormPosChanged()
{
    if (!form_)
        return;
    // A maximized form shows no shadow, so no mask is built for that size.
    if (form_->WindowState() != wsMaximized)
        RebuildShadow();
    // The bitmap is kMargin larger on each side, so a form at Left 100 puts the shadow window at
    // 84 while offset_ is 0.
    window_.SetPosition(form_->Left() - kMargin + offset_, form_->Top() - kMargin + offset_);
    const bool show = visible_ && form_->Visible() && form_->WindowState() == wsNormal;
    window_.SetShown(show);
    if (show)
        window_.PlaceBehind(*form_);
}

void TFormShadow::RebuildShadow()
{
    if (!visible_ || !form_)
        return;
    const int32_t w = form_->Width() + 2 * kMargin;
    const int32_t h = form_->Height() + 2 * kMargin;
    // Only a new size or a new transparent colour makes the mask stale here; a plain move returns
    // at the dirty_ test.
    if (bitmap_.Width() != w || bitmap_.Height() != h) {
        bitmap_.SetSize(w, h);
        dirty_ = true;
    } else if (form_->TransparentColor() && form_->TransparentColorValue() != transparentColour_) {
        dirty_ = true;
    }
    if (!dirty_)
        return;
    dirty_ = false;
    ++maskBuilds_;

    // Clears the last mask, alpha included, since the shape is painted only inside its region.
    for (int32_t y = 0; y < h; ++y)
        std::fill_n(bitmap_.ScanLine(y), static_cast<size_t>(w) * 4, uint8_t{0});

    // The form's shape: its window region when it has a shaped one, else
    // its whole rectangle; both moved into the margin.
    const bool shaped = form_->GetWindowRegion(region_) && region_.Complex();
    if (shaped)
        region_.Offset(kMargin, kMargin);
    else
        region_ = TRegion(Rect(kMargin, kMargin, kMargin + form_->Width(), kMargin + form_->Height()));
    const auto paintShape = [&](uint8_t value) {
        ForEachPixelIn(bitmap_, region_, [value](int32_t, int32_t, uint8_t* px) { px[0] = px[1] = px[2] = value; });
    };
    // The order matters: white shape, see-through pixels cut out, blur, then the covered part
    // blackened. Blackening before the blur would leave nothing to spread outwards.
    paintShape(255);
    CutTransparentColor(true);
    BlurPasses(bitmap_, 3);
    // Only what lies outside the form shows: the form covers the rest, but
    // for its see-through parts.
    if (form_->TransparentColor())
        CutTransparentColor(false);
    else
        paintShape(0);
    // Both cuts read region_, so it can be emptied only now.
    region_ = TRegion();
    UpdateShadowLayer(true);
}

void TFormShadow::CutTransparentColor(bool BeforeBlur)
{
    if (!form_ || !form_->TransparentColor())
        return;
    // Remembered so that RebuildShadow can tell when the form's colour has changed.
    transparentColour_ = form_->TransparentColorValue();
    const TRect client = form_->ClientRect();
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    TBitmap scratch;
    scratch.SetPixelFormat(pf24bit);
    scratch.SetSize(client.Width(), client.Height());
    form_->PaintTo(*scratch.Canvas(), 0, 0);
    // A colour value keeps red in its low byte and blue in its third, while the scan lines store
    // blue, green, red.
    const TColor key = ColorToRGB(transparentColour_);
    const uint8_t keyBlue = (key >> 16) & 0xFF, keyGreen = (key >> 8) & 0xFF, keyRed = key & 0xFF;
    // The client area stands at its place in the form's window, in the margin.
    const int32_t dx = client.Left + kMargin, dy = client.Top + kMargin;
    const TRect area = Rect(dx, dy, dx + client.Width(), dy + client.Height());
    TRegion clipped;
    // Clipping to the client area also keeps x - dx and y - dy within the scratch bitmap.
    clipped.Combine(region_, TRegion(area), RGN_AND);
    ForEachPixelIn(bitmap_, clipped, [&](int32_t x, int32_t y, uint8_t* px) {
        const uint8_t* from = scratch.ScanLine(y - dy) + static_cast<size_t>(x - dx) * 3;
        const bool see = from[0] == keyBlue && from[1] == keyGreen && from[2] == keyRed;
        // Before the blur both kinds of pixel are written; afterwards the see-through ones must
        // keep their blurred value, so only the others are cleared.
        if (BeforeBlur)
            px[0] = px[1] = px[2] = see ? 0 : 255;
        else if (!see)
            px[0] = px[1] = px[2] = 0;
    });
}

void TFormShadow::UpdateShadowLayer(bool FromMask)
{
    // Before the first build there is nothing to tint; RebuildShadow will use the colour stored by
    // then.
    if (bitmap_.Empty())
        return;
    constantAlpha_ = 255;
    const TColor rgb = ColorToRGB(colour_);
    const uint32_t red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
    const uint8_t* table = ShadowMulTable();
    for (int32_t y = 0; y < bitmap_.Height(); ++y) {
        uint8_t* px = bitmap_.ScanLine(y);
        for (int32_t x = 0; x < bitmap_.Width(); ++x, px += 4) {
            // The mask has equal colour bytes, so one is enough. Once tinted, they no longer hold
            // the mask, and a recolouring must take it from alpha.
            if (FromMask)
                px[3] = px[0];
            const uint32_t a = px[3];
            px[0] = table[blue * 256 + a];
            px[1] = table[green * 256 + a];
            px[2] = table[red * 256 + a];
        }
    }
    window_.Update(bitmap_, constantAlpha_);
}
