/*
 * Runs the file helpers against a real file system and compares their return values, and where
 * they set it errno, with fixed expectations. Tests that need files make their own ScratchDir and
 * fill it through Touch, raw POSIX calls or the helpers themselves, so they share no files. The
 * path tests run from tables of names and create nothing. EnvScope swaps TMPDIR for one block, and
 * errno is set to 0 before each call whose error code is checked, so a value left by an earlier
 * call cannot pass.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/files.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// O_TRUNC empties an existing file first, so the size afterwards is exactly that of Data. A failed
// ASSERT returns from this function only: the calling test is marked as failed but goes on.
void Touch(const std::string& Name, const std::string& Data = "")
{
    const int Fd = open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(write(Fd, Data.data(), Data.size()), static_cast<ssize_t>(Data.size()));
    close(Fd);
}

// directory_iterator leaves out "." and "..", so an empty folder counts 0. It does not descend, so
// a subfolder counts as one entry.
size_t EntriesIn(const std::string& Dir)
{
    size_t N = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir))
        ++N;
    return N;
}

// Sets or clears an environment variable for one scope.
class EnvScope {
public:
    // A null Value means the variable is to be absent, which differs from setting it to an empty
    // text.
    EnvScope(const char* Name, const char* Value) : FName(Name)
    {
        // The old value is copied into a string before the variable changes, because setenv and
        // unsetenv may invalidate the pointer that getenv returned.
        if (const char* Old = std::getenv(Name))
            FOld = Old;
        if (Value)
            setenv(Name, Value, 1);
        else
            unsetenv(Name);
    }
    ~EnvScope()
    {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* FName;
    // Empty when the variable was not set at all. The destructor then unsets it instead of leaving
    // it behind as an empty text.
    std::optional<std::string> FOld;
};

TEST(Files, ExistenceAndSize)
{
    ScratchDir Dir;
    Touch(Dir / "five", "12345");
    Touch(Dir / "empty");
    EXPECT_TRUE(FileExists(Dir / "five"));
    EXPECT_TRUE(FileExists(Dir / "empty"));
    EXPECT_FALSE(FileExists(Dir / "missing"));
    EXPECT_FALSE(FileExists(Dir.Path()));  // a directory is no file
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(Dir.Path()));
    EXPECT_FALSE(DirectoryExists(Dir / "five"));

    EXPECT_EQ(FileSizeOf(Dir / "five"), 5);
    EXPECT_EQ(FileSizeOf(Dir / "empty"), 0);
    // -1 tells a missing file, or a folder, from an empty file, whose size is 0.
    EXPECT_EQ(FileSizeOf(Dir / "missing"), -1);
    EXPECT_EQ(FileSizeOf(Dir.Path()), -1);

    // UTF-8 names go to the system unchanged.
    const std::string Chinese = Dir / "图片 01.png";
    Touch(Chinese, "ab");
    EXPECT_TRUE(FileExists(Chinese));
    EXPECT_EQ(FileSizeOf(Chinese), 2);
}

TEST(Files, NamePartsSplitAtSlashOnly)
{
    // Path keeps its final slash, so Path followed by FileName gives Name back in each row. Ext
    // includes its dot and starts at the last one in the file name: "archive.tar.gz" gives ".gz",
    // and a name ending in a dot gives just ".".
    const struct {
        std::string Name, Path, FileName, Ext;
    } Cases[] = {
        {"/home/u/pic.jpeg", "/home/u/", "pic.jpeg", ".jpeg"},
        {"/a.b/c", "/a.b/", "c", ""},  // the dot of a folder is no extension
        {"archive.tar.gz", "", "archive.tar.gz", ".gz"},
        {"dir/", "dir/", "", ""},
        {"/a\\b:c.txt", "/", "a\\b:c.txt", ".txt"},  // '\' and ':' belong to the name
        {"noext", "", "noext", ""},
        {"/x/.hidden", "/x/", ".hidden", ".hidden"},
        {"trailing.", "", "trailing.", "."},
        {"", "", "", ""},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(ExtractFilePath(C.Name), C.Path) << C.Name;
        EXPECT_EQ(ExtractFileName(C.Name), C.FileName) << C.Name;
        EXPECT_EQ(ExtractFileExt(C.Name), C.Ext) << C.Name;
    }
}

TEST(Files, ChangeFileExtReplacesOrAppends)
{
    // The new extension brings its own dot and replaces only the last one, so "a.tar.gz" becomes
    // "a.tar.zip". In "/p.d/a" the dot belongs to the folder, so ".pdf" is appended. An empty
    // extension strips the old one together with its dot.
    const struct {
        std::string Name, Ext, Expected;
    } Cases[] = {
        {"/p/a.jpg", ".pdf", "/p/a.pdf"},
        {"/p.d/a", ".pdf", "/p.d/a.pdf"},
        {"a.tar.gz", ".zip", "a.tar.zip"},
        {"a.jpg", "", "a"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ChangeFileExt(C.Name, C.Ext), C.Expected) << C.Name;
}

TEST(Files, ExpandFileNameMakesAbsoluteNormalisedPaths)
{
    // A final slash survives, ".." at the root stays at the root, and an empty name stays empty
    // rather than turning into the current folder.
    const struct {
        std::string Name, Expected;
    } Cases[] = {
        {"/a/b/../c", "/a/c"},   {"/a/./b//c", "/a/b/c"}, {"/../..", "/"},
        {"/a/b/", "/a/b/"},      {"/", "/"},              {"", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ExpandFileName(C.Name), C.Expected) << C.Name;

    const std::string Cwd = std::filesystem::current_path().string();
    // "x/.." cancels out in the text, so no folder x has to exist. When the tests run in "/", Cwd
    // is dropped from the expected text, which would otherwise begin with two slashes.
    EXPECT_EQ(ExpandFileName("x/../y.txt"), (Cwd == "/" ? "" : Cwd) + "/y.txt");
}

TEST(Files, TemporaryDirectoryFollowsAWritableTmpdir)
{
    ScratchDir Dir;
    {
        EnvScope Env("TMPDIR", Dir.Path().c_str());
        EXPECT_EQ(TemporaryDirectory(), Dir.Path());
    }
    {
        // Cuts the final slash off the scratch path, so the result equals Dir.Path() only if the
        // slash is put back.
        const std::string NoSlash = Dir.Path().substr(0, Dir.Path().size() - 1);
        EnvScope Env("TMPDIR", NoSlash.c_str());
        EXPECT_EQ(TemporaryDirectory(), Dir.Path());  // always ends with '/'
    }
    {
        // The temporary string dies at the end of this statement, which does no harm because
        // setenv copies the value into the environment.
        EnvScope Env("TMPDIR", (Dir / "missing").c_str());
        EXPECT_EQ(TemporaryDirectory(), "/tmp/");
    }
    {
        EnvScope Env("TMPDIR", nullptr);
        EXPECT_EQ(TemporaryDirectory(), "/tmp/");
    }
}

TEST(Files, NamedTempFilesAreNewPrivateAndDistinct)
{
    ScratchDir Dir;
    std::string First, Second;
    // The third argument chooses whether the file loses its name at once; false keeps it and
    // reports it through the last argument.
    const int A = CreateUniqueTempFile(Dir.Path(), "IMG", false, &First);
    const int B = CreateUniqueTempFile(Dir.Path(), "IMG", false, &Second);
    ASSERT_GE(A, 0);
    ASSERT_GE(B, 0);
    // Both files exist at this point with the same folder and prefix, so only the generated part
    // can tell the names apart.
    EXPECT_NE(First, Second);
    EXPECT_TRUE(IsTempFileName(First, Dir.Path(), "IMG")) << First;

    struct stat Info {};
    ASSERT_EQ(fstat(A, &Info), 0);
    // Owner may read and write, nobody else may do anything. The mode is read through the
    // descriptor, so it belongs to the file just created.
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(Info.st_mode));
    // With this flag the descriptor is closed when the process executes another program, so a
    // child program does not inherit the file.
    EXPECT_EQ(fcntl(A, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_TRUE(FileExists(First));
    EXPECT_EQ(write(A, "data", 4), 4);
    EXPECT_EQ(FileSizeOf(First), 4);
    close(A);
    close(B);

    // The directory defaults to the temporary folder.
    std::string Default;
    // This file lies in the real temporary folder, not in the scratch one, so the test has to
    // delete it itself.
    const int C = CreateUniqueTempFile("", "quire", false, &Default);
    ASSERT_GE(C, 0);
    EXPECT_EQ(ExtractFilePath(Default), TemporaryDirectory());
    close(C);
    EXPECT_TRUE(DeleteFile(Default));
}

TEST(Files, SelfDeletingTempFilesLeaveNoName)
{
    ScratchDir Dir;
    // Starting from a non-empty text shows that the call clears the name rather than leaving it
    // alone.
    std::string Name = "untouched";
    const int Fd = CreateUniqueTempFile(Dir.Path(), "IMG", true, &Name);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(Name, "");
    EXPECT_EQ(EntriesIn(Dir.Path()), 0u);  // nothing in the folder, even while open
    // The data stays reachable through the descriptor although no name leads to it. Both transfers
    // give their offset, so no seek is needed between writing and reading.
    EXPECT_EQ(pwrite(Fd, "abc", 3, 0), 3);
    char Back[3] = {};
    EXPECT_EQ(pread(Fd, Back, 3, 0), 3);
    EXPECT_EQ(std::string(Back, 3), "abc");
    close(Fd);
    EXPECT_EQ(EntriesIn(Dir.Path()), 0u);
}

TEST(Files, TempFileInAMissingFolderFailsWithErrno)
{
    ScratchDir Dir;
    // Both ways of creating the file must report the failure alike: -1, the errno of the missing
    // folder and no name.
    for (const bool Unlink : {false, true}) {
        errno = 0;
        std::string Name;
        EXPECT_EQ(CreateUniqueTempFile(Dir / "missing/", "IMG", Unlink, &Name), -1);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(Name, "");
    }
}

TEST(Files, RenameDeleteAndErrorTexts)
{
    ScratchDir Dir;
    Touch(Dir / "a", "A");
    Touch(Dir / "b", "BB");
    EXPECT_TRUE(RenameFile(Dir / "a", Dir / "b"));  // replaces the target
    EXPECT_FALSE(FileExists(Dir / "a"));
    // "a" held one byte and "b" two, so a size of 1 shows that the content of "a" is now under the
    // name "b".
    EXPECT_EQ(FileSizeOf(Dir / "b"), 1);
    // "a" was moved away above, so there is no source left to rename.
    EXPECT_FALSE(RenameFile(Dir / "a", Dir / "c"));
    EXPECT_TRUE(DeleteFile(Dir / "b"));
    EXPECT_FALSE(DeleteFile(Dir / "b"));

    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(SysErrorMessage(ENOSPC), "No space left on device");
}

TEST(Files, FileOpenRefusesBadModesDirectoriesAndSpecialFiles)
{
    ScratchDir Dir;
    Touch(Dir / "f", "x");
    // A FIFO without a writer (or reader) would block open() for ever.
    ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);
    // The first three rows name an ordinary, existing file, so only the mode can be the cause of
    // the refusal. /dev/null opens without trouble through plain open(), so its row shows that
    // FileOpen turns it down for its kind.
    const struct {
        std::string Name;
        uint16_t Mode;
        int Errno;
    } Refused[] = {
        {Dir / "f", 3, EINVAL},
        {Dir / "f", 0x50, EINVAL},
        {Dir / "f", fmCreate, EINVAL},
        {Dir.Path(), fmOpenRead, EISDIR},
        {Dir / "missing", fmOpenRead, ENOENT},
        {Dir / "fifo", fmOpenRead, ENXIO},
        {Dir / "fifo", fmOpenWrite, ENXIO},
        {Dir / "fifo", fmOpenReadWrite, ENXIO},
        {"/dev/null", fmOpenRead, ENXIO},
    };
    for (const auto& C : Refused) {
        errno = 0;
        EXPECT_EQ(FileOpen(C.Name, C.Mode), -1) << C.Name << " " << C.Mode;
        EXPECT_EQ(errno, C.Errno) << C.Name << " " << C.Mode;
    }
    // The list needs a single element type, and | promotes its operands to int, hence the casts
    // back to uint16_t.
    for (const uint16_t Mode : {fmOpenRead, uint16_t(fmOpenWrite | fmShareDenyNone), uint16_t(fmOpenReadWrite | 0x30)}) {
        const int Fd = FileOpen(Dir / "f", Mode);
        EXPECT_GE(Fd, 0) << Mode;
        FileClose(Fd);
    }
}

TEST(Files, FileKindFollowsLinksAndTellsBrokenOnes)
{
    ScratchDir Dir;
    Touch(Dir / "f", "x");
    ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink((Dir / "f").c_str(), (Dir / "to-f").c_str()), 0);
    ASSERT_EQ(symlink((Dir / "fifo").c_str(), (Dir / "to-fifo").c_str()), 0);
    // symlink() does not look at its target, so a link to the never created "gone" can be made.
    ASSERT_EQ(symlink((Dir / "gone").c_str(), (Dir / "broken").c_str()), 0);
    const struct {
        std::string Name;
        TFileKind Kind;
    } Cases[] = {
        {Dir / "f", TFileKind::Regular},         {Dir / "to-f", TFileKind::Regular},
        {Dir / "fifo", TFileKind::Special},      {Dir / "to-fifo", TFileKind::Special},
        {"/dev/null", TFileKind::Special},       {Dir / "broken", TFileKind::BrokenLink},
        {Dir.Path(), TFileKind::Folder},         {Dir / "missing", TFileKind::Absent},
        {"", TFileKind::Absent},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(FileKindOf(C.Name), C.Kind) << C.Name;
        // IsRegularFile has to agree with FileKindOf in every row: true for the file and the link
        // to it, false for the rest.
        EXPECT_EQ(IsRegularFile(C.Name), C.Kind == TFileKind::Regular) << C.Name;
    }
}

}  // namespace

namespace {

TEST(Files, ExclusiveCreateRefusesAnExistingNameEvenASymlink)
{
    ScratchDir Dir;
    const int Fd = FileCreateExclusive(Dir / "x");
    ASSERT_GE(Fd, 0);
    struct stat Info {};
    ASSERT_EQ(fstat(Fd, &Info), 0);
    // The new file is private to its owner from the start.
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    FileClose(Fd);

    errno = 0;
    EXPECT_EQ(FileCreateExclusive(Dir / "x"), -1);
    EXPECT_EQ(errno, EEXIST);

    // A planted link to another file must not be followed.
    Touch(Dir / "victim", "keep");
    ASSERT_EQ(symlink((Dir / "victim").c_str(), (Dir / "link").c_str()), 0);
    EXPECT_EQ(FileCreateExclusive(Dir / "link"), -1);
    // Still the four bytes of "keep": opening through the link with truncation would have left 0.
    EXPECT_EQ(FileSizeOf(Dir / "victim"), 4);
}

TEST(Files, PositionedTransfersLeaveTheFilePositionAlone)
{
    ScratchDir Dir;
    const int Fd = FileCreateExclusive(Dir / "p");
    ASSERT_GE(Fd, 0);
    // Writing six bytes at offset 10 of an empty file makes it 16 bytes long; the ten before them
    // are a gap that reads as zeros.
    EXPECT_EQ(FileWriteAt(Fd, "abcdef", 6, 10), 6);
    EXPECT_EQ(lseek(Fd, 0, SEEK_CUR), 0);
    EXPECT_EQ(FileSizeOf(Dir / "p"), 16);

    char Buffer[8] = {};
    // Offset 12 is two bytes into "abcdef", hence "cdef". From 14 only two bytes remain before the
    // end at 16, so a request for 8 returns 2, and at 16 it returns 0, which is no error.
    EXPECT_EQ(FileReadAt(Fd, Buffer, 4, 12), 4);
    EXPECT_EQ(std::string(Buffer, 4), "cdef");
    EXPECT_EQ(FileReadAt(Fd, Buffer, 8, 14), 2);  // the end of the file cuts it short
    EXPECT_EQ(FileReadAt(Fd, Buffer, 8, 16), 0);
    EXPECT_EQ(FileReadAt(Fd, Buffer, 0, 0), 0);

    errno = 0;
    EXPECT_EQ(FileReadAt(Fd, Buffer, 4, -1), -1);  // refused before anything moved
    EXPECT_EQ(errno, EINVAL);
    FileClose(Fd);

    const int ReadOnly = FileOpen(Dir / "p", fmOpenRead);
    ASSERT_GE(ReadOnly, 0);
    errno = 0;
    EXPECT_EQ(FileWriteAt(ReadOnly, "x", 1, 0), -1);
    // EBADF is what the system reports for writing through a descriptor opened for reading only.
    EXPECT_EQ(errno, EBADF);
    FileClose(ReadOnly);
}

}  // namespace
