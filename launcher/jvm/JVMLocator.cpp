#include "jvm/JVMLocator.h"

#include <deque>

#include "configuration/Properties.h"
#include "jvm/WindowsRegistry.h"
#include "platform/Platform.h"
#include "startup/Guarded.h"
#include "startup/LauncherError.h"

namespace launcher {

namespace {

// Every candidate list and every single record selection hands out stays
// alive until the process ends: Properties::m_foundJvm refers into them, also
// while the C runtime runs its exit-time clean-up. The store is deliberately
// never destroyed; it stays reachable through this static, so leak checkers
// do not count it.
std::deque<JVMRecordList>& retainedCandidateLists() {
    static auto* const lists = new std::deque<JVMRecordList>();
    return *lists;
}

const JVMRecord& retain(JVMRecord record) {
    JVMRecordList& list = retainedCandidateLists().emplace_back();
    list.push_back(std::move(record));
    return list.front();
}

}  // namespace

JVMLocator::JVMLocator(const Properties& properties, Platform& platform)
    : m_properties(properties), m_platform(platform) {}

const JVMRecord& JVMLocator::locateMostAppropriateJVM() {
    return guarded("Error while locating the most appropriate JVM.", [&]() -> const JVMRecord& {
        if (auto record = getJVMFromCustomJvmPath()) return retain(std::move(*record));
        if (auto record = getJVMFromCustomJavaHome()) return retain(std::move(*record));

        // A deque never moves its elements, so a list it holds stays put.
        JVMRecordList& candidates = retainedCandidateLists().emplace_back();
        locateJVMs(candidates);
        separateClientServer(candidates);
        determineVersions(candidates);
        removeUnacceptableVersions(candidates);
        if (candidates.empty()) throw LauncherError("No acceptable JVMs were found.");

        // Only a strictly greater key replaces the best, so among equal keys
        // the one nearest the front wins.
        const JVMRecord* best = &candidates.front();
        for (const JVMRecord& candidate : candidates) {
            if (candidate.m_comparableVersion > best->m_comparableVersion) best = &candidate;
        }
        return *best;
    });
}

void JVMLocator::releaseSelectedRecords() {
    // Swapped out, so that the deque's own blocks are freed as well.
    std::deque<JVMRecordList>().swap(retainedCandidateLists());
}

std::optional<JVMRecord> JVMLocator::getJVMFromCustomJvmPath() {
    return guarded("Error while getting the JVM from the custom jvm path setting.",
                   [&]() -> std::optional<JVMRecord> {
                       const std::string& path = m_properties.m_customJvmPath;
                       if (path.empty()) return std::nullopt;
                       if (!fileExists(m_platform, path)) {
                           throw LauncherError("This JVM file could not be found: " + path);
                       }
                       JVMRecord record;
                       record.m_jvmPath = path;
                       return record;
                   });
}

std::optional<JVMRecord> JVMLocator::getJVMFromCustomJavaHome() {
    return guarded(
        "Error while getting the JVM from the custom Java path setting.",
        [&]() -> std::optional<JVMRecord> {
            const std::string& home = m_properties.m_customJavaHomePath;
            if (home.empty()) return std::nullopt;

            const std::string& wish = m_properties.m_customBinJvmDir;
            if (wish == "require_server") {
                if (auto record = getJVMFromJavaHome(home, "server")) return record;
                throw LauncherError("The server JVM could not be found for Java home: " + home);
            }
            if (wish == "require_client") {
                if (auto record = getJVMFromJavaHome(home, "client")) return record;
                throw LauncherError("The client JVM could not be found for Java home: " + home);
            }
            // Any other word, a misspelt one included, prefers the client.
            const bool serverFirst = wish == "prefer_server";
            if (auto record = getJVMFromJavaHome(home, serverFirst ? "server" : "client")) {
                return record;
            }
            if (auto record = getJVMFromJavaHome(home, serverFirst ? "client" : "server")) {
                return record;
            }
            throw LauncherError("A JVM could not be found for Java home: " + home);
        });
}

std::optional<JVMRecord> JVMLocator::getJVMFromJavaHome(const std::string& javaHome,
                                                        const std::string& binJvmDir) {
    return guarded("Error while getting the JVM from the Java home path and JVM type.",
                   [&]() -> std::optional<JVMRecord> {
                       for (const std::string& folder : m_platform.javaHomeKindsFolders(javaHome)) {
                           const std::string path = folder + binJvmDir + m_platform.pathSeparator() +
                                                    m_platform.jvmLibraryName();
                           if (fileExists(m_platform, path)) {
                               JVMRecord record;
                               record.m_jvmPath = path;
                               return record;
                           }
                       }
                       return std::nullopt;
                   });
}

void JVMLocator::locateJVMs(JVMRecordList& candidates) {
    guarded("Error while locating JVMs.", [&] {
        WindowsRegistry registry(m_platform);
        registry.addJdkPaths(candidates);
        registry.addJrePaths(candidates);
    });
}

void JVMLocator::separateClientServer(JVMRecordList& candidates) {
    guarded("Error while separating out the different JVMs (client or server).", [&] {
        JVMRecordList serverTwins;
        // Backwards, so that removing a record leaves the ones still to be
        // visited where they are.
        for (std::size_t i = candidates.size(); i-- > 0;) {
            JVMRecord& record = candidates[i];
            const bool client = record.jvmDllExists(m_platform, "client");
            const bool server = record.jvmDllExists(m_platform, "server");
            if (client && server) {
                JVMRecord twin = record.clone();
                twin.m_binJvmDir = "server";
                twin.m_jvmPath = twin.getJvmDllPath(m_platform, "server");
                serverTwins.push_back(std::move(twin));
                record.m_binJvmDir = "client";
                record.m_jvmPath = record.getJvmDllPath(m_platform, "client");
            } else if (client) {
                record.m_binJvmDir = "client";
                record.m_jvmPath = record.getJvmDllPath(m_platform, "client");
            } else if (server) {
                record.m_binJvmDir = "server";
                record.m_jvmPath = record.getJvmDllPath(m_platform, "server");
            } else {
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        for (JVMRecord& twin : serverTwins) candidates.push_back(std::move(twin));
    });
}

void JVMLocator::determineVersions(JVMRecordList& candidates) {
    guarded("Error while determining versions of the JVMs.", [&] {
        const std::string& bundleWish = m_properties.m_customJavaBundle;
        const std::string& binJvmDirWish = m_properties.m_customBinJvmDir;
        // The stronger wish weighs more; at equal strength the bundle wins.
        const bool bundleFirst =
            (bundleWish.empty() && binJvmDirWish.empty()) || m_properties.isJavaBundleRequired() ||
            (m_properties.isJavaBundlePreferred() && !m_properties.isBinJvmDirRequired());

        for (JVMRecord& record : candidates) {
            if (!m_properties.isVersionAtLeastMin(record.m_version)) {
                record.m_acceptable = false;
            } else if (!m_properties.isVersionAtMostMax(record.m_version)) {
                record.m_acceptable = false;
            }
            record.m_comparableVersion = JVMRecord::getComparableVersion(record.m_version);
            if (bundleFirst) {
                record.adjustComparableVersionForBundle(bundleWish);
                record.adjustComparableVersionForBinJvmDir(binJvmDirWish);
            } else {
                record.adjustComparableVersionForBinJvmDir(binJvmDirWish);
                record.adjustComparableVersionForBundle(bundleWish);
            }
        }
    });
}

void JVMLocator::removeUnacceptableVersions(JVMRecordList& candidates) {
    guarded("Error while removing unacceptable versions of the JVM.", [&] {
        for (std::size_t i = candidates.size(); i-- > 0;) {
            if (!candidates[i].m_acceptable) {
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    });
}

}  // namespace launcher
