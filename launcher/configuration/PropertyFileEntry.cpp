#include "configuration/PropertyFileEntry.h"

#include "configuration/TextUtil.h"
#include "startup/Guarded.h"

namespace launcher {

std::string PropertyFileEntry::getName() const {
    return guarded("Error parsing property name in file.", [&] {
        return trimBlanks(m_text.substr(0, m_text.find('=')));
    });
}

std::string PropertyFileEntry::getValue() const {
    return guarded("Error parsing property value in file.", [&] {
        const std::string::size_type equals = m_text.find('=');
        if (equals == std::string::npos) return std::string();
        return trimBlanks(m_text.substr(equals + 1));
    });
}

}  // namespace launcher
