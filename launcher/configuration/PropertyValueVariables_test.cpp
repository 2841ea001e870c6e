#include "configuration/PropertyValueVariables.h"

#include <gtest/gtest.h>

#include "configuration/Properties.h"
#include "jvm/JVMRecord.h"
#include "platform/PlatformWrapper.h"
#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "startup/ErrorReporter.h"

namespace launcher {
namespace {

class PropertyValueVariablesTest : public ::testing::Test {
protected:
    PropertyValueVariablesTest() {
        properties.setFullPathAndNameOfExe("C:\\App\\bin\\launcher.exe", '\\');
        properties.m_callerDir = "D:\\Work";
        platform.setEnvironmentVariable("JAVA_OPTS", "-Xrs");
        platform.setEnvironmentVariable("TRICKY", "${SELF_HOME}");
        platform.setEnvironmentVariable("DOLLAR", "a$");
        platform.setEnvironmentVariable("OPEN", "${");
    }

    std::string resolve(std::string text) {
        PropertyValueVariables variables(properties, platform);
        return variables.resolveVariables(text);
    }

    FakePlatform platform;
    ScopedErrorReporter reporter{platform};
    Properties properties;
    JVMRecord jvm;
};

TEST_F(PropertyValueVariablesTest, ResolvesReferences) {
    jvm.m_javaHomePath = "C:\\Java\\jre6";
    properties.m_foundJvm = &jvm;
    struct Case {
        const char* text;
        const char* resolved;
    };
    const Case cases[] = {
        {"${SELF_HOME}\\lib", "C:\\App\\lib"},
        {"${FOUND_EXE_FOLDER}", "C:\\App\\bin"},
        {"${CALLER_DIR}", "D:\\Work"},
        {"${FOUND_JAVA_HOME}\\bin", "C:\\Java\\jre6\\bin"},
        {"a${env.JAVA_OPTS}b", "a-Xrsb"},
        {"a${env.java_opts}b", "a-Xrsb"},  // looked up as the platform does: any case on Windows
        {"a${ENV.JAVA_OPTS}b", "ab"},      // the prefix itself is case-sensitive
        {"a${env.UNSET}b${UNKNOWN}c", "abc"},
        {"${SELF_HOME \t}", "C:\\App"},    // blanks before the brace do not count
        {"${ SELF_HOME}", ""},             // blanks after "${" are part of the name
        {"${self_home}", ""},
        {"$SELF_HOME {x} $ {", "$SELF_HOME {x} $ {"},
        {"${env.TRICKY}", "${SELF_HOME}"},  // inserted values are not scanned again
        {"${env.DOLLAR}{SELF_HOME}", "a${SELF_HOME}"},  // nor joined with what follows
        {"${env.OPEN}SELF_HOME}", "${SELF_HOME}"},
        {"${CALLER_DIR}${CALLER_DIR}", "D:\\WorkD:\\Work"},
        {"${X}${X}${X}", ""},
        {"x${SELF_HOME", "x${SELF_HOME"},
        {"${SELF_HOME}${CALLER_DIR} ${SELF_HOME", "C:\\AppD:\\Work ${SELF_HOME"},
        {"${${SELF_HOME}}", "}"},          // no nesting: the name is "${SELF_HOME"
        {"${}", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve(c.text), c.resolved) << c.text;
}

TEST_F(PropertyValueVariablesTest, FoundJavaHomeIsEmptyBeforeSelection) {
    EXPECT_EQ(resolve("[${FOUND_JAVA_HOME}]"), "[]");
}

TEST_F(PropertyValueVariablesTest, ExecutableWithoutFolderHasNoExeFolder) {
    properties.m_fullPathAndNameOfExe = "launcher.exe";
    EXPECT_EQ(resolve("[${FOUND_EXE_FOLDER}]"), "[]");
}

TEST(PropertyValueVariablesClassifyTest, ContainsVariablesAndLateVariables) {
    struct Case {
        const char* text;
        bool variables;
        bool late;
    };
    const Case cases[] = {
        {"plain", false, false},
        {"${SELF_HOME}", true, false},
        {"${FOUND_JAVA_HOME}\\bin", true, true},
        {"${ FOUND_JAVA_HOME }", true, true},
        {"${SELF_HOME}${FOUND_JAVA_HOME}", true, true},
        {"${found_java_home}", true, false},
        {"${FOUND_JAVA_HOME", false, false},
        {"} ${", false, false},
        {"${x ${FOUND_JAVA_HOME}", true, false},  // the name is "x ${FOUND_JAVA_HOME"
        {"$ {FOUND_JAVA_HOME}", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PropertyValueVariables::containsVariables(c.text), c.variables) << c.text;
        EXPECT_EQ(PropertyValueVariables::containsLateVariables(c.text), c.late) << c.text;
    }
}

TEST_F(PropertyValueVariablesTest, FailingEnvironmentLookupEndsWithItsMessage) {
    struct EnvironmentThrows : PlatformWrapper {
        using PlatformWrapper::PlatformWrapper;
        std::optional<std::string> environmentVariable(const std::string&) override { throw std::bad_alloc(); }
    } failing(platform);
    reporter.reporter().setShowDetail(true);
    PropertyValueVariables variables(properties, failing);
    std::string text = "${env.PATH}";
    EXPECT_THROW(variables.resolveVariables(text), ProcessExit);
    ASSERT_EQ(platform.errorBoxes().size(), 1u);
    EXPECT_EQ(platform.errorBoxes()[0].text, "Error in Java launcher. Error getting value from property variable.");
    EXPECT_EQ(platform.exitCode(), 1);
}

}  // namespace
}  // namespace launcher
