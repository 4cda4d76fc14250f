// The program's main window for the documentation: twelve pictures in the
// list, the progress panel during a conversion, and the properties dialog
// of a JPEG photo with EXIF texts, each grabbed to a PNG file; the PDF the
// conversion wrote is left for pdftoppm.
//
//     main_window_gallery OUTPUT_DIR

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/mainwindow/unit_sheafmaker.h"
#include "app/properties/unit_pro.h"
#include "controls/progress/RzPrgres.h"
#include "controls/edits/RzEdit.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "io/component/vevuzizio.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "platform/windowing/forms/message_box.h"
#include "platform/windowing/loop/queued_calls.h"
#include "platform/windowing/forms/save_dialog.h"
#include "platform/windowing/controls/string_list.h"
#include "platform/windowing/loop/translations.h"
#include "platform/windowing/forms/window_grab.h"

namespace {

namespace fs = std::filesystem;

// Runs the real main window through adding files, converting them and showing a photo's
// properties, and grabs it at three points. The input pictures are drawn by Photo() into a
// temporary folder of this process, which is removed at the end. Message boxes, the save dialog
// and the properties dialog are answered by callbacks, each installed before the step that may
// call for it, so that no step waits for a user. The two globals link main() with the properties
// callback, which captures nothing: one carries the output path in, the other the result out.
std::string g_propertiesShot;
// Stays false if the properties callback never runs, which main() then counts as a failure.
bool g_propertiesGrabbed = false;

// A landscape-like picture: a sky gradient, a sun, hills in two colours.
void Photo(const std::string& Path, int32_t W, int32_t H, int32_t Seed)
{
    TVevuzIzIO io(nullptr);
    io.IEBitmap->Allocate(W, H, ie24RGB);
    // The sun stands between 20% and 79% of the width, depending on Seed. Seed 3 gives 20 + 111 %
    // 60 = 71%, or x = 1136 in a picture 1600 wide.
    const int32_t sunX = W * (20 + (Seed * 37) % 60) / 100, sunY = H / 4;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // The skyline is one sine wave across the width, around 60% of the height and shifted
            // by 40 pixels per Seed. With H = 1200 it swings between 570 and 870.
            const int32_t hill = H * 6 / 10 + int32_t((H / 8) * std::sin((x + Seed * 40) * 6.28 / W));
            TRGB p;
            if (y > hill) {
                // Goes from 0 at the skyline to 255 near the bottom edge; max() guards the
                // division when no ground is left.
                const int32_t t = (y - hill) * 255 / std::max(1, H - hill);
                p = TRGB{uint8_t(30 + Seed * 9 % 40), uint8_t(120 + t / 3), uint8_t(40 + (Seed * 23) % 80)};
            } else {
                const int32_t t = y * 255 / std::max(1, hill);
                p = TRGB{uint8_t(230 - t / 4), uint8_t(150 + (Seed * 11) % 60 + t / 5), uint8_t(60 + t / 2)};
                const int32_t dx = x - sunX, dy = y - sunY;
                // Compares squared distances, which needs no square root. The radius is a tenth of
                // the height.
                if (dx * dx + dy * dy < (H / 10) * (H / 10))
                    p = TRGB{60, 210, 255};
            }
            *io.IEBitmap->PixelRGBPtr(x, y) = p;
        }
    io.SaveToFile(Path);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: main_window_gallery OUTPUT_DIR\n");
        return 2;
    }
    CreateApplicationInstance(argc, argv);
    // Loaded before any window is created.
    LoadPlatformTranslation("zh_CN");
    EnsureStaticInit();
    const fs::path out = argv[1];
    // The process id keeps runs at the same time out of each other's folders.
    const fs::path work = fs::temp_directory_path() / ("quire-shots-" + std::to_string(::getpid()));
    fs::create_directories(work / "config");
    // Set before the main window exists, so settings looked up through the XDG variable come from
    // the empty folder and not from the user's own.
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    int result = 0;
    {
        const char* const names[] = {"海边日落.jpg", "page-02.png", "山间小路.jpg", "scan-004.bmp",
                                     "花园.jpg",     "page-06.png", "雪景.jpg",     "receipt-08.tif",
                                     "城市夜景.jpg", "page-10.png", "family-11.jpg", "封底.jpg"};
        // Matched to names by index: both arrays and the loop's bound of 12 must change together.
        const int32_t sizes[][2] = {{640, 480}, {480, 640}, {800, 450}, {400, 400}, {640, 427}, {300, 420},
                                    {720, 480}, {420, 600}, {640, 360}, {500, 500}, {600, 400}, {60, 40}};
        TStringList files;
        for (int32_t i = 0; i < 12; ++i) {
            const std::string path = (work / names[i]).string();
            Photo(path, sizes[i][0], sizes[i][1], i);
            files.Add(path);
        }
        const std::string exifJpeg = (work / "photo-exif.jpg").string();
        Photo(exifJpeg, 1600, 1200, 3);
        // The option -overwrite_original stops exiftool from leaving a backup copy beside the
        // photo. A failing command only prints a message; the run goes on.
        const std::string exif = "exiftool -q -overwrite_original -Artist='李明' -XPTitle='秋天的湖' "
                                 "-XPComment='周末出游' -XPAuthor='李明' -XPKeywords='湖;秋天' -XPSubject='风景' "
                                 "-XResolution=300 -YResolution=300 '" + exifJpeg + "'";
        if (std::system(exif.c_str()) != 0)
            std::fprintf(stderr, "main_window_gallery: exiftool failed; the properties show no EXIF texts\n");

        auto* form = new TFrmSheafmaker(Application);
        form->Show();
        Application->ProcessMessages();
        form->AddFiles(files, true);
        form->EditTitle->SetText("旅行相册 2026");
        form->EditAuthor->SetText("李明");
        Application->ProcessMessages();
        if (!GrabControlToPng(*form, (out / "main-window.png").string()))
            result = 1;

        // The progress panel, grabbed in the middle of the conversion.
        bool grabbed = false;
        form->RzProgressBar1->OnChange = [&](TObject*, int32_t) {
            // The handler may be called many times; the flag limits it to a single grab, made when
            // exactly 7 parts are complete.
            if (grabbed || form->RzProgressBar1->PartsComplete() != 7)
                return;
            grabbed = true;
            // Queued so that the grab happens outside the progress bar's own change handler. It
            // refers to locals of this block, which must still exist when it runs.
            QueueCall(form, [&] {
                if (!GrabControlToPng(*form, (out / "converting.png").string()))
                    result = 1;
            });
        };
        SetMessageBoxSeam([](const std::string& Text, const std::string&, uint32_t) {
            std::fprintf(stderr, "main_window_gallery: message: %s\n", Text.c_str());
            return IDOK_ANSWER;
        });
        // Returning true stands for the user accepting the dialog with this name.
        SetSaveDialogSeam([&](const TSaveFileRequest&, std::string& Name) {
            Name = (out / "book.pdf").string();
            return true;
        });
        form->BtnConvertClick(form);
        // Removed because the handler refers to the local flag above.
        form->RzProgressBar1->OnChange = nullptr;

        g_propertiesShot = (out / "properties.png").string();
        SetPicturePropertiesRunner([](TFrmPro& Dialog) {
            // Show() returns at once, which lets the callback grab the dialog itself.
            Dialog.Show();
            Application->ProcessMessages();
            g_propertiesGrabbed = GrabControlToPng(Dialog, g_propertiesShot);
        });
        ShowPictureProperties(exifJpeg);
        SetPicturePropertiesRunner(nullptr);
        if (!g_propertiesGrabbed)
            result = 1;
        form->Close();
        // Deleted here, inside the block, so the window is gone before the library is released.
        delete form;
    }
    fs::remove_all(work);
    ReleaseStaticInit();
    return result;
}
