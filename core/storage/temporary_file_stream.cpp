#include <cerrno>

#include "core/storage/tempfile_storage.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"

namespace {

// Creates the file exclusively and removes its name at once: from then on
// the descriptor is the file's only reference, and the system frees it when
// the descriptor closes, even if the process dies.
int CreateSelfDeletingFile(const std::string& FileName)
{
    const int Handle = FileCreateExclusive(FileName);
    if (Handle < 0) {
        const int Code = errno;
        throw EInOutError("Unable to create " + FileName, Code);
    }
    if (!DeleteFile(FileName)) {
        const int Code = errno;
        FileClose(Handle);
        throw EInOutError("Unable to create " + FileName, Code);
    }
    return Handle;
}

}  // namespace

TIETemporaryFileStream::TIETemporaryFileStream(const std::string& FileName)
    : THandleStream(CreateSelfDeletingFile(FileName)), FFileHandle(FHandle)
{
}

TIETemporaryFileStream::TIETemporaryFileStream(int Handle) : THandleStream(Handle), FFileHandle(Handle) {}

TIETemporaryFileStream::~TIETemporaryFileStream()
{
    if (FFileHandle != -1)
        FileClose(FFileHandle);
}
