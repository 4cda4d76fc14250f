#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/windowing/loop/application_instance.h"

TEST(ApplicationInstance, ExistsForEveryTestProgram)
{
    EXPECT_TRUE(ApplicationInstanceExists());
}

// Qt's message-bus thread runs from the application's start, before a
// window or the desktop's services need it: a thread started only then may
// be refused by the system, and the window would wait on it for ever.
TEST(ApplicationInstance, QtsMessageBusThreadRunsFromTheStart)
{
    bool Found = false;
    for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream Comm(Task.path() / "comm");
        std::string Name;
        std::getline(Comm, Name);
        Found = Found || Name == "QDBusConnection";
    }
    EXPECT_TRUE(Found);
}
