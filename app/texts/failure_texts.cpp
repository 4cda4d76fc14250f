/*
 * Turns a caught exception into the sentence shown to the user, by rethrowing it and letting the
 * catch clauses sort it by type.
 */
#include "app/texts/failure_texts.h"

#include <new>

#include "app/texts/interface_texts.h"
#include "codecs/common/isolated_decode.h"
#include "platform/system/exceptions.h"

namespace {

// The interface's text for a failure of the program's own.
std::string ProgramFailureText(const std::exception_ptr& Failure)
{
    try {
        std::rethrow_exception(Failure);
    } catch (const EDecoderUnavailable& e) {
        return MessageTexts[e.Missing() ? MS_NoDecoder : MS_DecoderNoRoom];
    } catch (const EDecodeBeyondMemory&) {
        return MessageTexts[MS_TooLarge];
    } catch (const std::bad_alloc&) {
        return MessageTexts[MS_NoMemory];
    } catch (...) {
        return FailureReason(Failure);
    }
}

}  // namespace

std::string FailureText(const std::exception_ptr& Failure)
{
    if (!IsProgramFailure(Failure))
        return FailureReason(Failure);
    try {
        std::rethrow_exception(Failure);
    } catch (const EFileFailure& e) {
        // The cause is sorted in its own right: memory running out on a.png gives "a.png: "
        // followed by the MS_NoMemory text, not a text for the wrapper.
        return e.FileName() + ": " + ProgramFailureText(e.Cause());
    } catch (...) {
        return ProgramFailureText(Failure);
    }
}
