// The imaging dialogs gallery: the open dialog previewing a photo, the
// open dialog showing the pages of a multi-page TIFF as a grid, and the
// parameters preview dialog on its JPEG page, each grabbed to a PNG file.
// The open dialog runs as a user sees it (Qt's file dialog inside ours):
// the file is selected in it and the shot is taken once the preview shows.
//
//     dialogs_gallery PHOTO.jpg PAGES.tif OUTPUT_DIR

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "dialogs/controls/dialog_controls.h"
#include "dialogs/open/ieopensavedlg.h"
#include "dialogs/open/open_preview_panel.h"
#include "dialogs/previews/iopreviews_form.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "platform/system/files.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/forms/file_dialogs.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_grab.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "platform/windowing/loop/timer.h"
#include "views/imageview/vevuzizview.h"

namespace {

// Runs the open dialog on File; grabs it to Output once the preview shows.
bool ShootOpenDialog(const std::string& File, bool AllFrames, const std::string& Output)
{
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.ShowAllFrames = AllFrames;
    Dialog.Title = "Open picture";
    Dialog.SetInitialDir(ExtractFilePath(File));
    Dialog.SetFileName(File);
    bool Grabbed = false;
    TTimer Timer(nullptr);
    Timer.SetEnabled(false);
    Timer.SetInterval(100);
    const auto Start = std::chrono::steady_clock::now();
    Timer.SetOnTimer([&](TObject*) {
        TWinControl* Window = Dialog.Handle();
        if (!Window)
            return;
        TOpenPreviewPanel& Panel = Dialog.Preview();
        const double Waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        // Nothing selected after a while: select it as a click would.
        if (Panel.PreviewedFile().empty() && Waited > 4.0)
            Panel.Preview(File);
        const bool Ready = !Panel.Loading() && !Panel.PicLabel1->Caption().empty();
        if (!Ready && Waited < 30.0)
            return;
        Timer.SetEnabled(false);
        // The grid's thumbnails load on their own threads: a moment more.
        for (int I = 0; I < 40; ++I) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        TWinControl* Outer = Window;
        while (Outer->Parent())
            Outer = Outer->Parent();
        Grabbed = GrabControlToPng(*Outer, Output);
        FileDialogCommand(Window, IDCANCEL);
    });
    Dialog.OnShow = [&](TObject*) { Timer.SetEnabled(true); };
    Dialog.Execute();
    return Grabbed;
}

bool ShootParametersDialog(const std::string& Photo, const std::string& Output)
{
    TIEBitmap Picture;
    auto IO = TVevuzIzIO::CreateForBitmap(&Picture);
    IO->LoadFromFile(Photo);
    TIOParamsVals Params(nullptr);
    Params.FileType = 3;
    Params.JpegQuality = 25;
    TfIOPreviews Form(nullptr);
    Form.IOParams = &Params;
    Form.Simplified = false;
    Form.DefaultLockPreview = true;
    Form.Button4->SetVisible(true);
    Form.ApplyLanguage(msEnglish);
    Form.VevuzIz1->GetIEBitmap()->Assign(&Picture);
    Form.VevuzIz1->Update();
    Form.SelectPages(1);
    Form.Show();
    Application->ProcessMessages();
    Form.FormActivate();
    for (int I = 0; I < 20; ++I) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return GrabControlToPng(Form, Output);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: dialogs_gallery PHOTO.jpg PAGES.tif OUTPUT_DIR\n");
        return 2;
    }
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    const std::string Dir = argv[3];
    int Result = 0;
    if (!ShootOpenDialog(argv[1], true, Dir + "/open-photo.png"))
        Result = 1;
    if (!ShootOpenDialog(argv[2], true, Dir + "/open-frames.png"))
        Result = 1;
    if (!ShootParametersDialog(argv[1], Dir + "/parameters.png"))
        Result = 1;
    ReleaseStaticInit();
    if (Result)
        std::fprintf(stderr, "dialogs_gallery: a shot could not be taken\n");
    return Result;
}
