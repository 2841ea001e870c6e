#include "jvm/LaunchSettings.h"

namespace launcher {

const std::string& LaunchSettings::getMainClassJniName() {
    for (char& c : m_mainClass) {
        if (c == '.') c = '/';
    }
    return m_mainClass;
}

bool LaunchSettings::isClassPathOption(const std::string& option) {
    return option.compare(0, 17, "-Djava.class.path") == 0;
}

bool LaunchSettings::isLibraryPathOption(const std::string& option) {
    return option.compare(0, 19, "-Djava.library.path") == 0;
}

}  // namespace launcher
