// The unit tests write the host's texts as UTF-8 literals. The library reads
// them through ICU's default converter, which is UTF-8 on Linux but the ANSI
// code page on Windows, so these tests fix that converter to UTF-8 for the
// whole program. The road through a real
// Windows code page is tested by NarrowText_test (windows-1251 here) and by
// HostIntegration_test over the real library under code page 1251.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

namespace {

class Utf8HostTextEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { ucnv_setDefaultName("UTF-8"); }
};

// Registered before main runs; GoogleTest owns and deletes it.
::testing::Environment* const g_utf8HostText = ::testing::AddGlobalTestEnvironment(new Utf8HostTextEnvironment);

}  // namespace
