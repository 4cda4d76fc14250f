#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/system/exceptions.h"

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

}  // namespace
