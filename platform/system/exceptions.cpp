#include "platform/system/exceptions.h"

#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "platform/system/system_reasons.h"

Exception::Exception(std::string Message) : FMessage(std::move(Message)) {}

EListError::EListError(int64_t Index)
    : Exception("List index out of bounds (" + std::to_string(Index) + ")")
{
}

namespace {

// A message that ends in the system's text of an error number ("Stream
// write error. No space left on device") gives that error in the user's
// words; any other message is its own reason, in the program's words where
// it has them.
// The error number whose system text ends Message (after its last
// sentence, or the whole message); 0 when it ends in none.
int ErrnoEndingMessage(const std::string& Message)
{
    const size_t At = Message.rfind(". ");
    return ErrnoOfSystemText(At == std::string::npos ? Message : Message.substr(At + 2));
}

std::string ReasonOfMessage(const std::string& Message)
{
    if (const int Errno = ErrnoEndingMessage(Message))
        return SystemReason(Errno);
    return MessageReason(Message);
}

}  // namespace

std::string FailureReason(const std::exception_ptr& Failure)
{
    if (!Failure)
        return std::string();
    try {
        std::rethrow_exception(Failure);
    } catch (const EInOutError& e) {
        return SystemReason(e.ErrorCode);
    } catch (const EFileFailure& e) {
        return e.Message();
    } catch (const EStreamError& e) {
        // The stream classes write "Cannot create file "<path>". <reason>":
        // the path is shown on its own line already.
        const std::string& message = e.Message();
        const size_t at = message.rfind("\". ");
        return ReasonOfMessage(at == std::string::npos ? message : message.substr(at + 3));
    } catch (const EOutOfMemory&) {
        return SystemReason(ENOMEM);
    } catch (const Exception& e) {
        return ReasonOfMessage(e.Message());
    } catch (const std::bad_alloc&) {
        return SystemReason(ENOMEM);
    } catch (const std::system_error& e) {
        if (e.code().category() == std::generic_category() || e.code().category() == std::system_category())
            return SystemReason(e.code().value());
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return std::string();
    }
}

EFileFailure::EFileFailure(const std::string& FileName, std::exception_ptr Cause)
    : Exception(FileName), FFileName(FileName), FCause(std::move(Cause))
{
    const std::string Reason = FailureReason(FCause);
    if (!Reason.empty())
        SetMessage(FileName + ": " + Reason);
}

std::exception_ptr NameFailure(const std::string& FileName, const std::exception_ptr& Failure)
{
    if (!Failure)
        return Failure;
    try {
        std::rethrow_exception(Failure);
    } catch (const EFileFailure&) {
        return Failure;
    } catch (...) {
        return std::make_exception_ptr(EFileFailure(FileName, Failure));
    }
}

namespace {

// The error numbers by which the system refuses the program room rather
// than tells of a file: memory, a thread or process, a file descriptor.
bool IsShortageErrno(int Errno)
{
    return Errno == ENOMEM || Errno == EAGAIN || Errno == EMFILE || Errno == ENFILE;
}

}  // namespace

bool IsProgramFailure(const std::exception_ptr& Failure)
{
    if (!Failure)
        return false;
    try {
        std::rethrow_exception(Failure);
    } catch (const EFileFailure& e) {
        return IsProgramFailure(e.Cause());
    } catch (const EProgramFailure&) {
        return true;
    } catch (const EOutOfMemory&) {
        return true;
    } catch (const EInOutError& e) {
        return IsShortageErrno(e.ErrorCode);
    } catch (const EStreamError& e) {
        // "Cannot open file "<path>". Too many open files": the system's
        // text after the last sentence.
        return IsShortageErrno(ErrnoEndingMessage(e.Message()));
    } catch (const std::bad_array_new_length&) {
        return false;
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::system_error& e) {
        return (e.code().category() == std::generic_category() || e.code().category() == std::system_category()) &&
               IsShortageErrno(e.code().value());
    } catch (...) {
        return false;
    }
}
