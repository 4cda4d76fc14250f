#pragma once

#include <cstdint>
#include <string>

// Files and file names. Every name is UTF-8 and is handed to the system as
// it is. Path helpers split at '/' only: on Linux '\' and ':' are ordinary
// characters of a file name.

// Open modes of the Windows class library. The access part is Mode & 3, the
// share part Mode & 0xF0. Linux has no mandatory share locks, so the share
// part is checked for validity and otherwise ignored.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// Creates (or truncates) FileName for reading and writing. Returns the file
// descriptor (close-on-exec) or -1 with errno set.
int FileCreate(const std::string& FileName);
// Opens an existing file with an fm* mode (not fmCreate). A mode whose access
// part is 3 or whose share part is above 0x40 is refused with EINVAL; a
// directory is refused with EISDIR, anything else but a regular file (a
// FIFO, a socket, a device) with ENXIO, without ever waiting in open().
// Returns the descriptor or -1 with errno.
int FileOpen(const std::string& FileName, uint16_t Mode);
// Creates FileName only if it does not exist yet (O_EXCL: never
// check-then-create), mode 0600, close-on-exec, for reading and writing.
// Returns the descriptor or -1 with errno (EEXIST when the name is taken).
int FileCreateExclusive(const std::string& FileName);
// Closes a descriptor from FileCreate/FileOpen; -1 is ignored.
void FileClose(int Handle);

// Positioned transfers (pread/pwrite) that leave the file position alone,
// looping over partial transfers and EINTR. They return the bytes moved
// (fewer than Count at the end of the file or when a later call fails), or
// -1 with errno when the first call fails before anything moved.
int64_t FileReadAt(int Handle, void* Buffer, int64_t Count, int64_t Offset);
int64_t FileWriteAt(int Handle, const void* Buffer, int64_t Count, int64_t Offset);

// True for an existing file that is not a directory (symbolic links followed).
bool FileExists(const std::string& FileName);
// What a name stands for, symbolic links followed: nothing, a link whose
// target is missing, a regular file, a folder, or a special file (FIFO,
// socket, device) that a reader could wait on for ever.
enum class TFileKind { Absent, BrokenLink, Regular, Folder, Special };
TFileKind FileKindOf(const std::string& FileName);
// FileKindOf(FileName) == TFileKind::Regular.
bool IsRegularFile(const std::string& FileName);
bool DirectoryExists(const std::string& Name);
// Size in bytes of an existing file, -1 when it is missing or unreadable.
int64_t FileSizeOf(const std::string& FileName);

// Absolute, lexically normalised path ("." and ".." resolved, repeated '/'
// collapsed; symbolic links are not resolved). Empty for an empty name.
std::string ExpandFileName(const std::string& FileName);
// Up to and including the last '/'; empty when there is none.
std::string ExtractFilePath(const std::string& FileName);
// After the last '/'.
std::string ExtractFileName(const std::string& FileName);
// From the last '.' of the name part on, dot included; empty when the name
// part has no dot.
std::string ExtractFileExt(const std::string& FileName);
// Replaces the extension (as ExtractFileExt finds it) by Extension, which
// carries its own dot; appends it when there is none.
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
// Name with exactly one trailing '/' (an empty name stays empty).
std::string IncludeTrailingPathDelimiter(const std::string& Name);

// The folder for temporary files, with a trailing '/': $TMPDIR when it names
// a writable directory, else "/tmp/".
std::string TemporaryDirectory();

// Creates a new temporary file in Dir (TemporaryDirectory() when empty) named
// Dir + Prefix + "-" + eight upper-case hex digits + ".tmp", exclusively
// (O_EXCL, never check-then-create), mode 0600, close-on-exec, open for
// reading and writing. Names already taken are skipped.
// With UnlinkAtOnce the file has no name while open (O_TMPFILE where the
// file system supports it, else created and unlinked at once), so it can
// never outlive the process; *NameOut is then set to "".
// Otherwise *NameOut (when not null) receives the full name.
// Returns the descriptor, or -1 with errno kept from the failing call.
int CreateUniqueTempFile(const std::string& Dir, const std::string& Prefix, bool UnlinkAtOnce,
                         std::string* NameOut);

// The system's text for an errno value (thread-safe strerror).
std::string SysErrorMessage(int Errno);

// rename(2): replaces an existing NewName atomically. False on failure.
bool RenameFile(const std::string& OldName, const std::string& NewName);
// unlink(2). False on failure (missing file included).
bool DeleteFile(const std::string& FileName);
