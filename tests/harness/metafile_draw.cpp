// A metafile drawn by the library, for holding it by hand beside another
// player's picture: metafile_draw FILE.emf|FILE.wmf OUT.png WIDTH HEIGHT
// draws the file onto WIDTH x HEIGHT pixels of white, as a page of the
// conversion draws it, and writes them as PNG. Exit status 0 when drawn.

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
        std::fprintf(stderr, "usage: metafile_draw FILE OUT.png WIDTH HEIGHT\n");
        return 2;
    }
    EnsureStaticInit();
    try {
        TFileStream In(argv[1], fmOpenRead);
        TVevuzIzIO IO(nullptr);
        IO.SetBackground(clWhite);
        IO.LoadMetafileFromStream(&In, std::atoi(argv[3]), std::atoi(argv[4]), false);
        if (IO.Aborting) {
            std::fprintf(stderr, "%s: not drawn\n", argv[1]);
            return 1;
        }
        IO.SaveToFile(argv[2]);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s: %s\n", argv[1], E.what());
        return 1;
    }
    return 0;
}
