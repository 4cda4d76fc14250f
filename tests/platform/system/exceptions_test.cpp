#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/system/exceptions.h"
#include "platform/system/files.h"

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

}  // namespace
