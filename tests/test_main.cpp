#include <gtest/gtest.h>

#include "platform/application_instance.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    CreateApplicationInstance(argc, argv);
    return RUN_ALL_TESTS();
}
