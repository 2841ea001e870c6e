#include "jvm/JVMLauncher.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>

#include "jvm/JVMRecord.h"
#include "jvm/LaunchSettings.h"
#include "jvm/StartupCache.h"
#include "platform/Platform.h"
#include "startup/ErrorReporter.h"
#include "startup/Guarded.h"
#include "startup/LauncherError.h"

namespace launcher {

namespace {

using CreateJavaVM = jint(JNICALL*)(JavaVM**, void**, void*);

// Console-control relays run on threads of their own while the start-up
// thread may be tearing the JVM down. The process-wide target of the relay is
// published and withdrawn under this lock; relays hold it only to copy what
// they need, never while inside the JVM: HotSpot may block a thread for good
// when it detaches while the JVM is being destroyed, and nothing may wait for
// such a thread.
//
// Never destroyed: a relay may still run while the C runtime ends the
// process; it stays reachable through this static for leak checkers.
std::shared_mutex& relayLock() {
    static auto* const lock = new std::shared_mutex();
    return *lock;
}

// The launcher whose JVM receives console-control events (guarded by
// relayLock()); null before registration and once that JVM is gone.
JVMLauncher* g_consoleLauncher = nullptr;

// Relays that may be inside the JVM right now. A relay counts itself before
// it looks for its target, the start-up thread withdraws the target before it
// reads the count: so when the count is 0 after the withdrawal, no relay is
// inside the JVM and none can get there any more.
std::atomic<int> g_relaysInFlight{0};

// Libraries left loaded because a relay was still inside them.
std::vector<std::unique_ptr<Platform::DynamicLibrary>>& retainedLibraries() {
    static auto* const libraries = new std::vector<std::unique_ptr<Platform::DynamicLibrary>>();
    return *libraries;
}

// What the JVM prints while it is being created, kept for the message when
// the creation fails. A JVM that refuses its options (-Xms above -Xmx, a
// heap that cannot be reserved) prints why and then ends the process itself
// from inside JNI_CreateJavaVM, through its exit or abort hook: the hooks
// end it with the launcher's own message instead (the error box on
// Windows, where nobody sees the JVM's text otherwise). Hooks run on any
// of the JVM's threads.
struct CreationWatch {
    std::mutex lock;
    bool creating = false;
    std::string text;
    // While the JVM ends after a start that has it write the start-up
    // cache's archive: what it prints is held back, and let through once it
    // has ended normally. A JVM that cannot write the archive (a folder
    // removed meanwhile, a full disk) says so and ends the process with
    // code 1 through its exit hook: the program has done its work, and the
    // cache must not change what it prints or how it ends.
    bool ending = false;
    std::string heldBack;
};

// Never destroyed: the JVM may print while the C runtime ends the process.
CreationWatch& creationWatch() {
    static auto* const watch = new CreationWatch();
    return *watch;
}

// The JVM's text as one line: its lines joined by spaces.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const bool lineEnd = c == '\n' || c == '\r';
        if (lineEnd || c == '\t') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string cannotCreateText(const std::string& jvmText) {
    const std::string said = oneLine(jvmText);
    return said.empty() ? "Cannot create Java VM." : "Cannot create Java VM. " + said;
}

// A creation that ends the process: ends it with the launcher's message.
void creationEndsProcess() {
    std::string text;
    {
        CreationWatch& watch = creationWatch();
        const std::lock_guard<std::mutex> lock(watch.lock);
        if (!watch.creating) return;  // a running JVM ends as it means to
        watch.creating = false;
        text = watch.text;
    }
    exitWithError(cannotCreateText(text));
}

// The JVM's own vfprintf: its format is the JVM's, checked by the compiler as
// a printf format passed on with its va_list.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 0)))
#endif
jint JNICALL vfprintfHook(FILE* stream, const char* format, va_list args) {
    va_list counting;
    va_copy(counting, args);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (length < 0) return length;
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    // The JVM's FILE may belong to another C runtime (jvm.dll's own on
    // Windows): only this program's standard streams are written to.
    std::FILE* const out = stream == stdout ? stdout : stderr;
    CreationWatch& watch = creationWatch();
    const std::lock_guard<std::mutex> lock(watch.lock);
    if (watch.ending) {
        watch.heldBack += out == stdout ? '1' : '2';
        watch.heldBack.append(reinterpret_cast<const char*>(&length), sizeof length);
        watch.heldBack.append(buffer.data(), static_cast<std::size_t>(length));
        return length;
    }
    std::fwrite(buffer.data(), 1, static_cast<std::size_t>(length), out);
    std::fflush(out);
    if (watch.creating) watch.text.append(buffer.data(), static_cast<std::size_t>(length));
    return length;
}

// The start-up cache whose archive the running JVM writes, finished when the
// program ends through System.exit (the exit hook runs after the JVM's own
// exit work, the archive's writing included, just before the process ends).
struct ExitCache {
    std::mutex lock;
    StartupCache* cache = nullptr;
};

// Never destroyed: the JVM may end the process from any of its threads.
ExitCache& exitCache() {
    static auto* const slot = new ExitCache();
    return *slot;
}

// Starts or ends holding back what the JVM prints (see CreationWatch); the
// end lets the text through unchanged, in order, unless it is dropped.
void holdBackJvmText(bool hold, bool drop = false) {
    std::string held;
    {
        CreationWatch& watch = creationWatch();
        const std::lock_guard<std::mutex> lock(watch.lock);
        watch.ending = hold;
        held.swap(watch.heldBack);
    }
    if (drop) return;
    std::size_t at = 0;
    int length = 0;
    while (at + 1 + sizeof length <= held.size()) {
        std::FILE* const out = held[at] == '1' ? stdout : stderr;
        std::memcpy(&length, held.data() + at + 1, sizeof length);
        at += 1 + sizeof length;
        std::fwrite(held.data() + at, 1, static_cast<std::size_t>(length), out);
        std::fflush(out);
        at += static_cast<std::size_t>(length);
    }
}

bool endingJvm() {
    CreationWatch& watch = creationWatch();
    const std::lock_guard<std::mutex> lock(watch.lock);
    return watch.ending;
}

StartupCache* takeExitCache() {
    ExitCache& slot = exitCache();
    const std::lock_guard<std::mutex> lock(slot.lock);
    StartupCache* const cache = slot.cache;
    slot.cache = nullptr;
    return cache;
}

// Main has returned and the JVM, while it was being destroyed, could not
// write the archive and ends the process: its complaint is dropped, and the
// process ends as the program did, with code 0.
[[noreturn]] void endAsTheProgramDid(const std::string& how) {
    holdBackJvmText(false, true);
    if (StartupCache* const cache = takeExitCache()) {
        cache->abandon("the JVM could not write its archive (" + how + ")");
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void JNICALL exitHook(jint code) {
    creationEndsProcess();
    if (endingJvm()) endAsTheProgramDid("it ended with code " + std::to_string(code));
    if (StartupCache* const cache = takeExitCache()) cache->finish(code);
}

// HotSpot gives up through its abort hook when it cannot write the archive
// (FileMapInfo::fail_stop, on its VM thread), and would then end the
// process with code 1.
void JNICALL abortHook() {
    creationEndsProcess();
    if (endingJvm()) endAsTheProgramDid("it gave up");
}

// Publishes the cache to the exit hook while the JVM runs.
class ExitCacheScope {
public:
    explicit ExitCacheScope(StartupCache& cache) { publish(&cache); }
    ~ExitCacheScope() { publish(nullptr); }
    ExitCacheScope(const ExitCacheScope&) = delete;
    ExitCacheScope& operator=(const ExitCacheScope&) = delete;

private:
    static void publish(StartupCache* cache) {
        ExitCache& slot = exitCache();
        const std::lock_guard<std::mutex> lock(slot.lock);
        slot.cache = cache;
    }
};


// Watches the JVM's creation while it lives.
class CreationScope {
public:
    CreationScope() {
        CreationWatch& watch = creationWatch();
        const std::lock_guard<std::mutex> lock(watch.lock);
        watch.creating = true;
        watch.text.clear();
    }
    ~CreationScope() {
        CreationWatch& watch = creationWatch();
        const std::lock_guard<std::mutex> lock(watch.lock);
        watch.creating = false;
    }
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;

    // What the JVM has printed so far.
    std::string text() const {
        CreationWatch& watch = creationWatch();
        const std::lock_guard<std::mutex> lock(watch.lock);
        return watch.text;
    }
};

// A hook as JNI passes it, in an option's extraInfo: the function's address
// as an object pointer, its bits copied over.
template <typename Function>
void* hookAddress(Function function) {
    void* address = nullptr;
    static_assert(sizeof(address) == sizeof(function), "function and object pointers differ");
    std::memcpy(&address, &function, sizeof(address));
    return address;
}

bool exceptionPending(JNIEnv* env) { return env->ExceptionOccurred() != nullptr; }

// Has the JVM print the pending exception, then fails with the text.
[[noreturn]] void failDescribingException(JNIEnv* env, const std::string& text) {
    env->ExceptionDescribe();
    throw LauncherError(text);
}

}  // namespace

JVMLauncher::JVMLauncher(LaunchSettings& settings, Platform& platform)
    : m_settings(settings), m_platform(platform) {}

JVMLauncher::~JVMLauncher() {
    // Normally done after DestroyJavaVM; here for a launch that ended early
    // without ending the process (a test platform's exit).
    const std::unique_lock<std::shared_mutex> lock(relayLock());
    if (g_consoleLauncher == this) g_consoleLauncher = nullptr;
}

void JVMLauncher::launch() {
    guarded("Error while launching program with JVM.", [&] {
        if (m_settings.m_foundJvm == nullptr) throw std::logic_error("no JVM chosen");
        const JVMRecord& jvm = *m_settings.m_foundJvm;

        if (!m_settings.m_debugFile.empty()) {
            // Debug output is optional: a file that cannot be written is
            // no reason not to start.
            for (const std::string& failure : m_settings.m_jvmLoadFailures) {
                m_platform.appendToFile(m_settings.m_debugFile, "Did not load: " + failure + "\n");
            }
            m_platform.appendToFile(m_settings.m_debugFile,
                                    "The chosen JVM: " + jvm.toDebugString() + "\n");
            m_platform.appendToFile(m_settings.m_debugFile,
                                    "The properties chosen: " + m_settings.m_propertiesDebugText + "\n");
        }

        // Its options go with the others; a word it does not know ends the
        // start with its own message.
        StartupCache cache(m_settings, m_platform);
        cache.prepare();

        JavaVMInitArgs initArgs{};
        std::vector<JavaVMOption> options;
        setupInitArguments(initArgs, options);

        // The launch's own message, with the library and the loader's
        // reason after it.
        const std::string notLaunched = "Error while launching program with JVM. ";
        auto library = m_platform.loadLibrary(jvm.m_jvmPath);
        if (library == nullptr) {
            const std::string reason = m_platform.libraryLoadError();
            throw LauncherError(notLaunched + jvm.m_jvmPath + " could not be loaded" +
                                (reason.empty() ? std::string(".") : ": " + reason));
        }
        const Platform::Symbol symbol = library->symbol("JNI_CreateJavaVM");
        if (symbol == nullptr) throw LauncherError(notLaunched + jvm.m_jvmPath + " exports no JNI_CreateJavaVM.");
        const auto createJavaVM = reinterpret_cast<CreateJavaVM>(symbol);

        JavaVM* javaVM = nullptr;
        JNIEnv* env = nullptr;
        {
            const CreationScope creation;
            if (createJavaVM(&javaVM, reinterpret_cast<void**>(&env), &initArgs) < 0) {
                throw LauncherError(cannotCreateText(creation.text()));
            }
        }
        if (exceptionPending(env)) failDescribingException(env, "Error occurred while creating Java VM.");
        {
            const std::unique_lock<std::shared_mutex> lock(relayLock());
            m_javaVM = javaVM;
        }
        const ExitCacheScope exitCacheScope(cache);

        m_mainClassJniName = m_settings.getMainClassJniName();
        const std::string& name = m_mainClassJniName;
        const jclass mainClass = env->FindClass(name.c_str());
        if (exceptionPending(env)) {
            failDescribingException(env, "Error occurred while attempting to find Java class " + name);
        }
        if (mainClass == nullptr) throw LauncherError("Cannot find main Java class " + name);

        const jmethodID mainMethod =
            env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
        if (exceptionPending(env)) {
            failDescribingException(env,
                                    "Error occurred while getting main method in Java class " + name);
        }
        if (mainMethod == nullptr) throw LauncherError("Cannot find main method in Java class.");

        const std::vector<std::string>& arguments = m_settings.m_javaMainArguments;
        const jstring initialElement = env->NewStringUTF("");
        const jclass stringClass = env->FindClass("java/lang/String");
        const jobjectArray mainArguments =
            env->NewObjectArray(static_cast<jsize>(arguments.size()), stringClass, initialElement);
        if (mainArguments == nullptr) {
            throw LauncherError("Error creating new object array to hold command line arguments.");
        }
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            // Narrow text is in the system's code page; Java wants UTF-16.
            const std::u16string text = m_platform.narrowToUtf16(arguments[i]);
            const std::vector<jchar> units(text.begin(), text.end());
            const jstring argument = env->NewString(units.data(), static_cast<jsize>(units.size()));
            env->SetObjectArrayElement(mainArguments, static_cast<jsize>(i), argument);
        }
        if (exceptionPending(env)) {
            failDescribingException(
                env, "Error occurred while setting command line arguments for the Java class " + name);
        }

        if (m_settings.m_trapConsoleCtrl) {
            {
                const std::unique_lock<std::shared_mutex> lock(relayLock());
                g_consoleLauncher = this;
            }
            if (!m_platform.setConsoleControlHandler(&JVMLauncher::consoleCtrlHandler, true)) {
                throw LauncherError("Unable to catch console ctrl events.");
            }
        }

        env->CallStaticVoidMethod(mainClass, mainMethod, mainArguments);
        if (exceptionPending(env)) {
            failDescribingException(env,
                                    "Error occured while calling main method in Java class " + name);
        }

        // Waits for the JVM's other non-daemon threads, relays included; the
        // JVM writes the start-up cache's archive on its way out.
        const bool writesArchive = cache.writesAtExit();
        if (writesArchive) holdBackJvmText(true);
        javaVM->DestroyJavaVM();
        if (writesArchive) holdBackJvmText(false);
        cache.finish(0);
        {
            const std::unique_lock<std::shared_mutex> lock(relayLock());
            m_javaVM = nullptr;
            if (g_consoleLauncher == this) g_consoleLauncher = nullptr;
        }
        // A relay still inside the JVM (one that detached while the JVM was
        // being destroyed may never come back) must not find its code
        // unloaded: the library then stays until the process ends.
        if (g_relaysInFlight.load() == 0) {
            library.reset();
        } else {
            retainedLibraries().push_back(std::move(library));
        }
        m_platform.setConsoleControlHandler(&JVMLauncher::consoleCtrlHandler, false);
    });
}

void JVMLauncher::setupInitArguments(JavaVMInitArgs& args, std::vector<JavaVMOption>& options) {
    guarded("Error while setting up JVM init arguments.", [&] {
        args.version = JNI_VERSION_1_2;
        args.ignoreUnrecognized = JNI_FALSE;

        std::vector<std::string>& entries = m_settings.m_javaSystemProperties;
        const std::string& jars = m_settings.m_jarsInClasspath;
        const std::string& libraryPath = m_settings.m_libraryPath;
        bool classPathSeen = false;
        bool libraryPathSeen = false;
        for (std::string& entry : entries) {
            if (LaunchSettings::isClassPathOption(entry)) {
                entry += jars;
                classPathSeen = true;
            } else if (LaunchSettings::isLibraryPathOption(entry)) {
                entry += libraryPath;
                libraryPathSeen = true;
            }
        }
        if (!classPathSeen && !jars.empty()) entries.push_back("-Djava.class.path=" + jars);
        if (!libraryPathSeen && !libraryPath.empty()) {
            entries.push_back("-Djava.library.path=" + libraryPath);
        }

        options.clear();
        for (std::string& entry : entries) {
            JavaVMOption option{};
            option.optionString = entry.data();
            option.extraInfo = nullptr;
            options.push_back(option);
        }
        // The JVM's printing and its ending of the process during creation
        // go through the launcher (see CreationWatch).
        static char vfprintfName[] = "vfprintf";
        static char exitName[] = "exit";
        static char abortName[] = "abort";
        options.push_back(JavaVMOption{vfprintfName, hookAddress(&vfprintfHook)});
        options.push_back(JavaVMOption{exitName, hookAddress(&exitHook)});
        options.push_back(JavaVMOption{abortName, hookAddress(&abortHook)});
        args.nOptions = static_cast<jint>(options.size());
        args.options = options.data();
    });
}

bool JVMLauncher::consoleCtrlHandler(std::uint32_t eventType) {
    switch (eventType) {
        case Platform::CtrlC:
        case Platform::CtrlBreak:
        case Platform::CtrlClose:
        case Platform::CtrlShutdown: {
            ++g_relaysInFlight;
            JavaVM* javaVM = nullptr;
            std::string mainClass;
            {
                const std::shared_lock<std::shared_mutex> lock(relayLock());
                if (g_consoleLauncher != nullptr) {
                    javaVM = g_consoleLauncher->m_javaVM;
                    mainClass = g_consoleLauncher->m_mainClassJniName;
                }
            }
            if (javaVM != nullptr) callInitiateExit(javaVM, mainClass);
            --g_relaysInFlight;
            return true;
        }
        case Platform::CtrlLogoff:
            return true;
        default:
            return false;
    }
}

void JVMLauncher::callInitiateExit(JavaVM* javaVM, const std::string& mainClassJniName) {
    JNIEnv* env = nullptr;
    if (javaVM->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) < 0) return;

    const jclass mainClass = env->FindClass(mainClassJniName.c_str());
    if (mainClass != nullptr) {
        const jmethodID initiateExit = env->GetStaticMethodID(mainClass, "initiateExit", "(I)V");
        if (initiateExit != nullptr) {
            env->CallStaticVoidMethod(mainClass, initiateExit, static_cast<jint>(0));
            javaVM->DetachCurrentThread();
            return;
        }
    }
    if (exceptionPending(env)) env->ExceptionDescribe();
    javaVM->DetachCurrentThread();
}

}  // namespace launcher
