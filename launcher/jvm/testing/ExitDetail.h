#ifndef CASHVIGIL_LAUNCHER_JVM_TESTING_EXITDETAIL_H
#define CASHVIGIL_LAUNCHER_JVM_TESTING_EXITDETAIL_H

#include <gtest/gtest.h>

#include <string>

#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "startup/ErrorReporter.h"

namespace launcher {

// Installs an error reporter on a fake platform that shows details, so that
// a test can read the message a failure ends the process with.
class DetailReporter {
public:
    explicit DetailReporter(FakePlatform& platform) : m_platform(platform), m_scope(platform) {
        m_scope.reporter().setErrorText(kErrorText);
        m_scope.reporter().setShowDetail(true);
    }

    // Runs body, which must end the process with exit code 1 and one error
    // box; returns the box's detail text ("" when it did not).
    template <typename Body>
    std::string exitDetailOf(Body&& body) {
        const std::size_t boxesBefore = m_platform.errorBoxes().size();
        try {
            body();
        } catch (const ProcessExit& exit) {
            EXPECT_EQ(1, exit.exitCode);
            if (m_platform.errorBoxes().size() != boxesBefore + 1) {
                ADD_FAILURE() << "expected exactly one error box";
                return "";
            }
            const std::string text = m_platform.errorBoxes().back().text;
            const std::string prefix = std::string(kErrorText) + " ";
            EXPECT_EQ(0u, text.rfind(prefix, 0)) << text;
            return text.substr(prefix.size());
        }
        ADD_FAILURE() << "the process did not end";
        return "";
    }

private:
    static constexpr const char* kErrorText = "Launch failed.";
    FakePlatform& m_platform;
    ScopedErrorReporter m_scope;
};

}  // namespace launcher

#endif
