/*
 * Checks a file stream that collects its output in a temporary file and puts it in the target's
 * place only when Commit is called. The tests write a few bytes into a scratch folder, then
 * compare the target's contents and the folder's listing, so a leftover temporary file fails a
 * test just as wrong contents do. The first two tests run with both kinds of temporary file,
 * chosen by a static flag that has to be set before the stream is constructed. The others cover
 * abandoned saves, permissions, symbolic links and targets that cannot be created.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <filesystem>

#include "core/streams/safe_file_stream.h"
#include "platform/system/exceptions.h"
#include "tests/io/pdf/pdf_test_support.h"

using namespace pdftest;

namespace {

// Streams made while it lives take a named temporary file, as on file
// systems without unnamed files.
struct NamedTemporaryScope {
    NamedTemporaryScope() { TIESafeFileStream::AllowUnnamed = false; }
    // Sets the flag to true rather than to the value it had before, so these scopes must not be
    // nested.
    ~NamedTemporaryScope() { TIESafeFileStream::AllowUnnamed = true; }
};

}  // namespace

TEST(TIESafeFileStream, TargetChangesOnlyAtCommit)
{
    for (const bool Named : {false, true}) {
        SCOPED_TRACE(Named ? "named temporary file" : "unnamed temporary file");
        // Declared ahead of the stream, so the flag is back to true only after the stream is gone.
        // A null pointer leaves unnamed files allowed.
        std::unique_ptr<NamedTemporaryScope> Scope(Named ? new NamedTemporaryScope : nullptr);
        ScratchDir Dir;
        const std::string Target = Dir / "out.pdf";
        WriteFileBytes(Target, "old");
        {
            TIESafeFileStream Stream(Target);
            EXPECT_EQ(Stream.Unnamed(), !Named);
            Stream.WriteBuffer("new contents", 12);
            EXPECT_EQ(ReadFileText(Target), "old");
            // A named temporary file sits beside the target; an unnamed one
            // shows nowhere.
            EXPECT_EQ(Dir.Files().size(), size_t(Named ? 2 : 1));
            Stream.Commit();
            EXPECT_EQ(ReadFileText(Target), "new contents");
        }
        EXPECT_EQ(Dir.Files(), std::vector<std::string>{"out.pdf"});
    }
}

TEST(TIESafeFileStream, AFailedCommitKeepsTheTargetAndLeavesNothing)
{
    // The target became a folder that is not empty: the final rename fails.
    for (const bool Named : {false, true}) {
        SCOPED_TRACE(Named ? "named temporary file" : "unnamed temporary file");
        std::unique_ptr<NamedTemporaryScope> Scope(Named ? new NamedTemporaryScope : nullptr);
        ScratchDir Dir;
        const std::string Target = Dir / "out.pdf";
        TIESafeFileStream Stream(Target);
        Stream.WriteBuffer("new contents", 12);
        // Has to come after the stream is made: the constructor refuses a target that is already a
        // folder.
        std::filesystem::create_directory(Target);
        WriteFileBytes(Target + "/inside", "kept");
        try {
            Stream.Commit();
            ADD_FAILURE() << "Commit did not raise";
        } catch (const EInOutError& E) {
            // rfind from position 0 can match only at the start, so this compares the prefix and
            // leaves the system's reason after it open.
            EXPECT_EQ(E.Message().rfind("Cannot write file \"" + Target + "\". ", 0), 0u) << E.Message();
        }
        // The stream is still alive here, so Commit itself must have removed the temporary file,
        // not the destructor.
        EXPECT_EQ(Dir.Files(), std::vector<std::string>{"out.pdf"});
        EXPECT_EQ(ReadFileText(Target + "/inside"), "kept");
        EXPECT_TRUE(Stream.TempName().empty());
    }
}

TEST(TIESafeFileStream, AFolderThatBecameReadOnlyKeepsNoUnnamedFile)
{
    ScratchDir Dir;
    const std::string Target = Dir / "out.pdf";
    WriteFileBytes(Target, "old");
    TIESafeFileStream Stream(Target);
    if (!Stream.Unnamed())
        GTEST_SKIP() << "this file system has no unnamed files; a named one cannot leave a read-only folder";
    Stream.WriteBuffer("new", 3);
    {
        // This scope ends before ScratchDir is destroyed; a folder still locked could not be
        // emptied and removed.
        ReadOnlyFolder Locked(Dir.Path());
        if (!Locked.Active())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        EXPECT_THROW(Stream.Commit(), EInOutError);
    }
    EXPECT_EQ(Dir.Files(), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(ReadFileText(Target), "old");
}

TEST(TIESafeFileStream, WithoutCommitNothingChangesAndNothingIsLeft)
{
    ScratchDir Dir;
    const std::string Target = Dir / "out.pdf";
    WriteFileBytes(Target, "old");
    try {
        TIESafeFileStream Stream(Target);
        Stream.WriteBuffer("half", 4);
        // Unwinding destroys the stream without a Commit, as an error in the middle of a save
        // would.
        throw EWriteError();
    } catch (const EWriteError&) {
    }
    EXPECT_EQ(ReadFileText(Target), "old");
    EXPECT_EQ(Dir.Files(), std::vector<std::string>{"out.pdf"});

    // A new file never appears when the save fails.
    {
        TIESafeFileStream Stream(Dir / "new.pdf");
        Stream.WriteBuffer("x", 1);
    }
    EXPECT_EQ(Dir.Files(), std::vector<std::string>{"out.pdf"});
}

TEST(TIESafeFileStream, NewFileGetsTheUsualPermissionsAndReplacedOneKeepsItsOwn)
{
    ScratchDir Dir;
    const std::string Fresh = Dir / "fresh.pdf", Kept = Dir / "kept.pdf";
    WriteFileBytes(Kept, "old");
    chmod(Kept.c_str(), 0640);
    // The mask is fixed so that the result is predictable: 0666 without 022 gives 0644. The kept
    // file's 0640 differs from that, so falling back to the default would show.
    const mode_t Mask = umask(022);
    for (const std::string& Name : {Fresh, Kept}) {
        TIESafeFileStream Stream(Name);
        Stream.WriteBuffer("x", 1);
        Stream.Commit();
    }
    // The mask belongs to the whole process, so it is restored before an ASSERT can leave the test
    // early.
    umask(Mask);
    struct stat Info {};
    ASSERT_EQ(stat(Fresh.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(Kept.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0640u);
}

TEST(TIESafeFileStream, WritesThroughASymbolicLink)
{
    ScratchDir Dir;
    const std::string Real = Dir / "real.pdf", Link = Dir / "link.pdf";
    WriteFileBytes(Real, "old");
    ASSERT_EQ(symlink(Real.c_str(), Link.c_str()), 0);
    TIESafeFileStream Stream(Link);
    Stream.WriteBuffer("new", 3);
    Stream.Commit();
    struct stat Info {};
    // lstat looks at the link itself; a rename onto the link's own path would have left a regular
    // file here.
    ASSERT_EQ(lstat(Link.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISLNK(Info.st_mode));
    EXPECT_EQ(ReadFileText(Real), "new");
}

TEST(TIESafeFileStream, UncreatableTargetsRaiseTheCreateError)
{
    ScratchDir Dir;
    EXPECT_THROW(TIESafeFileStream(Dir / "missing/out.pdf"), EFCreateError);
    EXPECT_THROW(TIESafeFileStream(Dir.Path()), EFCreateError);
    try {
        TIESafeFileStream Stream(Dir / "missing/out.pdf");
    } catch (const EFCreateError& E) {
        // The / binds tighter than the +, so the path is joined first. Should nothing be thrown,
        // this block is skipped, but the first EXPECT_THROW above already covers that.
        EXPECT_EQ(E.Message().rfind("Cannot create file \"" + Dir / "missing/out.pdf" + "\". ", 0), 0u)
            << E.Message();
    }
    EXPECT_TRUE(Dir.Files().empty());
}
