// Telling a remote session from the environment it left behind.

#include "platform/system/remote_session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Environment lists just the variables that are set in the row; What names the row when it fails.
struct TCase {
    const char* What;
    std::map<std::string, std::string> Environment;
    bool Remote;
};

}  // namespace

// The rows fix a ranking: signs of ssh or xrdp decide first, then Wayland, then the host before
// the colon in DISPLAY. A forwarded "localhost:10.0" looks local by itself, so the ssh variables
// have to outrank it.
TEST(RemoteSession, EnvironmentTellsWhereTheUserSits)
{
    const TCase Cases[] = {
        {"nothing set", {}, false},
        {"local X display", {{"DISPLAY", ":0"}}, false},
        {"local X display with screen", {{"DISPLAY", ":1.0"}}, false},
        {"local socket by name", {{"DISPLAY", "unix:0"}}, false},
        {"local TCP display", {{"DISPLAY", "localhost:0"}}, false},
        {"another host's display", {{"DISPLAY", "workstation:0.0"}}, true},
        {"another address's display", {{"DISPLAY", "192.168.1.5:0"}}, true},
        {"Wayland beats a stray X host", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", "far:0"}}, false},
        {"ssh session", {{"SSH_CONNECTION", "10.0.0.2 50000 10.0.0.1 22"}}, true},
        {"ssh with X forwarding", {{"SSH_CLIENT", "10.0.0.2 50000 22"}, {"DISPLAY", "localhost:10.0"}}, true},
        {"ssh under Wayland still remote", {{"SSH_CONNECTION", "a b c d"}, {"WAYLAND_DISPLAY", "w"}}, true},
        {"xrdp", {{"XRDP_SESSION", "1"}, {"DISPLAY", ":10"}}, true},
        {"empty values count as unset", {{"SSH_CONNECTION", ""}, {"DISPLAY", ""}}, false},
        {"no colon", {{"DISPLAY", "garbage"}}, false},
    };
    for (const TCase& C : Cases) {
        // Answers from the row's map and not from the real environment, so the session the tests
        // run in cannot change the result. A name that is not in the map gives an empty text, the
        // same as a variable set to nothing.
        const auto Lookup = [&](const char* Name) {
            const auto It = C.Environment.find(Name);
            return It == C.Environment.end() ? std::string() : It->second;
        };
        EXPECT_EQ(RemoteSessionFromEnvironment(Lookup), C.Remote) << C.What;
    }
}
