#ifndef CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTIESCUSTOM_H
#define CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTIESCUSTOM_H

#include <string>

namespace launcher {

// Tells the launcher's own configuration lines ("runova..." keys) from the
// rest (JVM options and foreign lines).
class PropertiesCustom {
public:
    PropertiesCustom() = default;
    PropertiesCustom(const PropertiesCustom&) = delete;
    PropertiesCustom& operator=(const PropertiesCustom&) = delete;
    virtual ~PropertiesCustom() = default;

    static constexpr const char* kKeyPrefix = "runova";

    // True when the text begins with the key prefix (case-sensitive).
    bool isCustom(const std::string& text) const;
};

}  // namespace launcher

#endif
