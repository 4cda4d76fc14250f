#pragma once

// A file written whole or not at all. The bytes go to a new temporary file
// in the target's folder; Commit flushes it to disk and renames it over the
// target in one step. Until then the target is untouched, and a stream
// destroyed without Commit (a failed save) removes its temporary file, so
// a failure leaves the previous file as it was and nothing beside it.

#include <cstdint>
#include <string>

#include "platform/streams.h"

class TIESafeFileStream : public THandleStream {
public:
    // Creates the temporary file. Failure raises EFCreateError
    // "Cannot create file \"<target>\". <reason>".
    explicit TIESafeFileStream(const std::string& FileName);
    // Removes the temporary file unless Commit succeeded.
    ~TIESafeFileStream() override;

    // Flushes the data, gives the file the permissions a newly created file
    // (or the file it replaces) would have, and renames it over the target.
    // Raises EInOutError when any step fails; the target then stays as it
    // was and the temporary file is removed. Nothing may be written after.
    void Commit();

    const std::string& FileName() const { return FFileName; }
    const std::string& TempName() const { return FTempName; }

private:
    void Discard();

    std::string FFileName;
    std::string FTempName;
    bool FCommitted = false;
};
