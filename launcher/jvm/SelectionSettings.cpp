#include "jvm/SelectionSettings.h"

#include "jvm/JVMRecord.h"
#include "jvm/JavaHomeProbe.h"
#include "startup/Guarded.h"

namespace launcher {

namespace {

// A limit is written as runtimes write their versions ("17.0.2+8",
// "25-ea"): its build number does not rank, and a pre-release ranks below
// its release, as the runtime's own version does.
std::string limitKey(const std::string& limit) {
    std::string version;
    std::string preRelease;
    JavaHomeProbe::splitVersion(limit, version, preRelease);
    return JVMRecord::getComparableVersion(version, !preRelease.empty());
}

}  // namespace

bool SelectionSettings::versionAtMost(const std::string& version, const std::string& maxVersion, bool preRelease) {
    return guarded("Error checking if version is less than the max version.", [&] {
        if (maxVersion.empty()) return true;
        return JVMRecord::getComparableVersion(version, preRelease) <= limitKey(maxVersion);
    });
}

bool SelectionSettings::versionAtLeast(const std::string& version, const std::string& minVersion, bool preRelease) {
    return guarded("Error checking if version is greater than the min version.", [&] {
        if (minVersion.empty()) return true;
        return JVMRecord::getComparableVersion(version, preRelease) >= limitKey(minVersion);
    });
}

bool SelectionSettings::isPreferWish(const std::string& wish, const char* a, const char* b) {
    return wish == std::string("prefer_") + a || wish == std::string("prefer_") + b;
}

bool SelectionSettings::isRequireWish(const std::string& wish, const char* a, const char* b) {
    return wish == std::string("require_") + a || wish == std::string("require_") + b;
}

}  // namespace launcher
