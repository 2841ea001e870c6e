// ACE is initialised once around all tests of a program, as the application
// object does around its notifier.
#include <ace/Init_ACE.h>
#include <gtest/gtest.h>

namespace {

class AceTestEnvironment final : public ::testing::Environment {
public:
    // 1 when ACE was initialised already (counted), -1 on failure.
    void SetUp() override { ASSERT_NE(-1, ACE::init()); }
    void TearDown() override { ACE::fini(); }
};

// Registered before main runs; GoogleTest owns and deletes it.
::testing::Environment* const g_aceEnvironment = ::testing::AddGlobalTestEnvironment(new AceTestEnvironment);

}  // namespace
