#include "io/safe_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/files.h"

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

int CreateTempBeside(const std::string& Target, std::string& TempName)
{
    if (DirectoryExists(Target))
        RaiseCreate(Target, EISDIR);
    if (FileExists(Target) && access(Target.c_str(), W_OK) != 0)
        RaiseCreate(Target, errno);
    const int Handle = CreateUniqueTempFile(ExtractFilePath(Target), TempPrefix(Target), false, &TempName);
    if (Handle < 0)
        RaiseCreate(Target, errno);
    return Handle;
}

}  // namespace

TIESafeFileStream::TIESafeFileStream(const std::string& FileName)
    : THandleStream(-1), FFileName(ResolveTarget(FileName))
{
    FHandle = CreateTempBeside(FFileName, FTempName);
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
    FileClose(FHandle);
    FHandle = -1;
    if (!FTempName.empty())
        DeleteFile(FTempName);
    FTempName.clear();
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
    if (fchmod(FHandle, Mode) != 0 || fsync(FHandle) != 0 || !RenameFile(FTempName, FFileName)) {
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
