// The application's start as every program of ours makes it, then Qt's
// own work on a large image, which Qt splits over its thread pool: a
// translucent fill and a conversion. Prints "done" and ends normally; or
// the start ends the program with its reason.

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "platform/windowing/loop/application_instance.h"

int main(int argc, char** argv)
{
    CreateApplicationInstance(argc, argv);
    QImage Target(1200, 900, QImage::Format_RGB32);
    Target.fill(Qt::white);
    {
        QPainter Painter(&Target);
        Painter.fillRect(Target.rect(), QColor(0, 0, 0, 128));
    }
    const QImage Converted = Target.convertToFormat(QImage::Format_BGR888);
    std::printf("done %d\n", qRed(Converted.pixel(600, 450)));
    std::fflush(stdout);
    return 0;
}
