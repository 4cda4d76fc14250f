#include "platform/windowing/loop/application_instance.h"

#include <QApplication>

namespace {
// Qt keeps a reference to argc for the life of the application object.
int storedArgc = 0;
}  // namespace

void CreateApplicationInstance(int& argc, char** argv)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    storedArgc = argc;
    // Deliberately never destroyed: destroying it during static destruction
    // runs after Qt's own globals (the input-device list) are gone and
    // crashes at exit. The operating system reclaims it with the process.
    static QApplication* app = new QApplication(storedArgc, argv);
    (void)app;
}

bool ApplicationInstanceExists()
{
    return QCoreApplication::instance() != nullptr;
}
