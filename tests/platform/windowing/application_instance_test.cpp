#include <gtest/gtest.h>

#include "platform/windowing/loop/application_instance.h"

TEST(ApplicationInstance, ExistsForEveryTestProgram)
{
    EXPECT_TRUE(ApplicationInstanceExists());
}
