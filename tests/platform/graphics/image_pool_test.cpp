// Qt's own image work (a conversion, a translucent fill of a large image)
// hands its pieces to Qt's thread pool: once the system gives no thread
// any more, it must still end, on the threads the pool got when the
// application started.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helper_process.h"

namespace {

constexpr int NoThreadLimit = 3;  // the helper could still start a thread
constexpr int WrongPixels = 4;

}  // namespace

// The helper, where no thread can start.
TEST(ImagePool, DISABLED_WorkWithoutNewThreads)
{
    if (!helper_process::NoThreadCanStart())
        _exit(NoThreadLimit);
    QImage Picture(1200, 900, QImage::Format_BGR888);
    Picture.fill(QColor(10, 20, 30));
    const QImage Converted = Picture.convertToFormat(QImage::Format_RGB32);
    QImage Target(1200, 900, QImage::Format_RGB32);
    Target.fill(Qt::white);
    {
        QPainter Painter(&Target);
        Painter.fillRect(Target.rect(), QColor(0, 0, 0, 128));
    }
    const bool Right = Converted.pixel(1199, 899) == qRgb(10, 20, 30) && qRed(Target.pixel(600, 450)) < 130;
    // No exit handlers: a leak check would want a thread of its own.
    _exit(Right ? 0 : WrongPixels);
}

TEST(ImagePool, QtsImageWorkEndsWhenNoThreadCanStart)
{
    const pid_t Helper = helper_process::Start("ImagePool.DISABLED_WorkWithoutNewThreads", {});
    ASSERT_GT(Helper, 0);
    int Status = 0;
    if (!helper_process::EndsWithin(Helper, 60000, Status))
        FAIL() << "Qt's image work waited for a thread the pool could not start";
    ASSERT_TRUE(WIFEXITED(Status)) << "the helper died by signal " << WTERMSIG(Status);
    ASSERT_NE(WEXITSTATUS(Status), NoThreadLimit) << "the helper could not be kept from starting threads";
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "the work ended with the wrong pixels";
}
