/*
 * Reads a file's size and times through one open descriptor, names its type from the extension,
 * and writes a moment as local text. The functions share no state: a caller hands the seconds
 * stored by GetFileTimes to LocalDateTimeText, once HaveTimes shows that they were read.
 */
#include "platform/system/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>
#include <QString>

std::string FileTypeName(const std::string& FileName)
{
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QString::fromStdString(FileName), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    return type.comment().toStdString();
}

bool GetFileTimes(const std::string& Path, TFileTimes& Times)
{
    Times = {};
    // Without waiting: a FIFO would block open() until a writer comes.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH asks about the open descriptor itself, so a rename in
    // between cannot switch files.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        Times.Size = static_cast<int64_t>(sx.stx_size);
        Times.HaveTimes = true;
        Times.Created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
        Times.LastAccess = sx.stx_atime.tv_sec;
        Times.LastWrite = sx.stx_mtime.tv_sec;
    } else {
        // HaveTimes is still false here; a descriptor that cannot seek gives -1, which becomes
        // size 0.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        Times.Size = end > 0 ? static_cast<int64_t>(end) : 0;
    }
    ::close(fd);
    return true;
}

std::string LocalDateTimeText(int64_t UnixSeconds)
{
    const QLocale locale = QLocale::system();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(UnixSeconds).toLocalTime();
    // The long time format may end in the zone's name; a file's times are
    // shown as the clock on the wall read them.
    QString time = locale.timeFormat(QLocale::LongFormat);
    // "h:mm:ss AP t" becomes "h:mm:ss AP ", and trimmed() below drops the space left over.
    time.remove(QLatin1Char('t')).replace(QLatin1String("  "), QLatin1String(" "));
    const QString text =
        locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(when.time(), time.trimmed());
    return text.toStdString();
}
