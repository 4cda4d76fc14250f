#include "platform/system/system_reasons.h"

#include <atomic>

#include "platform/system/files.h"

namespace {

std::atomic<TSystemReasonWords> g_words{nullptr};

// Linux numbers its errors below this.
constexpr int LastErrno = 134;

}  // namespace

void SetSystemReasonWords(TSystemReasonWords Words)
{
    g_words.store(Words);
}

std::string SystemReason(int Errno)
{
    if (const TSystemReasonWords Words = g_words.load()) {
        std::string Text = Words(Errno);
        if (!Text.empty())
            return Text;
    }
    return SysErrorMessage(Errno);
}

int ErrnoOfSystemText(const std::string& Text)
{
    if (Text.empty())
        return 0;
    for (int Errno = 1; Errno <= LastErrno; ++Errno)
        if (SysErrorMessage(Errno) == Text)
            return Errno;
    return 0;
}
