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

// A failure of the program itself, not of the file it was working on (a
// part of the program missing or not startable). A reader raises it where
// bad data would set the abort flag, so that a good file is not taken for a
// bad one.
class EProgramFailure : public Exception {
public:
    using Exception::Exception;
};

// Whether Failure is the program's own rather than the file's: what the
// machine refuses the program, wherever it is met (a format test, a header
// read, a decode). That is an EProgramFailure (and its kinds), memory that
// ran out in this process (std::bad_alloc, EOutOfMemory as a C library's
// allocation that failed is raised, but not the bad length of an array a
// file asked for), and a system error that refuses room (ENOMEM, EAGAIN,
// EMFILE, ENFILE) as an error number (EInOutError, std::system_error) or
// as the system's text ending a stream's message. Looks through an
// EFileFailure to its cause. The readers' guard over it is
// RethrowProgramFailure (core/util/program_failure.h).
bool IsProgramFailure(const std::exception_ptr& Failure);

// Why an operation failed, as the user can act on it: the error number in
// the program's words (SystemReason) where the failure carries one, by its
// code or as the system's text ending its message (a folder that does not
// exist or cannot be written, a full disk, memory exhausted), else the
// failure's own text, in the program's words where it has them
// (MessageReason); empty for a failure that tells nothing.
std::string FailureReason(const std::exception_ptr& Failure);

// A failure of work on one file: its message names the file and the reason
// ("<file>: <reason>"); the original failure stays reachable.
class EFileFailure : public Exception {
public:
    EFileFailure(const std::string& FileName, std::exception_ptr Cause);
    const std::string& FileName() const noexcept { return FFileName; }
    const std::exception_ptr& Cause() const noexcept { return FCause; }

private:
    std::string FFileName;
    std::exception_ptr FCause;
};

// Failure as an EFileFailure naming FileName (one that names a file already
// is kept); null stays null.
std::exception_ptr NameFailure(const std::string& FileName, const std::exception_ptr& Failure);
