/*
 * Separates the program's own failures from bad input while an exception is being handled.
 */
#include "core/util/program_failure.h"

#include <exception>

#include "platform/system/exceptions.h"

void RethrowProgramFailure()
{
    const std::exception_ptr Failure = std::current_exception();
    if (IsProgramFailure(Failure))
        std::rethrow_exception(Failure);
}
