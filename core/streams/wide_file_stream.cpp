#include <cerrno>

#include "core/streams/iestreams.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"

namespace {

// Opens before the base class takes the handle, so a failure leaves no object.
int OpenWideFileOrRaise(const std::string& FileName, uint16_t Mode)
{
    if (Mode == fmCreate) {
        const int Handle = WideFileCreate(FileName);
        if (Handle < 0) {
            const int Code = errno;
            throw EFCreateError("Cannot create file \"" + ExpandFileName(FileName) + "\". " + SysErrorMessage(Code));
        }
        return Handle;
    }
    const int Handle = WideFileOpen(FileName, Mode);
    if (Handle < 0) {
        const int Code = errno;
        throw EFOpenError("Cannot open file \"" + ExpandFileName(FileName) + "\". " + SysErrorMessage(Code));
    }
    return Handle;
}

}  // namespace

int WideFileCreate(const std::string& FileName)
{
    return FileCreate(FileName);
}

int WideFileOpen(const std::string& FileName, uint16_t Mode)
{
    // FileOpen refuses an access part of 3 and a share part above 0x40 with
    // EINVAL before it reaches the file system.
    return FileOpen(FileName, Mode);
}

TIEWideFileStream::TIEWideFileStream(const std::string& FileName, uint16_t Mode)
    : THandleStream(OpenWideFileOrRaise(FileName, Mode))
{
}

TIEWideFileStream::~TIEWideFileStream()
{
    FileClose(FHandle);
}
