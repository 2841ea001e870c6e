#include "jvm/SelectionSettings.h"

#include "jvm/JVMRecord.h"
#include "startup/Guarded.h"

namespace launcher {

bool SelectionSettings::versionAtMost(const std::string& version, const std::string& maxVersion, bool preRelease) {
    return guarded("Error checking if version is less than the max version.", [&] {
        if (maxVersion.empty()) return true;
        return JVMRecord::getComparableVersion(version, preRelease) <= JVMRecord::getComparableVersion(maxVersion);
    });
}

bool SelectionSettings::versionAtLeast(const std::string& version, const std::string& minVersion, bool preRelease) {
    return guarded("Error checking if version is greater than the min version.", [&] {
        if (minVersion.empty()) return true;
        return JVMRecord::getComparableVersion(version, preRelease) >= JVMRecord::getComparableVersion(minVersion);
    });
}

bool SelectionSettings::isPreferWish(const std::string& wish, const char* a, const char* b) {
    return wish == std::string("prefer_") + a || wish == std::string("prefer_") + b;
}

bool SelectionSettings::isRequireWish(const std::string& wish, const char* a, const char* b) {
    return wish == std::string("require_") + a || wish == std::string("require_") + b;
}

}  // namespace launcher
