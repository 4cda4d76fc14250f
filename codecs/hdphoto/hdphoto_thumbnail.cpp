// The picture an HD Photo file carries besides its frame. A JPEG XR code
// stream keeps the DC coefficient of every 16x16 macroblock apart from the
// finer bands, and the library decodes those coefficients alone into a
// picture of 1/16 the frame's width and height (rounded up) without the
// rest: that is the file's embedded thumbnail. Every code stream has it,
// whatever bands its encoder kept or cut.
// It is offered only for frames wider or taller than one macroblock: a
// smaller frame's would be a single pixel, of no use as a preview. CMYK
// frames offer none: the library's reduced decode of their inks comes out
// wrong (its own tool gives the same wrong values), so the frame is read.

#include <cstring>

// libjxr last: its macros would upset the headers above.
#include "codecs/hdphoto/hdphoto_internal.h"

namespace {

// Frame pixels per thumbnail pixel, across and down.
constexpr int64_t MacroblockSide = 16;

bool IsCmyk(const PKPixelFormatGUID& Format)
{
    static const PKPixelFormatGUID* const Inks[] = {
        &GUID_PKPixelFormat32bppCMYK,       &GUID_PKPixelFormat32bppCMYKDIRECT,
        &GUID_PKPixelFormat40bppCMYKAlpha,  &GUID_PKPixelFormat40bppCMYKDIRECTAlpha,
        &GUID_PKPixelFormat64bppCMYK,       &GUID_PKPixelFormat64bppCMYKDIRECT,
        &GUID_PKPixelFormat80bppCMYKAlpha,  &GUID_PKPixelFormat80bppCMYKDIRECTAlpha,
    };
    for (const PKPixelFormatGUID* Ink : Inks)
        if (std::memcmp(Ink, &Format, sizeof Format) == 0)
            return true;
    return false;
}

}  // namespace

bool JxrThumbnailSize(const PKPixelFormatGUID& Format, int32_t FrameWidth, int32_t FrameHeight, int32_t& Width,
                      int32_t& Height)
{
    if (FrameWidth < 1 || FrameHeight < 1 || (FrameWidth <= MacroblockSide && FrameHeight <= MacroblockSide) ||
        IsCmyk(Format))
        return false;
    Width = int32_t((FrameWidth + MacroblockSide - 1) / MacroblockSide);
    Height = int32_t((FrameHeight + MacroblockSide - 1) / MacroblockSide);
    return true;
}

void JxrDecodeThumbnail(PKImageDecode* Decoder, int32_t Width, int32_t Height)
{
    // The library takes the size as the reduction it is to decode at; the
    // alpha plane, when there is one, must shrink with the colour planes or
    // it would be written full size into rows sized for the thumbnail.
    Decoder->WMP.wmiI.cThumbnailWidth = size_t(Width);
    Decoder->WMP.wmiI.cThumbnailHeight = size_t(Height);
    Decoder->WMP.wmiI_Alpha.cThumbnailWidth = size_t(Width);
    Decoder->WMP.wmiI_Alpha.cThumbnailHeight = size_t(Height);
}
