#include "core/streams/safe_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/storage/tempfile_storage.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"

namespace {

// A file name written through a symbolic link lands where the link points,
// as an ordinary create-and-truncate would; the link itself stays.
std::string ResolveTarget(const std::string& FileName)
{
    const std::string Expanded = ExpandFileName(FileName);
    struct stat Info {};
    if (lstat(Expanded.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode)) {
        if (char* Real = realpath(Expanded.c_str(), nullptr)) {
            std::string Result = Real;
            std::free(Real);
            return Result;
        }
    }
    return Expanded;
}

// The process's file-creation mask, read without changing it (umask(2)
// would have to set it to learn it, which races with other threads).
mode_t CurrentUmask()
{
    mode_t Mask = 022;
    if (FILE* Status = std::fopen("/proc/self/status", "r")) {
        char Line[256];
        while (std::fgets(Line, sizeof Line, Status)) {
            unsigned Value = 0;
            if (std::sscanf(Line, "Umask: %o", &Value) == 1) {
                Mask = mode_t(Value);
                break;
            }
        }
        std::fclose(Status);
    }
    return Mask;
}

// A short, recognisable prefix for the temporary file: a dot (hidden) and
// the start of the target's name, cut on a UTF-8 character boundary so that
// the whole name stays far below the file-name limit.
std::string TempPrefix(const std::string& Target)
{
    std::string Name = ExtractFileName(Target);
    size_t Cut = Name.size() < 96 ? Name.size() : 96;
    while (Cut > 0 && Cut < Name.size() && (uint8_t(Name[Cut]) & 0xC0) == 0x80)
        --Cut;
    std::string Prefix(1, '.');
    Prefix.append(Name, 0, Cut);
    return Prefix;
}

[[noreturn]] void RaiseCreate(const std::string& Target, int Errno)
{
    throw EFCreateError("Cannot create file \"" + Target + "\". " + SysErrorMessage(Errno));
}

void CheckTarget(const std::string& Target)
{
    if (DirectoryExists(Target))
        RaiseCreate(Target, EISDIR);
    if (FileExists(Target) && access(Target.c_str(), W_OK) != 0)
        RaiseCreate(Target, errno);
}

// A file without a name in the target's folder, or -1 with errno. It gets
// its name through /proc/self/fd at Commit (the AT_EMPTY_PATH form of linkat
// needs a capability ordinary processes lack), so without /proc the file
// system counts as unable.
int CreateUnnamedBeside(const std::string& Target)
{
#ifdef O_TMPFILE
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const std::string Folder = ExtractFilePath(Target);
    int Handle;
    do
        Handle = open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (Handle < 0 && errno == EINTR);
    return Handle;
#else
    (void)Target;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// What open(O_TMPFILE) answers on a file system (or kernel) that cannot.
bool UnnamedUnsupported(int Errno) { return Errno == EOPNOTSUPP || Errno == EISDIR || Errno == EINVAL; }

}  // namespace

bool TIESafeFileStream::AllowUnnamed = true;

TIESafeFileStream::TIESafeFileStream(const std::string& FileName)
    : THandleStream(-1), FFileName(ResolveTarget(FileName))
{
    CheckTarget(FFileName);
    if (AllowUnnamed) {
        FHandle = CreateUnnamedBeside(FFileName);
        if (FHandle >= 0) {
            FUnnamed = true;
            return;
        }
        if (!UnnamedUnsupported(errno))
            RaiseCreate(FFileName, errno);
    }
    FHandle = CreateUniqueTempFile(ExtractFilePath(FFileName), TempPrefix(FFileName), false, &FTempName);
    if (FHandle < 0)
        RaiseCreate(FFileName, errno);
}

TIESafeFileStream::~TIESafeFileStream()
{
    if (!FCommitted)
        Discard();
    else
        FileClose(FHandle);
}

void TIESafeFileStream::Discard()
{
    // An unnamed file vanishes with its descriptor.
    FileClose(FHandle);
    FHandle = -1;
    // A named one is unlinked. That needs write access to the folder: where
    // the folder became read-only meanwhile, a named temporary file (the
    // fallback for file systems without unnamed files) has to stay, and
    // nothing else can remove it either.
    if (!FTempName.empty())
        DeleteFile(FTempName);
    FTempName.clear();
}

bool TIESafeFileStream::LinkUnnamed()
{
    const std::string Source = "/proc/self/fd/" + std::to_string(FHandle);
    const std::string Folder = ExtractFilePath(FFileName), Prefix = TempPrefix(FFileName);
    constexpr int Attempts = 100;
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        std::string Name;
        MakeTempFileName(Prefix, Folder, Name);
        if (linkat(AT_FDCWD, Source.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            FTempName = Name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

void TIESafeFileStream::Commit()
{
    if (FCommitted)
        return;
    if (FHandle < 0)
        throw EInOutError("The file \"" + FFileName + "\" was not written", EBADF);

    struct stat Existing {};
    const mode_t Mode = stat(FFileName.c_str(), &Existing) == 0 ? (Existing.st_mode & 07777)
                                                                 : (0666 & ~CurrentUmask());
    // An unnamed file is named just before the rename; a process killed
    // between the two calls leaves it under its hidden name, as no call
    // replaces a file by an unnamed one in one step.
    if (fchmod(FHandle, Mode) != 0 || fsync(FHandle) != 0 || (FUnnamed && !LinkUnnamed()) ||
        !RenameFile(FTempName, FFileName)) {
        const int Errno = errno;
        Discard();
        throw EInOutError("Cannot write file \"" + FFileName + "\". " + SysErrorMessage(Errno), Errno);
    }
    FCommitted = true;
    FTempName.clear();
    // The rename itself reaches the disk with the folder.
    const int Folder = open(ExtractFilePath(FFileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Folder >= 0) {
        fsync(Folder);
        close(Folder);
    }
}
