// The window's conversion without a person: convert_driver OUT.pdf FILE...
// adds the files through the open dialog's seam and converts them into
// OUT.pdf as the convert button does, then prints every message box the
// conversion showed and the files it left out. Exit status 0 when the
// document was made with no box and no file left out, 1 otherwise.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mainwindow/unit_sheafmaker.h"
#include "controls/buttons/RzBmpBtn.h"
#include "controls/png/pngimage.h"
#include "imaging/startup/library_startup.h"
#include "platform/system/resource_limits.h"
#include "platform/windowing/forms/file_dialogs.h"
#include "platform/windowing/forms/message_box.h"
#include "platform/windowing/forms/save_dialog.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/grid/iemview.h"

int main(int argc, char** argv)
{
    FitReservationsToAddressSpace();
    if (argc < 3) {
        std::fprintf(stderr, "usage: convert_driver OUT.pdf FILE...\n");
        return 2;
    }
    const std::string Target = argv[1];
    const std::vector<std::string> Files(argv + 2, argv + argc);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    RegisterPngPictureClass();
    int Boxes = 0;
    SetMessageBoxSeam([&](const std::string& Text, const std::string& Caption, uint32_t) {
        std::printf("box: %s: %s\n", Caption.c_str(), Text.c_str());
        ++Boxes;
        return IDNO;
    });
    SetFileDialogSeam([&](TWinControl*, const TOpenFileName&) {
        TFileDialogAnswer A;
        A.Accept = true;
        A.Files = Files;
        return A;
    });
    SetSaveDialogSeam([&](const TSaveFileRequest&, std::string& Name) {
        Name = Target;
        return true;
    });
    SetApplicationExceptionHandler([&](const std::string& M) {
        std::printf("exception: %s\n", M.c_str());
        ++Boxes;
    });
    size_t Skipped = 0;
    {
        auto* Form = new TFrmSheafmaker(Application);
        Form->Show();
        Application->ProcessMessages();
        SimulateClick(*Form->BtnOpenFiles, 50, 40);
        Application->ProcessMessages();
        std::printf("listed: %d\n", Form->VevuzIzMView->GetImageCount());
        Form->BtnConvertClick(nullptr);
        Application->ProcessMessages();
        for (const std::string& F : Form->SkippedFiles())
            std::printf("skipped: %s\n", F.c_str());
        Skipped = Form->SkippedFiles().size();
        delete Form;
    }
    UnregisterPngPictureClass();
    ReleaseStaticInit();
    const bool Made = std::filesystem::exists(Target);
    std::printf("document: %s\n", Made ? "made" : "none");
    return Made && Boxes == 0 && Skipped == 0 ? 0 : 1;
}
