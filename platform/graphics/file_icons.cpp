/*
 * Fetches a file's icon through Qt's icon provider and copies it into a tightly packed pixel
 * buffer, with the outputs cleared first so that a false return leaves them empty and zero.
 */
#include "platform/graphics/file_icons.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QFileIconProvider>
#include <cstring>

#include "platform/graphics/image_strips.h"

bool FileTypeIcon(const std::string& FileName, int32_t Size, std::vector<uint8_t>& Pixels, int32_t& Width,
                  int32_t& Height)
{
    Pixels.clear();
    Width = 0;
    Height = 0;
    // With no application object at all the cast also gives nullptr, so that case returns here
    // too.
    if (Size <= 0 || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    QFileIconProvider Provider;
    const QIcon Icon = Provider.icon(QFileInfo(QString::fromStdString(FileName)));
    // Either a listed size or a name is enough to go on; an icon lacking both counts as missing.
    if (Icon.isNull() || (Icon.availableSizes().isEmpty() && Icon.name().isEmpty()))
        return false;
    const QImage Image = ConvertHere(Icon.pixmap(Size, Size).toImage(), QImage::Format_ARGB32);
    if (Image.isNull() || Image.width() <= 0 || Image.height() <= 0)
        return false;
    // Taken from the image because a pixmap can come out at another size than the one asked for.
    Width = Image.width();
    Height = Image.height();
    Pixels.resize(size_t(Width) * size_t(Height) * 4);
    for (int32_t y = 0; y < Height; ++y)
        std::memcpy(Pixels.data() + size_t(y) * size_t(Width) * 4, Image.constScanLine(y), size_t(Width) * 4);
    return true;
}
