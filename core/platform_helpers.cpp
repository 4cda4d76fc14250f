#include "core/platform_helpers.h"

#include "platform/files.h"

uint8_t WindowsVersionCode()
{
    // The version query of the Windows family has no answer here: the code
    // of "anything else".
    return 9;
}

bool IsRemoteSession()
{
    return false;
}

int64_t FileSizeByName(const std::string& Name)
{
    return FileSizeOf(Name);
}

bool IEFileExists(const std::string& Name)
{
    return FileExists(Name);
}

bool IEFileExistsW(const std::string& Name)
{
    return FileExists(Name);
}
