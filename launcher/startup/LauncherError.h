#ifndef CASHVIGIL_LAUNCHER_STARTUP_LAUNCHERERROR_H
#define CASHVIGIL_LAUNCHER_STARTUP_LAUNCHERERROR_H

#include <stdexcept>
#include <string>

namespace launcher {

// A failure with a specific text ("Could not open file ...", "No acceptable
// JVMs were found." and so on). The nearest catch-all handler shows the text
// as the error box's detail instead of its own fixed message.
class LauncherError : public std::runtime_error {
public:
    explicit LauncherError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace launcher

#endif
