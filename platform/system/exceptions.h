#pragma once

#include <cstdint>
#include <exception>
#include <string>

// The exception classes of the Windows class library that the imaging code
// raises and catches, under the same names and with the same message texts.
// Messages are UTF-8.

class Exception : public std::exception {
public:
    explicit Exception(std::string Message);
    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string Message) { FMessage = std::move(Message); }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
    using EStreamError::EStreamError;
};

// An input/output failure with the operating system's error number (errno).
class EInOutError : public Exception {
public:
    EInOutError(std::string Message, int Code) : Exception(std::move(Message)), ErrorCode(Code) {}
    int ErrorCode;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
    using Exception::Exception;
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EListError : public Exception {
public:
    // "List index out of bounds (%d)" with the offending index.
    explicit EListError(int64_t Index);
    using Exception::Exception;
};

// Raised by picture classes on data or library errors (the PNG writer's
// "Error on creating PNG").
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};
