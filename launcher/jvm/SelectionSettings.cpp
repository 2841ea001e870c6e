#include "jvm/SelectionSettings.h"

#include "jvm/JVMRecord.h"
#include "jvm/JavaHomeProbe.h"
#include "startup/Guarded.h"

namespace launcher {

namespace {

// A limit is written as runtimes write their versions ("17.0.2+8",
// "25-ea"): its build number does not rank, and a pre-release ranks below
// its release, as the runtime's own version does.
// A limit and the version it is compared with go through the same split
// (build number dropped, pre-release part taken off and marked), so that a
// version written like its limit is always inside it.
std::string windowKey(const std::string& written, bool preRelease = false) {
    std::string version;
    std::string preReleasePart;
    JavaHomeProbe::splitVersion(written, version, preReleasePart);
    return JVMRecord::getComparableVersion(version, preRelease || !preReleasePart.empty());
}

}  // namespace

bool SelectionSettings::versionAtMost(const std::string& version, const std::string& maxVersion, bool preRelease) {
    return guarded("Error checking if version is less than the max version.", [&] {
        if (maxVersion.empty()) return true;
        return windowKey(version, preRelease) <= windowKey(maxVersion);
    });
}

bool SelectionSettings::versionAtLeast(const std::string& version, const std::string& minVersion, bool preRelease) {
    return guarded("Error checking if version is greater than the min version.", [&] {
        if (minVersion.empty()) return true;
        return windowKey(version, preRelease) >= windowKey(minVersion);
    });
}

bool SelectionSettings::isPreferWish(const std::string& wish, const char* a, const char* b) {
    return wish == std::string("prefer_") + a || wish == std::string("prefer_") + b;
}

bool SelectionSettings::isRequireWish(const std::string& wish, const char* a, const char* b) {
    return wish == std::string("require_") + a || wish == std::string("require_") + b;
}

}  // namespace launcher
