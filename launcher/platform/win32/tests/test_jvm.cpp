// A jvm.dll for tests of launcher.exe, never shipped: the scripted FakeJvm
// behind the plain export JNI_CreateJavaVM. Like a real runtime's jvm.dll it
// imports a DLL of the folder above its own (cvtest_base.dll).
//
// The test names a script file in the environment variable
// CASHVIGIL_TEST_JVM_SCRIPT, with lines "key=value":
//   record=<file>      where to write what the launcher asked of the JVM
//   createResult=<n>   JNI_CreateJavaVM's result (negative: creation fails)
//   mainClass=missing  the main class lookup fails with an exception pending
//   mainMethod=missing the main method lookup fails likewise
//   mainThrows=1       main leaves an exception pending
//   mainBlocks=1       main runs until the process is ended
//   mainWaitsForInitiateExit=1  main runs until initiateExit is called
// With either, "<record>.main" is written once main runs.
// The record is written when the DLL is unloaded (after DestroyJavaVM, or at
// the process's end after a failure), one "key=value" line per item; its
// first line, "module=<path>", names the jvm.dll the launcher loaded.
#include <windows.h>

#include <jni.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "jvm/testing/FakeJvm.h"

extern "C" __declspec(dllimport) int cvtestBaseValue();

namespace {

std::string toUtf8(const std::u16string& text) {
    if (text.empty()) return std::string();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, size, &utf8[0], length, nullptr, nullptr);
    return utf8;
}

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (m_watcher.joinable()) m_watcher.detach();
        if (m_jvm != nullptr && !m_recordPath.empty()) writeRecord();
    }

    jint create(JavaVM** vm, void** env, void* args) {
        m_modulePath = ownPath();
        launcher::FakeJvm::Script script;
        bool mainBlocks = false;
        if (const char* scriptPath = std::getenv("CASHVIGIL_TEST_JVM_SCRIPT")) {
            std::ifstream file(scriptPath);
            std::string line;
            while (std::getline(file, line)) {
                const std::string::size_type equals = line.find('=');
                if (equals == std::string::npos) continue;
                const std::string key = line.substr(0, equals);
                const std::string value = line.substr(equals + 1);
                if (key == "record") m_recordPath = value;
                if (key == "createResult") script.createResult = std::atoi(value.c_str());
                if (key == "mainClass" && value == "missing") {
                    script.mainClass = launcher::FakeJvm::Lookup::FailsWithException;
                }
                if (key == "mainMethod" && value == "missing") {
                    script.mainMethod = launcher::FakeJvm::Lookup::FailsWithException;
                }
                if (key == "mainThrows") script.mainThrows = value == "1";
                if (key == "mainBlocks") mainBlocks = value == "1";
                if (key == "mainWaitsForInitiateExit") {
                    script.mainBlocksUntilInitiateExit = value == "1";
                }
            }
        }
        script.mainBlocksUntilReleased = mainBlocks;
        m_jvm = std::make_unique<launcher::FakeJvm>(script);
        if ((mainBlocks || script.mainBlocksUntilInitiateExit) && !m_recordPath.empty()) {
            m_watcher = std::thread([this] {
                if (m_jvm->waitUntilMainRunning(std::chrono::seconds(60))) {
                    std::ofstream(m_recordPath + ".main") << "main running\n";
                }
            });
        }
        return launcher::FakeJvm::createJavaVM(vm, env, args);
    }

private:
    // The path this DLL was loaded from, as Windows reports it.
    static std::string ownPath() {
        static const char inThisModule = 0;
        HMODULE self = nullptr;
        if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                &inThisModule, &self)) {
            return std::string();
        }
        char path[MAX_PATH];
        const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
        return std::string(path, length < MAX_PATH ? length : 0);
    }

    void writeRecord() const {
        const launcher::FakeJvm::Record record = m_jvm->record();
        std::ofstream out(m_recordPath, std::ios::binary);
        out << "module=" << m_modulePath << "\n";
        out << "created=" << record.created << "\n";
        out << "version=" << std::hex << record.initArgsVersion << std::dec << "\n";
        out << "ignoreUnrecognized=" << static_cast<int>(record.ignoreUnrecognized) << "\n";
        for (const std::string& option : record.options) out << "option=" << option << "\n";
        for (const std::string& name : record.findClassNames) out << "findClass=" << name << "\n";
        for (const auto& lookup : record.staticMethodLookups) {
            out << "method=" << lookup.name << lookup.signature << "\n";
        }
        for (const std::u16string& argument : record.mainArguments) {
            out << "argument=" << toUtf8(argument) << "\n";
        }
        for (const jint value : record.initiateExitValues) out << "initiateExit=" << value << "\n";
        out << "mainCalls=" << record.mainCalls << "\n";
        out << "destroys=" << record.destroys << "\n";
    }

    std::string m_recordPath;
    std::string m_modulePath;
    std::unique_ptr<launcher::FakeJvm> m_jvm;
    std::thread m_watcher;
};

Session g_session;

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* args) {
    if (cvtestBaseValue() != 42) return JNI_ERR;
    return g_session.create(vm, env, args);
}
