// Main of every Windows test: registers the common controls that the windows
// under test create, sees System32 as the cleaner does (the real one, also
// from a 32-bit test on 64-bit Windows), then runs the tests.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/message_loop.h"
#include "common/native_path.h"

int main(int argc, char** argv) {
    suite::InitCommonControls();
    suite::SeeNativeSystemFolder();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
