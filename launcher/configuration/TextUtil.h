#ifndef CASHVIGIL_LAUNCHER_CONFIGURATION_TEXTUTIL_H
#define CASHVIGIL_LAUNCHER_CONFIGURATION_TEXTUTIL_H

#include <string>

namespace launcher {

// Removes every leading and trailing space, tab and line feed. Carriage
// returns and all other characters stay.
std::string trimBlanks(const std::string& text);

// True when the trimmed text begins with 'Y', 'y', 'T' or 't'.
bool parseSwitch(const std::string& text);

// Letters A to Z become a to z; every other byte stays (no locale involved).
std::string toLowerAscii(const std::string& text);

}  // namespace launcher

#endif
