#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/system/exceptions.h"
#include "platform/system/files.h"
#include "platform/system/system_reasons.h"

namespace {

// Each class carries its message and is caught by the handlers its base
// classes stand for.
TEST(Exceptions, MessagesAndFamilies)
{
    const struct {
        std::function<void()> Raise;
        std::string Message;
        bool IsStreamError;
    } Cases[] = {
        {[] { throw EReadError(); }, "Stream read error", true},
        {[] { throw EWriteError(); }, "Stream write error", true},
        {[] { throw EFOpenError("Cannot open file \"/x\". No such file or directory"); },
         "Cannot open file \"/x\". No such file or directory", true},
        {[] { throw EFCreateError("c"); }, "c", true},
        {[] { throw EOutOfMemory(); }, "Out of memory", false},
        {[] { throw EListError(int64_t(5)); }, "List index out of bounds (5)", false},
        {[] { throw EListError(int64_t(-1)); }, "List index out of bounds (-1)", false},
        {[] { throw EListError("Duplicates not allowed"); }, "Duplicates not allowed", false},
        {[] { throw EInOutError("Unable to create /t/IMG-00000001.tmp", 28); }, "Unable to create /t/IMG-00000001.tmp",
         false},
        {[] { throw EInvalidGraphic("Error on creating PNG"); }, "Error on creating PNG", false},
    };
    for (const auto& C : Cases) {
        bool CaughtAsStream = false;
        try {
            try {
                C.Raise();
            } catch (const EStreamError&) {
                CaughtAsStream = true;
                throw;
            }
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), C.Message);
            EXPECT_EQ(std::string(static_cast<const std::exception&>(E).what()), C.Message);
        }
        EXPECT_EQ(CaughtAsStream, C.IsStreamError) << C.Message;
    }
}

// The program's own failures, told from the file's: memory that ran out,
// however it is raised (a C library's allocation raises EOutOfMemory), and
// a part of the program that failed, also behind the file they concern.
TEST(Exceptions, TheProgramsOwnFailuresAreToldFromTheFiles)
{
    const struct {
        const char* Name;
        std::exception_ptr Failure;
        bool Program;
        std::string Reason;  // empty: not looked at
    } Cases[] = {
        {"memory run out", std::make_exception_ptr(std::bad_alloc()), true, SysErrorMessage(ENOMEM)},
        {"a library's memory run out", std::make_exception_ptr(EOutOfMemory()), true, SysErrorMessage(ENOMEM)},
        {"the same behind its file",
         std::make_exception_ptr(EFileFailure("/x/a.tif", std::make_exception_ptr(EOutOfMemory()))), true, ""},
        {"a part of the program missing", std::make_exception_ptr(EProgramFailure("no decoder")), true, ""},
        {"an array length a file asked for", std::make_exception_ptr(std::bad_array_new_length()), false, ""},
        {"a read error", std::make_exception_ptr(EReadError()), false, ""},
        // What the system refuses the program, by its error number or by
        // its text at the end of a stream's message.
        {"the system's memory refused", std::make_exception_ptr(EInOutError("map", ENOMEM)), true, ""},
        {"no descriptor left to the process", std::make_exception_ptr(EInOutError("open", EMFILE)), true, ""},
        {"no descriptor left to the system", std::make_exception_ptr(std::system_error(ENFILE, std::generic_category())),
         true, ""},
        {"no thread or process left", std::make_exception_ptr(std::system_error(EAGAIN, std::system_category())), true,
         ""},
        {"a file not opened for want of descriptors",
         std::make_exception_ptr(EFOpenError("Cannot open file \"/x/a.nef\". " + SysErrorMessage(EMFILE))), true, ""},
        {"a file not there", std::make_exception_ptr(EFOpenError("Cannot open file \"/x/a.nef\". " +
                                                                 SysErrorMessage(ENOENT))),
         false, ""},
        {"a full disk", std::make_exception_ptr(EInOutError("write", ENOSPC)), false, ""},
        {"a damaged medium", std::make_exception_ptr(std::system_error(EIO, std::generic_category())), false, ""},
        {"bad data", std::make_exception_ptr(std::runtime_error("bad header")), false, ""},
        {"nothing", nullptr, false, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(IsProgramFailure(C.Failure), C.Program);
        if (!C.Reason.empty()) {
            EXPECT_EQ(FailureReason(C.Failure), C.Reason);
        }
    }
}

TEST(Exceptions, InOutErrorKeepsTheSystemCode)
{
    try {
        throw EInOutError("Unable to create x", 13);
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.ErrorCode, 13);
    }
}

// A failure's reason is what the user can act on (the system's text of an
// error number, the failure's own text otherwise), and a failure on a file
// names the file once, however often it is named again.
TEST(Exceptions, FailureReasonsAndTheFileTheyConcern)
{
    EXPECT_EQ(FailureReason(std::make_exception_ptr(EInOutError("write", ENOSPC))), SysErrorMessage(ENOSPC));
    EXPECT_EQ(FailureReason(std::make_exception_ptr(std::bad_alloc())), SysErrorMessage(ENOMEM));
    EXPECT_EQ(FailureReason(std::make_exception_ptr(EFCreateError("Cannot create file \"/x/y.pdf\". Permission denied"))),
              "Permission denied");
    EXPECT_EQ(FailureReason(std::make_exception_ptr(std::runtime_error("bad header"))), "bad header");
    EXPECT_EQ(FailureReason(nullptr), "");

    const std::exception_ptr Named = NameFailure("/pics/a.png", std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(FailureReason(Named), "/pics/a.png: " + SysErrorMessage(ENOMEM));
    EXPECT_EQ(FailureReason(NameFailure("/pics/b.png", Named)), "/pics/a.png: " + SysErrorMessage(ENOMEM));
    EXPECT_EQ(NameFailure("/pics/a.png", nullptr), nullptr);
    try {
        std::rethrow_exception(Named);
    } catch (const EFileFailure& e) {
        EXPECT_EQ(e.FileName(), "/pics/a.png");
        EXPECT_THROW(std::rethrow_exception(e.Cause()), std::bad_alloc);
    }
}

// Given the program's words, a system error reads in them whichever way it
// reached the reason: by its code, as the system's text ending a stream's
// message (a path with ". " in it included), as memory exhausted or as a
// std::system_error. A number the words leave out, and a message that ends
// in no system text, read as before; without the words, the C library's
// text stands.
TEST(Exceptions, SystemErrorsReadInTheProgramsWords)
{
    SetSystemReasonWords([](int Errno) -> std::string {
        switch (Errno) {
        case ENOSPC:
            return "disk full (ours)";
        case EACCES:
            return "no access (ours)";
        case ENOMEM:
            return "no memory (ours)";
        default:
            return std::string();
        }
    });
    const struct {
        std::function<void()> Raise;
        std::string Reason;
    } Cases[] = {
        {[] { throw EInOutError("Cannot write the PDF page data. " + SysErrorMessage(ENOSPC), ENOSPC); },
         "disk full (ours)"},
        {[] { throw EFCreateError("Cannot create file \"/x/y.pdf\". " + SysErrorMessage(EACCES)); },
         "no access (ours)"},
        {[] { throw EWriteError("Cannot write file \"/a. b/c.pdf\". " + SysErrorMessage(ENOSPC)); },
         "disk full (ours)"},
        {[] { throw EWriteError("Stream write error. " + SysErrorMessage(ENOSPC)); }, "disk full (ours)"},
        {[] { throw std::bad_alloc(); }, "no memory (ours)"},
        {[] { throw std::system_error(ENOSPC, std::generic_category(), "write"); }, "disk full (ours)"},
        {[] { throw EInOutError("Cannot read", EIO); }, SysErrorMessage(EIO)},
        {[] { throw EFOpenError("Cannot open file \"/x\". " + SysErrorMessage(EIO)); }, SysErrorMessage(EIO)},
        {[] { throw EReadError(); }, "Stream read error"},
        {[] { throw EInvalidGraphic("Bad data. Not a system text"); }, "Bad data. Not a system text"},
        {[] { throw std::runtime_error("bad header"); }, "bad header"},
    };
    for (const auto& C : Cases) {
        std::exception_ptr Failure;
        try {
            C.Raise();
        } catch (...) {
            Failure = std::current_exception();
        }
        EXPECT_EQ(FailureReason(Failure), C.Reason);
    }
    EXPECT_EQ(FailureReason(NameFailure("/pics/a.png", std::make_exception_ptr(std::bad_alloc()))),
              "/pics/a.png: no memory (ours)");
    SetSystemReasonWords(nullptr);
    EXPECT_EQ(SystemReason(ENOSPC), SysErrorMessage(ENOSPC));
    EXPECT_EQ(FailureReason(std::make_exception_ptr(EWriteError("Stream write error. " + SysErrorMessage(ENOSPC)))),
              SysErrorMessage(ENOSPC));
}

}  // namespace
