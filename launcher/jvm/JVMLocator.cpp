#include "jvm/JVMLocator.h"

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

#include "jvm/InstallerRegistrySource.h"
#include "jvm/JavaHomeVariableSource.h"
#include "jvm/JvmRootSource.h"
#include "jvm/PathJavaSource.h"
#include "jvm/RuntimeLayout.h"
#include "jvm/SelectionReport.h"
#include "jvm/WindowsRegistrySource.h"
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

// Homes compare as the file system names them: in any letter case on
// Windows.
std::string homeKey(const Platform& platform, const std::string& home) {
    if (!platform.caseInsensitiveFileNames()) return home;
    std::string key = home;
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

}  // namespace

JVMLocator::JVMLocator(const SelectionSettings& settings, Platform& platform)
    : m_settings(settings), m_platform(platform), m_homes(platform) {}

JVMLocator::~JVMLocator() = default;

bool JVMLocator::windows() const {
    return m_platform.operatingSystem() == Platform::OperatingSystem::Windows;
}

const JVMRecord& JVMLocator::locateMostAppropriateJVM() {
    return guarded("Error while locating the most appropriate JVM.", [&]() -> const JVMRecord& {
        m_report = SelectionReport::fromEnvironment(m_platform);
        if (m_report) m_report->wishes(m_settings);
        const auto chosen = [&](const JVMRecord& record) -> const JVMRecord& {
            if (m_report) {
                m_report->chosen(record);
                m_report->write();
            }
            return record;
        };

        if (auto record = getJVMFromCustomJvmPath()) return chosen(retain(std::move(*record)));
        if (auto record = getJVMFromCustomJavaHome()) return chosen(retain(std::move(*record)));

        // A deque never moves its elements, so a list it holds stays put.
        JVMRecordList& candidates = retainedCandidateLists().emplace_back();
        if (const JVMRecord* best = chooseInstalledJVM(candidates)) return chosen(*best);
        if (m_report) reportOtherWidth();
        // The report, if any, is written with this message as its end.
        throw LauncherError("No acceptable JVMs were found.");
    });
}

void JVMLocator::releaseSelectedRecords() {
    // Swapped out, so that the deque's own blocks are freed as well.
    std::deque<JVMRecordList>().swap(retainedCandidateLists());
}

const JVMRecord* JVMLocator::chooseInstalledJVM(JVMRecordList& candidates) {
    locateJVMs(candidates);
    if (m_settings.m_rankAllSources) locateJVMsOfToday(candidates);
    rank(candidates);
    if (candidates.empty() && !m_settings.m_rankAllSources) {
        // Where the JavaSoft records of Java 8 and earlier give a JVM, the
        // choice stays what it has always been; only otherwise do the
        // runtimes of today get their turn.
        if (m_report) m_report->line("no acceptable JVM so far: now the sources of today");
        locateJVMsOfToday(candidates);
        rank(candidates);
    }
    if (candidates.empty()) return nullptr;
    // Best first; stable, so that among equal keys the one nearest the front
    // comes first.
    std::vector<const JVMRecord*> ranked;
    for (const JVMRecord& candidate : candidates) ranked.push_back(&candidate);
    std::stable_sort(ranked.begin(), ranked.end(), [](const JVMRecord* a, const JVMRecord* b) {
        return a->m_comparableVersion > b->m_comparableVersion;
    });
    // A library that passes every check may still not load (a damaged file,
    // a dependency missing, no JNI_CreateJavaVM): the next one in rank order
    // is taken. When none loads, the best is chosen, and the launch says why
    // it does not load.
    for (const JVMRecord* candidate : ranked) {
        const std::string failure = loadFailure(candidate->m_jvmPath);
        if (failure.empty()) return candidate;
        m_loadFailures.push_back(candidate->m_jvmPath + ": " + failure);
        if (m_report) m_report->line("did not load: " + candidate->m_jvmPath + ": " + failure);
    }
    return ranked.front();
}

std::string JVMLocator::loadFailure(const std::string& jvmPath) {
    const std::unique_ptr<Platform::DynamicLibrary> library = m_platform.loadLibrary(jvmPath);
    if (library == nullptr) {
        const std::string error = m_platform.libraryLoadError();
        return error.empty() ? "the library could not be loaded" : error;
    }
    if (library->symbol("JNI_CreateJavaVM") == nullptr) return "it exports no JNI_CreateJavaVM";
    return std::string();
}

void JVMLocator::rank(JVMRecordList& candidates) {
    separateClientServer(candidates);
    determineVersions(candidates);
    if (m_report) m_report->ranked(candidates, m_settings);
    removeUnacceptableVersions(candidates);
}

std::optional<JVMRecord> JVMLocator::getJVMFromCustomJvmPath() {
    return guarded("Error while getting the JVM from the custom jvm path setting.",
                   [&]() -> std::optional<JVMRecord> {
                       const std::string& path = m_settings.m_customJvmPath;
                       if (path.empty()) return std::nullopt;
                       const bool exists = fileExists(m_platform, path);
                       if (m_report) {
                           m_report->line("source: runova.jvm.path");
                           m_report->tried(path, exists);
                       }
                       if (!exists) throw LauncherError("This JVM file could not be found: " + path);
                       JVMRecord record;
                       record.m_jvmPath = path;
                       return record;
                   });
}

std::optional<JVMRecord> JVMLocator::getJVMFromCustomJavaHome() {
    return guarded(
        "Error while getting the JVM from the custom Java path setting.",
        [&]() -> std::optional<JVMRecord> {
            const std::string& home = m_settings.m_customJavaHomePath;
            if (home.empty()) return std::nullopt;
            if (m_report) m_report->line("source: runova.java.home.path " + home);

            const std::string& wish = m_settings.m_customBinJvmDir;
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
                       const RuntimeLayout layout(m_platform);
                       for (const std::string& folder : layout.kindsFolders(javaHome)) {
                           const std::string path = folder + binJvmDir + m_platform.pathSeparator() +
                                                    layout.jvmLibraryName();
                           const bool exists = fileExists(m_platform, path);
                           // A library this launcher cannot load counts as
                           // missing.
                           const std::string problem = exists ? JVMRecord::whyNotLoadable(m_platform, path) : "";
                           if (m_report) m_report->tried(path, exists, problem);
                           if (exists && problem.empty()) {
                               JVMRecord record;
                               record.m_jvmPath = path;
                               return record;
                           }
                       }
                       return std::nullopt;
                   });
}

void JVMLocator::addFrom(JvmSource& source, JVMRecordList& candidates, bool checkLibraryWidth) {
    const std::size_t before = candidates.size();
    source.addCandidates(candidates);
    std::vector<std::string> unreadable;
    for (std::size_t i = before; i < candidates.size();) {
        JVMRecord& record = candidates[i];
        record.m_checkLibraryWidth = checkLibraryWidth;
        // One runtime of many whose version cannot be compared is passed
        // over; it does not end the start for all the others.
        if (checkLibraryWidth && !JVMRecord::isComparable(record.m_version)) {
            unreadable.push_back(record.m_javaHomePath + ": its version of " + std::to_string(record.m_version.size()) +
                                 " characters cannot be compared");
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    if (m_report) {
        m_report->source(source.description(), candidates.size() - before);
        for (const std::string& skipped : source.skipped()) m_report->line("  skipped " + skipped);
        for (const std::string& skipped : unreadable) m_report->line("  skipped " + skipped);
        for (std::size_t i = before; i < candidates.size(); ++i) {
            m_seenHomes.insert(homeKey(m_platform, candidates[i].m_javaHomePath));
        }
    }
}

void JVMLocator::locateJVMs(JVMRecordList& candidates) {
    guarded("Error while locating JVMs.", [&] {
        if (windows()) {
            // The JDK key first, then the JRE key: among equal keys the
            // front-most record wins.
            WindowsRegistrySource jdks(m_platform, WindowsRegistrySource::Key::Jdk);
            WindowsRegistrySource jres(m_platform, WindowsRegistrySource::Key::Jre);
            // Read in the launcher's own registry view, as they always were.
            addFrom(jdks, candidates, false);
            addFrom(jres, candidates, false);
        } else {
            for (const std::string& folder : JvmRootSource::roots(m_platform)) {
                JvmRootSource root(m_platform, m_homes, folder);
                addFrom(root, candidates, true);
            }
        }
    });
}

void JVMLocator::locateJVMsOfToday(JVMRecordList& candidates) {
    guarded("Error while locating JVMs.", [&] {
        std::vector<std::unique_ptr<JvmSource>> sources;
        if (windows()) {
            for (const InstallerKey& key : installerKeys()) {
                sources.push_back(std::make_unique<InstallerRegistrySource>(m_platform, m_homes, key,
                                                                            Platform::RegistryView::OwnWidth));
            }
        }
        sources.push_back(std::make_unique<JavaHomeVariableSource>(m_platform, m_homes));
        // Where no registry records the runtimes, the java the user's shell
        // would run names one (Debian's alternatives).
        if (!windows()) sources.push_back(std::make_unique<PathJavaSource>(m_platform, m_homes));

        // Installers record one home under several keys and versions (17 and
        // 17.0.9); it is one candidate, the first.
        std::set<std::string> homes;
        for (const std::unique_ptr<JvmSource>& source : sources) {
            JVMRecordList found;
            addFrom(*source, found, true);
            for (JVMRecord& record : found) {
                if (homes.insert(homeKey(m_platform, record.m_javaHomePath)).second) {
                    candidates.push_back(std::move(record));
                } else if (m_report) {
                    m_report->line("  " + record.m_javaHomePath + ": listed already");
                }
            }
        }
    });
}

void JVMLocator::reportOtherWidth() {
    if (!windows()) return;
    // Only homes this launcher has not seen in its own view (on a 32-bit
    // Windows both views are the same, and nothing is left to say).
    std::set<std::string>& seen = m_seenHomes;
    JVMRecordList other;
    for (const std::vector<InstallerKey>* keys : {&javaSoftLegacyKeys(), &installerKeys()}) {
        for (const InstallerKey& key : *keys) {
            InstallerRegistrySource source(m_platform, m_homes, key, Platform::RegistryView::OtherWidth);
            source.addCandidates(other);
        }
    }
    const unsigned ownBits = sizeof(void*) * 8;
    const unsigned otherBits = ownBits == 32 ? 64 : 32;
    bool first = true;
    for (const JVMRecord& record : other) {
        if (!seen.insert(homeKey(m_platform, record.m_javaHomePath)).second) continue;
        if (first) {
            m_report->line("note: the registry's " + std::to_string(otherBits) + "-bit view lists " +
                           std::to_string(otherBits) + "-bit runtimes, which this " + std::to_string(ownBits) +
                           "-bit launcher cannot load; use the " + std::to_string(otherBits) +
                           "-bit launcher.exe, or install a " + std::to_string(ownBits) + "-bit runtime:");
            first = false;
        }
        m_report->line("  " + record.m_javaHomePath + " (version " + record.m_version + record.m_preRelease + ", " +
                       record.m_source + ")");
    }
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
                // In the same kinds folder: a source of today found it, and
                // it may not be where the home and bundle alone would put it.
                twin.m_jrePath = record.m_jrePath;
                setKind(twin, "server");
                serverTwins.push_back(std::move(twin));
                setKind(record, "client");
            } else if (client) {
                setKind(record, "client");
            } else if (server) {
                setKind(record, "server");
            } else {
                if (m_report) {
                    m_report->withoutJvmLibrary(record, record.getJvmDllPath(m_platform, "client"),
                                                record.getJvmDllPath(m_platform, "server"));
                }
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        for (JVMRecord& twin : serverTwins) candidates.push_back(std::move(twin));
    });
}

void JVMLocator::setKind(JVMRecord& record, const char* binJvmDir) {
    record.m_binJvmDir = binJvmDir;
    record.m_jvmPath = record.getJvmDllPath(m_platform, binJvmDir);
    if (!record.m_checkLibraryWidth) return;
    // Read before the choice: the loader would only refuse it after.
    record.m_libraryWidth = m_platform.libraryWidth(record.m_jvmPath);
    record.m_libraryProblem = JVMRecord::whyNotLoadable(m_platform, record.m_jvmPath);
    if (!record.m_libraryProblem.empty()) record.m_acceptable = false;
}

void JVMLocator::determineVersions(JVMRecordList& candidates) {
    guarded("Error while determining versions of the JVMs.", [&] {
        const std::string& bundleWish = m_settings.m_customJavaBundle;
        const std::string& binJvmDirWish = m_settings.m_customBinJvmDir;
        // The stronger wish weighs more; at equal strength the bundle wins.
        const bool bundleFirst =
            (bundleWish.empty() && binJvmDirWish.empty()) || m_settings.isJavaBundleRequired() ||
            (m_settings.isJavaBundlePreferred() && !m_settings.isBinJvmDirRequired());

        for (JVMRecord& record : candidates) {
            const bool preRelease = !record.m_preRelease.empty();
            if (!m_settings.isVersionAtLeastMin(record.m_version, preRelease)) {
                record.m_acceptable = false;
            } else if (!m_settings.isVersionAtMostMax(record.m_version, preRelease)) {
                record.m_acceptable = false;
            }
            record.m_comparableVersion = record.versionKey();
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
