#pragma once

// A file written whole or not at all. The bytes go to a new temporary file
// in the target's folder; Commit flushes it to disk and puts it in place of
// the target in one rename. Until then the target is untouched.
//
// Where the file system allows it, the temporary file is created without a
// name (O_TMPFILE) and gets one only inside Commit, just before the rename:
// a failed save, and even a killed process, leave nothing beside the target
// (a process killed between those two calls is the one exception the system
// leaves open). Elsewhere it is an ordinary hidden file that every failure
// path removes.

#include <cstdint>
#include <string>

#include "platform/system/streams.h"

class TIESafeFileStream : public THandleStream {
public:
    // Creates the temporary file. Failure raises EFCreateError
    // "Cannot create file \"<target>\". <reason>".
    explicit TIESafeFileStream(const std::string& FileName);
    // Drops the temporary file unless Commit succeeded.
    ~TIESafeFileStream() override;

    // Flushes the data, gives the file the permissions a newly created file
    // (or the file it replaces) would have, and renames it over the target.
    // Raises EInOutError when any step fails; the target then stays as it
    // was and the temporary file is gone. Nothing may be written after.
    void Commit();

    const std::string& FileName() const { return FFileName; }
    // The temporary file's name; empty while it has none.
    const std::string& TempName() const { return FTempName; }
    // True when the temporary file was created without a name.
    bool Unnamed() const { return FUnnamed; }

    // Cleared, new streams take a named temporary file even where the file
    // system could do without, as on file systems that cannot (tests use it
    // to reach that road).
    static bool AllowUnnamed;

protected:
    // A write error names the target: the temporary file is no name the
    // user knows.
    std::string WriteErrorName() const override { return FFileName; }

private:
    void Discard();
    // Gives the unnamed file a unique hidden name in the target's folder
    // (FTempName). Returns false with errno when the system refuses.
    bool LinkUnnamed();

    std::string FFileName;
    std::string FTempName;
    bool FUnnamed = false;
    bool FCommitted = false;
};
