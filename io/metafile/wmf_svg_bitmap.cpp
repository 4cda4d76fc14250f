// The bitmaps of a WMF as SVG images (StretchDIB, DIBStretchBlt,
// DIBBitBlt and SetDIBitsToDevice, whatever their raster operation): the
// source rectangle of the bitmap drawn at the destination rectangle, as a
// PNG of its own in the document.
//
// The platform stretches a colour bitmap by taking the nearest source
// pixel; the renderer smooths whatever it scales. A bitmap blown up is
// therefore written blown up by whole pixels to at least its size in the
// picture's pixels, so that the renderer only shrinks it a little and each
// source pixel keeps its sharp edges (exact where the blow-up is a whole
// number of pixels).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "io/metafile/wmf_svg_device.h"

namespace {

// A bitmap is blown up to at most this many pixels; beyond, the renderer's
// own scaling draws it.
constexpr int64_t MostBlownUp = int64_t(4) << 20;

struct TCrop {
    unsigned X, Y, W, H;  // Y counted from the bottom row, as libwmf counts
};

// The source rectangle of Bitmap as base64 PNG text, into the document
// without the line breaks libwmf writes.
bool WriteBase64Png(wmfAPI* API, const wmfBMP& Bitmap, const TCrop& Crop)
{
    char* Text = nullptr;
    size_t Length = 0;
    FILE* Memory = open_memstream(&Text, &Length);
    if (Memory == nullptr)
        return false;
    wmfStream* Stream = wmf_stream_create(API, Memory);
    if (Stream != nullptr) {
        wmfBMP_Draw_t Draw{};
        Draw.bmp = Bitmap;
        Draw.crop.x = uint16_t(Crop.X);
        Draw.crop.y = uint16_t(Crop.Y);
        Draw.crop.w = uint16_t(Crop.W);
        Draw.crop.h = uint16_t(Crop.H);
        wmf_ipa_bmp_b64(API, &Draw, Stream);
    }
    const bool Closed = std::fclose(Memory) == 0;
    bool Any = false;
    if (Stream != nullptr && Closed) {
        FILE* Out = WmfSvgOf(API).Out;
        for (size_t I = 0; I < Length; ++I) {
            const char C = Text[I];
            if (C != '\n' && C != '\r' && C != ' ') {
                std::fputc(C, Out);
                Any = true;
            }
        }
    }
    std::free(Text);
    return Any;
}

// The crop of Source blown up FX x FY times, each pixel the nearest source
// pixel's; an empty bitmap when libwmf cannot make one.
wmfBMP BlownUp(wmfAPI* API, const wmfBMP& Source, const TCrop& Crop, unsigned FX, unsigned FY)
{
    const unsigned W = Crop.W * FX, H = Crop.H * FY;
    wmfBMP Copy = wmf_ipa_bmp_copy(API, const_cast<wmfBMP*>(&Source), W, H);
    if (Copy.data == nullptr || Copy.width != W || Copy.height != H)
        return Copy;
    for (unsigned Y = 0; Y < H; ++Y)
        for (unsigned X = 0; X < W; ++X) {
            wmfRGB C{};
            const int Opacity =
                wmf_ipa_bmp_color(API, const_cast<wmfBMP*>(&Source), &C, Crop.X + X / FX, Crop.Y + Y / FY);
            wmf_ipa_bmp_setcolor(API, &Copy, &C, uint8_t(std::clamp(Opacity, 0, 255)), X, Y);
        }
    return Copy;
}

// How many times each source pixel is written across Count pixels of the
// source drawn over Pixels pixels of the picture.
unsigned Factor(double Pixels, unsigned Count)
{
    const double PerPixel = Pixels / Count;
    if (!(PerPixel > 1) || !std::isfinite(PerPixel))
        return 1;
    return unsigned(std::min(std::ceil(PerPixel - 1e-6), 65535.0));
}

bool WriteImage(wmfAPI* API, const wmfBMP& Bitmap, TCrop Crop, double X, double Y, double Width, double Height,
                const char* Extra)
{
    TWmfSvgDevice& D = WmfSvgOf(API);
    if (Bitmap.data == nullptr || Crop.X >= Bitmap.width || Crop.Y >= Bitmap.height)
        return false;
    Crop.W = std::min(Crop.W, Bitmap.width - Crop.X);
    Crop.H = std::min(Crop.H, Bitmap.height - Crop.Y);
    if (Crop.W == 0 || Crop.H == 0 || !(Width > 0) || !(Height > 0))
        return false;
    unsigned FX = Factor(Width, Crop.W), FY = Factor(Height, Crop.H);
    const int64_t Room = std::min(MostBlownUp, D.BlowUpLeft);
    auto Pixels = [&] { return int64_t(Crop.W) * FX * int64_t(Crop.H) * FY; };
    if ((FX > 1 || FY > 1) && Pixels() > Room) {
        const double Shrink = std::sqrt(double(Room) / double(Pixels()));
        FX = std::max(1u, unsigned(FX * Shrink));
        FY = std::max(1u, unsigned(FY * Shrink));
        if (Pixels() > Room)
            FX = FY = 1;
    }
    // libwmf's bitmaps are at most 65535 pixels a side.
    while (int64_t(Crop.W) * FX > 65535)
        --FX;
    while (int64_t(Crop.H) * FY > 65535)
        --FY;
    WmfSvgPrint(API,
                "<image x=\"%.4f\" y=\"%.4f\" width=\"%.4f\" height=\"%.4f\" preserveAspectRatio=\"none\" "
                "href=\"data:image/png;base64,",
                X, Y, Width, Height);
    bool Written = false;
    if (FX > 1 || FY > 1) {
        wmfBMP Copy = BlownUp(API, Bitmap, Crop, FX, FY);
        if (Copy.data != nullptr) {
            if (Copy.width == Crop.W * FX && Copy.height == Crop.H * FY) {
                D.BlowUpLeft -= Pixels();
                Written = WriteBase64Png(API, Copy, TCrop{0, 0, Copy.width, Copy.height});
            }
            wmf_ipa_bmp_free(API, &Copy);
        }
    }
    if (!Written)
        Written = WriteBase64Png(API, Bitmap, Crop);
    WmfSvgPrint(API, "\"%s/>\n", Extra);
    return Written;
}

}  // namespace

bool WmfSvgImage(wmfAPI* API, const wmfBMP& Bitmap, double X, double Y, double Width, double Height,
                 const char* Extra)
{
    return WriteImage(API, Bitmap, TCrop{0, 0, Bitmap.width, Bitmap.height}, X, Y, Width, Height, Extra);
}

void WmfSvgDrawBitmap(wmfAPI* API, wmfBMP_Draw_t* B)
{
    const TWmfSvgDevice& D = WmfSvgOf(API);
    // The destination: its top-left corner and a source pixel's size in
    // device units.
    const double X = D.X(B->pt.x), Y = D.Y(B->pt.y);
    const double Width = std::abs(D.X(B->crop.w * B->pixel_width));
    const double Height = std::abs(D.Y(B->crop.h * B->pixel_height));
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Width) || !std::isfinite(Height))
        return;
    const std::string Clip = WmfSvgClip(API);
    WriteImage(API, B->bmp, TCrop{B->crop.x, B->crop.y, B->crop.w, B->crop.h}, X, Y, Width, Height, Clip.c_str());
}
