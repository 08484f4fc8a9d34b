// Main of every Windows test: registers the common controls that the windows
// under test create, then runs the tests.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/message_loop.h"

int main(int argc, char** argv) {
    suite::InitCommonControls();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
