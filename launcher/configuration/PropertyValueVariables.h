#ifndef CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTYVALUEVARIABLES_H
#define CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTYVALUEVARIABLES_H

#include <string>

namespace launcher {

class Platform;
class Properties;

// Replaces references of the form "${NAME}" in configuration text with values
// known only at run time: SELF_HOME, FOUND_EXE_FOLDER, CALLER_DIR, env.<name>
// and, once a JVM has been chosen, FOUND_JAVA_HOME (the only late variable).
// A reference ends at the first "}" after its "${"; there is no escape and no
// nesting, and inserted values are never scanned again.
class PropertyValueVariables {
public:
    PropertyValueVariables(Properties& properties, Platform& platform);
    PropertyValueVariables(const PropertyValueVariables&) = delete;
    PropertyValueVariables& operator=(const PropertyValueVariables&) = delete;
    virtual ~PropertyValueVariables() = default;

    // Replaces every complete reference in place and returns the text.
    std::string& resolveVariables(std::string& text);

    // The value of one variable; empty for an unknown name or an unset
    // environment variable.
    std::string getVariableValue(const std::string& name);

    // True when the text holds "${" and a "}" somewhere after it.
    static bool containsVariables(const std::string& text);

    // True when a reference names FOUND_JAVA_HOME (blanks around the name
    // ignored).
    static bool containsLateVariables(const std::string& text);

private:
    Properties& m_properties;
    Platform& m_platform;
};

}  // namespace launcher

#endif
