/*
 * Ties the "png" extension to a factory that fills a new TPNGObject from the stream; a loading
 * exception passes through to its caller.
 */
#include "controls/png/pngimage.h"
#include "platform/windowing/controls/picture_classes.h"

void RegisterPngPictureClass()
{
    RegisterGraphicFileFormat("png", "Portable Network Graphics", [](TStream& Stream) -> std::unique_ptr<TGraphic> {
        auto Picture = std::make_unique<TPNGObject>();
        Picture->LoadFromStream(Stream);
        return Picture;
    });
}

void UnregisterPngPictureClass()
{
    UnregisterGraphicFileFormat("png");
}
