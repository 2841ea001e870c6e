/*
 * Recognises the launcher's own lines by their first six characters alone, so "runovax" counts too
 * and shorter text does not.
 */
#include "configuration/PropertiesCustom.h"

#include <cstring>

#include "startup/Guarded.h"

namespace launcher {

bool PropertiesCustom::isCustom(const std::string& text) const {
    return guarded("Error checking if a property is custom.", [&] {
        const std::size_t prefixLength = std::strlen(kKeyPrefix);
        return text.size() >= prefixLength && text.compare(0, prefixLength, kKeyPrefix) == 0;
    });
}

}  // namespace launcher
