#include <gtest/gtest.h>

#include "platform/windowing/application_instance.h"

TEST(ApplicationInstance, ExistsForEveryTestProgram)
{
    EXPECT_TRUE(ApplicationInstanceExists());
}
