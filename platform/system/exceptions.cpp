#include "platform/system/exceptions.h"

#include <utility>

Exception::Exception(std::string Message) : FMessage(std::move(Message)) {}

EListError::EListError(int64_t Index)
    : Exception("List index out of bounds (" + std::to_string(Index) + ")")
{
}
