#include "platform/windowing/loop/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstring>

namespace {

// Qt 6 moved the file type names of the file dialog's Type column ("Folder",
// "Drive", "%1 File"...) from the QFileDialog context to
// QAbstractFileIconProvider; Debian's translations still hold them under the
// old context, so a Chinese file dialog would list folders as "Folder".
// Asked for the new context, this translator answers from the old one.
class TQtBaseTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* Context, const char* Source, const char* Disambiguation, int N) const override
    {
        QString Text = QTranslator::translate(Context, Source, Disambiguation, N);
        if (Text.isEmpty() && Context != nullptr && std::strcmp(Context, "QAbstractFileIconProvider") == 0)
            Text = QTranslator::translate("QFileDialog", Source, Disambiguation, N);
        return Text;
    }
};

QPointer<QTranslator> g_installed;

}  // namespace

bool LoadPlatformTranslation(const std::string& Locale)
{
    if (QCoreApplication::instance() == nullptr)
        return false;
    // Lives as long as the application: installed translators are not owned.
    auto* translator = new TQtBaseTranslator(QCoreApplication::instance());
    if (!translator->load("qtbase_" + QString::fromStdString(Locale),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    UnloadPlatformTranslation();
    QCoreApplication::installTranslator(translator);
    g_installed = translator;
    QLocale::setDefault(QLocale(QString::fromStdString(Locale)));
    return true;
}

void UnloadPlatformTranslation()
{
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed;
    }
    QLocale::setDefault(QLocale::system());
}

std::string PlatformTranslate(const char* Context, const char* Source)
{
    return QCoreApplication::translate(Context, Source).toStdString();
}
