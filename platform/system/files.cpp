/*
 * Opens, reads, writes and probes files through Linux system calls, and takes path names apart as
 * plain text. The opening functions hand out bare descriptors that the caller owns and must close;
 * failure is -1 with errno, so clean-up code here takes care not to lose that value.
 * CreateUniqueTempFile ties the parts together: it picks a folder, tries a nameless file first
 * when asked to, and else draws random names until an exclusive create succeeds. The path helpers
 * work on the text alone, except that ExpandFileName needs the current directory for a relative
 * name.
 */
#include "platform/system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

int FileCreate(const std::string& FileName)
{
    int Fd;
    do
        Fd = open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (Fd < 0 && errno == EINTR);
    return Fd;
}

int FileOpen(const std::string& FileName, uint16_t Mode)
{
    static const int AccessFlags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
    const unsigned Access = Mode & 3;
    // fmOpenReadWrite | fmShareDenyWrite is 0x22: access 2 picks O_RDWR and share 0x20 passes. A
    // share part of 0x50 is refused. Checking access 3 here also keeps the index inside the
    // three-entry table.
    if (Mode == fmCreate || Access == 3 || (Mode & 0xF0) > 0x40) {
        errno = EINVAL;
        return -1;
    }
    // The names come from the user: a FIFO would block open() until a
    // writer comes, a device may never answer. Opened without waiting,
    // only a regular file is kept (O_NONBLOCK changes nothing for one).
    int Fd;
    do
        Fd = open(FileName.c_str(), AccessFlags[Access] | O_CLOEXEC | O_NONBLOCK);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0)
        return -1;
    // Asked of the descriptor, not of the name, so the file that is checked is the very one that
    // is returned.
    struct stat Info {};
    if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        const int Code = S_ISDIR(Info.st_mode) ? EISDIR : ENXIO;
        close(Fd);
        // Set after close(), which may change errno itself.
        errno = Code;
        return -1;
    }
    return Fd;
}

TFileKind FileKindOf(const std::string& FileName)
{
    struct stat Info {};
    // lstat() looks at the link itself, so a link with a missing target can be told from a name
    // that does not exist. A name that cannot be examined for another reason also counts as
    // Absent.
    if (FileName.empty() || lstat(FileName.c_str(), &Info) != 0)
        return TFileKind::Absent;
    // For a link, stat() overwrites Info with the target's data, and the tests below then judge
    // the target. A loop of links fails here too and counts as broken.
    if (S_ISLNK(Info.st_mode) && stat(FileName.c_str(), &Info) != 0)
        return TFileKind::BrokenLink;
    if (S_ISREG(Info.st_mode))
        return TFileKind::Regular;
    return S_ISDIR(Info.st_mode) ? TFileKind::Folder : TFileKind::Special;
}

bool IsRegularFile(const std::string& FileName)
{
    return FileKindOf(FileName) == TFileKind::Regular;
}

int FileCreateExclusive(const std::string& FileName)
{
    int Fd;
    do
        Fd = open(FileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    while (Fd < 0 && errno == EINTR);
    return Fd;
}

namespace {

// One call moves at most this much; Linux caps a transfer just below 2 GB.
constexpr int64_t MaxTransfer = int64_t(1) << 30;

}  // namespace

// Buffer and Offset advance together by Total, so a short read goes on where it stopped. A Count
// of 3 GiB takes at least three calls because of MaxTransfer; a Count of zero or less returns 0
// without a call.
int64_t FileReadAt(int Handle, void* Buffer, int64_t Count, int64_t Offset)
{
    auto* Dest = static_cast<uint8_t*>(Buffer);
    int64_t Total = 0;
    while (Total < Count) {
        const ssize_t N = pread(Handle, Dest + Total, static_cast<size_t>(std::min(Count - Total, MaxTransfer)),
                                static_cast<off_t>(Offset + Total));
        if (N < 0 && errno == EINTR)
            continue;
        // Bytes already read are reported before the error; a caller that needs all of Count must
        // compare the result with it.
        if (N < 0)
            return Total > 0 ? Total : -1;
        if (N == 0)
            break;  // end of file
        Total += N;
    }
    return Total;
}

int64_t FileWriteAt(int Handle, const void* Buffer, int64_t Count, int64_t Offset)
{
    const auto* Source = static_cast<const uint8_t*>(Buffer);
    int64_t Total = 0;
    while (Total < Count) {
        const ssize_t N = pwrite(Handle, Source + Total, static_cast<size_t>(std::min(Count - Total, MaxTransfer)),
                                 static_cast<off_t>(Offset + Total));
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            return Total > 0 ? Total : -1;
        // Without this exit, a write that moves nothing would repeat for ever, since Total would
        // not grow.
        if (N == 0) {
            errno = ENOSPC;  // a write that moves nothing and reports no error
            return Total > 0 ? Total : -1;
        }
        Total += N;
    }
    return Total;
}

void FileClose(int Handle)
{
    if (Handle >= 0)
        close(Handle);  // not retried on EINTR: the descriptor is gone either way on Linux
}

bool FileExists(const std::string& FileName)
{
    struct stat Info {};
    // Sockets, FIFOs and devices count as existing files here; IsRegularFile is the stricter test.
    return !FileName.empty() && stat(FileName.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool DirectoryExists(const std::string& Name)
{
    struct stat Info {};
    return !Name.empty() && stat(Name.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

int64_t FileSizeOf(const std::string& FileName)
{
    struct stat Info {};
    if (FileName.empty() || stat(FileName.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode))
        return -1;
    return static_cast<int64_t>(Info.st_size);
}

namespace {

std::string CurrentDirectory()
{
    std::vector<char> Buffer(4096);
    // ERANGE means that the path did not fit, so the buffer doubles: 4096, 8192 and so on. Other
    // failures, such as a current directory that was removed, fall back to the root.
    while (getcwd(Buffer.data(), Buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return "/";
        Buffer.resize(Buffer.size() * 2);
    }
    return Buffer.data();
}

// Position of the last '.' that belongs to the name part, or npos.
std::string::size_type ExtensionStart(const std::string& FileName)
{
    // Searching for both characters at once stops at whichever comes last. In "a.b/c" that is the
    // '/', so there is no extension; in ".profile" the dot is at 0 and the whole name is the
    // extension.
    const auto Dot = FileName.find_last_of("./");
    if (Dot == std::string::npos || FileName[Dot] != '.')
        return std::string::npos;
    return Dot;
}

}  // namespace

std::string ExpandFileName(const std::string& FileName)
{
    if (FileName.empty())
        return std::string();
    const std::string Full = FileName[0] == '/' ? FileName : CurrentDirectory() + "/" + FileName;

    std::vector<std::string> Segments;
    std::string::size_type Start = 0;
    // "/a/../b//c/" yields the segments "", "a", "..", "b", "", "c" and "", and ends as "/b/c/".
    // The <= admits the empty segment after a final '/'; Start then passes the size and the loop
    // ends.
    while (Start <= Full.size()) {
        auto End = Full.find('/', Start);
        if (End == std::string::npos)
            End = Full.size();
        const std::string Segment = Full.substr(Start, End - Start);
        if (Segment == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../x" becomes "/x".
            if (!Segments.empty())
                Segments.pop_back();
        } else if (!Segment.empty() && Segment != ".") {
            Segments.push_back(Segment);
        }
        Start = End + 1;
    }
    std::string Result;
    for (const auto& Segment : Segments) {
        Result += '/';
        Result += Segment;
    }
    if (Result.empty())
        Result.push_back('/');  // the root
    // A name that ends in '/' names a folder: keep saying so.
    else if (Full.back() == '/')
        Result += '/';
    return Result;
}

std::string ExtractFilePath(const std::string& FileName)
{
    const auto Slash = FileName.rfind('/');
    return Slash == std::string::npos ? std::string() : FileName.substr(0, Slash + 1);
}

std::string ExtractFileName(const std::string& FileName)
{
    const auto Slash = FileName.rfind('/');
    return Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
}

std::string ExtractFileExt(const std::string& FileName)
{
    const auto Dot = ExtensionStart(FileName);
    return Dot == std::string::npos ? std::string() : FileName.substr(Dot);
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension)
{
    const auto Dot = ExtensionStart(FileName);
    return (Dot == std::string::npos ? FileName : FileName.substr(0, Dot)) + Extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& Name)
{
    if (Name.empty() || Name.back() == '/')
        return Name;
    return Name + '/';
}

std::string TemporaryDirectory()
{
    const char* Env = std::getenv("TMPDIR");
    // Making a file in a folder takes both write and search permission on it. A relative TMPDIR is
    // made absolute against the current directory at the time of this call.
    if (Env != nullptr && *Env != '\0' && DirectoryExists(Env) && access(Env, W_OK | X_OK) == 0)
        return IncludeTrailingPathDelimiter(ExpandFileName(Env));
    return "/tmp/";
}

namespace {

std::string RandomTempName(const std::string& Dir, const std::string& Prefix)
{
    // A generator per thread needs no lock. Two threads or processes may still draw the same
    // number; the exclusive create settles who gets the name.
    thread_local std::mt19937 Generator{std::random_device{}()};
    std::uniform_int_distribution<uint32_t> Draw(0, 0x7FFFFFFE);
    // Eight hex digits and the closing zero fill this exactly; the largest draw prints as
    // 7FFFFFFE.
    char Digits[9];
    std::snprintf(Digits, sizeof Digits, "%08X", static_cast<unsigned>(Draw(Generator)));
    return Dir + Prefix + "-" + Digits + ".tmp";
}

int OpenAnonymous(const std::string& Dir)
{
#ifdef O_TMPFILE
    int Fd;
    do
        Fd = open(Dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    while (Fd < 0 && errno == EINTR);
    return Fd;
#else
    (void)Dir;
    // One of the codes that make CreateUniqueTempFile go on to a named file.
    errno = EOPNOTSUPP;
    return -1;
#endif
}

}  // namespace

int CreateUniqueTempFile(const std::string& Dir, const std::string& Prefix, bool UnlinkAtOnce,
                         std::string* NameOut)
{
    const std::string Folder = Dir.empty() ? TemporaryDirectory() : IncludeTrailingPathDelimiter(Dir);
    if (NameOut != nullptr)
        NameOut->clear();

    if (UnlinkAtOnce) {
        const int Fd = OpenAnonymous(Folder);
        if (Fd >= 0)
            return Fd;
        // Anything but "this file system cannot" is a real failure.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }

    constexpr int Attempts = 1000;
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        const std::string Name = RandomTempName(Folder, Prefix);
        const int Fd = FileCreateExclusive(Name);
        if (Fd < 0) {
            // Only a taken name is worth another draw; a missing folder or a lack of permission
            // would fail for the next name as well.
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (UnlinkAtOnce) {
            if (unlink(Name.c_str()) != 0) {
                const int Saved = errno;
                close(Fd);
                errno = Saved;
                return -1;
            }
        } else if (NameOut != nullptr) {
            *NameOut = Name;
        }
        return Fd;
    }
    // Reached when all 1000 names drawn were taken.
    errno = EEXIST;
    return -1;
}

std::string SysErrorMessage(int Errno)
{
    char Buffer[256];
    // GNU strerror_r: returns the text, which may or may not be in Buffer.
    return strerror_r(Errno, Buffer, sizeof Buffer);
}

bool RenameFile(const std::string& OldName, const std::string& NewName)
{
    // Both names must lie on the same file system; rename() does not copy across.
    return std::rename(OldName.c_str(), NewName.c_str()) == 0;
}

bool DeleteFile(const std::string& FileName)
{
    return unlink(FileName.c_str()) == 0;
}
