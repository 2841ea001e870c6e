#include "jvm/JVMLauncher.h"

#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "configuration/Properties.h"
#include "jvm/JVMRecord.h"
#include "platform/Platform.h"
#include "startup/Guarded.h"
#include "startup/LauncherError.h"

namespace launcher {

namespace {

using CreateJavaVM = jint(JNICALL*)(JavaVM**, void**, void*);

// Console-control relays run on threads of their own and take this lock
// shared; the start-up thread takes it exclusively to register a launcher and
// to mark its JVM gone after DestroyJavaVM. Without that mark, an event
// arriving between the destruction and the handler's removal would attach to
// a destroyed JVM in an unloaded library.
//
// Never destroyed: a relay may still run while the C runtime ends the
// process; it stays reachable through this static for leak checkers.
std::shared_mutex& relayLock() {
    static auto* const lock = new std::shared_mutex();
    return *lock;
}

// The launcher whose JVM receives console-control events (guarded by
// relayLock()); null once that JVM is gone.
JVMLauncher* g_consoleLauncher = nullptr;

bool exceptionPending(JNIEnv* env) { return env->ExceptionOccurred() != nullptr; }

// Has the JVM print the pending exception, then fails with the text.
[[noreturn]] void failDescribingException(JNIEnv* env, const std::string& text) {
    env->ExceptionDescribe();
    throw LauncherError(text);
}

}  // namespace

JVMLauncher::JVMLauncher(Properties& properties, Platform& platform)
    : m_properties(properties), m_platform(platform) {}

JVMLauncher::~JVMLauncher() {
    // Normally done after DestroyJavaVM; here for a launch that ended early
    // without ending the process (a test platform's exit).
    const std::unique_lock<std::shared_mutex> lock(relayLock());
    if (g_consoleLauncher == this) g_consoleLauncher = nullptr;
}

void JVMLauncher::launch() {
    guarded("Error while launching program with JVM.", [&] {
        if (m_properties.m_foundJvm == nullptr) throw std::logic_error("no JVM chosen");
        const JVMRecord& jvm = *m_properties.m_foundJvm;

        if (!m_properties.m_debugFile.empty()) {
            // Debug output is optional: a file that cannot be written is
            // no reason not to start.
            m_platform.appendToFile(m_properties.m_debugFile,
                                    "The chosen JVM: " + jvm.toDebugString() + "\n");
            m_platform.appendToFile(m_properties.m_debugFile,
                                    "The properties chosen: " + m_properties.toDebugString() + "\n");
        }

        JavaVMInitArgs initArgs{};
        std::vector<JavaVMOption> options;
        setupInitArguments(initArgs, options);

        auto library = m_platform.loadLibrary(jvm.m_jvmPath);
        if (library == nullptr) throw std::runtime_error("JVM library not loaded");
        const Platform::Symbol symbol = library->symbol("JNI_CreateJavaVM");
        if (symbol == nullptr) throw std::runtime_error("JNI_CreateJavaVM not exported");
        const auto createJavaVM = reinterpret_cast<CreateJavaVM>(symbol);

        JavaVM* javaVM = nullptr;
        JNIEnv* env = nullptr;
        if (createJavaVM(&javaVM, reinterpret_cast<void**>(&env), &initArgs) < 0) {
            throw LauncherError("Cannot create Java VM.");
        }
        if (exceptionPending(env)) failDescribingException(env, "Error occurred while creating Java VM.");
        {
            const std::unique_lock<std::shared_mutex> lock(relayLock());
            m_javaVM = javaVM;
        }

        m_mainClassJniName = m_properties.getMainClassJniName();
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

        const std::vector<std::string> arguments = m_properties.getJavaMainArguments();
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

        if (m_properties.isTrapConsoleCtrl()) {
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

        // Waits for the JVM's other non-daemon threads, relays included.
        javaVM->DestroyJavaVM();
        {
            const std::unique_lock<std::shared_mutex> lock(relayLock());
            m_javaVM = nullptr;
            if (g_consoleLauncher == this) g_consoleLauncher = nullptr;
        }
        library.reset();
        m_platform.setConsoleControlHandler(&JVMLauncher::consoleCtrlHandler, false);
    });
}

void JVMLauncher::setupInitArguments(JavaVMInitArgs& args, std::vector<JavaVMOption>& options) {
    guarded("Error while setting up JVM init arguments.", [&] {
        args.version = JNI_VERSION_1_2;
        args.ignoreUnrecognized = JNI_FALSE;

        std::vector<std::string>& entries = m_properties.m_javaSystemProperties;
        const std::string& jars = m_properties.m_jarsInClasspath;
        const std::string& libraryPath = m_properties.m_libraryPath;
        bool classPathSeen = false;
        bool libraryPathSeen = false;
        for (std::string& entry : entries) {
            if (Properties::isClassPathOption(entry)) {
                entry += jars;
                classPathSeen = true;
            } else if (Properties::isLibraryPathOption(entry)) {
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
            const std::shared_lock<std::shared_mutex> lock(relayLock());
            if (g_consoleLauncher != nullptr) g_consoleLauncher->callInitiateExit();
            return true;
        }
        case Platform::CtrlLogoff:
            return true;
        default:
            return false;
    }
}

void JVMLauncher::callInitiateExit() {
    // Callers hold relayLock() shared: m_javaVM is null once the JVM is gone.
    if (m_javaVM == nullptr) return;
    JNIEnv* env = nullptr;
    if (m_javaVM->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) < 0) return;

    const jclass mainClass = env->FindClass(m_mainClassJniName.c_str());
    if (mainClass != nullptr) {
        const jmethodID initiateExit = env->GetStaticMethodID(mainClass, "initiateExit", "(I)V");
        if (initiateExit != nullptr) {
            env->CallStaticVoidMethod(mainClass, initiateExit, static_cast<jint>(0));
            m_javaVM->DetachCurrentThread();
            return;
        }
    }
    if (exceptionPending(env)) env->ExceptionDescribe();
    m_javaVM->DetachCurrentThread();
}

}  // namespace launcher
