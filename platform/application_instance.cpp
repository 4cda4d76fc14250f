/*
 * Creates and owns the QApplication, unless the process already has an application object from
 * elsewhere.
 */
#include "platform/application_instance.h"

#include <QApplication>

#include <memory>

namespace {
std::unique_ptr<QApplication>& Instance()
{
    static std::unique_ptr<QApplication> app;
    return app;
}
}  // namespace

// Qt keeps referring to argc and argv, so both must outlive the application object.
void CreateApplicationInstance(int& argc, char** argv)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    Instance() = std::make_unique<QApplication>(argc, argv);
}

bool ApplicationInstanceExists()
{
    return QCoreApplication::instance() != nullptr;
}
