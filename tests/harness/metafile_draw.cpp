// A metafile drawn by the library, for holding it by hand beside another
// player's picture: metafile_draw FILE.emf|FILE.wmf OUT.png WIDTH HEIGHT
// draws the file onto WIDTH x HEIGHT pixels of white, as a page of the
// conversion draws it, and writes them as PNG. WIDTH and HEIGHT of 0 0 draw
// it at the file's own size, as a page that asks for no size does; one side
// of 0 is derived from the other by the picture's proportions. Either way
// the size drawn is printed as "WIDTH HEIGHT" on standard output, so a
// script can draw another player's picture at the same size. Exit status 0
// when drawn.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "platform/graphics/colors.h"
#include "platform/system/files.h"
#include "platform/system/streams.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: metafile_draw FILE OUT.png WIDTH HEIGHT (0: from the file)\n");
        return 2;
    }
    EnsureStaticInit();
    try {
        TFileStream In(argv[1], fmOpenRead);
        TVevuzIzIO IO(nullptr);
        IO.SetBackground(clWhite);
        int Width = std::atoi(argv[3]);
        int Height = std::atoi(argv[4]);
        // A side of 0 asks for nothing in the library; -1 asks for the
        // file's own size, or derives it from the other side.
        if (Width == 0)
            Width = -1;
        if (Height == 0)
            Height = -1;
        IO.LoadMetafileFromStream(&In, Width, Height, false);
        if (IO.Aborting) {
            std::fprintf(stderr, "%s: not drawn\n", argv[1]);
            return 1;
        }
        IO.SaveToFile(argv[2]);
        std::printf("%d %d\n", static_cast<int>(IO.IEBitmap->GetWidth()), static_cast<int>(IO.IEBitmap->GetHeight()));
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s: %s\n", argv[1], E.what());
        return 1;
    }
    return 0;
}
