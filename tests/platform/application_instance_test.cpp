/*
 * Verifies that an application instance exists while the test program runs.
 */
#include <gtest/gtest.h>

#include "platform/application_instance.h"

TEST(ApplicationInstance, ExistsForEveryTestProgram)
{
    EXPECT_TRUE(ApplicationInstanceExists());
}
