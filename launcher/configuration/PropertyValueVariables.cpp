#include "configuration/PropertyValueVariables.h"

#include <optional>

#include "configuration/Properties.h"
#include "configuration/TextUtil.h"
#include "jvm/JVMRecord.h"
#include "platform/Platform.h"
#include "startup/Guarded.h"

namespace launcher {

namespace {

constexpr const char* kLateVariable = "FOUND_JAVA_HOME";
constexpr const char* kEnvironmentPrefix = "env.";

std::string trimTrailingBlanks(const std::string& text) {
    std::string::size_type end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n')) --end;
    return text.substr(0, end);
}

}  // namespace

PropertyValueVariables::PropertyValueVariables(Properties& properties, Platform& platform)
    : m_properties(properties), m_platform(platform) {}

std::string& PropertyValueVariables::resolveVariables(std::string& text) {
    return guarded("Error resolving property variables.", [&]() -> std::string& {
        // Built into a new text in one pass: replacing in place would move
        // the rest of the text once per reference, quadratic in a long line.
        // Inserted values are never scanned: the scan goes on in the text as
        // written, right after the reference.
        std::string::size_type open = text.find("${");
        if (open == std::string::npos) return text;
        std::string resolved;
        std::string::size_type copied = 0;
        while (open != std::string::npos) {
            const std::string::size_type close = text.find('}', open + 2);
            // An unterminated reference and everything after it stay as written.
            if (close == std::string::npos) break;
            resolved.append(text, copied, open - copied);
            resolved += getVariableValue(trimTrailingBlanks(text.substr(open + 2, close - open - 2)));
            copied = close + 1;
            open = text.find("${", copied);
        }
        resolved.append(text, copied, std::string::npos);
        text.swap(resolved);
        return text;
    });
}

std::string PropertyValueVariables::getVariableValue(const std::string& name) {
    return guarded("Error getting value from property variable.", [&]() -> std::string {
        if (name == kLateVariable) {
            return m_properties.m_foundJvm != nullptr ? m_properties.m_foundJvm->m_javaHomePath : std::string();
        }
        if (name.compare(0, 4, kEnvironmentPrefix) == 0) {
            return m_platform.environmentVariable(name.substr(4)).value_or(std::string());
        }
        if (name == "SELF_HOME") return m_properties.m_selfHomePath;
        if (name == "FOUND_EXE_FOLDER") {
            // The executable's own folder, never moved up from "bin"; empty
            // for a path without any folder.
            const std::string& exe = m_properties.m_fullPathAndNameOfExe;
            const std::string::size_type last = exe.rfind(m_platform.pathSeparator());
            return last == std::string::npos ? std::string() : exe.substr(0, last);
        }
        if (name == "CALLER_DIR") return m_properties.m_callerDir;
        return std::string();
    });
}

bool PropertyValueVariables::containsVariables(const std::string& text) {
    const std::string::size_type open = text.find("${");
    return open != std::string::npos && text.find('}', open + 2) != std::string::npos;
}

bool PropertyValueVariables::containsLateVariables(const std::string& text) {
    return guarded("Error while determining if property contains late variables.", [&] {
        std::string::size_type scan = 0;
        for (;;) {
            const std::string::size_type open = text.find("${", scan);
            if (open == std::string::npos) return false;
            const std::string::size_type close = text.find('}', open + 2);
            if (close == std::string::npos) return false;
            if (trimBlanks(text.substr(open + 2, close - open - 2)) == kLateVariable) return true;
            scan = close;
        }
    });
}

}  // namespace launcher
