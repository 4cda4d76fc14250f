// Internet addresses taken apart: whatever text arrives, the parts stay
// inside it, the port is a valid one, and an accepted address has a host
// and a path that starts with "/".

#include <string>

#include "io/url/url_download.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > FuzzMaxInput)
        return 0;
    const std::string Url(reinterpret_cast<const char*>(Data), Size);
    TIEUrlParts Parts;
    if (!SplitUrl(Url, Parts))
        return 0;
    if (Parts.Host.empty() || Parts.Path.empty() || Parts.Path[0] != '/' || Parts.Port < 1 || Parts.Port > 65535 ||
        Parts.Host.size() + Parts.Path.size() + Parts.User.size() + Parts.Password.size() > Url.size())
        std::abort();
    return 0;
}
