#ifndef CASHVIGIL_LAUNCHER_JVM_JVMLAUNCHER_H
#define CASHVIGIL_LAUNCHER_JVM_JVMLAUNCHER_H

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

class Platform;
struct LaunchSettings;

// Turns the finished launch settings into a running Java program: debug
// lines, JVM options, the JVM library, creation, the main class's static
// main(String[]) on the calling thread, and optionally the relay of
// console-control events to its static initiateExit(int).
class JVMLauncher {
public:
    // The settings are not copied; the launch changes their option list and
    // main class name as it goes.
    JVMLauncher(LaunchSettings& settings, Platform& platform);
    JVMLauncher(const JVMLauncher&) = delete;
    JVMLauncher& operator=(const JVMLauncher&) = delete;
    virtual ~JVMLauncher();

    // Returns once main has returned and the JVM has been destroyed and
    // unloaded; every failure ends the process instead.
    void launch();

    // Fills args from m_javaSystemProperties after merging the class path and
    // library path into it; options point into that list, so it must not
    // change until creation has returned.
    void setupInitArguments(JavaVMInitArgs& args, std::vector<JavaVMOption>& options);

    // The routine registered for console-control events: relays Ctrl+C,
    // Ctrl+Break, close and shutdown to initiateExit; swallows logoff.
    static bool consoleCtrlHandler(std::uint32_t eventType);

private:
    // Runs on the thread that delivers a console-control event: attaches it
    // to the JVM, calls the main class's initiateExit(0), detaches it.
    static void callInitiateExit(JavaVM* javaVM, const std::string& mainClassJniName);

    LaunchSettings& m_settings;
    Platform& m_platform;
    JavaVM* m_javaVM = nullptr;
    // The main class's JNI name, fixed before the handler is registered; the
    // relay reads it from its own thread.
    std::string m_mainClassJniName;
};

}  // namespace launcher

#endif
