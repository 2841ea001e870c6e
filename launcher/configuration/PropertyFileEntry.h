#ifndef CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTYFILEENTRY_H
#define CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTYFILEENTRY_H

#include <cstdint>
#include <string>
#include <utility>

namespace launcher {

// One logical line of the configuration file.
class PropertyFileEntry {
public:
    PropertyFileEntry() = default;
    PropertyFileEntry(std::int32_t lineNumber, std::string text)
        : m_lineNumber(lineNumber), m_text(std::move(text)) {}
    PropertyFileEntry(const PropertyFileEntry&) = default;
    PropertyFileEntry& operator=(const PropertyFileEntry&) = default;
    virtual ~PropertyFileEntry() = default;

    // The trimmed text before the first "=" (the whole text without one).
    std::string getName() const;
    // The trimmed text after the first "=" (empty without one).
    std::string getValue() const;

    std::int32_t m_lineNumber = 0;  // physical line the logical line begins on, from 1
    std::string m_text;             // trimmed, continuation pieces joined
    std::string m_value;            // set for main-argument entries only
};

}  // namespace launcher

#endif
