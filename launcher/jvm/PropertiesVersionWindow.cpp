// The settings record's version window. It lives beside JVM selection because
// it is the selection's comparison: both bounds are inclusive and compare the
// comparable forms of the versions (no rank suffixes) as text.

#include "configuration/Properties.h"
#include "jvm/JVMRecord.h"
#include "startup/Guarded.h"

namespace launcher {

bool Properties::isVersionAtMostMax(const std::string& version) const {
    return guarded("Error checking if version is less than the max version.", [&] {
        if (m_maxJavaVersion.empty()) return true;
        return JVMRecord::getComparableVersion(version) <=
               JVMRecord::getComparableVersion(m_maxJavaVersion);
    });
}

bool Properties::isVersionAtLeastMin(const std::string& version) const {
    return guarded("Error checking if version is greater than the min version.", [&] {
        if (m_minJavaVersion.empty()) return true;
        return JVMRecord::getComparableVersion(version) >=
               JVMRecord::getComparableVersion(m_minJavaVersion);
    });
}

}  // namespace launcher
