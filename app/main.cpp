// Quirebind: turns a list of picture files into one multi-page PDF.

#include <cstdio>
#include <string_view>

#include "app/mainwindow/unit_sheafmaker.h"
#include "app/texts/interface_texts.h"
#include "app/texts/product_info.h"
#include "controls/png/pngimage.h"
#include "imaging/startup/library_startup.h"
#include "platform/system/resource_limits.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "platform/windowing/loop/translations.h"

namespace {

void PrintHelp(std::FILE* Out)
{
    std::fprintf(Out,
        "Usage: quirebind [OPTION]...\n"
        "Turns picture files into one multi-page PDF document: choose the pictures\n"
        "or a folder of them in the window, set the page size and the compression,\n"
        "and convert.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "\n"
        "Settings are kept in $XDG_CONFIG_HOME/quirebind/Options.ini\n"
        "(~/.config/quirebind/ when XDG_CONFIG_HOME is not set).\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread: under an address-space limit, reservations the
    // program never uses would take the room its pictures need.
    FitReservationsToAddressSpace();
    // The informational options are answered without a window system. The
    // program takes no other argument: anything else is a mistake the user
    // hears of, with the usage, before a window opens.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("quirebind %s\n", ProductVersion);
            return 0;
        }
    }
    if (argc > 1) {
        const std::string_view arg = argv[1];
        if (arg.size() > 1 && arg[0] == '-')
            std::fprintf(stderr, "quirebind: unrecognized option '%s'\n", argv[1]);
        else
            std::fprintf(stderr, "quirebind: unexpected argument '%s'\n", argv[1]);
        PrintHelp(stderr);
        return 2;
    }
    if (const std::string why = DisplayUnavailableReason(); !why.empty()) {
        std::fprintf(stderr, "quirebind: %s\n", why.c_str());
        return 1;
    }
    CreateApplicationInstance(argc, argv);
    // The interface is Chinese: so are the standard buttons of Qt's dialogs.
    LoadPlatformTranslation(PlatformTranslationLocale);
    EnsureStaticInit();
    // Pictures the forms load by name (".png") go through our own PNG class.
    RegisterPngPictureClass();
    {
        auto* form = new TFrmSheafmaker(Application);
        Application->SetMainForm(form);
        form->Show();
        Application->Run();
        delete form;
    }
    UnregisterPngPictureClass();
    ReleaseStaticInit();
    return 0;
}
