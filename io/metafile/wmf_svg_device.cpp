// The WMF SVG device: its set-up in libwmf's function table, where the
// picture lies, and the writing of the text.

#include "io/metafile/wmf_svg_device.h"

#include <cmath>
#include <cstdarg>

extern "C" {
#include <libwmf/svg.h>
}

std::string TWmfSvgDevice::NewId()
{
    return "w" + std::to_string(++NextId);
}

void TWmfSvgDevice::Place(double DevAX, double DevAY, double DevBX, double DevBY)
{
    double X = 0, Y = 0, W = 0, H = 0;
    if (Frame == nullptr || !WmfFrameOnDevice(*Frame, DevAX, DevAY, DevBX, DevBY, X, Y, W, H))
        return;
    // The picture's pixels are as long across as down in logical units
    // (the placeable box's inch, or one pixel a unit of the window), so
    // the device units of a logical unit on each axis give the aspect.
    const double LogicalW = std::abs(double(Frame->Right) - Frame->Left);
    const double LogicalH = std::abs(double(Frame->Bottom) - Frame->Top);
    Aspect = (W / LogicalW) / (H / LogicalH);
    if (!std::isfinite(Aspect) || !(Aspect > 0))
        Aspect = 1;
    Scale = NaturalWidth > 0 ? double(NaturalWidth) / W : 1;
    ViewX = this->X(X);
    ViewY = this->Y(Y);
    ViewW = this->X(W);
    ViewH = this->Y(H);
    Placed = true;
}

void TWmfSvgDevice::PlaceOnExtent(const wmfD_Rect& Drawn)
{
    Aspect = Scale = 1;
    ViewX = Drawn.TL.x;
    ViewY = Drawn.TL.y;
    ViewW = double(Drawn.BR.x) - Drawn.TL.x;
    ViewH = double(Drawn.BR.y) - Drawn.TL.y;
    Placed = true;
}

TWmfSvgDevice& WmfSvgOf(wmfAPI* API)
{
    return *static_cast<TWmfSvgDevice*>(API->user_data);
}

void WmfSvgPrint(wmfAPI* API, const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    std::vfprintf(WmfSvgOf(API).Out, Format, Args);
    va_end(Args);
}

namespace {

void Begin(wmfAPI* API)
{
    WmfSvgPrint(API, "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n");
}

void End(wmfAPI* API)
{
    WmfSvgPrint(API, "</svg>\n");
}

// The probes' device points are the first two pixels libwmf draws; later
// pixels are the file's own: one pixel of the picture in the pen's place.
void DrawPixel(wmfAPI* API, wmfDrawPixel_t* P)
{
    TWmfSvgDevice& D = WmfSvgOf(API);
    if (D.ProbesSeen < 2) {
        D.Probes[D.ProbesSeen++] = P->pt;
        if (D.ProbesSeen == 2)
            D.Place(D.Probes[0].x, D.Probes[0].y, D.Probes[1].x, D.Probes[1].y);
        return;
    }
    const std::string Clip = WmfSvgClip(API);
    WmfSvgPrint(API, "<rect x=\"%.4f\" y=\"%.4f\" width=\"1\" height=\"1\" fill=\"#%02x%02x%02x\"%s/>\n",
                D.X(P->pt.x), D.Y(P->pt.y), P->color.r, P->color.g, P->color.b, Clip.c_str());
}

void BitmapFree(wmfAPI* API, wmfBMP* Bitmap)
{
    TWmfSvgDevice& D = WmfSvgOf(API);
    WmfSvgBitmapFreed(API, Bitmap->data);
    if (D.FreeBitmap != nullptr)
        D.FreeBitmap(API, Bitmap);
}

// Records the device draws nothing for (flood fills, framed regions).
void Nothing(wmfAPI*, wmfFlood_t*) {}
void NoFrame(wmfAPI*, wmfPolyRectangle_t*) {}

}  // namespace

void WmfSvgInstall(wmfAPI* API, TWmfSvgDevice& Device)
{
    API->user_data = &Device;
    auto* F = static_cast<wmfFunctionReference*>(API->function_reference);
    F->device_begin = Begin;
    F->device_end = End;
    F->draw_pixel = DrawPixel;
    F->flood_interior = Nothing;
    F->flood_exterior = Nothing;
    F->region_frame = NoFrame;
    F->region_clip = WmfSvgRegionClip;
    F->bmp_draw = WmfSvgDrawBitmap;
    Device.FreeBitmap = F->bmp_free;
    F->bmp_free = BitmapFree;
    F->draw_text = WmfSvgDrawText;
    WmfSvgDrawShapes(F);
}
