// Quirebind: turns a list of picture files into one multi-page PDF.

#include "app/mainwindow/unit_sheafmaker.h"
#include "core/startup/library_startup.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "platform/windowing/loop/translations.h"

int main(int argc, char** argv)
{
    CreateApplicationInstance(argc, argv);
    // The interface is Chinese: so are the standard buttons of Qt's dialogs.
    LoadPlatformTranslation("zh_CN");
    EnsureStaticInit();
    {
        auto* form = new TFrmSheafmaker(Application);
        Application->SetMainForm(form);
        form->Show();
        Application->Run();
        delete form;
    }
    ReleaseStaticInit();
    return 0;
}
