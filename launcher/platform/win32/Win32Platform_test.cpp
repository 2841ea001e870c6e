#include "platform/win32/Win32Platform.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(Win32PlatformTest, PathConventions) {
    Win32Platform platform;
    EXPECT_EQ('\\', platform.pathSeparator());
}

}  // namespace
}  // namespace launcher
