/*
 * Gives the user-facing text for an error number or a failure message: an installed word function
 * is asked first, and a missing function or an empty answer falls back to the plain text. The two
 * function pointers are process-wide atomics, so lookups need no lock.
 */
#include "platform/system/system_reasons.h"

#include <atomic>

#include "platform/system/files.h"

namespace {

std::atomic<TSystemReasonWords> g_words{nullptr};
std::atomic<TMessageReasonWords> g_message_words{nullptr};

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

void SetMessageReasonWords(TMessageReasonWords Words)
{
    g_message_words.store(Words);
}

std::string MessageReason(const std::string& Message)
{
    if (const TMessageReasonWords Words = g_message_words.load()) {
        std::string Text = Words(Message);
        if (!Text.empty())
            return Text;
    }
    return Message;
}

int ErrnoOfSystemText(const std::string& Text)
{
    if (Text.empty())
        return 0;
    // Whole strings are compared, and the lowest number wins if several share a text.
    for (int Errno = 1; Errno <= LastErrno; ++Errno)
        if (SysErrorMessage(Errno) == Text)
            return Errno;
    return 0;
}
