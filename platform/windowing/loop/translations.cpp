#include "platform/windowing/loop/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool LoadPlatformTranslation(const std::string& Locale)
{
    if (QCoreApplication::instance() == nullptr)
        return false;
    // Lives as long as the application: installed translators are not owned.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load("qtbase_" + QString::fromStdString(Locale),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
